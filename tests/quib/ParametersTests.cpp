/*
 * Checks the processor's four parameters as a host sees them: their order, IDs, names, default
 * texts and version hints, the choice list of the mode parameter, and the range, label and
 * displayed text of the three float parameters.
 */
#include "quib/P.h"

#include <gtest/gtest.h>

namespace
{
// Looks a parameter up by ID in the processor's parameter tree and throws instead of returning
// null, so a missing ID fails the test with its name rather than crashing on a dereference.
juce::RangedAudioParameter& parameter (P& p, const char* id)
{
    auto* param = p.parameters.getParameter (id);
    if (param == nullptr)
        throw std::runtime_error (std::string ("missing parameter ") + id);
    return *param;
}
} // namespace

TEST (QuibParameters, FourParametersInHostOrderWithTheirDefaults)
{
    P p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), 4);

    const char* ids[] = { "mode", "amount", "rise", "fall" };
    const char* names[] = { "Mode", "Quib", "Rise", "Fall" };
    const char* defaults[] = { "Egg", "0", "100", "36" };
    for (int i = 0; i < 4; ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), ids[i]);
        EXPECT_EQ (withId->getName (100), names[i]);
        // The default is read back as display text, so rise's default must show as "100"; the ID
        // is streamed so a failure says which parameter it was.
        EXPECT_EQ (withId->getText (withId->getDefaultValue(), 100), defaults[i]) << ids[i];
        EXPECT_EQ (withId->getVersionHint(), 1);
    }
}

TEST (QuibParameters, ModeOffersTheFiveChoicesInOrder)
{
    P p;
    auto* mode = dynamic_cast<juce::AudioParameterChoice*> (&parameter (p, "mode"));
    ASSERT_NE (mode, nullptr);
    EXPECT_EQ (mode->choices, juce::StringArray ({ "Egg", "Chicken", "Fish", "Mushroom", "Pizza" }));
    EXPECT_EQ (mode->getLabel(), "");
}

TEST (QuibParameters, FloatRangesLabelsAndValueTexts)
{
    P p;
    struct Row
    {
        const char* id;
        float maximum;
    };
    for (auto row : { Row { "amount", 100.0f }, Row { "rise", 200.0f }, Row { "fall", 200.0f } })
    {
        auto* param = dynamic_cast<juce::AudioParameterFloat*> (&parameter (p, row.id));
        ASSERT_NE (param, nullptr) << row.id;
        EXPECT_EQ (param->range.start, 0.0f);
        EXPECT_EQ (param->range.end, row.maximum);
        EXPECT_EQ (param->range.interval, 0.01f);
        EXPECT_EQ (param->range.skew, 1.0f);
        EXPECT_EQ (param->getLabel(), "%");
    }

    struct TextRow
    {
        const char* id;
        float value;
        const char* text;
    };
    // The float texts show whole numbers despite the 0.01 step: 12.345 reads "12", 0.49 reads "0"
    // and 99.5 rounds up to "100".
    for (auto row : { TextRow { "amount", 12.345f, "12" }, TextRow { "rise", 200.0f, "200" }, TextRow { "fall", 0.49f, "0" },
                      TextRow { "fall", 36.4f, "36" }, TextRow { "amount", 99.5f, "100" } })
    {
        auto& param = parameter (p, row.id);
        EXPECT_EQ (param.getText (param.convertTo0to1 (row.value), 100), row.text) << row.id << " " << row.value;
    }
}
