/*
 * Chooses the pitch-class profile the tiles are scored against: the selected chord's profile in
 * chord-relations mode, the profile of the notes to match in match-notes mode, and otherwise none.
 */
#include "views/palette/PaletteTarget.h"

#include "model/ChordQueries.h"

#include <algorithm>
#include <cmath>

namespace orbelane::music::ui
{
namespace
{
// A profile that sizes tiles: finite bins, and some weight to compare against.
bool is_usable(const Chroma& chroma)
{
    // A profile is rejected if any bin is NaN or infinite, or if no bin is positive, such as an
    // all-zero one.
    return std::all_of(chroma.begin(), chroma.end(), [](double bin) { return std::isfinite(bin); })
           && std::any_of(chroma.begin(), chroma.end(), [](double bin) { return bin > 0.0; });
}
} // namespace

std::optional<Chroma> palette_target(int relationsMode, const std::optional<Chord>& selectedChord,
                                     const std::optional<NoteSelection>& notesToMatch)
{
    // A mode whose input is absent, such as chord relations with no selected chord, gives no
    // target.
    if (relationsMode == static_cast<int>(RelationsMode::chord_relations) && selectedChord)
        return chroma_of_pitch_classes(pitch_classes(*selectedChord));
    if (relationsMode == static_cast<int>(RelationsMode::match_notes) && notesToMatch)
    {
        auto chroma = chroma_of_notes(notesToMatch->notes);
        if (is_usable(chroma))
            return chroma;
    }
    return std::nullopt;
}
} // namespace orbelane::music::ui
