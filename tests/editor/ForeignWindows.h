#pragma once

#include <chrono>
#include <vector>

struct _XDisplay;

// Windows of other X clients as a plugin meets them in a host: windows that their owner
// destroys at any moment, and the X error handler that the host installs for the process.
namespace orbelane::gui_test
{
using XWindowId = unsigned long;

// Stands in for the handler a host installs, which may end the process: it records every X
// error that reaches it, from any connection of the process, so that a test can tell them. One
// at a time; the handler before it comes back at the end.
class HostXErrorHandler
{
public:
    struct Error
    {
        const void* display;
        int requestCode;
        int errorCode;
    };

    HostXErrorHandler();
    ~HostXErrorHandler();
    HostXErrorHandler(const HostXErrorHandler&) = delete;
    HostXErrorHandler& operator=(const HostXErrorHandler&) = delete;

    std::vector<Error> errors() const;
    // The host's own connection, its JUCE's.
    static const void* hostsOwnDisplay();
};

// A client of the display of its own that moves the keyboard focus into a deep tree of its own
// windows, tells the targets that the focus left them, and destroys the tree soon after: the
// focus window that a target looks up may vanish while the lookup walks its parents, as a
// window manager's frame does when a host closes an editor's window.
class VanishingFocus
{
public:
    // Also gives the display the names that a window manager brings (WM_STATE and the like):
    // without them JUCE's requests that name them fail, which a desktop never sees. Made before
    // the plugin's JUCE opens its connection, which reads them then.
    VanishingFocus();
    ~VanishingFocus();
    VanishingFocus(const VanishingFocus&) = delete;
    VanishingFocus& operator=(const VanishingFocus&) = delete;

    const void* display() const;
    // The windows below the given one that another client than its own created: a plugin's
    // windows inside its host's window.
    std::vector<XWindowId> windowsOfOtherClientsBelow(XWindowId window);
    // One round: the tree takes the focus, each target gets a FocusOut, and the tree goes after
    // the delay.
    void round(const std::vector<XWindowId>& targets, std::chrono::microseconds delayBeforeDestroying);
    // A request of this client's that fails: destroying a window that is gone.
    void failARequest();

private:
    _XDisplay* connection;
};
} // namespace orbelane::gui_test
