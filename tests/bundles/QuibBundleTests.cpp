// What only the built "KORVA Quib" bundle does, as a host sees it (what every product bundle does
// is in ProductBundleTests.cpp).

#include "HostProcess.h"

#include <gtest/gtest.h>

#include <sstream>

namespace korva::test
{
namespace
{
const std::string bundle = KORVA_QUIB_BUNDLE;

std::string line (const std::string& text, const std::string& prefix)
{
    std::istringstream in (text);
    for (std::string l; std::getline (in, l);)
        if (l.rfind (prefix, 0) == 0)
            return l;
    return {};
}
} // namespace

TEST (QuibBundle, MusicGetsItsTexture)
{
    ScratchFolder folder;
    const auto dry = runHost ({ "render", bundle, "--signal", "music", "--seconds", "2", "--set", "amount=0",
                                "--out", folder.path ("dry.wav") });
    ASSERT_EQ (dry.exitCode, 0) << dry.err;
    for (const char* mode : { "Egg", "Fish", "Pizza" })
    {
        const auto wet = runHost ({ "render", bundle, "--signal", "music", "--seconds", "2", "--set",
                                    std::string ("mode=") + mode, "--set", "amount=100", "--out", folder.path ("wet.wav"),
                                    "--reference", folder.path ("dry.wav") });
        ASSERT_EQ (wet.exitCode, 0) << wet.err;
        const auto difference = line (wet.out, "difference from reference:");
        ASSERT_FALSE (difference.empty()) << wet.out;
        const auto added = std::stod (difference.substr (difference.find ("rms ") + 4));
        // The texture sits well under the programme, but is there.
        EXPECT_LT (added, -26.0) << mode;
        EXPECT_GT (added, -60.0) << mode;
    }
}
} // namespace korva::test
