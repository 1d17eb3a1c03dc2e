/*
 * Builds the song described in SongViewSongs.h from the shared song builders, giving each section
 * its own colour from section_colour_table. Lengths are in ticks at 10368 per whole note. The
 * verse's 41472 ticks are four whole notes, and its three 10368-tick chords leave the last whole
 * note without a chord.
 */
#include "tests/views/song/SongViewSongs.h"

#include "tests/model/SongBuilders.h"

namespace orbelane::music::ui::testing
{
using namespace orbelane::music::testing;

Song song_view_song()
{
    const Chord aMinor{9, {3, 7}};
    const Chord fMajor{5, {4, 7}};
    const Chord gMajor{7, {4, 7}};
    const Chord cMajor{0, {4, 7}};
    const Chord dMinor{2, {3, 7}};
    const Chord eMajor{4, {4, 7}};
    auto verse = leaf(41472, {entry(10368, {}, aMinor), entry(10368, {}, fMajor), entry(10368, {}, gMajor)}, {},
                      "Verse");
    verse.color = section_colour_table[0];
    auto inner = leaf(20736, {entry(10368, {}, cMajor), entry(10368, {}, dMinor)}, {}, "Inner");
    inner.color = section_colour_table[2];
    auto empty = leaf(20736, {}, {}, "Empty");
    empty.color = section_colour_table[3];
    // The branch's 41472 ticks equal the lengths of its two 20736-tick children.
    auto bridge = branch(41472, {inner, empty}, "Bridge");
    bridge.color = section_colour_table[1];
    auto outro = leaf(20736, {entry(20736, {}, eMajor)}, {}, "Outro");
    outro.color = section_colour_table[4];
    return song_of({verse, bridge, outro});
}
} // namespace orbelane::music::ui::testing
