// The framework's plug-in wrappers create the processor of the product this library is built for.

#include KORVA_PRODUCT_PROCESSOR_HEADER

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new P(); }
