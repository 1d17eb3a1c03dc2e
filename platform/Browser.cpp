#include "platform/Browser.h"

namespace orbelane::platform
{
namespace
{
constexpr int setsidTimeoutMs = 5000;

bool is_web_address(const juce::String& address)
{
    return address.startsWithIgnoreCase("https://") || address.startsWithIgnoreCase("http://");
}
} // namespace

bool open_in_browser(const juce::String& address)
{
    if (!is_web_address(address))
        return false;
    // setsid forks xdg-open off and returns at once, so no child of ours outlives this call
    // unreaped. The address travels as one argument; no shell ever reads it.
    juce::ChildProcess opener;
    if (!opener.start(juce::StringArray{"setsid", "--fork", "xdg-open", address}, 0))
        return false;
    return opener.waitForProcessToFinish(setsidTimeoutMs) && opener.getExitCode() == 0;
}
} // namespace orbelane::platform
