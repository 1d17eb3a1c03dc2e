#pragma once

#include <juce_core/juce_core.h>

namespace orbelane::platform
{
// The folder of SoundFonts that every user of the machine shares.
juce::File default_soundfont_folder();

// The names (with extension) of the files directly in folder whose names end in ".sf2" in
// any case, sorted by name; empty when the folder does not exist.
juce::StringArray soundfont_file_names(const juce::File& folder);
} // namespace orbelane::platform
