#include "ScreenCapture.h"

#include "HostError.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace korva::host
{
namespace
{
struct DisplayCloser
{
    void operator() (Display* display) const { XCloseDisplay (display); }
};

struct ImageDestroyer
{
    void operator() (XImage* image) const { XDestroyImage (image); }
};

/** The 0..255 value of the channel that `mask` selects in `pixel`. */
juce::uint8 channel (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1ul) == 0)
        ++shift;
    const unsigned long maximum = mask >> shift;
    return (juce::uint8) (((pixel & mask) >> shift) * 255ul / maximum);
}

int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void ScreenCapture::initialiseXlib()
{
    XInitThreads();
    XSetErrorHandler (ignoreXError);
}

juce::Image ScreenCapture::grab (juce::Component& onScreen)
{
    auto* peer = onScreen.getPeer();
    if (peer == nullptr)
        throw HostError ("the editor is not on screen");

    std::unique_ptr<Display, DisplayCloser> display (XOpenDisplay (nullptr));
    if (display == nullptr)
        throw HostError ("cannot open the X display (run under xvfb-run -a)");

    const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    XSync (display.get(), False);

    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display.get(), window, &attributes) == 0)
        throw HostError ("cannot read the editor window's attributes");

    XWindowAttributes rootAttributes {};
    XGetWindowAttributes (display.get(), attributes.root, &rootAttributes);

    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates (display.get(), window, attributes.root, 0, 0, &x, &y, &child);
    if (x < 0 || y < 0 || x + attributes.width > rootAttributes.width || y + attributes.height > rootAttributes.height)
        throw HostError ("the editor window (" + std::to_string (attributes.width) + " x " + std::to_string (attributes.height)
                         + ") does not fit the screen (" + std::to_string (rootAttributes.width) + " x "
                         + std::to_string (rootAttributes.height) + "); give the X server a larger screen");

    // The root window's pixels are what the screen shows, embedded windows included, whatever
    // their depth.
    std::unique_ptr<XImage, ImageDestroyer> pixels (XGetImage (display.get(), attributes.root, x, y,
                                                               (unsigned int) attributes.width,
                                                               (unsigned int) attributes.height, AllPlanes, ZPixmap));
    if (pixels == nullptr)
        throw HostError ("cannot read the editor's pixels from the X server");

    juce::Image image (juce::Image::RGB, attributes.width, attributes.height, false);
    {
        juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
        for (int row = 0; row < attributes.height; ++row)
            for (int column = 0; column < attributes.width; ++column)
            {
                const auto pixel = XGetPixel (pixels.get(), column, row);
                bitmap.setPixelColour (column, row,
                                       juce::Colour (channel (pixel, pixels->red_mask), channel (pixel, pixels->green_mask),
                                                     channel (pixel, pixels->blue_mask)));
            }
    }
    return image;
}
} // namespace korva::host
