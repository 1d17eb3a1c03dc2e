#include "model/NoteSets.h"

#include <map>
#include <vector>

namespace orbelane::music
{
namespace
{
// A note on its way from the changed value through the fallback to its own value.
struct Candidate
{
    enum Step
    {
        changed,
        fallen_back,
        unchanged
    };

    Note original;
    Note value;
    Step step = changed;
};

// Moves every candidate whose value another one shares one step back, until no two share a
// value. Two candidates never share their own values, so every round with a shared value
// moves at least one candidate, and the rounds end.
void keep_apart(std::vector<Candidate>& candidates, const NoteChange& fallback)
{
    for (auto shared = true; shared;)
    {
        std::map<Note, int> uses;
        for (const auto& candidate : candidates)
            ++uses[candidate.value];
        shared = false;
        for (auto& candidate : candidates)
        {
            if (uses[candidate.value] < 2 || candidate.step == Candidate::unchanged)
                continue;
            shared = true;
            if (candidate.step == Candidate::changed)
            {
                candidate.step = Candidate::fallen_back;
                candidate.value = fallback(candidate.original);
            }
            else
            {
                candidate.step = Candidate::unchanged;
                candidate.value = candidate.original;
            }
        }
    }
}
} // namespace

std::set<Note> change_notes_apart(const std::set<Note>& notes, const NoteChange& change, const NoteChange& fallback)
{
    std::vector<Candidate> candidates;
    candidates.reserve(notes.size());
    for (const auto& note : notes)
        candidates.push_back({note, change(note)});
    keep_apart(candidates, fallback);
    std::set<Note> result;
    for (const auto& candidate : candidates)
        result.insert(candidate.value);
    return result;
}
} // namespace orbelane::music
