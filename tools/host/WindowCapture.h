#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korva::host
{
/** Reads what the X server shows of an on-screen component, native child windows included: a
    hosted plug-in draws its editor into an embedded window of its own, which the host's
    component snapshot cannot see. Message thread; throws HostError. */
namespace ScreenCapture
{
    /** Call first in main, before anything else uses Xlib. The framework sets up Xlib's thread
        support and a non-fatal X error handler only for a JUCEApplication; this tool is a plain
        main() hosting another copy of the framework, and an X error (such as asking for a
        window-manager property on a bare X server) must not end the process. */
    void initialiseXlib();

    juce::Image grab (juce::Component& onScreen);
} // namespace ScreenCapture
} // namespace korva::host
