// The project's headers first: the X headers' macros (None, Bool) would break them.
#include "tests/editor/ForeignWindows.h"

// The X headers' macros must reach no other source of a batch: compiled on its own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <juce_gui_basics/juce_gui_basics.h>
#include <xcb/xcb.h>

#include <mutex>
#include <stdexcept>
#include <thread>

namespace orbelane::gui_test
{
namespace
{
// Deep enough that walking up from the innermost window takes many round trips.
constexpr int treeDepth = 40;

// The names that JUCE looks up only if they exist, all of which a window manager creates.
constexpr const char* windowManagerAtoms[] = {
    "WM_PROTOCOLS",        "WM_TAKE_FOCUS",  "WM_DELETE_WINDOW",     "_NET_WM_PING",
    "WM_CHANGE_STATE",     "WM_STATE",       "_NET_WM_WINDOW_TYPE",  "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS"};

std::mutex recordedLock;
std::vector<HostXErrorHandler::Error> recorded;
XErrorHandler handlerBefore = nullptr;

int record_error(Display* display, XErrorEvent* event)
{
    const std::lock_guard lock{recordedLock};
    recorded.push_back({display, event->request_code, event->error_code});
    return 0;
}

std::vector<XWindowId> children_of(Display* display, XWindowId window)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return {};
    std::vector<XWindowId> result(children, children + count);
    XFree(children);
    return result;
}

// The part of a resource id that names its client: the server gives every client the same
// mask for the ids it may choose.
XWindowId client_of(XWindowId id)
{
    static const XWindowId idMask = [] {
        auto* connection = xcb_connect(nullptr, nullptr);
        const XWindowId mask = xcb_connection_has_error(connection) == 0
                                   ? xcb_get_setup(connection)->resource_id_mask
                                   : 0;
        xcb_disconnect(connection);
        if (mask == 0)
            throw std::runtime_error("cannot read the X server's resource id mask");
        return mask;
    }();
    return id & ~idMask;
}

void collect_other_clients_windows(Display* display, XWindowId window, XWindowId client,
                                   std::vector<XWindowId>& found)
{
    for (const auto child : children_of(display, window))
    {
        if (client_of(child) != client)
            found.push_back(child);
        collect_other_clients_windows(display, child, client, found);
    }
}
} // namespace

HostXErrorHandler::HostXErrorHandler()
{
    const std::lock_guard lock{recordedLock};
    recorded.clear();
    handlerBefore = XSetErrorHandler(record_error);
}

HostXErrorHandler::~HostXErrorHandler()
{
    XSetErrorHandler(handlerBefore);
}

const void* HostXErrorHandler::hostsOwnDisplay()
{
    return juce::XWindowSystem::getInstance()->getDisplay();
}

std::vector<HostXErrorHandler::Error> HostXErrorHandler::errors() const
{
    const std::lock_guard lock{recordedLock};
    return recorded;
}

VanishingFocus::VanishingFocus()
    : connection(XOpenDisplay(nullptr))
{
    if (connection == nullptr)
        throw std::runtime_error("cannot open the X display");
    for (const auto* name : windowManagerAtoms)
        XInternAtom(connection, name, False);
    XSync(connection, False);
}

VanishingFocus::~VanishingFocus()
{
    XCloseDisplay(connection);
}

const void* VanishingFocus::display() const
{
    return connection;
}

std::vector<XWindowId> VanishingFocus::windowsOfOtherClientsBelow(XWindowId window)
{
    std::vector<XWindowId> found;
    collect_other_clients_windows(connection, window, client_of(window), found);
    return found;
}

void VanishingFocus::round(const std::vector<XWindowId>& targets, std::chrono::microseconds delayBeforeDestroying)
{
    const auto root = DefaultRootWindow(connection);
    const auto top = XCreateSimpleWindow(connection, root, 0, 0, 50, 50, 0, 0, 0);
    auto innermost = top;
    for (int level = 1; level < treeDepth; ++level)
    {
        innermost = XCreateSimpleWindow(connection, innermost, 0, 0, 40, 40, 0, 0, 0);
        XMapWindow(connection, innermost);
    }
    XMapWindow(connection, top);
    XSetInputFocus(connection, innermost, RevertToParent, CurrentTime);
    XSync(connection, False);

    for (const auto target : targets)
    {
        XEvent event{};
        event.xfocus.type = FocusOut;
        event.xfocus.window = target;
        event.xfocus.mode = NotifyNormal;
        event.xfocus.detail = NotifyNonlinear;
        // No event mask: the event goes to the client that made the window.
        XSendEvent(connection, target, False, NoEventMask, &event);
    }
    XFlush(connection);
    const auto until = std::chrono::steady_clock::now() + delayBeforeDestroying;
    while (std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    XDestroyWindow(connection, top);
    XSync(connection, False);
}

void VanishingFocus::failARequest()
{
    const auto gone = XCreateSimpleWindow(connection, DefaultRootWindow(connection), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(connection, gone);
    XDestroyWindow(connection, gone);
    XSync(connection, False);
}
} // namespace orbelane::gui_test
