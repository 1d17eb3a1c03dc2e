/*
 * Builds the fixture song for the piano-roll tests and hands it to a new Project. chord() turns a
 * root, an interval set and a voicing into one chord entry whose voicing notes all sound together
 * for the chord's length. in_section() cuts a song-long note list down to one section's window and
 * rebases it onto that section. sketch_project() uses both to fill a four-whole-note verse, a
 * two-whole-note bridge with its own scale and an empty one-whole-note outro, then attaches three
 * tracks by id.
 */
#include "tests/views/pianoroll/PianorollSongs.h"

#include "tests/model/SongBuilders.h"

namespace orbelane::music::ui::testing
{
using music::testing::entry;
using music::testing::leaf;
using music::testing::note;
using music::testing::song_of;
using music::testing::track;

namespace
{
// Ticks per whole note. quarter is a fourth of it (4 × 2592 = 10368), and the 1296 in the note
// lists below is an eighth.
constexpr MusicalTime whole = 10368;
constexpr MusicalTime quarter = 2592;

// Each voicing pitch becomes a note at position 0 with the chord's full length and velocity 0.7,
// so the voicing plays as one block. For example, chord(9, {3, 7}, whole, {57, 60, 64}) yields
// three notes, each spanning 0 to 10368.
ChordEntry chord(int root, std::set<std::uint16_t> intervals, MusicalTime length, std::vector<int> voicing)
{
    std::vector<Note> notes;
    for (const auto pitch : voicing)
        notes.push_back(note(0, length, pitch, 0.7f));
    return entry(length, std::move(notes), Chord{root, std::move(intervals)});
}

// Keeps the notes whose start lies in [start, end) and shifts each one so the window begins at 0.
// A note that starts inside the window but runs past end is kept at full length.
std::vector<Note> in_section(const std::vector<Note>& notes, MusicalTime start, MusicalTime end)
{
    std::vector<Note> result;
    // n is taken by value, so subtracting start leaves the source list unchanged.
    for (auto n : notes)
        if (n.position >= start && n.position < end)
        {
            n.position -= start;
            result.push_back(n);
        }
    return result;
}
} // namespace

// The first four notes lie inside the first whole note (starts 0, 1296, 2592 and 5184). One note
// follows at the start of each later whole note. in_section() therefore gives the verse (0 to 4 ×
// whole) seven notes and the bridge only the note at 4 × whole, which lands at position 0.
const std::vector<Note> bass_notes{
    note(0, 1296, 45, 0.8f),         note(1296, 1296, 48, 0.5f),      note(quarter, quarter, 43, 0.7f),
    note(2 * quarter, 1296, 52, 0.9f), note(whole, quarter, 41, 0.8f),  note(2 * whole, 2 * quarter, 48, 0.8f),
    note(3 * whole, 2 * quarter, 43, 0.8f), note(4 * whole, 2 * quarter, 50, 0.6f),
};

std::unique_ptr<Project> sketch_project()
{
    // The notes up to 3 × whole fall in the verse. The two at 4 × whole and 4 × whole + quarter go
    // to the bridge as positions 0 and 2592.
    const std::vector<Note> melody{
        note(0, quarter, 64, 0.9f),       note(quarter, quarter, 67, 0.6f),       note(2 * quarter, 2 * quarter, 69, 1.0f),
        note(whole, quarter, 65, 0.8f),   note(whole + quarter, 3 * quarter, 60, 0.5f),
        note(2 * whole, 1296, 67, 0.7f),  note(2 * whole + 1296, 1296, 66, 0.7f), note(2 * whole + quarter, quarter, 64, 0.7f),
        note(3 * whole, whole, 62, 0.8f), note(4 * whole, quarter, 62, 0.8f),   note(4 * whole + quarter, quarter, 65, 0.8f),
    };
    // Both held notes start before 4 × whole, so all of them land in the verse, and the bridge
    // gets no pad clip.
    const std::vector<Note> held{note(0, 2 * whole, 57, 0.9f), note(2 * whole, 2 * whole, 55, 0.9f)};

    // leaf takes the length, the chord entries, the clips by track id and the name. The four
    // whole-note chords exactly fill the verse's 4 × whole.
    auto verse = leaf(4 * whole,
                      {chord(9, {3, 7}, whole, {57, 60, 64}), chord(5, {4, 7}, whole, {53, 57, 60}),
                       chord(0, {4, 7}, whole, {55, 60, 64}), chord(7, {4, 7, 10}, whole, {55, 59, 62, 65})},
                      {{bass, in_section(bass_notes, 0, 4 * whole)},
                       {lead, in_section(melody, 0, 4 * whole)},
                       {pad, in_section(held, 0, 4 * whole)}},
                      "Verse");
    verse.color = {54, 160, 154, 255};
    // The chords cover whole + 2 × quarter = 15552 of the bridge's 20736 ticks, leaving its last
    // quarter with no chord.
    auto bridge = leaf(2 * whole, {chord(2, {3, 7, 10}, whole, {50, 53, 57, 60}), chord(7, {4, 7}, 2 * quarter, {55, 59, 62})},
                       {{bass, in_section(bass_notes, 4 * whole, 6 * whole)},
                        {lead, in_section(melody, 4 * whole, 6 * whole)}},
                       "Bridge");
    bridge.color = {157, 161, 109, 255};
    // The bridge carries a scale of its own, with root 2 and these steps, apart from the song's
    // scale set below.
    bridge.scale = Scale{2, ScaleType{"Dorian", {2, 1, 2, 2, 2, 1, 2}}};
    // An outro with no chords and no clips at all.
    auto outro = leaf(whole, {}, {}, "Outro");
    outro.color = {120, 122, 137, 255};

    // Only mute and instrument are set; every other setting keeps its default.
    TrackSettings muted;
    muted.mute = true;
    muted.instrument = "fake_pad";
    auto song = song_of({verse, bridge, outro},
                        {track(bass, "Bass", TrackSettings{0.9f, 0.0f, false, false, "fake_bass"}),
                         track(lead, "Lead", TrackSettings{0.9f, 0.0f, false, false, "fake_lead"}),
                         track(pad, "Pad", muted)});
    song.scale = Scale{9, ScaleType{"Minor", {2, 1, 2, 2, 1, 2, 2}}};
    song.chord_track.instrument = "fake_chords";

    // replaceSong receives the song by move. The caller owns the returned project.
    auto project = std::make_unique<Project>();
    project->replaceSong(std::move(song));
    return project;
}
} // namespace orbelane::music::ui::testing
