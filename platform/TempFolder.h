#pragma once

#include <juce_core/juce_core.h>

namespace orbelane::platform
{
// This user's private folder for temporary files such as "clip.mid" (mode 0700): "orbelane" in
// $XDG_RUNTIME_DIR when that is a private folder of this user, otherwise "orbelane-<uid>" in
// the system's temporary folder, which every process of the user reuses. An entry of that
// name that is not this user's private folder (a planted link, say) is refused.
// Throws std::system_error when no such folder can be had.
juce::File temp_folder();
} // namespace orbelane::platform
