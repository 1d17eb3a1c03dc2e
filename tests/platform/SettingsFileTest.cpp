/*
 * Checks where settings_file lies for each state of XDG_CONFIG_HOME while HOME is fixed, and that
 * settings_folder is its parent.
 */
#include "platform/SettingsFile.h"
#include "tests/platform/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace orbelane::platform
{
namespace
{
using testing::ScopedEnvironment;

TEST(SettingsFile, LiesInOrbelaneUnderTheUsersConfigFolder)
{
    const ScopedEnvironment home("HOME", "/home/tester");
    struct Case
    {
        std::optional<std::string> configHome;
        const char* expected;
    };
    // Only an absolute XDG_CONFIG_HOME is used, so /data/config gives
    // /data/config/orbelane/Tessaro.settings. An unset, empty or relative one falls back to
    // HOME/.config.
    const Case cases[] = {
        {"/data/config", "/data/config/orbelane/Tessaro.settings"},
        {std::nullopt, "/home/tester/.config/orbelane/Tessaro.settings"},
        {"", "/home/tester/.config/orbelane/Tessaro.settings"},
        {"relative/config", "/home/tester/.config/orbelane/Tessaro.settings"},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.configHome.value_or("(unset)"));
        // Built inside the loop, so each case sets its own value and the variable is restored
        // after that case.
        const ScopedEnvironment env("XDG_CONFIG_HOME", testCase.configHome);

        EXPECT_EQ(settings_file().getFullPathName(), testCase.expected);
        EXPECT_EQ(settings_folder(), settings_file().getParentDirectory());
    }
}
} // namespace
} // namespace orbelane::platform
