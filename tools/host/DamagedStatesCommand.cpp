#include "Commands.h"

#include "CommandLine.h"
#include "HostError.h"
#include "PluginReport.h"
#include "PluginRunner.h"
#include "PluginSession.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iostream>
#include <random>

namespace korva::host
{
namespace
{
// The framework's VST3 wrapper ends every component state with its private data, its size as
// 8 bytes and this text.
constexpr char trailerMagic[] = "JUCEPrivateData";
constexpr size_t trailerMagicBytes = sizeof (trailerMagic) - 1;
constexpr size_t trailerSizeBytes = 8;

const juce::String componentTag ("IComponent");

/** The hosted state (the framework's hosting wraps the component and controller states in XML)
    with the component's bytes taken out, so that they can be damaged and put back. */
struct HostedState
{
    std::unique_ptr<juce::XmlElement> xml;
    juce::MemoryBlock component;

    static HostedState of (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock blob;
        plugin.getStateInformation (blob);
        HostedState state { juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize()), {} };
        auto* child = state.xml != nullptr ? state.xml->getChildByName (componentTag) : nullptr;
        if (child == nullptr || ! state.component.fromBase64Encoding (child->getAllSubText()))
            throw HostError ("the plug-in's state holds no component state");
        return state;
    }

    /** The whole hosted blob with `replacement` in place of the component's bytes. */
    juce::MemoryBlock with (const juce::MemoryBlock& replacement) const
    {
        juce::XmlElement copy (*xml);
        auto* child = copy.getChildByName (componentTag);
        child->deleteAllTextElements();
        child->addTextElement (replacement.toBase64Encoding());
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (copy, blob);
        return blob;
    }
};

/** The normalised value of every parameter but the wrapper's own bypass, in index order. */
std::vector<float> valuesOf (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (auto* parameter : plugin.getParameters())
        if (parameter != plugin.getBypassParameter())
            values.push_back (parameter->getValue());
    return values;
}

enum class Outcome
{
    unchanged, // the values held before the load
    saved, // the values of the undamaged state
    other, // finite values in range that are neither (a damaged value that still parses)
    unusable // a value that is not finite or lies outside 0..1
};

const char* nameOf (Outcome outcome)
{
    switch (outcome)
    {
        case Outcome::unchanged: return "unchanged";
        case Outcome::saved: return "saved";
        case Outcome::other: return "other";
        case Outcome::unusable: return "unusable";
    }
    return "";
}

/** Loads damaged component states, each into an instance that holds the defaults, and sorts
    what the instance holds afterwards. */
class DamagedLoads
{
public:
    DamagedLoads (juce::AudioPluginInstance& pluginToLoad, const HostedState& savedState, const juce::MemoryBlock& defaultsBlob)
        : plugin (pluginToLoad),
          saved (savedState),
          defaults (defaultsBlob)
    {
        load (defaults);
        defaultValues = valuesOf (plugin);
        load (saved.with (saved.component));
        savedValues = valuesOf (plugin);
        if (savedValues == defaultValues)
            throw UsageError ("the saved values equal the defaults; give --set assignments that move them");
    }

    Outcome run (const juce::MemoryBlock& component)
    {
        load (defaults);
        load (saved.with (component));
        const auto values = valuesOf (plugin);
        for (auto v : values)
            if (! std::isfinite (v) || v < 0.0f || v > 1.0f)
                return Outcome::unusable;
        return values == savedValues ? Outcome::saved : values == defaultValues ? Outcome::unchanged : Outcome::other;
    }

private:
    void load (const juce::MemoryBlock& blob) { plugin.setStateInformation (blob.getData(), (int) blob.getSize()); }

    juce::AudioPluginInstance& plugin;
    const HostedState& saved;
    const juce::MemoryBlock& defaults;
    std::vector<float> defaultValues, savedValues;
};

/** Counts of the outcomes of one group of damaged loads, with the damages that ended outside the
    allowed outcomes. */
class OutcomeTally
{
public:
    explicit OutcomeTally (std::vector<Outcome> allowedOutcomes) : allowed (std::move (allowedOutcomes)) {}

    void add (Outcome outcome, const juce::String& damage)
    {
        ++counts[(size_t) outcome];
        if (std::find (allowed.begin(), allowed.end(), outcome) == allowed.end())
            failures.add (damage + ": " + nameOf (outcome));
    }

    juce::var toVar() const
    {
        auto* object = new juce::DynamicObject();
        juce::var result (object);
        int total = 0;
        for (size_t i = 0; i < counts.size(); ++i)
        {
            object->setProperty (nameOf ((Outcome) i), counts[i]);
            total += counts[i];
        }
        object->setProperty ("loads", total);
        juce::Array<juce::var> list;
        for (const auto& f : failures)
            list.add (f);
        object->setProperty ("failures", list);
        return result;
    }

