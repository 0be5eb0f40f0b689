#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <utility>

namespace Vostrel
{
/** First base of every product processor: the audio-running flag with its lapse timer, the
    per-product settings file holding the editor size, and slider attachments.

    Threads: markAudioActive and clearAudioActive are called from the audio thread; everything
    else, including the timer, runs on the message thread. Each product compiles this class
    with its own product name. */
class ProcessorBase : public juce::MultiTimer
{
public:
    ProcessorBase (juce::AudioProcessor* processor, juce::AudioProcessorValueTreeState* valueTreeState);
    ~ProcessorBase() override;

    void timerCallback (int timerID) override;

    /** Audio thread, once per processed block; lock-free. */
    void markAudioActive() noexcept
    {
        audioActive.exchange (true);
        audioIdleMs.exchange (0);
    }

    /** Audio thread, when a block passes without processing (bypassed or unprepared). */
    void clearAudioActive() noexcept { audioActive.exchange (false); }

    /** Any thread: whether a block was processed within the last lapse time. */
    bool isAudioActive() const noexcept { return audioActive.load(); }

    /** Any thread: milliseconds the lapse timer has counted since the last processed block. */
    int getAudioIdleMs() const noexcept { return audioIdleMs.load(); }

    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> createSliderAttachment (const juce::String& parameterID,
                                                                                                  juce::Slider& slider);

    void setDefaultEditorSize (int width, int height) noexcept;
    std::pair<int, int> getSavedEditorSize();
    void saveEditorSize (std::pair<int, int> size);

    /** The product name this unit was compiled with. */
    static const char* getProductName() noexcept;
    /** The folder that holds the settings file. */
    static juce::File getSettingsFolder();

protected:
    /** Stops the lapse timer and waits for a tick in progress. The most-derived processor calls
        it first thing in its destructor: hosts destroy processors on threads of their own while
        the timer ticks on the message thread, and a tick must never reach a processor whose
        framework part is already gone. Any thread; idempotent. */
    void stopAudioTimer();

    /** Lets the lapse timer reach the processor. The timer starts in this base's constructor,
        before the processor's framework part exists, and a host may construct the processor on a
        thread of its own while the timer ticks on the message thread; so the most-derived
        processor calls this last thing in its constructor, and ticks before it change nothing.
        Any thread. */
    void markProcessorConstructed();

private:
    void setUpSettingsFile();

    juce::ApplicationProperties settings;
    std::atomic<bool> audioActive { false };
    int timerStepMs = 10;
    std::atomic<int> audioIdleMs { 0 };
    int defaultEditorWidth = 600, defaultEditorHeight = 400;
    int savedEditorWidth = 600, savedEditorHeight = 400;
    juce::AudioProcessor* processor;
    juce::AudioProcessorValueTreeState* valueTreeState;
    // Held by a tick and by stopAudioTimer, so that stopping waits for a tick in progress.
    juce::CriticalSection timerLock;
    bool timerStopped = false;
    bool processorConstructed = false;

    JUCE_DECLARE_NON_COPYABLE (ProcessorBase)
};
} // namespace Vostrel
