#pragma once

#include "model/Event.h"
#include "model/Project.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace orbelane::music
{
// The standalone program's project document: the one project of the process, saved as a
// ".tsr" file together with the window's editor state, and the list of recently opened
// projects kept in the user's settings. Every change of the song marks it changed.
//
// A load that fails (missing file, text that is not JSON, a value that is not an object, a
// song that cannot be read) reports why and leaves the song, its history, the file and the
// editor state as they were; a save that cannot write reports why and leaves the document
// marked changed.
class StandaloneFileHandling : public juce::FileBasedDocument
{
public:
    static constexpr int maxRecentProjects = 10;

    // Keeps the recent projects in the user settings of the process's settings file.
    explicit StandaloneFileHandling(Project& project);
    // Keeps them in the given settings instead.
    StandaloneFileHandling(Project& project, juce::PropertySet& settings);
    ~StandaloneFileHandling() override;

    juce::String getDocumentTitle() override;
    juce::Result loadDocument(const juce::File& file) override;
    juce::Result saveDocument(const juce::File& file) override;
    juce::File getLastDocumentOpened() override;
    void setLastDocumentOpened(const juce::File& file) override;
    // The file that the save chooser starts at, in a folder that exists: the home folder in
    // place of a missing one (a first save suggests the Documents folder, which may not exist).
    juce::File getSuggestedSaveAsFile(const juce::File& defaultFile) override;

    // Set by the program: hand a loaded editor state to the window, and ask the window for
    // the state to save.
    std::function<void(const nlohmann::json&)> restoreUiState;
    std::function<nlohmann::json()> requestUiState;

    const juce::String settingsKey{"recent_projects"};
    // Newest first; read directly by the "Open Recent" menu.
    juce::RecentlyOpenedFilesList recentFiles;

private:
    Project* project;
    juce::PropertySet* settings;
    Event::Subscription onSongChanged;

    JUCE_DECLARE_NON_COPYABLE(StandaloneFileHandling)
};
} // namespace orbelane::music
