#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Tessaro's per-user settings file, "Tessaro.settings" in the platform's settings folder,
// stored as XML and written 3000 ms after the last change and when the process ends.
namespace orbelane::music
{
juce::PropertiesFile::Options settings_file_options();

// The process's one settings object, made on first use. Only its user settings are used.
juce::ApplicationProperties& application_properties();
} // namespace orbelane::music
