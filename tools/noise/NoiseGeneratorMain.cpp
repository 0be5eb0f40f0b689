// korva-noise-generator <directory>: writes the first product's five noise recordings.

#include "noise/NoiseRecordings.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: korva-noise-generator <output directory>\n";
        return 2;
    }

    const auto error = KorvaNoise::writeRecordings (argv[1]);
    if (! error.empty())
    {
        std::cerr << "korva-noise-generator: " << error << '\n';
        return 1;
    }
    return 0;
}
