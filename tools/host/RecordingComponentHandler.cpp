/*
 * Implements the VST3 component-handler callbacks that a plug-in's controller calls on its host,
 * recording each call as text instead of acting on it. Every call is stored under one mutex
 * together with the name of the open host step, set by a During guard. The record also notes
 * whether the call came from the thread that opened that step, its restart flags, and whether it
 * ran on the host thread. calls() copies the log, and waitForRestart() polls it for a restart
 * request.
 */
#include "RecordingComponentHandler.h"

#include <pluginterfaces/vst/ivstcomponent.h>

namespace korva::host
{
using namespace Steinberg;

namespace
{
// Joins the names of the set flags with "|" in table order: kIoChanged plus kLatencyChanged gives
// "kIoChanged|kLatencyChanged". Bits missing from the table are not shown, and a value with no
// known bit prints as its decimal number, so 0 prints "0".
std::string restartFlagNames (int32 flags)
{
    static const std::pair<int32, const char*> names[] {
        { Vst::kReloadComponent, "kReloadComponent" },
        { Vst::kIoChanged, "kIoChanged" },
        { Vst::kParamValuesChanged, "kParamValuesChanged" },
        { Vst::kLatencyChanged, "kLatencyChanged" },
        { Vst::kParamTitlesChanged, "kParamTitlesChanged" },
        { Vst::kMidiCCAssignmentChanged, "kMidiCCAssignmentChanged" },
        { Vst::kNoteExpressionChanged, "kNoteExpressionChanged" },
        { Vst::kIoTitlesChanged, "kIoTitlesChanged" },
        { Vst::kPrefetchableSupportChanged, "kPrefetchableSupportChanged" },
        { Vst::kRoutingInfoChanged, "kRoutingInfoChanged" },
    };
    std::string text;
    for (const auto& [flag, name] : names)
        if ((flags & flag) != 0)
            text += (text.empty() ? "" : "|") + std::string (name);
    return text.empty() ? std::to_string (flags) : text;
}
} // namespace

// Marks a named host step for the guard's lifetime. Guards do not nest: the destructor clears the
// name rather than restoring an outer one.
RecordingComponentHandler::During::During (RecordingComponentHandler& h, const char* name) : handler (h)
{
    const std::lock_guard<std::mutex> guard (handler.lock);
    handler.during = name;
    handler.duringThread = std::this_thread::get_id();
}

RecordingComponentHandler::During::~During()
{
    const std::lock_guard<std::mutex> guard (handler.lock);
    handler.during.clear();
    handler.duringThread = {};
}

std::vector<RecordingComponentHandler::Call> RecordingComponentHandler::calls() const
{
    const std::lock_guard<std::mutex> guard (lock);
    // Returns a copy, so the caller reads the log without holding the lock while the plug-in keeps
    // adding to it.
    return recorded;
}

bool RecordingComponentHandler::waitForRestart (int flags, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            for (const auto& call : recorded)
                if ((call.restartFlags & flags) == flags && flags != 0)
                    return true;
        }
        // The lock is released before sleeping so that calls can be recorded meanwhile. The log is
        // polled every 5 ms and checked once even with a zero timeout.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

void RecordingComponentHandler::record (std::string what, int restartFlags)
{
    const std::lock_guard<std::mutex> guard (lock);
    // The in-step flag is true only when a step is open and the call comes from the thread that
    // opened it; a call from another thread still gets the step's name.
    recorded.push_back ({ std::move (what), during, ! during.empty() && duringThread == std::this_thread::get_id(), restartFlags,
                          std::this_thread::get_id() == hostThread });
}

tresult PLUGIN_API RecordingComponentHandler::beginEdit (Vst::ParamID id)
{
    record ("beginEdit(" + std::to_string (id) + ")");
    return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::performEdit (Vst::ParamID id, Vst::ParamValue value)
{
    record ("performEdit(" + std::to_string (id) + ", " + std::to_string (value) + ")");
    return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::endEdit (Vst::ParamID id)
{
    record ("endEdit(" + std::to_string (id) + ")");
    return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::restartComponent (int32 flags)
{
    record ("restartComponent(" + restartFlagNames (flags) + ")", flags);
    return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::setDirty (TBool state)
{
    record (std::string ("setDirty(") + (state ? "true" : "false") + ")");
    return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::requestOpenEditor (FIDString name)
{
    // A null name is recorded as empty parentheses.
    record (std::string ("requestOpenEditor(") + (name != nullptr ? name : "") + ")");
    return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::startGroupEdit()
{
    record ("startGroupEdit()");
    return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::finishGroupEdit()
{
    record ("finishGroupEdit()");
    return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::queryInterface (const TUID iid, void** object)
{
    // A request for FUnknown gets the IComponentHandler pointer. Each interface handed out adds a
    // reference.
    if (FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
    {
        addRef();
        *object = static_cast<Vst::IComponentHandler*> (this);
        return kResultOk;
    }
    // Answering IComponentHandler2 is what lets a plug-in reach setDirty, requestOpenEditor and
    // the group-edit calls.
    if (FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler2::iid))
    {
        addRef();
        *object = static_cast<Vst::IComponentHandler2*> (this);
        return kResultOk;
    }
    *object = nullptr;
    // For an unknown interface the out pointer is set to null before kNoInterface is returned.
    return kNoInterface;
}
} // namespace korva::host
