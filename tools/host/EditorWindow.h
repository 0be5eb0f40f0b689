#pragma once

#include "WindowCapture.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace korva::host
{
/** The plug-in's editor as a top-level window at the screen's top-left corner, captured from
    before it is first shown; delete it before the plug-in. Message thread; throws HostError. */
class EditorWindow
{
public:
    explicit EditorWindow (juce::AudioPluginInstance& plugin);
    ~EditorWindow();

    juce::AudioProcessorEditor& get() noexcept { return *editor; }
    juce::Image grab() { return capture->grab(); }

    /** Runs the message loop for `milliseconds` while the embedded editor settles. */
    void settle (int milliseconds);

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<WindowCapture> capture;
};
} // namespace korva::host
