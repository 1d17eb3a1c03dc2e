#pragma once

#include <juce_core/juce_core.h>

namespace orbelane::platform
{
// This user's private folder for temporary files such as "clip.mid" (mode 0700): "orbelane" in
// $XDG_RUNTIME_DIR when that is a private folder of this user, otherwise a folder of random
// name in the system's temporary folder, made once per process. A fixed name in a folder that
// others can write to could be taken over before we create it.
// Throws std::system_error when no such folder can be made.
juce::File temp_folder();
} // namespace orbelane::platform
