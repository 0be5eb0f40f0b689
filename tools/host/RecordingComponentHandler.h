#pragma once

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korva::host
{
/** The host's side of an edit controller's calls (IComponentHandler, IComponentHandler2): it
    does nothing with them but write each down, with the host call it came in during, if any,
    and whether it came from the thread making that call, i.e. re-entrantly. A host that holds a
    lock across a state call and takes it again in one of these hangs on such a call. A call from
    another thread than the one that made the handler meets the host's own threads at whatever
    they are doing. Any thread. */
class RecordingComponentHandler : public Steinberg::Vst::IComponentHandler, public Steinberg::Vst::IComponentHandler2
{
public:
    struct Call
    {
        std::string what; // e.g. "restartComponent(kParamValuesChanged)"
        std::string during; // the host's call that was under way, empty when none
        bool reentrant = false;
        int restartFlags = 0;
        bool fromHostThread = true; // the thread that made the handler, i.e. the host's
    };

    /** Marks the host's call `name` (e.g. "IEditController::setComponentState") as under way on
        this thread for the scope's life. */
    class During
    {
    public:
        During (RecordingComponentHandler& handler, const char* name);
        ~During();
        During (const During&) = delete;
        During& operator= (const During&) = delete;

    private:
        RecordingComponentHandler& handler;
    };

    std::vector<Call> calls() const;

    /** Waits up to `timeout` for a restartComponent carrying all of `flags`; true when one came. */
    bool waitForRestart (int flags, std::chrono::milliseconds timeout) const;

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override;

    Steinberg::tresult PLUGIN_API setDirty (Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API requestOpenEditor (Steinberg::FIDString name) override;
    Steinberg::tresult PLUGIN_API startGroupEdit() override;
    Steinberg::tresult PLUGIN_API finishGroupEdit() override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; }

private:
    void record (std::string what, int restartFlags = 0);

    mutable std::mutex lock;
    std::vector<Call> recorded;
    std::string during;
    std::thread::id duringThread;
    const std::thread::id hostThread = std::this_thread::get_id();
    std::atomic<Steinberg::uint32> references { 1 };
};
} // namespace korva::host
