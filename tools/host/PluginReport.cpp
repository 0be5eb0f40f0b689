/*
 * Turns parameter descriptions into a list of JSON-shaped objects and prints a report either as
 * JSON or as indented readable text. describeParameters() sets the keys ("id", "value",
 * "numSteps", ...) that readableParameter() reads back, so a key renamed on one side prints blank
 * on the other. readable() prints the properties block only when the report has a "name", and the
 * parameter list only when "parameters" is an array, so a report may carry either part or both.
 */
#include "PluginReport.h"

#include <iostream>

namespace korva::host
{
namespace
{
// Copies each string into a var array so the list can sit in a DynamicObject property and be
// written as a JSON array.
juce::var toVar (const juce::StringArray& strings)
{
    juce::Array<juce::var> array;
    for (const auto& s : strings)
        array.add (s);
    return array;
}

// Puts the unit label after a value text: text "-6" with label "dB" gives "-6 dB". An empty label
// leaves the text unchanged.
juce::String withLabel (const juce::var& parameter, const juce::String& text)
{
    const auto label = parameter["label"].toString();
    return label.isEmpty() ? text : text + " " + label;
}

juce::String yesNo (const juce::var& value)
{
    return (bool) value ? "yes" : "no";
}

juce::String readableParameter (const juce::var& p)
{
    juce::String line;
    line << "  [" << p["index"].toString() << "] " << p["id"].toString();
    // The VST3 id is shown separately only when it differs from the identifier, that is, when a
    // textual identifier was known.
    if (p["id"] != p["vst3Id"])
        line << " (vst3 " << p["vst3Id"].toString() << ")";
    line << " \"" << p["name"].toString() << "\": value " << withLabel (p, p["valueText"]) << " = "
         << juce::String ((double) p["value"], 6) << ", default " << withLabel (p, p["defaultText"]) << " = "
         << juce::String ((double) p["default"], 6);

    // A discrete parameter lists the text of every step joined by " | ". A continuous one shows
    // its range instead, with the label only after the maximum: minimum "0", maximum "100" and
    // label "%" give "range 0 .. 100 %".
    if (const int steps = p["numSteps"]; steps > 0)
    {
        juce::StringArray texts;
        // describeParameters() always stores "valueTexts" as an array, and this dereference relies
        // on it.
        for (const auto& text : *p["valueTexts"].getArray())
            texts.add (text.toString());
        line << ", " << steps << " steps: " << texts.joinIntoString (" | ");
    }
    else
    {
        line << ", range " << p["minimumText"].toString() << " .. " << withLabel (p, p["maximumText"]) << ", continuous";
    }

    if (! (bool) p["automatable"])
        line << ", not automatable";
    return line;
}

juce::String readableBuses (const juce::var& buses)
{
    juce::StringArray parts;
    // Each bus shows its name, layout and channel count, with ", disabled" when it is not enabled:
    // name "Main", layout "Stereo", 2 channels, enabled gives "\"Main\" Stereo (2)".
    for (const auto& bus : *buses.getArray())
        parts.add ("\"" + bus["name"].toString() + "\" " + bus["layout"].toString() + " (" + bus["channels"].toString()
                   + (bus["enabled"] ? juce::String (")") : juce::String (", disabled)")));
    return parts.isEmpty() ? juce::String ("none") : parts.joinIntoString (", ");
}

juce::String readable (const juce::var& report)
{
    juce::String text;
    // The other property keys in this block are read without checks, so a report with a "name" is
    // expected to carry all of them.
    if (report.hasProperty ("name"))
    {
        text << "name: " << report["name"].toString() << "\n"
             << "manufacturer: " << report["manufacturer"].toString() << "\n"
             << "version: " << report["version"].toString() << "\n"
             << "category: " << report["category"].toString() << "\n"
             << "format: " << report["format"].toString() << " (" << report["identifier"].toString() << ")\n"
             << "instrument: " << yesNo (report["isInstrument"]) << "\n"
             << "accepts MIDI: " << yesNo (report["acceptsMidi"]) << "\n"
             << "produces MIDI: " << yesNo (report["producesMidi"]) << "\n"
             << "editor: " << yesNo (report["hasEditor"]) << "\n"
             << "inputs: " << readableBuses (report["inputBuses"]) << "\n"
             << "outputs: " << readableBuses (report["outputBuses"]) << "\n";

        juce::StringArray layouts;
        // Each supported main layout prints as "input -> output".
        for (const auto& layout : *report["supportedLayouts"].getArray())
            layouts.add (layout["input"].toString() + " -> " + layout["output"].toString());
        text << "supported main layouts: " << (layouts.isEmpty() ? juce::String ("none found") : layouts.joinIntoString (", "))
             << "\n"
             << "latency: " << report["latencySamples"].toString() << " samples at " << report["sampleRate"].toString() << " Hz\n"
             << "tail: " << report["tailSeconds"].toString() << " s\n";
    }

    // getArray() gives null when "parameters" is absent or not an array, and the whole section is
    // then skipped.
    if (const auto* parameters = report["parameters"].getArray())
    {
        text << "parameters (" << parameters->size() << "):\n";
        for (const auto& p : *parameters)
            text << readableParameter (p) << "\n";
    }
    return text;
}
} // namespace

juce::var PluginReport::describeParameters (const std::vector<ParameterDescription>& parameters)
{
    juce::Array<juce::var> list;
    for (const auto& d : parameters)
    {
        // Each description becomes one object, in the same order; the var takes reference-counted
        // ownership of the new object.
        auto* p = new juce::DynamicObject();
        p->setProperty ("index", d.index);
        p->setProperty ("id", d.identifier);
        p->setProperty ("vst3Id", d.vst3Id);
        p->setProperty ("name", d.name);
        p->setProperty ("label", d.label);
        p->setProperty ("default", d.defaultValue);
        p->setProperty ("defaultText", d.defaultText);
        p->setProperty ("value", d.value);
        p->setProperty ("valueText", d.valueText);
        p->setProperty ("minimumText", d.minimumText);
        p->setProperty ("maximumText", d.maximumText);
        p->setProperty ("numSteps", d.numSteps);
        p->setProperty ("valueTexts", toVar (d.valueTexts));
        p->setProperty ("automatable", d.automatable);
        list.add (juce::var (p));
    }
    return list;
}

void PluginReport::print (const juce::var& report, bool asJson)
{
    // JSON goes out on one line followed by a newline. The readable text already ends in newlines,
    // so it is only flushed.
    if (asJson)
        std::cout << juce::JSON::toString (report).toStdString() << std::endl;
    else
        std::cout << readable (report).toStdString() << std::flush;
}
} // namespace korva::host
