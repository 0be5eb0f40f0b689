/*
 * Implements the VST3 parameter-change interfaces that a host passes to process(): a list of
 * queues, one per parameter, each a growing vector of (sample offset, value) points. The processor
 * calls addParameterData to get or create a parameter's queue and addPoint to write to it, and
 * lastValues then reads the final point of each queue. Reference counting does nothing on either
 * class, so these objects must outlive the call that uses them. ofOneBlock drives a component
 * through one block using these objects as both input and output changes.
 */
#include "OutputParameterChanges.h"

#include "HostError.h"

#include <array>

namespace korva::host
{
using namespace Steinberg;

// Points are kept in the order they are added, with no sorting or merging by offset.
class OutputParameterChanges::Queue : public Vst::IParamValueQueue
{
public:
    explicit Queue (Vst::ParamID idIn) : id (idIn) {}

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        // An index out of range returns kResultFalse and leaves both out-parameters untouched.
        if (index < 0 || index >= getPointCount())
            return kResultFalse;
        sampleOffset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return kResultTrue;
    }

    tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override
    {
        // Every call appends, even at an offset already present: two points at offset 0 give a
        // count of 2, and lastValues takes the second.
        index = getPointCount();
        points.emplace_back (sampleOffset, value);
        return kResultTrue;
    }

    tresult PLUGIN_API queryInterface (const TUID wanted, void** object) override
    {
        // Only IParamValueQueue and FUnknown are answered, and no reference is taken because
        // counting does nothing here.
        if (FUnknownPrivate::iidEqual (wanted, Vst::IParamValueQueue::iid) || FUnknownPrivate::iidEqual (wanted, FUnknown::iid))
        {
            *object = static_cast<Vst::IParamValueQueue*> (this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    // Always returns 1 and never deletes; the owner's vector frees the queue.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    const Vst::ParamID id;
    std::vector<std::pair<int32, Vst::ParamValue>> points;
};

OutputParameterChanges::OutputParameterChanges() = default;
OutputParameterChanges::~OutputParameterChanges() = default;

int32 PLUGIN_API OutputParameterChanges::getParameterCount()
{
    return (int32) queues.size();
}

Vst::IParamValueQueue* PLUGIN_API OutputParameterChanges::getParameterData (int32 index)
{
    // A negative or past-the-end index gives null rather than a crash.
    return index >= 0 && index < getParameterCount() ? queues[(size_t) index].get() : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API OutputParameterChanges::addParameterData (const Vst::ParamID& id, int32& index)
{
    // A linear search by id means a parameter written twice in one block reuses its queue and
    // index; ids 7, 3, 7 give indices 0, 1, 0.
    for (size_t i = 0; i < queues.size(); ++i)
        if (queues[i]->id == id)
        {
            index = (int32) i;
            return queues[i].get();
        }
    index = getParameterCount();
    queues.push_back (std::make_unique<Queue> (id));
    return queues.back().get();
}

tresult PLUGIN_API OutputParameterChanges::queryInterface (const TUID wanted, void** object)
{
    if (FUnknownPrivate::iidEqual (wanted, Vst::IParameterChanges::iid) || FUnknownPrivate::iidEqual (wanted, FUnknown::iid))
    {
        *object = static_cast<Vst::IParameterChanges*> (this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

std::map<Vst::ParamID, double> OutputParameterChanges::lastValues() const
{
    std::map<Vst::ParamID, double> values;
    // A queue that was added but never written contributes nothing; the map is ordered by id.
    for (const auto& queue : queues)
        if (! queue->points.empty())
            values[queue->id] = queue->points.back().second;
    return values;
}

std::map<Vst::ParamID, double> OutputParameterChanges::ofOneBlock (Vst::IComponent& component)
{
    Vst::IAudioProcessor* processor = nullptr;
    // The reference that queryInterface adds is given back by the release further down, on every
    // path after this check.
    if (component.queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor)) != kResultOk
        || processor == nullptr)
        throw HostError ("the component is no audio processor");

    constexpr int32 blockSize = 64;
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, 48000.0 };
    // Four zeroed 64-sample channels: the first two form the stereo input and the last two the
    // output, so the block is silent.
    std::array<std::array<float, (size_t) blockSize>, 4> samples {};
    std::array<float*, 2> inputChannels { samples[0].data(), samples[1].data() };
    std::array<float*, 2> outputChannels { samples[2].data(), samples[3].data() };
    Vst::AudioBusBuffers input {}, output {};
    input.numChannels = output.numChannels = 2;
    input.channelBuffers32 = inputChannels.data();
    output.channelBuffers32 = outputChannels.data();

    // noInput stays empty so the processor sees no incoming changes, while reported collects what
    // it writes.
    OutputParameterChanges noInput, reported;
    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = blockSize;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &input;
    data.outputs = &output;
    data.inputParameterChanges = &noInput;
    data.outputParameterChanges = &reported;

    // Short-circuiting means setActive is tried only after setupProcessing succeeds; when either
    // fails, processing is never switched on and no block is run.
    const bool ready = processor->setupProcessing (setup) == kResultOk && component.setActive (true) == kResultOk;
    if (ready)
        processor->setProcessing (true);
    const bool processed = ready && processor->process (data) == kResultOk;
    // Teardown runs in the reverse order of setup: processing off first, then deactivation.
    if (ready)
    {
        processor->setProcessing (false);
        component.setActive (false);
    }
    processor->release();
    // Thrown only after the release, so a failure still returns the interface reference.
    if (! processed)
        throw HostError ("the component would not process a block");
    return reported.lastValues();
}
} // namespace korva::host
