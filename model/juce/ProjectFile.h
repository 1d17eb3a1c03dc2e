#pragma once

#include "model/Project.h"

#include <juce_core/juce_core.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <nlohmann/json.hpp>

#include <optional>

// Reading and writing project files for a Project. A failure is reported in the result, with
// words for the user, and leaves everything as it was: a project file that cannot be read
// never replaces the song, and one that cannot be written never replaces the old file.
namespace orbelane::music
{
// Replaces the project's song with the file's (which clears the undo history and notifies
// changed), then hands back the file's "ui_state"; uiState keeps its value when the file has
// none. A missing, unreadable or malformed file changes nothing; the reason is also printed to
// standard error ("parse error at byte " and the position for text that is not JSON).
[[nodiscard]] juce::Result open_project_file(Project& project, nlohmann::json& uiState, const juce::String& path);

// Writes the project's song, and the editor state when one is given, through a temporary
// file in the same folder that then replaces the old file whole.
[[nodiscard]] juce::Result save_project_file(Project& project, const juce::String& path,
                                             std::optional<nlohmann::json> uiState);

// Whether New, Open or Open Recent may go on after the save prompt: only when the changes were
// saved or the user chose to discard them, never after Cancel or a save that failed.
bool may_replace_document(juce::FileBasedDocument::SaveResult outcome);

// The song a new document starts with, at start-up and after New: the chord track plays the
// built-in piano, and one empty section takes the first chords.
Song new_project_song();

// The continuation of the save prompt before a new document: when the changes were saved or
// discarded (never after Cancel or a failed save), the document forgets its file, the song
// becomes new_project_song() and the document is left unchanged.
void start_new_project(juce::FileBasedDocument& document, Project& project,
                       juce::FileBasedDocument::SaveResult outcome);
} // namespace orbelane::music
