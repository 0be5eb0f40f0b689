#include "EditorWindow.h"

#include "HostError.h"
#include "MessageLoop.h"

#include <algorithm>

namespace korva::host
{
EditorWindow::EditorWindow (juce::AudioPluginInstance& plugin)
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

void EditorWindow::settle (int milliseconds)
{
    // The framework's event loop reads its X connection only when the socket has data. An event
    // that one of its own round trips already moved into Xlib's queue waits there until another
    // one arrives; on JUCE 8 that is often the plug-in window's CreateNotify, and without it the
    // embedding window is never mapped and the capture shows only the host's empty background.
    // A wake-up every few milliseconds hands such an event over.
    constexpr int sliceMs = 20;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) std::max (0, milliseconds);
    do
    {
        capture->wakeEventLoop();
        const auto now = juce::Time::getMillisecondCounter();
        settleMessages (std::min (sliceMs, now < end ? (int) (end - now) : 0));
    } while (juce::Time::getMillisecondCounter() < end);
}

EditorWindow::~EditorWindow()
{
    capture.reset();
    editor->removeFromDesktop();
}
} // namespace korva::host
