// Times the product editor's paint, as the host's window would call it, and can write what it
// painted to PNG files, at any sizes:
//
//   korva-<product>-paint-time [--paints N] [--png folder] [width ...]
//
// Each width (default 360 500 1000) gives the editor that width and its own height; the tool
// resizes once, then paints the whole editor N times (default 200) into an image of its size and
// prints the resize time and the median and mean time of one paint. Measure an optimised build.

#include KORVA_PRODUCT_PROCESSOR_HEADER

#include "SettingsFileKeeper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <iomanip>
#include <iostream>
#include <memory>
#include <numeric>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double microsecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::micro> (Clock::now() - start).count();
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}

int run (const juce::StringArray& args)
{
    int paints = 200;
    juce::File pngFolder;
    std::vector<int> widths;

    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--paints" && i + 1 < args.size())
            paints = std::max (1, args[++i].getIntValue());
        else if (args[i] == "--png" && i + 1 < args.size())
            pngFolder = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
        else if (args[i].containsOnly ("0123456789") && args[i].isNotEmpty())
            widths.push_back (args[i].getIntValue());
        else
        {
            std::cerr << "usage: [--paints N] [--png folder] [width ...]\n";
            return 1;
        }
    }
    if (widths.empty())
        widths = { 360, 500, 1000 };
    if (pngFolder != juce::File() && ! pngFolder.createDirectory())
    {
        std::cerr << "cannot create " << pngFolder.getFullPathName() << "\n";
        return 1;
    }

    const auto productName = juce::String (Vostrel::ProcessorBase::getProductName());
    const SettingsFileKeeper keeper (Vostrel::ProcessorBase::getSettingsFolder().getChildFile (productName + ".settings"));

    P processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setVisible (true);

    std::cout << std::fixed << std::setprecision (1);
    for (const auto width : widths)
    {
        // The editor's size rule gives the height.
        const auto resizeStart = Clock::now();
        editor->setSize (width, juce::roundToInt (width / 0.90909094));
        const auto resizeTime = microsecondsSince (resizeStart);

        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        std::vector<double> times;
        for (int i = 0; i < paints; ++i)
        {
            juce::Graphics g (image);
            const auto start = Clock::now();
            editor->paintEntireComponent (g, true);
            times.push_back (microsecondsSince (start));
        }

        std::sort (times.begin(), times.end());
        const auto mean = std::accumulate (times.begin(), times.end(), 0.0) / (double) times.size();
        std::cout << editor->getWidth() << " x " << editor->getHeight() << ": resize " << resizeTime << " us, paint median "
                  << times[times.size() / 2] << " us, mean " << mean << " us (" << paints << " paints)\n";

        if (pngFolder != juce::File())
        {
            const auto file =
                pngFolder.getChildFile (productName.removeCharacters (" ") + "-editor-" + juce::String (editor->getWidth()) + "x"
                                        + juce::String (editor->getHeight()) + ".png");
            if (! writePng (image, file))
            {
                std::cerr << "cannot write " << file.getFullPathName() << "\n";
                return 1;
            }
        }
    }

    editor.reset();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI gui;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    return run (args);
}
