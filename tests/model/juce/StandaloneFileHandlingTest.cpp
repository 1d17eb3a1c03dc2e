/*
 * Checks StandaloneFileHandling, a JUCE FileBasedDocument over a Project that keeps its recent
 * files in a PropertySet. The fixture records each editor state the document restores and gives it
 * a fixed state to save, so tests can see what a load hands over and what a save writes. Edits are
 * rename steps applied through the project's history. After each successful or failed load or
 * save, tests check the song, the changed flag, the file, the title and the recent list. Further
 * tests cover the save chooser's suggested file and the recent list's limit, order, storage and
 * menu.
 */
#include "../SongJsonFixtures.h"
#include "tests/model/juce/RenameSong.h"

#include "model/Query.h"
#include "model/SongFile.h"
#include "model/SongQueries.h"
#include "model/juce/StandaloneFileHandling.h"
#include "tests/support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace orbelane::music
{
namespace
{
using nlohmann::json;
using testing::nested_fixture_song;
using testing::rename_song;

class StandaloneFileHandlingTest : public ::testing::Test
{
protected:
    StandaloneFileHandlingTest()
    {
        folder.createDirectory();
        // Each state passed to restoreUiState is appended here, so a test can check how many
        // states a load handed over.
        document.restoreUiState = [this](const json& state) { restored.push_back(state); };
        document.requestUiState = [] { return json{{"editor", "state"}}; };
    }

    ~StandaloneFileHandlingTest() override { folder.deleteRecursively(); }

    juce::File file(const juce::String& name) const { return folder.getChildFile(name); }

    juce::File file_holding(const juce::String& name, const std::string& text) const
    {
        const auto made = file(name);
        made.replaceWithData(text.data(), text.size());
        return made;
    }

    juce::File project_file(const juce::String& name, const std::optional<json>& uiState = std::nullopt) const
    {
        // Writes the nested fixture song, with editor state if given, as a project file in the
        // folder.
        return file_holding(name, write_song_file(nested_fixture_song(), uiState));
    }

    Song song() const { return query<Song>(project.song, full_song{}); }

    // Each edit is one undoable step that changes the song's name.
    void edit(const std::string& name) { project.history.apply(rename_song{name}, false); }

    juce::StringArray recentPaths() const
    {
        juce::StringArray paths;
        // Paths are read in list order, newest first.
        for (int i = 0; i < document.recentFiles.getNumFiles(); ++i)
            paths.add(document.recentFiles.getFile(i).getFullPathName());
        return paths;
    }

    const juce::File folder = orbelane::testing::unique_temp_folder("document-test");
    Project project;
    juce::PropertySet settings;
    // document is declared after project and settings, so both exist before it is built from them.
    StandaloneFileHandling document{project, settings};
    std::vector<json> restored;
};

TEST_F(StandaloneFileHandlingTest, TitleComesFromTheFileNameWithoutItsExtension)
{
    // Before any file is set, the title is "New Project". After saving, only the last extension is
    // dropped, so "My Song.v2.tsr" gives "My Song.v2".
    EXPECT_EQ(document.getDocumentTitle(), "New Project");
    const auto saved = file("My Song.v2.tsr");
    ASSERT_EQ(document.saveAs(saved, false, false, false), juce::FileBasedDocument::savedOk);
    EXPECT_EQ(document.getDocumentTitle(), "My Song.v2");
    EXPECT_EQ(document.getFile(), saved);
}

TEST_F(StandaloneFileHandlingTest, EverySongChangeMarksTheDocumentChangedAndUndoKeepsTheMark)
{
    EXPECT_FALSE(document.hasChangedSinceSaved());
    edit("changed");
    EXPECT_TRUE(document.hasChangedSinceSaved());
    ASSERT_EQ(document.saveAs(file("song.tsr"), false, false, false), juce::FileBasedDocument::savedOk);
    EXPECT_FALSE(document.hasChangedSinceSaved());
    // Undoing back past the save still marks the document changed: every song change sets the
    // mark, whatever the state that was saved.
    project.history.undo();
    EXPECT_TRUE(document.hasChangedSinceSaved());
}

TEST_F(StandaloneFileHandlingTest, LoadReplacesTheSongHandsOverTheEditorStateAndClearsTheMark)
{
    const auto path = project_file("with state.tsr", json{{"window_bounds", {{"width", 800}}}});
    edit("unsaved");

    // A successful load replaces the song, clears the history and the changed mark, sets the file
    // and title, passes the editor state once and adds the file to the recent list.
    ASSERT_TRUE(document.loadFrom(path, false).wasOk());

    EXPECT_EQ(song(), nested_fixture_song());
    EXPECT_FALSE(project.history.canUndo());
    EXPECT_FALSE(document.hasChangedSinceSaved());
    EXPECT_EQ(document.getFile(), path);
    EXPECT_EQ(document.getDocumentTitle(), "with state");
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0], (json{{"window_bounds", {{"width", 800}}}}));
    EXPECT_EQ(recentPaths(), juce::StringArray{path.getFullPathName()});
}

