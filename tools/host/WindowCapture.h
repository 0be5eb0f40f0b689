#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace korva::host
{
/** Reads the pixels of a top-level window from the X server, native child windows included: a
    hosted plug-in draws its editor into an embedded window of its own, which the host's
    component snapshot cannot see. The window is redirected off-screen (Composite extension)
    before it is shown, so other windows on the same display (tests run side by side) cannot
    cover it; without Composite the capture reads the screen. Message thread; throws HostError. */
class WindowCapture
{
public:
    /** Call first in main, before anything else uses Xlib. The framework sets up Xlib's thread
        support and a non-fatal X error handler only for a JUCEApplication; this tool is a plain
        main() hosting another copy of the framework, and an X error (such as asking for a
        window-manager property on a bare X server) must not end the process. */
    static void initialiseXlib();

    /** `window` must be on the desktop and not yet visible. */
    explicit WindowCapture (juce::Component& window);
    ~WindowCapture();

    juce::Image grab();

    /** Sends the window a property change from this capture's own X connection, so that the
        framework's event loop wakes and reads what is already queued on its connection. */
    void wakeEventLoop();

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
    juce::Component& window;
};
} // namespace korva::host
