// Renders the product's editor at 500 x 550 and 1000 x 1100 into PNG files, as a host would open
// it (with the video's first frame when the product embeds its clip).
//
//   korva-<product>-snapshot [output folder] [parameterID=value ...]
//
// Parameter values are in the parameter's own units (mode 0..4, amount 0..100). The editor saves
// its size whenever it is resized; the tool puts the user's settings file back as it found it.

#include KORVA_PRODUCT_PROCESSOR_HEADER

#include "SettingsFileKeeper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <memory>

namespace
{
bool applyParameter (P& processor, const juce::String& assignment)
{
    auto* parameter = processor.parameters.getParameter (assignment.upToFirstOccurrenceOf ("=", false, false));
    if (parameter == nullptr)
        return false;

    // A number in the parameter's own range, or one of its value texts such as "Fish".
    const auto text = assignment.fromFirstOccurrenceOf ("=", false, false).trim();
    const bool numeric = text.isNotEmpty() && text.containsOnly ("0123456789.-+eE");
    parameter->setValueNotifyingHost (numeric ? parameter->convertTo0to1 (text.getFloatValue())
                                              : parameter->getValueForText (text));
    return true;
}

int run (const juce::StringArray& args)
{
    auto folder = juce::File::getCurrentWorkingDirectory();
    if (! args.isEmpty() && ! args[0].containsChar ('='))
        folder = folder.getChildFile (args[0]);

    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    const auto productName = juce::String (Vostrel::ProcessorBase::getProductName());
    const SettingsFileKeeper keeper (Vostrel::ProcessorBase::getSettingsFolder().getChildFile (productName + ".settings"));

    P processor;
    for (const auto& arg : args)
        if (arg.containsChar ('=') && ! applyParameter (processor, arg))
        {
            std::cerr << "no parameter in " << arg << "\n";
            return 1;
        }

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setVisible (true);

    for (const auto& size : { std::pair { 500, 550 }, std::pair { 1000, 1100 } })
    {
        editor->setSize (size.first, size.second);
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

        const auto file = folder.getChildFile (productName.removeCharacters (" ") + "-editor-" + juce::String (size.first) + "x"
                                               + juce::String (size.second) + ".png");
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;
        if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
        std::cout << file.getFullPathName() << "\n";
    }

    editor.reset();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI gui;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    return run (args);
}
