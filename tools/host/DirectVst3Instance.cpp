/*
 * Loads a VST3 bundle by hand: the constructor finds the Linux module for the build's
 * architecture, opens it with dlopen, calls its ModuleEntry and asks its factory for the first
 * audio-effect class that yields an IComponent. The edit controller is the component itself when
 * it implements IEditController; otherwise it is made from the class ID the component names,
 * initialised on its own and joined to the component through their connection points. takeDown
 * undoes each step that was reached, in reverse order, and serves both the constructor's failure
 * path and the destructor, so it relies on every member starting null or false.
 */
#include "DirectVst3Instance.h"

#include "HostError.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <cstring>
#include <dlfcn.h>
#include <utility>

namespace korva::host
{
using namespace Steinberg;

namespace
{
// Only the first *.so found in Contents/<architecture> is used; any architecture other than
// aarch64 or i386 looks in the x86_64-linux folder.
juce::File moduleIn (const juce::File& bundle)
{
#if defined(__aarch64__)
    const char* architecture = "aarch64-linux";
#elif defined(__i386__)
    const char* architecture = "i386-linux";
#else
    const char* architecture = "x86_64-linux";
#endif
    const auto folder = bundle.getChildFile ("Contents").getChildFile (architecture);
    const auto modules = folder.findChildFiles (juce::File::findFiles, false, "*.so");
    if (modules.isEmpty())
        throw HostError ("no " + std::string (architecture) + " module in " + bundle.getFullPathName().toStdString());
    return modules.getFirst();
}

// Gives null rather than throwing when the object is null or lacks Interface; a pointer it returns
// carries a reference that the caller releases, as takeDown does for the connection points.
template <typename Interface>
Interface* queryFrom (FUnknown* object)
{
    void* result = nullptr;
    if (object == nullptr || object->queryInterface (Interface::iid, &result) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}
} // namespace

DirectVst3Instance::DirectVst3Instance (const juce::String& bundlePath, Vst::IComponentHandler& handler)
{
    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (bundlePath);
    if (! bundle.isDirectory())
        throw HostError ("no such plug-in bundle: " + bundlePath.toStdString());

    try
    {
        const auto module = moduleIn (bundle);
        // RTLD_NOW resolves every symbol at once, so a module with unmet dependencies fails here
        // with dlerror's message.
        library = dlopen (module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            throw HostError ("cannot open " + module.getFullPathName().toStdString() + ": " + dlerror());

        using EntryFunction = bool (*) (void*);
        using FactoryFunction = IPluginFactory* (*) ();
        auto entry = reinterpret_cast<EntryFunction> (dlsym (library, "ModuleEntry"));
        auto getFactory = reinterpret_cast<FactoryFunction> (dlsym (library, "GetPluginFactory"));
        if (entry == nullptr || getFactory == nullptr)
            throw HostError ("the module exports no ModuleEntry or GetPluginFactory");
        if (! entry (library))
            throw HostError ("the module's ModuleEntry failed");
        // Set only once ModuleEntry succeeded, so takeDown calls ModuleExit only for a module that
        // was entered.
        entered = true;

        auto* factory = getFactory();
        if (factory == nullptr)
            throw HostError ("the module returned no factory");

        hostApplication = std::make_unique<Vst::HostApplication>();
        // Stops at the first audio-effect class whose instance could be created; other categories
        // and failed creations are skipped.
        for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
        {
            PClassInfo info;
            if (factory->getClassInfo (i, &info) != kResultOk || std::strcmp (info.category, kVstAudioEffectClass) != 0)
                continue;
            void* object = nullptr;
            if (factory->createInstance (info.cid, Vst::IComponent::iid, &object) == kResultOk)
                component = static_cast<Vst::IComponent*> (object);
        }
        factory->release();
        if (component == nullptr)
            throw HostError ("the module makes no audio effect component");
        if (component->initialize (hostApplication.get()) != kResultOk)
            throw HostError ("the component did not initialise");

        // When one object implements both interfaces, separateController stays false and takeDown
        // neither disconnects nor terminates the controller, since terminating the component
        // covers it.
        controller = queryFrom<Vst::IEditController> (component);
        if (controller == nullptr)
        {
            TUID controllerId;
            if (component->getControllerClassId (controllerId) != kResultOk)
                throw HostError ("the component names no edit controller");
            auto* sameFactory = getFactory();
            void* object = nullptr;
            const auto made = sameFactory->createInstance (controllerId, Vst::IEditController::iid, &object);
            sameFactory->release();
            if (made != kResultOk || object == nullptr)
                throw HostError ("the module cannot make the component's edit controller");
            controller = static_cast<Vst::IEditController*> (object);
            // Set before initialize, so that if initialisation fails takeDown still terminates
            // this controller.
            separateController = true;
            if (controller->initialize (hostApplication.get()) != kResultOk)
                throw HostError ("the edit controller did not initialise");
        }

        // takeDown clears the handler before releasing the controller, so the caller's handler
        // must outlive this instance.
        controller->setComponentHandler (&handler);

        componentConnection = queryFrom<Vst::IConnectionPoint> (component);
        controllerConnection = queryFrom<Vst::IConnectionPoint> (controller);
        if (separateController && componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->connect (controllerConnection);
            controllerConnection->connect (componentConnection);
        }
    }
    catch (...)
    {
        // Undoes whatever was set up before the failure, then rethrows the original error.
        takeDown();
        throw;
    }
}

DirectVst3Instance::~DirectVst3Instance()
{
    takeDown();
}

void DirectVst3Instance::takeDown() noexcept
{
    if (separateController && componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
    }
    // Each pointer came from queryFrom and holds its own reference, released here even when no
    // connection was made.
    for (auto** connection : { &componentConnection, &controllerConnection })
        if (*connection != nullptr)
            std::exchange (*connection, nullptr)->release();

    if (controller != nullptr)
    {
        controller->setComponentHandler (nullptr);
        if (separateController)
            controller->terminate();
        std::exchange (controller, nullptr)->release();
    }
    if (component != nullptr)
    {
        component->terminate();
        std::exchange (component, nullptr)->release();
    }
    hostApplication.reset();

    // ModuleExit is optional; dlclose comes last, after every object whose code lives in the
    // library has been released.
    if (entered)
        if (auto exit = reinterpret_cast<bool (*)()> (dlsym (library, "ModuleExit")))
            exit();
    entered = false;
    if (library != nullptr)
        dlclose (std::exchange (library, nullptr));
}
} // namespace korva::host
