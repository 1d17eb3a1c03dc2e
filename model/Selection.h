#pragma once

#include "model/Path.h"
#include "model/Song.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
#include <set>
#include <variant>

namespace orbelane::music::ui
{
// Notes of one track, at their absolute positions.
struct NoteSelection
{
    std::set<Note> notes;
    TrackHandle track;

    friend bool operator==(const NoteSelection&, const NoteSelection&) = default;
};

// What one editor has selected. Sections and chord entries are both sets of paths, told
// apart by their index in the variant.
using Selection = std::variant<std::monostate, NoteSelection, std::set<Path>, std::set<Path>>;

inline constexpr std::size_t nothing_selected = 0;
inline constexpr std::size_t notes_selected = 1;
inline constexpr std::size_t sections_selected = 2;
inline constexpr std::size_t chords_selected = 3;

Selection section_selection(std::set<Path> paths);
Selection chord_selection(std::set<Path> paths);

// {"chords": {"paths": [...]}}, {"sections": {"_paths": [...]}},
// {"notes": {"notes": [...], "track": ...}}, or null for nothing.
nlohmann::json selection_to_json(const Selection& selection);
// The selection a saved value names; empty when it has none of the three keys. A key
// without its inner keys raises the JSON library's error.
std::optional<Selection> selection_from_json(const nlohmann::json& json);
} // namespace orbelane::music::ui
