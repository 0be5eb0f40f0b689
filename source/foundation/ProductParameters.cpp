// The body of createParamLayout for the product this library is built for, made from its data.

#include "foundation/ParameterLayout.h"
#include "foundation/Parameters.h"
#include "foundation/ProductProcessor.h"

juce::AudioProcessorValueTreeState::ParameterLayout KorvaMini::Parameters::createParamLayout()
{
    return makeParameterLayout<ProductData>();
}
