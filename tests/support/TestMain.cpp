// Entry point of every test binary. Tests never touch the real user's files: unless it already
// runs inside a sandbox, the binary makes a private HOME (with the XDG folders and TMPDIR inside
// it) and re-executes itself there, so that even paths resolved during static initialisation
// point into the sandbox.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr const char* sandboxVariable = "KORVA_TEST_SANDBOX";

void enterSandboxOrReExec (char** argv)
{
    if (std::getenv (sandboxVariable) != nullptr)
        return;

    std::string dirTemplate = "/tmp/korva-test-XXXXXX";
    if (const char* tmp = std::getenv ("TMPDIR"); tmp != nullptr && *tmp != 0)
        dirTemplate = std::string (tmp) + "/korva-test-XXXXXX";

    std::vector<char> buffer (dirTemplate.begin(), dirTemplate.end());
    buffer.push_back (0);
    if (mkdtemp (buffer.data()) == nullptr)
    {
        std::perror ("mkdtemp");
        std::exit (2);
    }

    const std::string home (buffer.data());
    const std::string tmp = home + "/tmp";
    const std::string config = home + "/.config";
    for (const auto& dir : { tmp, config, home + "/.local", home + "/.local/share", home + "/.cache" })
        mkdir (dir.c_str(), 0700);

    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv ("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv ("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    setenv ("TMPDIR", tmp.c_str(), 1);
    setenv (sandboxVariable, home.c_str(), 1);
    setenv ("KORVA_TEST_SANDBOX_OWNED", "1", 1);

    execv ("/proc/self/exe", argv);
    std::perror ("execv");
    std::exit (2);
}
} // namespace

int main (int argc, char** argv)
{
    enterSandboxOrReExec (argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();

        // A run in which every case skipped says so to CTest, which runs some binaries a suite
        // per process.
        const auto& unit = *::testing::UnitTest::GetInstance();
        if (result == 0 && unit.successful_test_count() == 0 && unit.skipped_test_count() > 0)
            result = 77;
    }

    if (std::getenv ("KORVA_TEST_SANDBOX_OWNED") != nullptr)
        juce::File (std::getenv (sandboxVariable)).deleteRecursively();

    return result;
}
