/*
 * Tests change_notes_apart on a std::set of notes. Each note gets the change; where changed notes
 * would coincide, the fallback is tried, and where those meet too, the notes keep their own
 * values, so the set keeps its size.
 */
#include "model/NoteSets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace orbelane::music
{
namespace
{
Note note(MusicalTime position, int pitch, float velocity = 0.5f)
{
    // Every note here is 648 long, so notes differ only by position, pitch and velocity.
    return {position, 648, pitch, velocity};
}

Note moved_left_from_1296(const Note& original)
{
    auto changed = original;
    // Clamped at 0, so any note before 1296 lands on 0 and may meet a note already there.
    changed.position = std::max<MusicalTime>(0, original.position - 1296);
    return changed;
}

TEST(NoteSets, ChangeNotesApartNeverMakesTwoNotesOne)
{
    const auto raiseTwoClamped = [](const Note& original) {
        auto changed = original;
        changed.position += 100;
        changed.pitch = std::min(original.pitch + 2, 127);
        return changed;
    };
    const auto onlyMoved = [](const Note& original) {
        auto changed = original;
        changed.position += 100;
        return changed;
    };
    struct Case
    {
        const char* what;
        std::set<Note> notes;
        NoteChange change;
        NoteChange fallback;
        std::set<Note> expected;
    };
    const auto identity = [](const Note& original) { return original; };
    // In the first case (1296, 60) would move onto the unmoved (0, 60), so both stay; in the chain
    // each move lands on a note that stays. In the fifth case (0, 125) and (0, 127) both rise to
    // (100, 127), and the fallback sends (0, 125) to (200, 127), where (100, 127) is also headed,
    // so all three keep their own values.
    for (const auto& c : std::vector<Case>{
             {"a note that cannot move keeps the other in place",
              {note(0, 60), note(1296, 60)}, moved_left_from_1296, identity, {note(0, 60), note(1296, 60)}},
             {"notes that do not meet all change",
              {note(0, 60), note(1296, 61), note(2592, 60)}, moved_left_from_1296, identity,
              {note(0, 60), note(0, 61), note(1296, 60)}},
             {"a chain of equal notes stays where it is",
              {note(0, 60), note(1296, 60), note(2592, 60)}, moved_left_from_1296, identity,
              {note(0, 60), note(1296, 60), note(2592, 60)}},
             {"notes that meet take their fallback",
              {note(0, 126), note(0, 127)}, raiseTwoClamped, onlyMoved, {note(100, 126), note(100, 127)}},
             {"notes whose fallbacks meet too keep their own values",
              {note(0, 125), note(100, 127), note(0, 127)}, raiseTwoClamped,
              [](const Note& original) { return original.pitch == 125 ? note(200, 127) : original; },
              {note(0, 125), note(100, 127), note(0, 127)}},
             {"nothing to change", {}, moved_left_from_1296, identity, {}},
         })
    {
        const auto changed = change_notes_apart(c.notes, c.change, c.fallback);
        EXPECT_EQ(changed, c.expected) << c.what;
        // An equal size shows that no two notes merged into one set element.
        EXPECT_EQ(changed.size(), c.notes.size()) << c.what;
    }
}

TEST(NoteSets, ChangeNotesApartKeepsTheNotesOwnValuesByDefault)
{
    const auto loudest = [](const Note& original) {
        auto changed = original;
        changed.velocity = 1.0f;
        return changed;
    };
    // The two pitch-60 notes would both become (0, 60, 1.0) and so keep their own velocities; only
    // the pitch-61 note changes.
    EXPECT_EQ(change_notes_apart({note(0, 60, 0.25f), note(0, 60, 1.0f), note(0, 61, 0.5f)}, loudest),
              (std::set<Note>{note(0, 60, 0.25f), note(0, 60, 1.0f), note(0, 61, 1.0f)}));
}
} // namespace
} // namespace orbelane::music