TEST_F(StandaloneFileHandlingTest, LoadThatFailsSaysWhyAndLeavesEverythingAsItWas)
{
    const auto current = project_file("current.tsr");
    // Loading current.tsr first gives the document a file, a title and a recent entry that each
    // failed load must keep.
    ASSERT_TRUE(document.loadFrom(current, false).wasOk());
    edit("unsaved");
    restored.clear();
    auto illShaped = json::parse(write_song_file(nested_fixture_song(), std::nullopt));
    // A string bpm keeps the file valid JSON that isn't a readable song.
    illShaped["bpm"] = "fast";

    struct Case
    {
        juce::File file;
        juce::String reason;
    };
    const std::vector<Case> cases{
        {file("missing.tsr"), "The file doesn't exist"},
        {file_holding("garbage.tsr", "\x01\x02 not json"), "parse error at byte 1"},
        {file_holding("array.tsr", "[1,2]"), "a project file holds a JSON object, not array"},
        {file_holding("ill-shaped.tsr", illShaped.dump()), "no readable song"},
    };
    for (const auto& [bad, reason] : cases)
    {
        ::testing::internal::CaptureStderr();
        const auto result = document.loadFrom(bad, false);
        ::testing::internal::GetCapturedStderr();

        EXPECT_TRUE(result.failed()) << bad.getFileName();
        // Messages are compared by prefix, because details may follow the reason.
        EXPECT_TRUE(result.getErrorMessage().startsWith(reason)) << result.getErrorMessage();
        EXPECT_EQ(song().name, "unsaved") << bad.getFileName();
        EXPECT_TRUE(project.history.canUndo()) << bad.getFileName();
        EXPECT_TRUE(document.hasChangedSinceSaved()) << bad.getFileName();
        EXPECT_EQ(document.getFile(), current) << bad.getFileName();
        EXPECT_EQ(document.getDocumentTitle(), "current") << bad.getFileName();
        EXPECT_TRUE(restored.empty()) << bad.getFileName();
        EXPECT_EQ(recentPaths(), juce::StringArray{current.getFullPathName()}) << bad.getFileName();
    }
}

TEST_F(StandaloneFileHandlingTest, SaveWritesTheSongWithTheWindowsEditorState)
{
    project.replaceSong(nested_fixture_song());
    const auto path = file("saved.tsr");
    ASSERT_EQ(document.saveAs(path, false, false, false), juce::FileBasedDocument::savedOk);

    // Reading the file back checks the song and the requested editor state separately.
    const auto content = read_song_file(path.loadFileAsString().toStdString());
    EXPECT_EQ(content.song, nested_fixture_song());
    EXPECT_EQ(content.uiState, (json{{"editor", "state"}}));
}

TEST_F(StandaloneFileHandlingTest, SaveThatCannotWriteFailsAndKeepsTheDocumentChanged)
{
    const auto current = project_file("current.tsr");
    ASSERT_TRUE(document.loadFrom(current, false).wasOk());
    edit("unsaved");

    // The parent folder doesn't exist, so the write can't succeed.
    const auto unwritable = file("no such folder").getChildFile("song.tsr");
    EXPECT_EQ(document.saveAs(unwritable, false, false, false), juce::FileBasedDocument::failedToWriteToFile);

    EXPECT_TRUE(document.hasChangedSinceSaved());
    EXPECT_EQ(document.getFile(), current);
    EXPECT_FALSE(unwritable.exists());
    EXPECT_EQ(recentPaths(), juce::StringArray{current.getFullPathName()});
}

