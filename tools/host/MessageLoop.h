#pragma once

#include <juce_events/juce_events.h>

namespace korva::host
{
/** Runs the message loop for a while, so that what a plug-in posts to it arrives: a latency
    change after preparing, an editor's first paint. Message thread. */
inline void settleMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace korva::host
