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

// The folder of this user's single-instance lock and socket: "orbelane-<uid>" in /tmp, one
// fixed place whatever $XDG_RUNTIME_DIR and $TMPDIR say, so that every session of the user
// (a desktop and an ssh login alike) meets the same lock. $ORBELANE_INSTANCE_FOLDER, when set,
// names another folder instead, which must already be a private folder of this user (tests
// keep their instances apart with it). Refuses what temp_folder refuses.
// Throws std::system_error when no such folder can be had.
juce::File instance_folder();
} // namespace orbelane::platform
