// The products' data headers against the numbers their editors and hosts must show: parameter
// tables turned into host parameters, and knob geometry that has to agree with itself.

#include "foundation/ParameterLayout.h"
#include "plov/PlovData.h"
#include "quib/QuibData.h"
#include "zanth/ZanthData.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace KorvaMini;

// Builds one host parameter per entry of Data::parameters, in table order, so index i is the
// parameter made from spec i; the tests below rely on that order.
template <typename Data>
std::vector<std::unique_ptr<juce::RangedAudioParameter>> parametersOf()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;
    for (const auto& spec : Data::parameters)
        parameters.push_back (makeParameter<Data> (spec));
    return parameters;
}

template <typename Data>
class ProductDataTest : public ::testing::Test
{
};

using Products = ::testing::Types<QuibData, PlovData, ZanthData>;
// Each typed test below runs once for each of the three product data types.
TYPED_TEST_SUITE (ProductDataTest, Products);

// The editor centres the mode slider on the left knob and the amount slider on the right one;
// the fractions and the centres are given separately, so they must meet.
TYPED_TEST (ProductDataTest, SlidersAreCentredOnTheirKnobs)
{
    using Data = TypeParam;
    auto centreOf = [] (const LayoutFractions& f) {
        // Turns a rectangle given as fractions of the 2000 x 2200 design into its centre in design
        // units; for example, x 0.4 with width 0.1 gives 2000 * 0.45 = 900.
        return DesignPoint { 2000.0f * (f.x + 0.5f * f.width), 2200.0f * (f.y + 0.5f * f.height) };
    };

    const auto mode = centreOf (Data::modeSlider);
    EXPECT_NEAR (mode.x, Data::leftKnobCentre.x, 0.01f);
    EXPECT_NEAR (mode.y, Data::leftKnobCentre.y, 0.01f);
    const auto amount = centreOf (Data::amountSlider);
    EXPECT_NEAR (amount.x, Data::rightKnobCentre.x, 0.01f);
    EXPECT_NEAR (amount.y, Data::rightKnobCentre.y, 0.01f);
}

// Parameter 0 must be the mode choice and parameter 1 the amount, and each choice name must be the
// slot name of the mode at the same index.
TYPED_TEST (ProductDataTest, ModeChoiceListsTheModesAndEveryModeHasItsOwnDot)
{
    using Data = TypeParam;
    const auto parameters = parametersOf<Data>();
    ASSERT_GE (parameters.size(), 2u);
    EXPECT_EQ (parameters[0]->getParameterID(), "mode");
    EXPECT_EQ (parameters[1]->getParameterID(), "amount");

    auto* mode = dynamic_cast<juce::AudioParameterChoice*> (parameters[0].get());
    ASSERT_NE (mode, nullptr);
    ASSERT_EQ (mode->choices.size(), (int) Data::modes.size());

    std::vector<int> dots;
    for (size_t i = 0; i < Data::modes.size(); ++i)
    {
        EXPECT_EQ (mode->choices[(int) i], modeSlotName (Data::modes[i].slot));
        dots.push_back (Data::modeKnobs[i].dotPosition);
    }
    // Sorted with no equal neighbours means the dot positions rise strictly with the mode index,
    // so no two modes share a dot. The last position below numModeDots keeps every position in
    // range.
    EXPECT_TRUE (std::is_sorted (dots.begin(), dots.end()) && std::adjacent_find (dots.begin(), dots.end()) == dots.end());
    EXPECT_LT (dots.back(), numModeDots);
}

// One expected host-visible row: the parameter id, its name, the text shown at its default value,
// and its unit label.
struct ParameterRow
{
    const char* id;
    const char* name;
    const char* defaultText;
    const char* label;
};

template <typename Data>
void expectParameters (const std::vector<ParameterRow>& rows)
{
    const auto parameters = parametersOf<Data>();
    ASSERT_EQ (parameters.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& p = *parameters[i];
        EXPECT_EQ (p.getParameterID(), rows[i].id);
        EXPECT_EQ (p.getName (100), rows[i].name);
        // The default value is turned into text with at most 100 characters, the same way as in
        // the gain test below.
        EXPECT_EQ (p.getText (p.getDefaultValue(), 100), rows[i].defaultText) << rows[i].id;
        EXPECT_EQ (p.getLabel(), rows[i].label) << rows[i].id;
        // Every parameter must carry version hint 1.
        EXPECT_EQ (p.getVersionHint(), 1);
    }
}

