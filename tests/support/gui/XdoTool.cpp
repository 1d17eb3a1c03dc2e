/*
 * Runs the xdotool program as a child process while the message loop keeps running, and turns a
 * component's window into the decimal X window id that xdotool takes.
 */
#include "tests/support/gui/XdoTool.h"

#include "tests/support/gui/MessagePump.h"

#include <stdexcept>

namespace orbelane::gui_test
{
bool xdotool(const juce::StringArray& arguments, int timeoutMs)
{
    juce::StringArray command{"xdotool"};
    command.addArray(arguments);
    juce::ChildProcess process;
    // Flags 0 asks for neither output stream, and a start failure counts as failure.
    if (!process.start(command, 0))
        return false;
    const auto finished = pump_until([&] { return !process.isRunning(); }, timeoutMs);
    if (!finished)
        process.kill();
    // A timed-out run is killed and reports false whatever its exit code.
    return finished && process.getExitCode() == 0;
}

juce::String x_window_id(const juce::Component& onDesktop)
{
    auto* peer = onDesktop.getPeer();
    if (peer == nullptr)
        throw std::logic_error("the component has no window");
    // The native handle is turned into an unsigned integer and written in decimal.
    return juce::String{static_cast<juce::uint64>(reinterpret_cast<juce::pointer_sized_uint>(peer->getNativeHandle()))};
}
} // namespace orbelane::gui_test