// $HOME names the given folder while this lives.
class HomeFolder
{
public:
    explicit HomeFolder(const juce::File& folder)
    {
        const char* old = std::getenv("HOME");
        // The old value is copied before setenv, which may overwrite the string getenv returned.
        previous = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~HomeFolder()
    {
        // HOME is restored if it was set and removed otherwise.
        if (previous)
            ::setenv("HOME", previous->c_str(), 1);
        else
            ::unsetenv("HOME");
    }

private:
    std::optional<std::string> previous;
};

TEST_F(StandaloneFileHandlingTest, TheSaveChooserStartsInAFolderThatExists)
{
    const HomeFolder home{file("home")};
    file("home").createDirectory();
    file_holding("taken.tsr", "{}");
    struct Case
    {
        juce::File suggested;
        juce::File expected;
    };
    // The suggestion gets the .tsr extension, "(2)" is added when the name is taken, and a
    // suggestion whose folder doesn't exist falls back to HOME with its file name kept.
    const std::vector<Case> cases{
        {file("New Project"), file("New Project.tsr")},
        {file("taken"), file("taken(2).tsr")},
        // A first save: JUCE suggests the Documents folder, which a new user may not have.
        {file("home").getChildFile("Documents").getChildFile("New Project"),
         file("home").getChildFile("New Project.tsr")},
        // The folder of the last project is gone.
        {file("gone").getChildFile("a").getChildFile("song"), file("home").getChildFile("song.tsr")},
    };
    for (const auto& [suggested, expected] : cases)
        EXPECT_EQ(document.getSuggestedSaveAsFile(suggested).getFullPathName(), expected.getFullPathName());
}

TEST_F(StandaloneFileHandlingTest, RecentProjectsKeepTenNewestFirstWithoutDuplicates)
{
    std::vector<juce::File> files;
    for (int i = 0; i < 11; ++i)
        files.push_back(project_file("song " + juce::String(i) + ".tsr"));
    for (const auto& each : files)
        document.setLastDocumentOpened(each);
    // Reopening file 5 moves it to the front. Eleven opens against a limit of ten drop file 0, and
    // file 5 appears once.
    document.setLastDocumentOpened(files[5]);

    const auto paths = recentPaths();
    ASSERT_EQ(paths.size(), 10);
    EXPECT_EQ(paths[0], files[5].getFullPathName());
    EXPECT_EQ(paths[1], files[10].getFullPathName());
    EXPECT_FALSE(paths.contains(files[0].getFullPathName()));
    EXPECT_EQ(std::count(paths.begin(), paths.end(), files[5].getFullPathName()), 1);
    // The list is stored in the settings as its paths joined by newlines, newest first.
    EXPECT_EQ(settings.getValue("recent_projects"), paths.joinIntoString("\n"));
    EXPECT_EQ(document.getLastDocumentOpened(), files[5]);
}

TEST_F(StandaloneFileHandlingTest, RecentProjectsAreReadFromTheSettingsWithEitherLineEnd)
{
    juce::PropertySet stored;
    juce::StringArray lines;
    // Twelve stored paths separated by CRLF: the first ten are kept in stored order, and the first
    // is the last document opened.
    for (int i = 0; i < 12; ++i)
        lines.add("/projects/song " + juce::String(i) + ".tsr");
    stored.setValue("recent_projects", lines.joinIntoString("\r\n"));

    StandaloneFileHandling reopened(project, stored);

    ASSERT_EQ(reopened.recentFiles.getNumFiles(), 10);
    EXPECT_EQ(reopened.recentFiles.getFile(0).getFullPathName(), "/projects/song 0.tsr");
    EXPECT_EQ(reopened.recentFiles.getFile(9).getFullPathName(), "/projects/song 9.tsr");
    EXPECT_EQ(reopened.getLastDocumentOpened(), juce::File("/projects/song 0.tsr"));

    juce::PropertySet empty;
    // Empty settings give no recent files and an empty last-opened file.
    StandaloneFileHandling fresh(project, empty);
    EXPECT_EQ(fresh.recentFiles.getNumFiles(), 0);
    EXPECT_EQ(fresh.getLastDocumentOpened(), juce::File());
}

TEST_F(StandaloneFileHandlingTest, RecentMenuOffersOnlyTheFilesThatStillExist)
{
    const auto kept = project_file("kept.tsr");
    const auto deleted = project_file("deleted.tsr");
    document.setLastDocumentOpened(kept);
    document.setLastDocumentOpened(deleted);
    deleted.deleteFile();

    juce::PopupMenu menu;
    // Only the file that still exists goes into the menu. kept sits at index 1 behind the newer
    // deleted entry, and its item id is 1001.
    EXPECT_EQ(document.recentFiles.createPopupMenuItems(menu, 1000, false, true), 1);
    juce::PopupMenu::MenuItemIterator items(menu);
    ASSERT_TRUE(items.next());
    EXPECT_EQ(items.getItem().itemID, 1001);
    EXPECT_EQ(items.getItem().text, "kept.tsr");
    // The deleted file is left out of the menu but stays in the list.
    EXPECT_EQ(document.recentFiles.getNumFiles(), 2);
}
} // namespace
} // namespace orbelane::music
