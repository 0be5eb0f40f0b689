/*
 * Runs the editor sub-command: restores the plug-in's state, optionally feeds it audio, opens its
 * editor, waits for the message loop to settle, optionally resizes and writes a PNG snapshot of
 * the window. Each wait goes through EditorWindow::settle, so the window has painted before the
 * next step and before the grab.
 */
#include "Commands.h"

#include "AudioFeeder.h"
#include "CommandLine.h"
#include "EditorWindow.h"
#include "HostError.h"
#include "PluginSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <optional>

namespace korva::host
{
namespace
{
// A relative path resolves against the working directory; an existing file is replaced whole.
void writePng (const juce::Image& image, const juce::String& path)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    juce::MemoryOutputStream png;
    if (! juce::PNGImageFormat().writeImageToStream (image, png))
        throw HostError ("cannot encode the snapshot as PNG");
    if (! file.replaceWithData (png.getData(), png.getDataSize()))
        throw HostError ("cannot write " + path.toStdString());
}
} // namespace

int Commands::editor (const juce::StringArray& arguments)
{
    const CommandLine args (arguments, { { "snapshot", "width", "height", "set", "state-in", "settle-ms" }, { "feed-audio" } });
    const auto bundle = args.getOnlyPositional ("plug-in bundle");
    if (! args.has ("snapshot"))
        throw UsageError ("editor needs --snapshot <file.png>");
    const int settleMs = args.intValue ("settle-ms", 500, 0, 60000);

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    PluginSession session (bundle, sampleRate, blockSize);
    session.restore (args.value ("state-in"), args.values ("set"));

    // The feeder lives until the command returns, so audio keeps playing through the settles and
    // the grab.
    std::optional<AudioFeeder> feeder;
    if (args.has ("feed-audio"))
        feeder.emplace (session.getPlugin(), sampleRate, blockSize);

    EditorWindow window (session.getPlugin());
    auto& editor = window.get();
    std::cout << "editor size: " << editor.getWidth() << " x " << editor.getHeight() << std::endl;
    window.settle (settleMs);

    // Either size may be given alone; the missing one keeps the editor's current value, and both
    // are clamped to 1..16384.
    if (args.has ("width") || args.has ("height"))
    {
        editor.setSize (args.intValue ("width", editor.getWidth(), 1, 16384),
                        args.intValue ("height", editor.getHeight(), 1, 16384));
        window.settle (settleMs);
        std::cout << "resized to: " << editor.getWidth() << " x " << editor.getHeight() << std::endl;
    }

    // Taken only after a settle, so the latest paint is in the image.
    const auto image = window.grab();
    writePng (image, args.value ("snapshot"));
    std::cout << "snapshot: " << image.getWidth() << " x " << image.getHeight() << " -> " << args.value ("snapshot") << std::endl;
    return 0;
}
} // namespace korva::host
