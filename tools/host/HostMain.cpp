// korva-host: a headless VST3 host for the integration tests and for looking at editors.

#include "Commands.h"
#include "HostError.h"
#include "WindowCapture.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <map>

namespace
{
// Dispatches on the first argument and hands the chosen command every argument after it, returning
// that command's own exit code. An empty command line or an unknown word throws UsageError before
// any command runs.
int run (const juce::StringArray& arguments)
{
    using namespace korva::host;
    // Each entry maps a command word to a function that takes the remaining arguments; a word
    // missing from this map is reported as a UsageError, which main turns into exit code 2.
    const std::map<juce::String, int (*) (const juce::StringArray&)> commands { { "info", Commands::info },
                                                                                { "render", Commands::render },
                                                                                { "state", Commands::state },
                                                                                { "editor", Commands::editor },
                                                                                { "blocks", Commands::blocks },
                                                                                { "restore-calls", Commands::restoreCalls },
                                                                                { "layouts", Commands::layouts },
                                                                                { "levels", Commands::levels },
                                                                                { "editor-load", Commands::editorLoad },
                                                                                { "damaged-states", Commands::damagedStates } };

    if (arguments.isEmpty())
        throw UsageError ("no command given; try korva-host help");

    const auto& name = arguments[0];
    // The help words print the usage text to stdout and succeed with 0 without consulting the
    // table.
    if (name == "help" || name == "--help" || name == "-h")
    {
        std::cout << Commands::usage().toStdString();
        return 0;
    }

    const auto command = commands.find (name);
    if (command == commands.end())
        throw UsageError ("unknown command '" + name.toStdString() + "'; try korva-host help");

    // Copies the arguments and drops the command word, so "render a.vst3 --rate 44100" reaches the
    // render command as "a.vst3 --rate 44100".
    juce::StringArray rest (arguments);
    rest.remove (0);
    return command->second (rest);
}
} // namespace

int main (int argc, char** argv)
{
    // The exit-code split below relies on catch order: UsageError derives from HostError and
    // thence from std::runtime_error, so it must be caught first to give 2; otherwise the general
    // handler would take it and give 1.
    korva::host::WindowCapture::initialiseXlib();
    juce::ScopedJuceInitialiser_GUI framework;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        return run (arguments);
    }
    catch (const korva::host::UsageError& e)
    {
        std::cerr << "korva-host: " << e.what() << std::endl;
        return 2;
    }
    catch (const std::exception& e)
    {
        std::cerr << "korva-host: " << e.what() << std::endl;
        return 1;
    }
}
