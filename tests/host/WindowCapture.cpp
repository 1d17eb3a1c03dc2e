/*
 * Grabs a window's pixels over an X connection of its own. The constructor finds the X window
 * behind a component's peer and has the Composite extension redirect it, so the server keeps its
 * contents apart from the screen. capture reads them with XGetImage and scales each pixel's masked
 * colour fields into a juce::Image, and save_png writes such an image over any earlier file.
 */
#include "tests/host/WindowCapture.h"

#include <bit>
#include <stdexcept>

// After JUCE: Xlib's macros (None, Bool, Status) clash with JUCE's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

namespace orbelane::test_host
{
namespace
{
struct ImageDestroyer
{
    // Lets a unique_ptr free the grabbed image on every path out of capture.
    void operator()(XImage* image) const { XDestroyImage(image); }
};

juce::uint8 channel(unsigned long pixel, unsigned long mask)
{
    // The shifted-down mask is the field's largest value: a red mask 0xF800 gives 31, so a field
    // of 16 becomes 16 × 255 / 31 = 131, while an 8-bit mask keeps values as they are. The mask
    // must be nonzero, which capture checks first.
    const auto maximum = mask >> std::countr_zero(mask);
    return static_cast<juce::uint8>(((pixel & mask) >> std::countr_zero(mask)) * 255 / maximum);
}

juce::Image to_juce_image(XImage& grabbed)
{
    juce::Image image(juce::Image::RGB, grabbed.width, grabbed.height, false);
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < grabbed.height; ++y)
        for (int x = 0; x < grabbed.width; ++x)
        {
            const auto pixel = XGetPixel(&grabbed, x, y);
            pixels.setPixelColour(x, y,
                                  juce::Colour(channel(pixel, grabbed.red_mask), channel(pixel, grabbed.green_mask),
                                               channel(pixel, grabbed.blue_mask)));
        }
    return image;
}
} // namespace

// The redirection lasts as long as the connection that asked for it.
struct WindowCapture::Connection
{
    Display* display = nullptr;
    Window window = 0;

    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
};

WindowCapture::WindowCapture(const juce::Component& onDesktop) : connection(std::make_unique<Connection>())
{
    auto* peer = onDesktop.getPeer();
    if (peer == nullptr)
        throw std::runtime_error("the component is not on the desktop");
    // If a later step throws, the already built connection member closes this display.
    connection->display = XOpenDisplay(nullptr);
    if (connection->display == nullptr)
        throw std::runtime_error("no X display");
    connection->window = static_cast<Window>(reinterpret_cast<juce::pointer_sized_uint>(peer->getNativeHandle()));
    int eventBase = 0;
    int errorBase = 0;
    if (!XCompositeQueryExtension(connection->display, &eventBase, &errorBase))
        throw std::runtime_error("the X server lacks the Composite extension");
    // Automatic redirection keeps the window drawn on screen while the server also holds its
    // pixels; XSync makes the request take effect before the constructor returns.
    XCompositeRedirectWindow(connection->display, connection->window, CompositeRedirectAutomatic);
    XSync(connection->display, False);
}

WindowCapture::~WindowCapture() = default;

juce::Image WindowCapture::capture() const
{
    XWindowAttributes attributes{};
    // The size is read at each capture, so a resized window is grabbed whole.
    if (XGetWindowAttributes(connection->display, connection->window, &attributes) == 0)
        throw std::runtime_error("the window is gone");
    const std::unique_ptr<XImage, ImageDestroyer> grabbed(
        XGetImage(connection->display, connection->window, 0, 0, static_cast<unsigned>(attributes.width),
                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap));
    if (!grabbed || grabbed->red_mask == 0 || grabbed->green_mask == 0 || grabbed->blue_mask == 0)
        throw std::runtime_error("the screen is not true colour");
    return to_juce_image(*grabbed);
}

bool save_png(const juce::Image& image, const juce::File& file)
{
    juce::FileOutputStream out(file);
    // FileOutputStream appends to an existing file, so the stream is moved to the start and cut
    // there before writing.
    if (!out.openedOk() || !out.setPosition(0) || !out.truncate().wasOk())
        return false;
    return juce::PNGImageFormat().writeImageToStream(image, out);
}
} // namespace orbelane::test_host
