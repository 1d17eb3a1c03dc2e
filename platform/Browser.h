#pragma once

#include <juce_core/juce_core.h>

namespace orbelane::platform
{
// Opens an http or https address in the user's web browser and returns whether the opener
// started. Other addresses are refused: opening a file or a desktop entry could run a program.
bool open_in_browser(const juce::String& address);
} // namespace orbelane::platform
