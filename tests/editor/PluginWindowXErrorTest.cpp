#include "tests/editor/ForeignWindows.h"
#include "tests/host/PluginHost.h"
#include "tests/support/PortLock.h"
#include "tests/support/gui/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <sstream>
#include <thread>

// Tessaro Main's and Tessaro Track's editors in a host whose X error handler ends the process,
// as GTK's does: the plugins look up windows of other clients (the focus window and its
// parents when the focus leaves them), and an owner may destroy such a window in the middle
// of a lookup. The failed lookup must stay inside the plugin.
namespace orbelane::gui_test
{
namespace
{
using test_host::PluginHost;

constexpr int linkPort = 9010;
// X's request code of DestroyWindow.
constexpr int destroyWindowRequest = 4;
// Rounds of focus moves, and the spread of the delays before the focus window vanishes: enough
// that some vanish while a lookup walks up from them, however fast the plugin answers.
constexpr int rounds = 300;
constexpr int delayStepsPerSweep = 50;
constexpr std::chrono::microseconds delayStep{20};

struct Bundle
{
    const char* name;
    const char* file;

    friend void PrintTo(const Bundle& bundle, std::ostream* out) { *out << bundle.name; }
};

// The plugin's errors that reached the handler, one line for each kind.
std::string describe_plugin_errors(const std::vector<HostXErrorHandler::Error>& errors, const void* testsDisplay)
{
    std::map<std::pair<int, int>, int> counts;
    for (const auto& error : errors)
        if (error.display != testsDisplay)
            ++counts[{error.errorCode, error.requestCode}];
    std::ostringstream text;
    for (const auto& [kind, count] : counts)
        text << count << " of the plugin's requests with code " << kind.second << " failed with error "
             << kind.first << "\n";
    return text.str();
}

class PluginWindowXErrorTest : public ::testing::TestWithParam<Bundle>
{
protected:
    // Main listens on the link's port; no other test may meanwhile.
    const orbelane::testing::PortLock portLock{linkPort};
};

TEST_P(PluginWindowXErrorTest, AFocusWindowVanishingUnderTheLookupsAndTheEditorClosingReachNoHostHandler)
{
    if (!orbelane::testing::is_port_free(linkPort))
        GTEST_SKIP() << "port 9010 is in use by another program";
    VanishingFocus focus;
    PluginHost host{juce::File{GetParam().file}};
    const auto& window = host.openEditor();
    const auto pluginWindows =
        focus.windowsOfOtherClientsBelow(reinterpret_cast<XWindowId>(window.getPeer()->getNativeHandle()));
    ASSERT_FALSE(pluginWindows.empty()) << "the plugin's window is inside the host's";

    const HostXErrorHandler hostHandler;
    std::atomic<bool> done{false};
    std::thread focusMoves([&] {
        for (int round = 0; round < rounds; ++round)
        {
            focus.round(pluginWindows, delayStep * (round % delayStepsPerSweep));
            // The host's own errors still reach its handler, also while the plugin looks up.
            focus.failARequest();
        }
        done = true;
    });
    const auto finished = pump_until([&] { return done.load(); }, 120000);
    focusMoves.join();
    ASSERT_TRUE(finished);
    pump_for(200);
    host.closeEditor();
    pump_for(200);

    // The test host's JUCE started before the window manager's names were there; its errors
    // are not the plugin's.
    std::vector<HostXErrorHandler::Error> errors;
    for (const auto& error : hostHandler.errors())
        if (error.display != HostXErrorHandler::hostsOwnDisplay())
            errors.push_back(error);
    const auto failedRequestsOfTheTest = std::count_if(errors.begin(), errors.end(), [&](const auto& error) {
        return error.display == focus.display() && error.requestCode == destroyWindowRequest;
    });
    EXPECT_EQ(failedRequestsOfTheTest, rounds);
    EXPECT_EQ(errors.size(), std::size_t{rounds}) << describe_plugin_errors(errors, focus.display());
}

INSTANTIATE_TEST_SUITE_P(Bundles, PluginWindowXErrorTest,
                         ::testing::Values(Bundle{"Main", TESSARO_MAIN_BUNDLE},
                                           Bundle{"Track", TESSARO_TRACK_BUNDLE}),
                         [](const auto& info) { return std::string{info.param.name}; });
} // namespace
} // namespace orbelane::gui_test
