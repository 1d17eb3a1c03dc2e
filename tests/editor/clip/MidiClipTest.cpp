/*
 * Tests the functions behind the MIDI clip: which notes a selection collects, how the clip is
 * named, the MIDI file built from those notes, and how write_clip_file behaves on disk. Most cases
 * build a project with one bass track and select something. They then write the file into a
 * private temp folder and read it back with a Python mido script, whose JSON output is compared
 * event by event. The song has a Verse, an empty Bridge and a Chorus, each four bars long.
 */
#include "editor/clip/MidiClip.h"

#include "tests/model/SongBuilders.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace orbelane::music::ui
{
namespace
{
using namespace orbelane::music::testing;

// A bar is four quarters (4 × 2592). The read-back ticks show a quarter becoming 960 MIDI ticks,
// so a bar becomes 3840 and a song time t becomes t × 960 / 2592.
constexpr MusicalTime bar = 10368;
constexpr MusicalTime quarter = 2592;
constexpr std::uint32_t bass = 7;

const Chord c_major_triad{0, {4, 7}};
const Chord a_minor_triad{9, {3, 7}};
const Chord f_major_seventh{5, {4, 7, 11}};
const Chord g_major_triad{7, {4, 7}};

// Verse holds two bass notes and four chords, Bridge nothing, Chorus one bass note.
Song fixture_song()
{
    // The bass notes sit in the second bar of Verse, at bar and at bar + quarter, and at the start
    // of Chorus; each chord entry carries its own quarter-long voicing note at velocity 0.8.
    auto verse = leaf(4 * bar,
                      {entry(bar, {note(0, quarter, 60, 0.8f)}, c_major_triad),
                       entry(bar, {note(0, quarter, 57, 0.8f)}, a_minor_triad),
                       entry(bar, {note(0, quarter, 53, 0.8f)}, f_major_seventh),
                       entry(bar, {note(0, quarter, 55, 0.8f)}, g_major_triad)},
                      {{bass, {note(bar, quarter, 60, 1.0f), note(bar + quarter, quarter, 64, 1.0f)}}},
                      "Verse");
    auto bridge = leaf(4 * bar, {}, {}, "Bridge");
    auto chorus = leaf(4 * bar, {}, {{bass, {note(0, quarter, 67, 1.0f)}}}, "Chorus");
    return song_of({verse, bridge, chorus}, {track(bass, "Bass")});
}

// One project with the editor state that the clip reads; the current track is the bass.
struct ClipFixture
{
    ClipFixture()
    {
        project.replaceSong(fixture_song());
        currentTrack.set(bass);
    }

    std::vector<Note> notes() { return collect_clip_notes(project, selection, currentTrack); }
    std::string name() { return describe_clip(project, selection, currentTrack); }

    Project project;
    SelectionModel selection{project};
    CurrentTrack currentTrack{project};
};

// Serialises at MIDI file format 1 into memory, so a built file can be compared byte for byte
// without touching disk.
std::vector<std::uint8_t> bytes_of(const juce::MidiFile& midi)
{
    juce::MemoryOutputStream out;
    midi.writeTo(out, 1);
    const auto* data = static_cast<const std::uint8_t*>(out.getData());
    return {data, data + out.getDataSize()};
}

// A private folder for the written clips.
struct ClipFolder
{
    ClipFolder() { folder.createDirectory(); }
    ~ClipFolder() { folder.deleteRecursively(); }

    // createTempFile only picks an unused name; the constructor turns it into a directory and the
    // destructor removes it with everything written inside.
    juce::File folder = juce::File::createTempFile("clip-test");
    juce::File clip = folder.getChildFile("clip.mid");
};

// Reads the file back with an independent reader (mido), as a host would.
nlohmann::json read_with_mido(const juce::File& file)
{
    // The script path comes from the source-tree macro and the interpreter from a fixed path. A
    // failed start or a non-zero exit throws with the script's output; otherwise its stdout must
    // be one JSON document.
    const auto script = juce::File(TESSARO_SOURCE_DIR).getChildFile("tests/editor/clip/read_midi.py");
    juce::ChildProcess reader;
    if (!reader.start(juce::StringArray{"/usr/bin/python3", script.getFullPathName(), file.getFullPathName()}))
        throw std::runtime_error("cannot start the MIDI reader");
    const auto output = reader.readAllProcessOutput();
    if (reader.getExitCode() != 0)
        throw std::runtime_error("the MIDI reader failed: " + output.toStdString());
    return nlohmann::json::parse(output.toStdString());
}

struct ReadNote
{
    int tick;
    int note;
    int velocity;
    friend bool operator==(const ReadNote&, const ReadNote&) = default;
    friend std::ostream& operator<<(std::ostream& out, const ReadNote& n)
    {
        return out << "{" << n.tick << ", " << n.note << ", " << n.velocity << "}";
    }
};

// Keeps only the note_on events of the first track, in file order; note_off events and the track
// name are dropped.
std::vector<ReadNote> note_ons(const nlohmann::json& read)
{
    std::vector<ReadNote> result;
    for (const auto& event : read["tracks"][0])
        if (event["type"] == "note_on")
            result.push_back({event["tick"], event["note"], event["velocity"]});
    return result;
}

nlohmann::json written_and_read(const std::vector<Note>& notes, const std::string& name)
{
    ClipFolder folder;
    if (!write_clip_file(make_clip_midi_file(notes, name), folder.clip))
        throw std::runtime_error("the clip was not written");
    return read_with_mido(folder.clip);
}

TEST(MidiClip, TwoSelectedNotesGiveTheExactFile)
{
    ClipFixture fixture;
    // These two notes equal the bass notes of Verse, so the selection holds two notes and the clip
    // is named after that count.
    fixture.selection.selectNotes({note(bar, quarter, 60, 1.0f), note(bar + quarter, quarter, 64, 1.0f)}, bass);
    ASSERT_EQ(fixture.name(), "2 notes");

    const std::vector<std::uint8_t> expected{
        0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x00, 0x01, 0x03, 0xC0,
        0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x21,
        0x00, 0xFF, 0x03, 0x07, '2', ' ', 'n', 'o', 't', 'e', 's',
        0x00, 0x90, 0x3C, 0x7F, 0x87, 0x40, 0x80, 0x3C, 0x00,
        0x00, 0x90, 0x40, 0x7F, 0x87, 0x40, 0x80, 0x40, 0x00,
        0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(bytes_of(make_clip_midi_file(fixture.notes(), fixture.name())), expected);
}

TEST(MidiClip, WhatEachSelectionExports)
{
    struct Case
    {
        const char* what;
        std::function<void(ClipFixture&)> select;
        std::string name;
        std::vector<ReadNote> notes;
    };
    // Ticks follow the scale given with the constants: bar gives 3840, bar + quarter gives 4800,
    // and Chorus at 8 bars gives 30720. With Bridge skipped, Chorus follows Verse directly and
    // lands at 4 bars, 15360. Chord voicings start at 0 and step by one bar each, and velocity 0.8
    // × 127 = 101.6 becomes 102 while 1.0 becomes 127.
    const std::vector<Case> cases{
        {"nothing selected: the whole current track at its song times",
         [](ClipFixture&) {}, "Bass", {{3840, 60, 127}, {4800, 64, 127}, {30720, 67, 127}}},
        {"one selected note counts as none",
         [](ClipFixture& f) { f.selection.selectNotes({note(bar, quarter, 60, 1.0f)}, bass); },
         "Bass", {{3840, 60, 127}, {4800, 64, 127}, {30720, 67, 127}}},
        {"sections far apart are laid end to end",
         [](ClipFixture& f) { f.selection.set(section_selection({{0}, {2}})); },
         "Verse,Chorus (Bass)", {{3840, 60, 127}, {4800, 64, 127}, {15360, 67, 127}}},
        {"chord entries give their voicings end to end, named with pitch names",
         [](ClipFixture& f) { f.selection.set(chord_selection({{0, 0}, {0, 1}, {0, 2}, {0, 3}})); },
         "C-Am-Fmaj7-G", {{0, 60, 102}, {3840, 57, 102}, {7680, 53, 102}, {11520, 55, 102}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClipFixture fixture;
        c.select(fixture);
        EXPECT_EQ(fixture.name(), c.name);
        // Each case writes and reads back its own file, and the name passed in must come back as
        // the first event of the track.
        const auto read = written_and_read(fixture.notes(), fixture.name());
        EXPECT_EQ(read["type"], 1);
        EXPECT_EQ(read["ticks_per_beat"], 960);
        EXPECT_EQ(read["tracks"][0][0]["type"], "track_name");
        EXPECT_EQ(read["tracks"][0][0]["name"], c.name);
        EXPECT_EQ(note_ons(read), c.notes);
    }
}

TEST(MidiClip, RoundsTicksAndVelocitiesHalfToEven)
{
    // Velocities scale by 127: 0.1 gives 12.7, so 13, and 0.0 gives a note_on of velocity 0 that
    // is still expected among the note_on events.
    const auto read = written_and_read({note(1, 100, 60, 0.5f), note(4, 100, 62, 0.1f),
                                        note(8, 100, 64, 1.0f), note(12, 100, 65, 0.0f)},
                                       "rounding");
    // 1 tick is 0.37 MIDI ticks, 4 are 1.48, 8 are 2.96, 12 are 4.44; 63.5 rounds to 64.
    const std::vector<ReadNote> expected{{0, 60, 64}, {1, 62, 13}, {3, 64, 127}, {4, 65, 0}};
    EXPECT_EQ(note_ons(read), expected);
}

TEST(MidiClip, NothingToExportWhenTheTrackIsEmpty)
{
    ClipFixture fixture;
    // With no current track and no selection the clip is empty, and its name falls back to
    // "Chords".
    fixture.currentTrack.set(std::nullopt);
    fixture.project.replaceSong(song_of({leaf(bar)}));
    EXPECT_TRUE(fixture.notes().empty());
    EXPECT_EQ(fixture.name(), "Chords");
}

TEST(MidiClip, AShortClipAfterALongOneLeavesNothingOfTheLongOne)
{
    ClipFolder folder;
    std::vector<Note> many;
    // 500 notes make a file far longer than the one-note clip, so any tail left over from the long
    // file would show up as extra bytes.
    for (int i = 0; i < 500; ++i)
        many.push_back(note(i * quarter, quarter, 40 + i % 40, 0.7f));
    ASSERT_TRUE(write_clip_file(make_clip_midi_file(many, "long"), folder.clip));
    const auto shortClip = make_clip_midi_file({note(0, quarter)}, "short");
    ASSERT_TRUE(write_clip_file(shortClip, folder.clip));

    juce::MemoryBlock onDisk;
    ASSERT_TRUE(folder.clip.loadFileAsData(onDisk));
    const auto expected = bytes_of(shortClip);
    EXPECT_EQ(std::vector<std::uint8_t>(static_cast<const std::uint8_t*>(onDisk.getData()),
                                        static_cast<const std::uint8_t*>(onDisk.getData()) + onDisk.getSize()),
              expected);
}

TEST(MidiClip, AClipThatCannotBeWrittenIsReportedAndLeavesNoFile)
{
    ClipFolder folder;
    // A plain file where a folder should be leaves the target without a usable parent; the write
    // must report false and leave nothing at the target.
    const auto notAFolder = folder.folder.getChildFile("plain-file");
    ASSERT_TRUE(notAFolder.replaceWithText("x"));
    const auto target = notAFolder.getChildFile("clip.mid");
    EXPECT_FALSE(write_clip_file(make_clip_midi_file({note(0, quarter)}, "x"), target));
    EXPECT_FALSE(target.exists());
}
} // namespace
} // namespace orbelane::music::ui
