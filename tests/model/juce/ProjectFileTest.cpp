/*
 * Checks that opening, saving and starting projects on disk change the Project only when they
 * succeed. Each fixture makes its own temporary folder, applies a rename to "before" so the
 * history holds an undo step, resets the change counter, and counts every project.changed event. A
 * successful open replaces the song, clears the history and fires one change. A failed open must
 * leave the name "before", the undo step and zero changes. Saves are checked against
 * write_song_file's text, and start_new_project runs against a bare JUCE document.
 */
#include "../SongJsonFixtures.h"
#include "tests/model/juce/RenameSong.h"

#include "model/Query.h"
#include "model/SongFile.h"
#include "model/SongQueries.h"
#include "model/juce/ProjectFile.h"
#include "tests/support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace orbelane::music
{
namespace
{
using nlohmann::json;
using testing::nested_fixture_song;
using testing::nested_fixture_text;
using testing::rename_song;

class ProjectFileTest : public ::testing::Test
{
protected:
    ProjectFileTest()
    {
        folder.createDirectory();
        // The rename runs before changes is reset, so the count covers only what the test does.
        project.history.apply(rename_song{"before"}, false);
        changes = 0;
    }

    ~ProjectFileTest() override { folder.deleteRecursively(); }

    juce::File file(const juce::String& name) const { return folder.getChildFile(name); }

    juce::File file_holding(const juce::String& name, const std::string& text) const
    {
        const auto made = file(name);
        // Replacing with no data would delete the file.
        if (text.empty())
            made.create();
        else
            made.replaceWithData(text.data(), text.size());
        return made;
    }

    // Reads a full copy of the project's current song.
    Song song() const { return query<Song>(project.song, full_song{}); }

    const juce::File folder = orbelane::testing::unique_temp_folder("project-file-test");
    Project project;
    int changes = 0;
    // The subscription is a member declared after project, so it is made once project exists.
    Event::Subscription counting = project.changed.subscribe([this] { ++changes; });
};

TEST_F(ProjectFileTest, OpenReplacesTheSongAndHandsBackTheEditorState)
{
    // The editor state is stored in the file, and opening it must hand that state back in place of
    // "untouched".
    const auto path = file_holding("song.tsr", write_song_file(nested_fixture_song(), json{{"editor", {1, 2}}}));
    json uiState = "untouched";

    ASSERT_TRUE(open_project_file(project, uiState, path.getFullPathName()).wasOk());
    EXPECT_EQ(song(), nested_fixture_song());
    EXPECT_EQ(uiState, (json{{"editor", {1, 2}}}));
    // The opened song starts a fresh history, so the "before" rename can no longer be undone.
    EXPECT_FALSE(project.history.canUndo());
    EXPECT_EQ(changes, 1);
}

TEST_F(ProjectFileTest, OpenWithoutEditorStateLeavesTheOneHandedIn)
{
    // The fixture text has no ui_state key, so the caller's json is left as handed in.
    const auto path = file_holding("song.tsr", nested_fixture_text);
    json uiState = {{"kept", true}};
    ASSERT_TRUE(open_project_file(project, uiState, path.getFullPathName()).wasOk());
    EXPECT_EQ(uiState, (json{{"kept", true}}));
    EXPECT_EQ(song().name, "Sketch \"one\"");
}

TEST_F(ProjectFileTest, OpenReadsATextWithAByteOrderMark)
{
    // The three bytes are the byte order mark the test name refers to. Reading skips them, so the
    // song still parses.
    const auto path = file_holding("bom.tsr", "\xef\xbb\xbf" + nested_fixture_text);
    json uiState;
    ASSERT_TRUE(open_project_file(project, uiState, path.getFullPathName()).wasOk());
    EXPECT_EQ(song(), nested_fixture_song());
}

// Each failure is returned and also printed to stderr as one line, and nothing about the project
// or the caller's state may change.
TEST_F(ProjectFileTest, OpenThatFailsLeavesTheProjectAsItWas)
{
    struct Case
    {
        juce::String path;
        std::string error;
    };
    const auto valid = json::parse(nested_fixture_text);
    auto withoutLooping = valid;
    withoutLooping.erase("looping");
    auto badPitch = valid;
    // Puts pitch 300 into the second section's clip, and the reader names both the field and the
    // value in its error.
    badPitch["sections"][1]["children"]["clips"]["clipByTrack"] =
        json::parse(R"([[11,[{"position":0,"length":1,"pitch":300,"velocity":1}]]])");
    // Parse errors report a byte offset: "{" fails at byte 2 and an empty file at byte 1. With 600
    // opening brackets, the error comes at byte 513, the first bracket past the 512-level limit.
    const std::vector<Case> cases{
        {"", "no project file given"},
        {file("missing.tsr").getFullPathName(), "there is no file " + file("missing.tsr").getFullPathName().toStdString()},
        {folder.getFullPathName(), folder.getFullPathName().toStdString() + " is a folder, not a project file"},
        {file_holding("open.tsr", "{").getFullPathName(), "parse error at byte 2"},
        {file_holding("empty.tsr", "").getFullPathName(), "parse error at byte 1"},
        {file_holding("garbage.tsr", "\x01\x02\xff garbage").getFullPathName(), "parse error at byte 1"},
        {file_holding("array.tsr", "[1,2,3]").getFullPathName(), "a project file holds a JSON object, not array"},
        {file_holding("number.tsr", "5").getFullPathName(), "a project file holds a JSON object, not number"},
        {file_holding("no-looping.tsr", withoutLooping.dump()).getFullPathName(),
         "no readable song: [json.exception.out_of_range.403] key 'looping' not found"},
        {file_holding("pitch.tsr", badPitch.dump()).getFullPathName(), "no readable song: \"pitch\" out of range: 300"},
        {file_holding("deep.tsr", std::string(600, '[')).getFullPathName(),
         "parse error at byte 513: nested deeper than 512 levels"},
    };
    for (const auto& [path, error] : cases)
    {
        json uiState = "untouched";
        ::testing::internal::CaptureStderr();
        const auto result = open_project_file(project, uiState, path);
        const auto printed = ::testing::internal::GetCapturedStderr();

        EXPECT_TRUE(result.failed()) << path;
        EXPECT_EQ(result.getErrorMessage().toStdString(), error) << path;
        EXPECT_EQ(printed, error + "\n") << path;
        EXPECT_EQ(uiState, "untouched") << path;
        EXPECT_EQ(song().name, "before") << path;
        EXPECT_TRUE(project.history.canUndo()) << path;
        EXPECT_EQ(changes, 0) << path;
    }
}

TEST_F(ProjectFileTest, SaveWritesTheSongAndTheEditorStateAsTheLastKey)
{
    project.replaceSong(nested_fixture_song());
    const auto withState = file("with-state.tsr");
    const auto withoutState = file("without-state.tsr");

    ASSERT_TRUE(save_project_file(project, withState.getFullPathName(), json{{"window_bounds", {0, 0, 800, 600}}}).wasOk());
    ASSERT_TRUE(save_project_file(project, withoutState.getFullPathName(), std::nullopt).wasOk());

    // The save without editor state must match the fixture text exactly, byte for byte.
    EXPECT_EQ(withoutState.loadFileAsString().toStdString(), nested_fixture_text);
    const auto text = withState.loadFileAsString().toStdString();
    // The fixture text ends with the object's closing brace. Dropping that last character and
    // appending the ui_state member gives the expected text with ui_state as the last key.
    EXPECT_EQ(text, nested_fixture_text.substr(0, nested_fixture_text.size() - 1)
                        + R"(,"ui_state":{"window_bounds":[0,0,800,600]}})");
}

TEST_F(ProjectFileTest, SaveThenOpenGivesTheSameSongAndState)
{
    project.replaceSong(nested_fixture_song());
    const auto path = file("round trip.tsr").getFullPathName();
    ASSERT_TRUE(save_project_file(project, path, json{{"editor", {{"frame", 3}}}}).wasOk());

    Project reopened;
    json uiState;
    ASSERT_TRUE(open_project_file(reopened, uiState, path).wasOk());
    EXPECT_EQ(query<Song>(reopened.song, full_song{}), nested_fixture_song());
    EXPECT_EQ(uiState, (json{{"editor", {{"frame", 3}}}}));
}

TEST_F(ProjectFileTest, SaveReplacesAnOldFileWholeAndLeavesNothingBesideIt)
{
    // The old file is much larger than the new song, so a shorter write that left old bytes behind
    // would show up.
    const auto path = file_holding("song.tsr", std::string(100000, 'x'));
    ASSERT_TRUE(save_project_file(project, path.getFullPathName(), std::nullopt).wasOk());
    EXPECT_EQ(path.loadFileAsString().toStdString(), write_song_file(song(), std::nullopt));
    // Only the project file is left in the folder: no temporary or backup file remains beside it.
    EXPECT_EQ(folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*").size(), 1);
}

TEST_F(ProjectFileTest, SaveThatFailsIsAnErrorAndKeepsTheOldFile)
{
    const auto old = std::string("the old project");
    const auto existing = file_holding("existing.tsr", old);
    file("sub").createDirectory();
    file("sub/inner").createDirectory();

    struct Case
    {
        juce::String path;
        std::optional<json> uiState;
    };
    // The cases are an empty path, a path in a folder that doesn't exist, a path that names a
    // folder, and editor state that isn't valid UTF-8 written over an existing file.
    const std::vector<Case> cases{
        {"", std::nullopt},
        {file("no such folder/song.tsr").getFullPathName(), std::nullopt},
        {file("sub").getFullPathName(), std::nullopt},
        {existing.getFullPathName(), json{{"name", "\xff\xfe not UTF-8"}}},
    };
    for (const auto& [path, uiState] : cases)
    {
        const auto result = save_project_file(project, path, uiState);
        EXPECT_TRUE(result.failed()) << path;
        EXPECT_FALSE(result.getErrorMessage().isEmpty()) << path;
    }
    // The failed saves leave the old file's content intact, the folder and its inner folder in
    // place, and no new folder created.
    EXPECT_EQ(existing.loadFileAsString().toStdString(), old);
    EXPECT_TRUE(file("sub/inner").isDirectory());
    EXPECT_FALSE(file("no such folder").exists());
    // findFiles counts files only, so the sub folders aren't counted and existing.tsr is the one
    // file.
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, "*").size(), 1);
}

// A document that does nothing but keep its file and changed flag.
class BareDocument : public juce::FileBasedDocument
{
public:
    // The arguments are the file extension, the wildcard and the titles of the open and save
    // dialogs.
    BareDocument() : juce::FileBasedDocument(".tsr", "*.tsr", "open", "save") {}

    juce::String getDocumentTitle() override { return {}; }
    juce::Result loadDocument(const juce::File&) override { return juce::Result::ok(); }
    juce::Result saveDocument(const juce::File&) override { return juce::Result::ok(); }
    juce::File getLastDocumentOpened() override { return {}; }
    void setLastDocumentOpened(const juce::File&) override {}
};

TEST_F(ProjectFileTest, NewProjectForgetsTheFileAndStartsFromTheStartUpSong)
{
    BareDocument document;
    document.setFile(file("old.tsr"));
    document.setChangedFlag(true);

    // savedOk means the old document was dealt with, so the project starts over.
    start_new_project(document, project, juce::FileBasedDocument::savedOk);

    EXPECT_EQ(document.getFile(), juce::File());
    EXPECT_FALSE(document.hasChangedSinceSaved());
    // A default song whose chord track plays the built-in piano, with one empty section.
    auto started = song();
    ASSERT_EQ(started.sections.size(), 1u);
    EXPECT_EQ(started.sections[0].name, "New Section");
    EXPECT_EQ(started.sections[0].length, durations::four_whole_notes);
    EXPECT_EQ(started.sections[0].children, (std::variant<std::vector<Section>, Clips>{Clips{}}));
    // Once the section is checked and cleared, the rest must equal a default Song whose chord
    // track plays the built-in piano.
    started.sections.clear();
    Song expected;
    expected.chord_track.instrument = "built_in_grand_piano";
    EXPECT_EQ(started, expected);
    EXPECT_FALSE(project.history.canUndo());
    EXPECT_EQ(changes, 1);
}

TEST_F(ProjectFileTest, NewProjectDoesNothingAfterCancelOrAFailedSave)
{
    // Whether the save was cancelled or failed to write, the old file, its changed flag and the
    // song all stay as they were, and no change event fires.
    for (const auto outcome : {juce::FileBasedDocument::userCancelledSave, juce::FileBasedDocument::failedToWriteToFile})
    {
        BareDocument document;
        document.setFile(file("old.tsr"));
        document.setChangedFlag(true);

        start_new_project(document, project, outcome);

        EXPECT_EQ(document.getFile(), file("old.tsr")) << outcome;
        EXPECT_TRUE(document.hasChangedSinceSaved()) << outcome;
        EXPECT_EQ(song().name, "before") << outcome;
        EXPECT_EQ(changes, 0) << outcome;
    }
}
} // namespace
} // namespace orbelane::music
