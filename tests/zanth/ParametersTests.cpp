/*
 * Checks the two parameters the Zanth processor exposes, in host order: a three-way choice "mode"
 * and a percentage "amount" named "Zanth". Each one's ID, version hint, name, label, range and
 * default is pinned, as is the text a host shows for a value.
 */
#include "zanth/P.h"

#include <gtest/gtest.h>

TEST (ZanthParameters, ModeThenAmountWithTheirNamesDefaultsAndTexts)
{
    P p;
    const auto& params = p.getParameters();
    // Exactly two parameters, so mode at index 0 and amount at index 1 can be cast and checked by
    // position.
    ASSERT_EQ (params.size(), 2);

    auto* mode = dynamic_cast<juce::AudioParameterChoice*> (params[0]);
    ASSERT_NE (mode, nullptr);
    EXPECT_EQ (mode->getParameterID(), "mode");
    EXPECT_EQ (mode->getVersionHint(), 1);
    EXPECT_EQ (mode->getName (100), "Mode");
    EXPECT_EQ (mode->choices, juce::StringArray ({ "Chicken", "Mushroom", "Pizza" }));
    const juce::AudioProcessorParameter& modeParameter = *mode;
    // The default value goes through the base-class text path a host uses, and it must read as the
    // first choice.
    EXPECT_EQ (modeParameter.getText (modeParameter.getDefaultValue(), 100), "Chicken");
    EXPECT_EQ (mode->getLabel(), "");

    auto* amount = dynamic_cast<juce::AudioParameterFloat*> (params[1]);
    ASSERT_NE (amount, nullptr);
    EXPECT_EQ (amount->getParameterID(), "amount");
    EXPECT_EQ (amount->getVersionHint(), 1);
    EXPECT_EQ (amount->getName (100), "Zanth");
    EXPECT_EQ (amount->getLabel(), "%");
    EXPECT_EQ (amount->range.start, 0.0f);
    EXPECT_EQ (amount->range.end, 100.0f);
    EXPECT_EQ (amount->range.interval, 0.01f);
    EXPECT_EQ (amount->range.skew, 1.0f);
    EXPECT_FALSE (amount->range.symmetricSkew);
    EXPECT_EQ (amount->get(), 0.0f);

    const juce::AudioProcessorParameter& amountParameter = *amount;
    struct Row
    {
        float value;
        const char* text;
    };
    // The text is whole numbers, though the range steps by 0.01. 12.345 shows as 12, and both 49.5
    // and 50.5 show as 50.
    for (auto row : { Row { 0.0f, "0" }, Row { 12.345f, "12" }, Row { 49.5f, "50" }, Row { 50.5f, "50" }, Row { 100.0f, "100" } })
        EXPECT_EQ (amountParameter.getText (amount->convertTo0to1 (row.value), 100), row.text) << row.value;
}
