/*
 * Gives each product its settings folder, a settings file that stores the editor size, and a 10 ms
 * timer that clears the audio-active flag once blocks stop arriving. Both folders are resolved
 * once, at module load, and every instance shares them. The constructor sets up the settings file
 * and starts the timer. Ticks do nothing until markProcessorConstructed has run. After
 * stopAudioTimer they do nothing again, and timerLock makes stopping wait for a tick in progress.
 */
#include "foundation/ProcessorBase.h"

#include "foundation/ProductDataTypes.h"

#ifndef KORVA_PRODUCT_NAME
#error "ProcessorBase is compiled per product: define KORVA_PRODUCT_NAME"
#endif

namespace Vostrel
{
namespace
{
// The path is the per-user data folder, then the maker's name, then the product name; on macOS,
// "Application Support" is inserted first.
juce::File makeProductDataFolder()
{
#if JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::windowsLocalAppData)
        .getChildFile (KorvaMini::Maker::manufacturerName)
        .getChildFile (KORVA_PRODUCT_NAME);
#elif JUCE_MAC
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Application Support")
        .getChildFile (KorvaMini::Maker::manufacturerName)
        .getChildFile (KORVA_PRODUCT_NAME);
#else
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (KorvaMini::Maker::manufacturerName)
        .getChildFile (KORVA_PRODUCT_NAME);
#endif
}

// Resolved once when the module loads: a user's folders do not move while they are logged in.
const juce::File productDataFolder = makeProductDataFolder();
const juce::File settingsFolder = productDataFolder.getChildFile ("Settings");
} // namespace

ProcessorBase::ProcessorBase (juce::AudioProcessor* processorToUse, juce::AudioProcessorValueTreeState* valueTreeStateToUse)
    : processor (processorToUse),
      valueTreeState (valueTreeStateToUse)
{
    setUpSettingsFile();
    // Timer 0 is the only timer. Each tick adds timerStepMs to the idle count.
    startTimer (0, timerStepMs);
}

ProcessorBase::~ProcessorBase()
{
    stopAudioTimer();
}

void ProcessorBase::stopAudioTimer()
{
    stopTimer (0);
    // Taking the lock waits out a running tick. Setting timerStopped under it turns away a tick
    // that fired before stopTimer but had not locked yet.
    const juce::ScopedLock lock (timerLock);
    timerStopped = true;
}

void ProcessorBase::markProcessorConstructed()
{
    const juce::ScopedLock lock (timerLock);
    processorConstructed = true;
}

const char* ProcessorBase::getProductName() noexcept
{
    return KORVA_PRODUCT_NAME;
}

juce::File ProcessorBase::getSettingsFolder()
{
    return settingsFolder;
}

void ProcessorBase::setUpSettingsFile()
{
    juce::PropertiesFile::Options options;
    options.applicationName = KORVA_PRODUCT_NAME;
    options.filenameSuffix = "settings";
    options.folderName = settingsFolder.getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    // A value set later is written after this delay, unless saveIfNeeded is called sooner.
    options.millisecondsBeforeSaving = 500;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    settings.setStorageParameters (options);
}

void ProcessorBase::timerCallback (int timerID)
{
    if (timerID != 0)
        return;

    const juce::ScopedLock lock (timerLock);

    if (timerStopped || ! processorConstructed)
        return;

    // Offline renders may pause for long between blocks; the flag must not lapse then.
    if (processor != nullptr && processor->isNonRealtime())
        return;

    if (! audioActive.load())
        return;

    // Worked example with blocks stopping: ten ticks raise the idle count 0, 10, … 100, and the
    // eleventh clears the flag, about 110 ms after the last block. markAudioActive resets the
    // count to 0, which is what the second read detects.
    if (audioIdleMs.load() >= 100)
    {
        // A second read catches a block that marked the flag after the first one.
        if (audioIdleMs.load() != 0)
        {
            audioActive.exchange (false);
            audioIdleMs.exchange (0);
        }
        return;
    }

    audioIdleMs.fetch_add (timerStepMs);
}

std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> ProcessorBase::createSliderAttachment (
    const juce::String& parameterID, juce::Slider& slider)
{
    jassert (valueTreeState != nullptr);
    return std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (*valueTreeState, parameterID, slider);
}

void ProcessorBase::setDefaultEditorSize (int width, int height) noexcept
{
    defaultEditorWidth = width;
    defaultEditorHeight = height;
}

std::pair<int, int> ProcessorBase::getSavedEditorSize()
{
    if (auto* file = settings.getUserSettings())
    {
        // The defaults are passed as strings because getValue returns text; a stored value that is
        // not a number reads as 0.
        savedEditorWidth = file->getValue ("width", juce::String (defaultEditorWidth)).getIntValue();
        savedEditorHeight = file->getValue ("height", juce::String (defaultEditorHeight)).getIntValue();
    }
    else
    {
        savedEditorWidth = defaultEditorWidth;
        savedEditorHeight = defaultEditorHeight;
    }

    return { savedEditorWidth, savedEditorHeight };
}

void ProcessorBase::saveEditorSize (std::pair<int, int> size)
{
    savedEditorWidth = size.first;
    savedEditorHeight = size.second;

    if (auto* file = settings.getUserSettings())
    {
        file->setValue ("width", savedEditorWidth);
        file->setValue ("height", savedEditorHeight);
        // Writes at once instead of waiting for the delayed save.
        file->saveIfNeeded();
    }
}
} // namespace Vostrel
