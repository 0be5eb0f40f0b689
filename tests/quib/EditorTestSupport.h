#pragma once

// The first product's editor children, on top of the shared editor test helpers.

#include "support/EditorTestSupport.h"

#include <array>

namespace korva::test
{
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
