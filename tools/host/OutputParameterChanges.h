#pragma once

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <map>
#include <memory>
#include <vector>

namespace korva::host
{
/** The parameter changes a processor writes in one process call, as a host hands them over in
    ProcessData::outputParameterChanges: the last point of each parameter's queue is kept. Also
    serves, left empty, as the call's input changes. Whichever thread runs the call. */
class OutputParameterChanges : public Steinberg::Vst::IParameterChanges
{
public:
    OutputParameterChanges();
    ~OutputParameterChanges();

    /** Runs `component` through one silent stereo block of 64 samples at 48 kHz (set up, made
        active and processing, then taken down again) and returns the last value it reported
        for each parameter in that block. Throws HostError when it will not process. */
    static std::map<Steinberg::Vst::ParamID, double> ofOneBlock (Steinberg::Vst::IComponent& component);

    /** The last value of each parameter's queue. */
    std::map<Steinberg::Vst::ParamID, double> lastValues() const;

    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
                                                                   Steinberg::int32& index) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    OutputParameterChanges (const OutputParameterChanges&) = delete;
    OutputParameterChanges& operator= (const OutputParameterChanges&) = delete;

private:
    class Queue;
    std::vector<std::unique_ptr<Queue>> queues;
};
} // namespace korva::host
