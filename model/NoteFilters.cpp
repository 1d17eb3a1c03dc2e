/*
 * Gives the out-of-line bodies of two predicates: one that matches only the first equal note, and
 * one that requires every filter to pass.
 */
#include "model/NoteFilters.h"

#include <algorithm>

namespace orbelane::music::notes
{
bool first_equal_to::operator()(const Note& note)
{
    if (found || !(note == sought))
        return false;
    found = true;
    return true;
}

bool satisfying_all::operator()(const Note& note) const
{
    return std::all_of(filters.begin(), filters.end(), [&note](const NotePredicate& filter) { return filter(note); });
}
} // namespace orbelane::music::notes
