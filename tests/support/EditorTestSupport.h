#pragma once

// Editor test helpers for whichever product the test binary is built with (its ProductData).

#include "editor/UI.h"
#include "support/ParameterAccess.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstring>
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
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             modifiers,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             position,
             now,
             clicks,
             false };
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
/** The editor's children, found in their stacking order (back to front): the artwork, the mode
    knob, five dots, the amount knob, then the product's small knobs and, where it has any, their
    tooltip. */
struct EditorParts
{
    static constexpr size_t smallKnobCount = ProductData::miniKnobs.size();

    UI::ArtworkLayer* artwork = nullptr;
    juce::Slider* mode = nullptr;
    std::array<UI::ModeDotButton*, 5> dots {};
    juce::Slider* amount = nullptr;
    std::array<UI::MiniKnobSlider*, smallKnobCount> small {};
    UI::MiniKnobTooltip* tooltip = nullptr;

    /** The small knob of that name, or nullptr. */
    UI::MiniKnobSlider* smallKnob (const char* name) const
    {
        for (size_t i = 0; i < smallKnobCount; ++i)
            if (std::strcmp (ProductData::miniKnobs[i].name, name) == 0)
                return small[i];
        return nullptr;
    }

    bool complete() const
    {
        for (auto* dot : dots)
            if (dot == nullptr)
                return false;
        for (auto* knob : small)
            if (knob == nullptr)
                return false;
        return artwork != nullptr && mode != nullptr && amount != nullptr && ((tooltip != nullptr) == (smallKnobCount > 0));
    }
};

/** Walks the children back to front; a child out of the expected order leaves the parts incomplete. */
inline EditorParts findParts (juce::Component& editor)
{
    EditorParts parts;
    const auto& children = editor.getChildren();
    constexpr auto smallKnobCount = EditorParts::smallKnobCount;
    if ((size_t) children.size() != 8 + smallKnobCount + (smallKnobCount > 0 ? 1 : 0))
        return parts;

    int i = 0;
    auto next = [&] { return children[i++]; };
    parts.artwork = dynamic_cast<UI::ArtworkLayer*> (next());
    parts.mode = dynamic_cast<juce::Slider*> (next());
    for (auto& dot : parts.dots)
        dot = dynamic_cast<UI::ModeDotButton*> (next());
    parts.amount = dynamic_cast<juce::Slider*> (next());
    for (auto& knob : parts.small)
        knob = dynamic_cast<UI::MiniKnobSlider*> (next());
    if (smallKnobCount > 0)
        parts.tooltip = dynamic_cast<UI::MiniKnobTooltip*> (next());

    // The two large sliders are told apart by the parameter ranges their attachments gave them.
    const auto lastMode = (double) (ProductData::modes.size() - 1);
    if (parts.mode != nullptr
        && (dynamic_cast<UI::MiniKnobSlider*> (parts.mode) != nullptr || parts.mode->getMaximum() != lastMode))
        parts.mode = nullptr;
    if (parts.amount != nullptr
        && (dynamic_cast<UI::MiniKnobSlider*> (parts.amount) != nullptr || parts.amount->getMaximum() != 100.0))
        parts.amount = nullptr;
    for (size_t k = 0; k < smallKnobCount; ++k)
        if (parts.small[k] != nullptr && parts.small[k]->getName() != ProductData::miniKnobs[k].name)
            parts.small[k] = nullptr;
    return parts;
}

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
