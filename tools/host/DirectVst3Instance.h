#pragma once

#include <juce_core/juce_core.h>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <memory>

namespace Steinberg::Vst
{
class HostApplication;
}

namespace korva::host
{
/** A bundle's first audio effect, loaded through the VST3 interfaces alone, not the framework's
    hosting: the module opened and entered, its component and edit controller created,
    initialised and connected, and the controller given `handler`. The destructor takes it all
    down again in reverse. Lets the host see exactly which calls a plug-in makes into it and when.
    Throws HostError when the bundle cannot be loaded this way. Message thread. */
class DirectVst3Instance
{
public:
    DirectVst3Instance (const juce::String& bundlePath, Steinberg::Vst::IComponentHandler& handler);
    ~DirectVst3Instance();

    Steinberg::Vst::IComponent& getComponent() const noexcept { return *component; }
    Steinberg::Vst::IEditController& getController() const noexcept { return *controller; }

    DirectVst3Instance (const DirectVst3Instance&) = delete;
    DirectVst3Instance& operator= (const DirectVst3Instance&) = delete;

private:
    void* library = nullptr;
    bool entered = false;
    std::unique_ptr<Steinberg::Vst::HostApplication> hostApplication;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentConnection = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerConnection = nullptr;
    bool separateController = false;

    void takeDown() noexcept;
};
} // namespace korva::host
