#pragma once

// Editor test helpers for whichever product the test binary is built with (its ProductData).

#include "editor/UI.h"
#include "support/ParameterAccess.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <ostream>

using KorvaMini::ProductData;

namespace juce
{
// Readable rectangles in failure messages.
template <typename ValueType>
void PrintTo (const Rectangle<ValueType>& rectangle, std::ostream* os)
{
    *os << "(" << rectangle.toString() << ")";
}
} // namespace juce

namespace korva::test
{
inline bool hasDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

inline juce::File settingsFile()
{
    return Vostrel::ProcessorBase::getSettingsFolder().getChildFile (juce::String (ProductData::productName) + ".settings");
}

inline juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

inline void writeSavedWidth (const juce::String& width)
{
    juce::PropertiesFile file (settingsFile(), settingsOptions());
    file.setValue ("width", width);
    file.setValue ("height", "999");
    ASSERT_TRUE (file.saveIfNeeded());
}

inline juce::String savedValue (const char* key)
{
    return juce::PropertiesFile (settingsFile(), settingsOptions()).getValue (key);
}

/** A processor with its editor open; the editor is deleted before the processor. */
struct OpenEditor
{
    OpenEditor() : editor (processor.createEditor()) {}
    ~OpenEditor() { editor.reset(); }

    UI& ui() const { return *dynamic_cast<UI*> (editor.get()); }

    P processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

/** A mouse event at the centre of a component. */
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::ModifierKeys modifiers = {}, int clicks = 1)
{
    const auto position = component.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, clicks, false };
}

/** Deletes the settings file around each test and skips where no display is available. */
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "editor tests need a display (run under xvfb-run)";
        settingsFile().deleteFile();
    }

    void TearDown() override { settingsFile().deleteFile(); }
};
} // namespace korva::test
