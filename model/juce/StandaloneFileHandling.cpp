/*
 * Connects a Project to JUCE's FileBasedDocument. Loading and saving delegate to open_project_file
 * and save_project_file. The editor state passes through the restoreUiState and requestUiState
 * callbacks, and either may be unset. A subscription to the song's changed event marks the
 * document changed. The recent-file list is read from a settings key at construction and written
 * back each time a document is recorded as opened.
 */
#include "model/juce/StandaloneFileHandling.h"

#include "model/juce/ProjectFile.h"
#include "model/juce/SettingsFile.h"

#include <utility>

namespace orbelane::music
{
// Delegates to the other constructor, passing the process-wide user settings.
StandaloneFileHandling::StandaloneFileHandling(Project& project)
    : StandaloneFileHandling(project, *application_properties().getUserSettings())
{
}

StandaloneFileHandling::StandaloneFileHandling(Project& project, juce::PropertySet& settings)
    : juce::FileBasedDocument(".tsr", "*.tsr", "Select a Tessaro Project to open", "Choose a file to save as"),
      project(&project),
      settings(&settings),
      onSongChanged(project.changed.subscribe([this] { changed(); }))
{
    // The limit is set before the list is restored, so the cap applies to the stored list.
    recentFiles.setMaxNumberOfItems(maxRecentProjects);
    // Splits at LF and at CR LF alike, and keeps the first ten.
    recentFiles.restoreFromString(settings.getValue(settingsKey));
}

StandaloneFileHandling::~StandaloneFileHandling() = default;

juce::String StandaloneFileHandling::getDocumentTitle()
{
    const auto title = getFile().getFileNameWithoutExtension();
    return title.isEmpty() ? juce::String("New Project") : title;
}

juce::Result StandaloneFileHandling::loadDocument(const juce::File& file)
{
    nlohmann::json uiState;
    const auto result = open_project_file(*project, uiState, file.getFullPathName());
    // The editor state is handed on only when the load succeeded and the callback is set, so a
    // failed load leaves the window as it was.
    if (result.wasOk() && restoreUiState)
        restoreUiState(uiState);
    return result;
}

juce::Result StandaloneFileHandling::saveDocument(const juce::File& file)
{
    // Without a requestUiState callback, a null json value is still passed as a present editor
    // state.
    auto uiState = requestUiState ? requestUiState() : nlohmann::json();
    return save_project_file(*project, file.getFullPathName(), std::move(uiState));
}

juce::File StandaloneFileHandling::getLastDocumentOpened()
{
    // Index 0 is the most recently opened file. An empty list gives a default File.
    return recentFiles.getNumFiles() > 0 ? recentFiles.getFile(0) : juce::File();
}

void StandaloneFileHandling::setLastDocumentOpened(const juce::File& file)
{
    recentFiles.addFile(file);
    // The whole list is stored every time, so the settings always hold the current order.
    settings->setValue(settingsKey, recentFiles.toString());
}

juce::File StandaloneFileHandling::getSuggestedSaveAsFile(const juce::File& defaultFile)
{
    // A chooser in a missing folder lists nothing and cannot make it, and a save there fails.
    const auto inExistingFolder =
        defaultFile.getParentDirectory().isDirectory()
            ? defaultFile
            : juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(defaultFile.getFileName());
    return juce::FileBasedDocument::getSuggestedSaveAsFile(inExistingFolder);
}
} // namespace orbelane::music
