/*
 * Opens a second X connection to the editor's native window, redirects the window off-screen
 * through Composite when the server offers it, and reads its pixels into an RGB juce::Image. The
 * Connection holds the display, window, wake atom and redirect flag, and its destructor undoes the
 * redirect before it closes the display. grab reads the window itself when it is redirected,
 * otherwise the matching rectangle of the root window. It then converts each pixel by the image's
 * channel masks.
 */
#include "WindowCapture.h"

#include "HostError.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

namespace korva::host
{
namespace
{
// Returning 0 lets the process go on after an X error instead of exiting.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

struct ImageDestroyer
{
    void operator() (XImage* image) const { XDestroyImage (image); }
};

/** The 0..255 value of the channel that `mask` selects in `pixel`. */
juce::uint8 channel (unsigned long pixel, unsigned long mask)
{
    // A zero mask selects no bits, so the channel reads 0 and the division below never divides by
    // zero.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1ul) == 0)
        ++shift;
    const unsigned long maximum = mask >> shift;
    // Scales a field of any width to 0..255. With mask 0x1f (maximum 31), a field of 31 gives 255
    // and 16 gives 4080 / 31 = 131.
    return (juce::uint8) (((pixel & mask) >> shift) * 255ul / maximum);
}

juce::Image toImage (XImage& pixels, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, false);
    {
        juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
            {
                // XGetPixel decodes the server image's depth and byte order, one call per pixel.
                const auto pixel = XGetPixel (&pixels, column, row);
                bitmap.setPixelColour (column, row,
                                       juce::Colour (channel (pixel, pixels.red_mask), channel (pixel, pixels.green_mask),
                                                     channel (pixel, pixels.blue_mask)));
            }
    }
    return image;
}
} // namespace

struct WindowCapture::Connection
{
    Display* display = nullptr;
    ::Window window = 0;
    Atom wakeAtom = 0;
    // Set only after a successful redirect, so the destructor undoes only that, and grab then
    // reads the window itself.
    bool redirected = false;

    ~Connection()
    {
        if (redirected)
            XCompositeUnredirectWindow (display, window, CompositeRedirectAutomatic);
        XCloseDisplay (display);
    }
};

void WindowCapture::initialiseXlib()
{
    // XInitThreads must come before any other Xlib call to take effect.
    XInitThreads();
    XSetErrorHandler (ignoreXError);
}

WindowCapture::WindowCapture (juce::Component& windowToCapture) : window (windowToCapture)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        throw HostError ("the editor is not on the desktop");

    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        throw HostError ("cannot open the X display (run under xvfb-run -a)");

    connection = std::make_unique<Connection>();
    connection->display = display;
    connection->window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    connection->wakeAtom = XInternAtom (display, "_KORVA_HOST_WAKE", False);

    int eventBase = 0, errorBase = 0;
    if (XCompositeQueryExtension (display, &eventBase, &errorBase))
    {
        XCompositeRedirectWindow (display, connection->window, CompositeRedirectAutomatic);
        connection->redirected = true;
    }
    // Makes the server apply the redirect before the constructor returns, and so before the window
    // is shown.
    XSync (display, False);
}

WindowCapture::~WindowCapture() = default;

void WindowCapture::wakeEventLoop()
{
    const long value = 0;
    // One 32-bit CARDINAL of zero; the value does not matter, only that the property changes.
    XChangeProperty (connection->display, connection->window, connection->wakeAtom, XA_CARDINAL, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (&value), 1);
    XFlush (connection->display);
}

juce::Image WindowCapture::grab()
{
    auto* display = connection->display;
    // Waits until the server has handled everything sent on this connection.
    XSync (display, False);

    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, connection->window, &attributes) == 0)
        throw HostError ("cannot read the editor window's attributes");

    ::Window source = connection->window;
    int x = 0, y = 0;
    if (! connection->redirected)
    {
        // The screen's pixels, embedded windows included whatever their depth.
        XWindowAttributes root {};
        XGetWindowAttributes (display, attributes.root, &root);
        ::Window child = 0;
        XTranslateCoordinates (display, connection->window, attributes.root, 0, 0, &x, &y, &child);
        // XGetImage on the root needs the whole rectangle inside it. An 800 x 600 window on a 640
        // x 480 screen is rejected, with both sizes in the message.
        if (x < 0 || y < 0 || x + attributes.width > root.width || y + attributes.height > root.height)
            throw HostError ("the editor window (" + std::to_string (attributes.width) + " x "
                             + std::to_string (attributes.height) + ") does not fit the screen (" + std::to_string (root.width)
                             + " x " + std::to_string (root.height) + "); give the X server a larger screen");
        source = attributes.root;
    }

    std::unique_ptr<XImage, ImageDestroyer> pixels (
        XGetImage (display, source, x, y, (unsigned int) attributes.width, (unsigned int) attributes.height, AllPlanes, ZPixmap));
    if (pixels == nullptr)
        throw HostError ("cannot read the editor's pixels from the X server");
    return toImage (*pixels, attributes.width, attributes.height);
}
} // namespace korva::host
