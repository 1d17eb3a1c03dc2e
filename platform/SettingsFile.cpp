/*
 * Builds the per-user settings path: $XDG_CONFIG_HOME when it is absolute, otherwise ~/.config,
 * then the program's folder and file name on top.
 */
#include "platform/SettingsFile.h"

namespace orbelane::platform
{
namespace
{
juce::File config_home()
{
    const auto configured = juce::SystemStats::getEnvironmentVariable("XDG_CONFIG_HOME", {});
    // A relative or empty value is ignored, not resolved against the working folder.
    if (juce::File::isAbsolutePath(configured))
        return juce::File(configured);
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".config");
}
} // namespace

juce::File settings_folder()
{
    return config_home().getChildFile("orbelane");
}

juce::File settings_file()
{
    return settings_folder().getChildFile("Tessaro.settings");
}
} // namespace orbelane::platform
