/*
 * Checks that drag descriptions are a bracketed tag followed by compact JSON. Each description
 * parses back to the value it was made from, and has_drag_tag matches a tag only when it opens the
 * string.
 */
#include "views/song/DragDescriptions.h"

#include <gtest/gtest.h>

namespace orbelane::music::ui
{
namespace
{
ChordEntry a_minor_whole_note()
{
    // A chord lasting 10368 ticks, whose single voicing note spans the same length.
    return ChordEntry{Chord{9, {3, 7}}, MusicalTime{10368}, {Note{MusicalTime{0}, MusicalTime{10368}, 57, 1.0f}}};
}

TEST(DragDescriptions, ChordEntriesAreTheTagAndCompactSortedJson)
{
    const auto description = chord_entries_drag_description({a_minor_whole_note()});
    // The JSON gives lengths in whole notes (10368 ticks → 1.0) and positions as floats. Object
    // keys come out alphabetically, for example "intervals" before "root".
    EXPECT_EQ(description, "[[drop_chord_entries]][{\"chord\":{\"intervals\":[3,7],\"root\":9},\"length\":1.0,"
                           "\"voicing\":[{\"length\":1.0,\"pitch\":57,\"position\":0.0,\"velocity\":1.0}]}]");
    EXPECT_EQ(chord_entries_from_drag(description), (std::vector<ChordEntry>{a_minor_whole_note()}));
}

TEST(DragDescriptions, PathsComeBackFromEitherPathTagAndTagsAreTold)
{
    // std::set orders paths lexicographically, so {0, 1} is written before {2}.
    const std::set<Path> paths{{0, 1}, {2}};
    const auto chords = chords_drag_description(paths);
    const auto sections = sections_drag_description(paths);
    EXPECT_EQ(chords, "[[drop_chords_from_paths]][{\"indices\":[0,1]},{\"indices\":[2]}]");
    EXPECT_EQ(paths_from_drag(chords), paths);
    // paths_from_drag accepts the chords tag and the sections tag alike.
    EXPECT_EQ(paths_from_drag(sections), paths);

    EXPECT_TRUE(has_drag_tag(chords, drag_tags::chords_from_paths));
    EXPECT_FALSE(has_drag_tag(chords, drag_tags::sections_from_paths));
    // A single character ahead of the tag is enough to stop the match.
    EXPECT_FALSE(has_drag_tag(juce::var{"x" + sections.toStdString()}, drag_tags::sections_from_paths));
    // Even an empty entry list still carries its tag.
    EXPECT_TRUE(has_drag_tag(chord_entries_drag_description({}), drag_tags::chord_entries));
}
} // namespace
} // namespace orbelane::music::ui
