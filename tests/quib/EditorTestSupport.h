#pragma once

#include "editor/UI.h"
#include "support/ParameterAccess.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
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
    return Vostrel::ProcessorBase::getSettingsFolder().getChildFile ("KORVA Quib.settings");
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

/** The editor's children, found in their stacking order (back to front). */
struct EditorParts
{
    UI::ArtworkLayer* artwork = nullptr;
    juce::Slider* mode = nullptr;
    std::array<UI::ModeDotButton*, 5> dots {};
    juce::Slider* amount = nullptr;
    UI::MiniKnobSlider* rise = nullptr;
    UI::MiniKnobSlider* fall = nullptr;
    UI::MiniKnobTooltip* tooltip = nullptr;

    bool complete() const
    {
        for (auto* dot : dots)
            if (dot == nullptr)
                return false;
        return artwork != nullptr && mode != nullptr && amount != nullptr && rise != nullptr && fall != nullptr && tooltip != nullptr;
    }
};

/** Walks the children back to front; a child out of the expected order leaves the parts incomplete. */
inline EditorParts findParts (juce::Component& editor)
{
    EditorParts parts;
    const auto& children = editor.getChildren();
    if (children.size() != 11)
        return parts;

    int i = 0;
    auto next = [&] { return children[i++]; };
    parts.artwork = dynamic_cast<UI::ArtworkLayer*> (next());
    parts.mode = dynamic_cast<juce::Slider*> (next());
    for (auto& dot : parts.dots)
        dot = dynamic_cast<UI::ModeDotButton*> (next());
    parts.amount = dynamic_cast<juce::Slider*> (next());
    parts.rise = dynamic_cast<UI::MiniKnobSlider*> (next());
    parts.fall = dynamic_cast<UI::MiniKnobSlider*> (next());
    parts.tooltip = dynamic_cast<UI::MiniKnobTooltip*> (next());

    // The two large sliders are told apart by the parameter ranges their attachments gave them.
    if (parts.mode != nullptr && (dynamic_cast<UI::MiniKnobSlider*> (parts.mode) != nullptr || parts.mode->getMaximum() != 4.0))
        parts.mode = nullptr;
    if (parts.amount != nullptr && (dynamic_cast<UI::MiniKnobSlider*> (parts.amount) != nullptr || parts.amount->getMaximum() != 100.0))
        parts.amount = nullptr;
    if (parts.rise != nullptr && parts.rise->getName() != "Rise")
        parts.rise = nullptr;
    if (parts.fall != nullptr && parts.fall->getName() != "Fall")
        parts.fall = nullptr;
    return parts;
}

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

/** An editor opened on a fresh processor at the default size, with its children found. */
class OpenedEditorTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        if (IsSkipped())
            return;

        open = std::make_unique<OpenEditor>();
        parts = findParts (*open->editor);
        ASSERT_TRUE (parts.complete()) << "the editor's children are not in their stacking order";
    }

    void TearDown() override
    {
        open.reset();
        EditorTest::TearDown();
    }

    std::unique_ptr<OpenEditor> open;
    EditorParts parts;
};
} // namespace korva::test
