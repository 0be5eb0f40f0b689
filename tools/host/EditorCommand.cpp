#include "Commands.h"

#include "AudioFeeder.h"
#include "CommandLine.h"
#include "HostError.h"
#include "MessageLoop.h"
#include "PluginSession.h"
#include "WindowCapture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <memory>
#include <optional>

namespace korva::host
{
namespace
{
/** The plug-in's editor as a top-level window at the screen's top-left corner, captured from
    before it is first shown; deleted before the plug-in. */
class EditorWindow
{
public:
    explicit EditorWindow (juce::AudioPluginInstance& plugin)
    {
        if (! plugin.hasEditor())
            throw HostError ("the plug-in has no editor");
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            throw HostError ("no display for the editor (run under xvfb-run -a)");

        editor.reset (plugin.createEditorIfNeeded());
        if (editor == nullptr)
            throw HostError ("the plug-in did not create its editor");

        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        capture = std::make_unique<WindowCapture> (*editor);
        editor->setVisible (true);
    }

    ~EditorWindow()
    {
        capture.reset();
        editor->removeFromDesktop();
    }

    juce::AudioProcessorEditor& get() noexcept { return *editor; }
    juce::Image grab() { return capture->grab(); }

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<WindowCapture> capture;
};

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

    std::optional<AudioFeeder> feeder;
    if (args.has ("feed-audio"))
        feeder.emplace (session.getPlugin(), sampleRate, blockSize);

    EditorWindow window (session.getPlugin());
    auto& editor = window.get();
    std::cout << "editor size: " << editor.getWidth() << " x " << editor.getHeight() << std::endl;
    settleMessages (settleMs);

    if (args.has ("width") || args.has ("height"))
    {
        editor.setSize (args.intValue ("width", editor.getWidth(), 1, 16384),
                        args.intValue ("height", editor.getHeight(), 1, 16384));
        settleMessages (settleMs);
        std::cout << "resized to: " << editor.getWidth() << " x " << editor.getHeight() << std::endl;
    }

    const auto image = window.grab();
    writePng (image, args.value ("snapshot"));
    std::cout << "snapshot: " << image.getWidth() << " x " << image.getHeight() << " -> " << args.value ("snapshot") << std::endl;
    return 0;
}
} // namespace korva::host