    int failureCount() const noexcept { return failures.size(); }

private:
    std::vector<Outcome> allowed;
    std::array<int, 4> counts {};
    juce::StringArray failures;
};

juce::MemoryBlock withTrailerSize (const juce::MemoryBlock& component, juce::uint64 size)
{
    auto damaged = component;
    const auto at = damaged.getSize() - trailerMagicBytes - trailerSizeBytes;
    for (size_t i = 0; i < trailerSizeBytes; ++i)
        static_cast<juce::uint8*> (damaged.getData())[at + i] = (juce::uint8) (size >> (8 * i));
    return damaged;
}

juce::MemoryBlock withByte (const juce::MemoryBlock& component, size_t index, juce::uint8 flip)
{
    auto damaged = component;
    static_cast<juce::uint8*> (damaged.getData())[index] ^= flip;
    return damaged;
}
} // namespace

int Commands::damagedStates (const juce::StringArray& arguments)
{
    const CommandLine args (arguments, { { "set", "seed", "random-flips" }, { "json" } });
    const auto bundle = args.getOnlyPositional ("plug-in bundle");
    const int randomFlips = args.intValue ("random-flips", 3000, 0, 1000000);
    const auto seed = args.has ("seed") ? (std::uint32_t) args.value ("seed").getLargeIntValue() : std::random_device {}();

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    PluginSession session (bundle, sampleRate, blockSize);
    auto& plugin = session.getPlugin();
    juce::MemoryBlock defaults;
    plugin.getStateInformation (defaults);

    session.restore ({}, args.values ("set"));
    {
        // The component learns values set through the controller with the next processed block.
        PluginRunner runner (plugin, 0, sampleRate, blockSize, true);
        runner.render (juce::AudioBuffer<float> (0, blockSize));
    }
    const auto saved = HostedState::of (plugin);
    const auto& component = saved.component;
    const auto length = component.getSize();
    if (length < trailerMagicBytes + 2 * trailerSizeBytes
        || std::memcmp (static_cast<const char*> (component.getData()) + length - trailerMagicBytes, trailerMagic,
                        trailerMagicBytes)
               != 0)
        throw HostError ("the component state does not end in the wrapper's private trailer");

    DamagedLoads loads (plugin, saved, defaults);

    // A size that does not fit, or fits around the private data, leaves the plug-in's own part whole.
    OutcomeTally sizes ({ Outcome::saved });
    for (const auto size : { (juce::uint64) 0, (juce::uint64) 1, (juce::uint64) length, (juce::uint64) length - 1,
                             (juce::uint64) 1 << 31, ((juce::uint64) 1 << 32) + 3, (juce::uint64) 1 << 63, ~(juce::uint64) 0 })
        sizes.add (loads.run (withTrailerSize (component, size)), "trailer size " + juce::String (size));

    // Over the trailer and the end of the plug-in's own part: either part whole, or nothing taken.
    OutcomeTally tail ({ Outcome::saved, Outcome::unchanged });
    for (size_t index = length - juce::jmin ((size_t) 64, length); index < length; ++index)
        for (const int flip : { 1, 2, 4, 8, 16, 32, 64, 128, 255 })
            tail.add (loads.run (withByte (component, index, (juce::uint8) flip)),
                      "byte " + juce::String ((juce::int64) index) + " ^ " + juce::String (flip));

    // Anywhere: a damaged value may still parse, but every value stays usable.
    OutcomeTally anywhere ({ Outcome::saved, Outcome::unchanged, Outcome::other });
    std::mt19937 rng (seed);
    std::uniform_int_distribution<size_t> byteIndex (0, length - 1);
    std::uniform_int_distribution<int> bit (0, 7);
    for (int i = 0; i < randomFlips; ++i)
    {
        const auto index = byteIndex (rng);
        const auto flip = (juce::uint8) (1 << bit (rng));
        anywhere.add (loads.run (withByte (component, index, flip)),
                      "byte " + juce::String ((juce::int64) index) + " ^ " + juce::String (flip));
    }

    auto* report = new juce::DynamicObject();
    juce::var result (report);
    report->setProperty ("seed", (juce::int64) seed);
    report->setProperty ("componentBytes", (juce::int64) length);
    report->setProperty ("trailerSizes", sizes.toVar());
    report->setProperty ("lastBytes", tail.toVar());
    report->setProperty ("randomFlips", anywhere.toVar());
    const auto failures = sizes.failureCount() + tail.failureCount() + anywhere.failureCount();
    report->setProperty ("failures", failures);

    if (! args.has ("json"))
        std::cout << "seed " << seed << "; a component state of " << length << " bytes, damaged:" << std::endl;
    std::cout << juce::JSON::toString (result, ! args.has ("json")).toStdString() << std::endl;
    return failures == 0 ? 0 : 5;
}
} // namespace korva::host