// Checks the order, names, default texts and labels for all three products; Zanth has only mode
// and amount.
TEST (ProductParameters, EachProductInHostOrderWithItsDefaults)
{
    expectParameters<QuibData> ({ { "mode", "Mode", "Egg", "" }, { "amount", "Quib", "0", "%" },
                                  { "rise", "Rise", "100", "%" }, { "fall", "Fall", "36", "%" } });
    expectParameters<PlovData> ({ { "mode", "Mode", "Pizza", "" }, { "amount", "Plov", "0", "%" },
                                  { "inputGain", "Input Gain", "0.0", "dB" }, { "outputGain", "Output Gain", "0.0", "dB" } });
    expectParameters<ZanthData> ({ { "mode", "Mode", "Chicken", "" }, { "amount", "Zanth", "0", "%" } });
}

TEST (ProductParameters, GainsReadWithOneDecimalAndPercentagesAsWholeNumbers)
{
    const auto parameters = parametersOf<PlovData>();
    struct Row { size_t index; float value; const char* text; };
    // Each row gives a parameter index, a value and the expected text. Indices 2 and 3 are Plov's
    // gains, which round to one decimal: -14.96 shows as -15.0 and -3.26 as -3.3. Index 1 is its
    // amount, shown as a whole number, where both 49.5 and 50.5 show 50.
    for (const auto& row : { Row { 2, -14.96f, "-15.0" }, Row { 2, 7.04f, "7.0" }, Row { 3, 15.0f, "15.0" },
                             Row { 3, -3.26f, "-3.3" }, Row { 1, 49.5f, "50" }, Row { 1, 50.5f, "50" } })
    {
        const auto& p = *parameters[row.index];
        EXPECT_EQ (p.getText (p.convertTo0to1 (row.value), 100), row.text) << p.getParameterID() << " " << row.value;
    }

    auto* gain = dynamic_cast<juce::AudioParameterFloat*> (parameters[2].get());
    ASSERT_NE (gain, nullptr);
    // The gain range runs from -15 to 15 dB in steps of 0.01, finer than the one decimal the text
    // shows.
    EXPECT_EQ (gain->range.start, -15.0f);
    EXPECT_EQ (gain->range.end, 15.0f);
    EXPECT_EQ (gain->range.interval, 0.01f);
}

// Lists the engineMode of each mode in mode order: Plov uses 0, 1 and 4, Zanth 1, 3 and 4.
TEST (ProductModes, PlovAndZanthMapTheirModesToTheirAlgorithms)
{
    auto algorithms = [] (const auto& modes) {
        std::vector<int> result;
        for (const auto& mode : modes)
            result.push_back (mode.engineMode);
        return result;
    };
    EXPECT_EQ (algorithms (PlovData::modes), (std::vector<int> { 0, 1, 4 }));
    EXPECT_EQ (algorithms (ZanthData::modes), (std::vector<int> { 1, 3, 4 }));
}

// The editor lays the dots out in fractions and the artwork draws them in design units.
TEST (ModeDotPositions, FractionsAndDesignCornersAreTheSameDots)
{
    // For each of the numModeDots dots, the fractional rectangle scaled by the 2000 x 2200 design
    // must land on the dot's design corner. Its width and height must both scale to the square
    // hitSize.
    for (size_t i = 0; i < (size_t) numModeDots; ++i)
    {
        const auto& f = ModeDotPositions::fractions[i];
        const auto& corner = ModeDotPositions::designCorners[i];
        EXPECT_NEAR (f.x * 2000.0f, corner.x, 1.0e-3f) << "dot " << i;
        EXPECT_NEAR (f.y * 2200.0f, corner.y, 1.0e-3f) << "dot " << i;
        EXPECT_NEAR (f.width * 2000.0f, ModeDotPositions::hitSize, 1.0e-3f) << "dot " << i;
        EXPECT_NEAR (f.height * 2200.0f, ModeDotPositions::hitSize, 1.0e-3f) << "dot " << i;
    }
}
} // namespace
