/*
 * Implements restore-calls. It reads a saved state's component and controller blobs and loads the
 * plug-in directly through VST3 with a RecordingComponentHandler. It then replays a preset load in
 * host order, wrapping each step in a During scope so the handler can mark calls made from inside
 * it. Next it waits for a values-changed restart, snapshots the recorded calls, and reads every
 * parameter back from the controller beside what the component reported in one block. The report
 * lists each call, warns on stderr about re-entrant or foreign-thread ones and returns 4 if there
 * were any.
 */
#include "Commands.h"

#include "CommandLine.h"
#include "DirectVst3Instance.h"
#include "HostError.h"
#include "OutputParameterChanges.h"
#include "PluginReport.h"
#include "RecordingComponentHandler.h"

#include <public.sdk/source/common/memorystream.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace korva::host
{
using namespace Steinberg;

namespace
{
// The controller blob stays empty when the file has no IEditController element.
struct SavedState
{
    juce::MemoryBlock component, controller;
};

/** The component's and controller's blobs from a state file written by `state --save`. */
SavedState readStateFile (const juce::String& path)
{
    // A relative path is resolved against the working directory.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        throw HostError ("cannot read the state file " + path.toStdString());
    // Returns null for data not written in JUCE's binary XML form, which is turned into the error
    // below.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize());
    if (xml == nullptr || ! xml->hasTagName ("VST3PluginState") || xml->getChildByName ("IComponent") == nullptr)
        throw HostError ("not a saved plug-in state: " + path.toStdString());

    SavedState state;
    // Only the component part is required.
    if (! state.component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText()))
        throw HostError ("the state file's component state is damaged");
    // The controller part is optional; left empty, it skips the controller's setState below.
    if (auto* controller = xml->getChildByName ("IEditController"))
        state.controller.fromBase64Encoding (controller->getAllSubText());
    return state;
}

juce::String toString (const Vst::String128 text)
{
    // String128 is a zero-terminated UTF-16 array; the cast only retypes its characters for JUCE.
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

juce::var describeParameters (Vst::IEditController& controller, const std::map<Vst::ParamID, double>& reported)
{
    juce::Array<juce::var> parameters;
    // A parameter whose info cannot be read is skipped, so the list can be shorter than the count.
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (controller.getParameterInfo (i, info) != kResultOk)
            continue;
        const auto value = controller.getParamNormalized (info.id);
        // Zeroed first, so the text comes out empty if the controller writes none.
        Vst::String128 text {};
        controller.getParamStringByValue (info.id, value, text);

        // The var added to the array takes ownership of the object.
        auto* parameter = new juce::DynamicObject();
        parameter->setProperty ("vst3Id", (juce::int64) info.id);
        parameter->setProperty ("name", toString (info.title));
        parameter->setProperty ("value", value);
        parameter->setProperty ("valueText", toString (text));
        parameter->setProperty ("steps", info.stepCount);
        // What the component told the host in its first process call after the restore.
        if (const auto it = reported.find (info.id); it != reported.end())
            parameter->setProperty ("reported", it->second);
        parameters.add (juce::var (parameter));
    }
    return parameters;
}
} // namespace

int Commands::restoreCalls (const juce::StringArray& arguments)
{
    const CommandLine args (arguments, { { "load", "wait-ms" }, { "json" } });
    const auto bundle = args.getOnlyPositional ("plug-in bundle");
    if (! args.has ("load"))
        throw UsageError ("restore-calls needs --load <state file>");
    const auto saved = readStateFile (args.value ("load"));
    const int waitMs = args.intValue ("wait-ms", 500, 0, 60000);

    // Declared before the instance, so it outlives the instance that calls into it.
    RecordingComponentHandler handler;
    bool noticeCame = false;
    juce::var parameters;
    std::vector<RecordingComponentHandler::Call> restoreCalls;
    {
        // The plug-in is unloaded when this scope ends, before the report is built.
        DirectVst3Instance instance (bundle, handler);

        // As a host loads a preset or a project: the component's state, the same blob for the
        // controller, then the controller's own.
        {
            // A fresh stream per call, so each one reads its blob from the start.
            MemoryStream stream (const_cast<void*> (saved.component.getData()), (TSize) saved.component.getSize());
            // Lasts only for the call below, so handler calls made inside it carry this name.
            const RecordingComponentHandler::During during (handler, "IComponent::setState");
            // Only the component's refusal is fatal; the controller calls' results are not
            // checked.
            if (instance.getComponent().setState (&stream) != kResultOk)
                throw HostError ("the component refused the saved state");
        }
        {
            MemoryStream stream (const_cast<void*> (saved.component.getData()), (TSize) saved.component.getSize());
            const RecordingComponentHandler::During during (handler, "IEditController::setComponentState");
            instance.getController().setComponentState (&stream);
        }
        if (! saved.controller.isEmpty())
        {
            MemoryStream stream (const_cast<void*> (saved.controller.getData()), (TSize) saved.controller.getSize());
            const RecordingComponentHandler::During during (handler, "IEditController::setState");
            instance.getController().setState (&stream);
        }

        // A while for any call the restore leads to, made from elsewhere too; then, as a host goes
        // on, the next block (whose set-up may tell of a new latency: not the restore's doing).
        noticeCame = handler.waitForRestart (Vst::kParamValuesChanged, std::chrono::milliseconds (waitMs));
        // A copy taken here, so calls made during the following block are not listed.
        restoreCalls = handler.calls();
        const auto reported = OutputParameterChanges::ofOneBlock (instance.getComponent());
        parameters = describeParameters (instance.getController(), reported);
    }

    juce::Array<juce::var> calls;
    // Counted separately: one call can be both re-entrant and from a foreign thread and then
    // counts in both.
    int reentrant = 0, foreign = 0;
    for (const auto& call : restoreCalls)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("call", juce::String (call.what));
        entry->setProperty ("during", juce::String (call.during));
        entry->setProperty ("reentrant", call.reentrant);
        entry->setProperty ("fromHostThread", call.fromHostThread);
        calls.add (juce::var (entry));
        if (! call.fromHostThread)
        {
            ++foreign;
            std::cerr << "korva-host: the plug-in called " << call.what << " from a thread of its own" << std::endl;
        }
        if (call.reentrant)
        {
            ++reentrant;
            std::cerr << "korva-host: the plug-in called " << call.what << " from inside " << call.during << std::endl;
        }
    }

    auto* report = new juce::DynamicObject();
    juce::var result (report);
    report->setProperty ("handlerCalls", calls);
    report->setProperty ("reentrantCalls", reentrant);
    report->setProperty ("foreignThreadCalls", foreign);
    report->setProperty ("valuesChangedNotice", noticeCame);
    report->setProperty ("parameters", parameters);
    PluginReport::print (result, args.has ("json"));
    // Exit code 4 when either count is non-zero.
    return reentrant > 0 || foreign > 0 ? 4 : 0;
}
} // namespace korva::host
