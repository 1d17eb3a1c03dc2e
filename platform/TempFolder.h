#pragma once

#include <juce_core/juce_core.h>

namespace orbelane::platform
{
// This user's private folder for temporary files such as "clip.mid" (mode 0700): "orbelane" in
// $XDG_RUNTIME_DIR when that is a private folder of this user, otherwise "orbelane-<uid>" in
// the system's temporary folder, which every process of the user reuses. Where something else
// holds that name (another user's folder, a link), or $TMPDIR names no folder,
// ".cache/orbelane" in the home folder of the user's account is taken instead, as for
// instance_folder_in. An "orbelane" entry in $XDG_RUNTIME_DIR that is not this user's private
// folder (a link, say) is refused.
// Throws std::system_error when no such folder can be had.
juce::File temp_folder();
// The same with home for the home folder of the user's account.
juce::File temp_folder(const juce::File& home);

// The folder of this user's single-instance lock and socket: instance_folder_in /tmp and the
// home folder of the user's account, fixed places whatever $XDG_RUNTIME_DIR, $TMPDIR and $HOME
// say, so that every session of the user (a desktop and an ssh login alike) meets the same
// lock. $ORBELANE_INSTANCE_FOLDER, when set, names another folder instead, which must already
// be a private folder of this user (tests keep their instances apart with it).
// Throws std::system_error when no such folder can be had.
juce::File instance_folder();

// "orbelane-<uid>" in sharedFolder, made if missing. Anyone can take that name first in a
// folder open to all; when something else stands there (a link, a file, another user's
// folder, one open to others), it is left alone and ".cache/orbelane" in home is taken
// instead, a place that only this user can make. Throws std::system_error when neither is
// this user's private folder, or the home folder or its ".cache" is open to others.
juce::File instance_folder_in(const juce::File& sharedFolder, const juce::File& home);
} // namespace orbelane::platform
