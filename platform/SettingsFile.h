#pragma once

#include <juce_core/juce_core.h>

namespace orbelane::platform
{
// Tessaro's per-user settings folder: "orbelane" in $XDG_CONFIG_HOME, or in ~/.config when that
// is unset or not an absolute path.
juce::File settings_folder();

// The settings file "Tessaro.settings" in the settings folder.
juce::File settings_file();
} // namespace orbelane::platform
