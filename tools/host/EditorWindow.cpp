#include "EditorWindow.h"

#include "HostError.h"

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

EditorWindow::~EditorWindow()
{
    capture.reset();
    editor->removeFromDesktop();
}
} // namespace korva::host
