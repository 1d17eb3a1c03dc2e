#pragma once

#include <juce_core/juce_core.h>

namespace orbelane::music::testing
{
// Writes a SoundFont 2 file of one preset at bank 0 and the given program: one instrument
// whose looped sample (a square wave around middle C) sounds on every key.
void write_tiny_soundfont(const juce::File& file, int program);
} // namespace orbelane::music::testing
