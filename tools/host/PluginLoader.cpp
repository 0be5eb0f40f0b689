/*
 * Finds and creates VST3 plug-ins through one format manager that holds only the VST3 format.
 * load() resolves the bundle path against the working directory, checks it, and keeps the
 * description of the first plug-in class found. It then hands that description to
 * createInstance(), which a caller may call again later for more instances of the same class.
 */
#include "PluginLoader.h"

#include "HostError.h"

namespace korva::host
{
PluginLoader::PluginLoader()
{
#if JUCE_MAJOR_VERSION >= 8
    // The format is always registered here, and it is the only one, so load() can take it as
    // format 0.
    formats.addFormat (std::make_unique<juce::VST3PluginFormat>());
#else
    formats.addFormat (new juce::VST3PluginFormat());
#endif
}

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::load (const juce::String& bundlePath, double sampleRate, int blockSize)
{
    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (bundlePath);
    if (! bundle.exists())
        throw HostError ("no such plug-in bundle: " + bundlePath.toStdString());

    // Index 0 is the VST3 format added in the constructor.
    auto* format = formats.getFormat (0);
    if (! format->fileMightContainThisPluginType (bundle.getFullPathName()))
        throw HostError ("not a VST3 bundle (expected a .vst3 path): " + bundlePath.toStdString());

    juce::OwnedArray<juce::PluginDescription> types;
    format->findAllTypesForFile (types, bundle.getFullPathName());
    if (types.isEmpty())
        throw HostError ("no loadable VST3 plug-in in " + bundlePath.toStdString());

    // Only the first class listed is kept, so a bundle with several classes always yields the
    // first one.
    description = *types.getFirst();
    return createInstance (sampleRate, blockSize);
}

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::createInstance (double sampleRate, int blockSize)
{
    juce::String error;
    auto instance = formats.createPluginInstance (description, sampleRate, blockSize, error);
    if (instance == nullptr)
        throw HostError ("could not create the plug-in from " + description.fileOrIdentifier.toStdString()
                         + (error.isEmpty() ? std::string() : ": " + error.toStdString()));
    return instance;
}
} // namespace korva::host
