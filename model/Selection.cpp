/*
 * Builds selections of each kind and converts them to and from JSON, passing paths, notes and
 * tracks to the song's JSON helpers.
 */
#include "model/Selection.h"

#include "model/SongJson.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace orbelane::music::ui
{
Selection section_selection(std::set<Path> paths)
{
    // in_place_index is needed because sections and chords share the type std::set<Path>, so the
    // set alone cannot pick the alternative.
    return Selection{std::in_place_index<sections_selected>, std::move(paths)};
}

Selection chord_selection(std::set<Path> paths)
{
    return Selection{std::in_place_index<chords_selected>, std::move(paths)};
}

nlohmann::json selection_to_json(const Selection& selection)
{
    switch (selection.index())
    {
    case chords_selected:
        return {{"chords", {{"paths", path_set_to_json(std::get<chords_selected>(selection))}}}};
    case sections_selected:
        return {{"sections", {{"_paths", path_set_to_json(std::get<sections_selected>(selection))}}}};
    case notes_selected:
    {
        const auto& notes = std::get<notes_selected>(selection);
        return {{"notes", {{"notes", notes.notes}, {"track", track_handle_to_json(notes.track)}}}};
    }
    default:
        // nothing_selected writes null, which selection_from_json rejects as not an object.
        return nullptr;
    }
}

std::optional<Selection> selection_from_json(const nlohmann::json& json)
{
    if (!json.is_object())
        return std::nullopt;
    // Keys are tried in this order, so an object that carries several of them reads as the first
    // one found.
    if (json.contains("chords"))
        return chord_selection(path_set_from_json(json.at("chords").at("paths")));
    if (json.contains("sections"))
        return section_selection(path_set_from_json(json.at("sections").at("_paths")));
    if (json.contains("notes"))
    {
        const auto& notes = json.at("notes");
        auto read = notes.at("notes").get<std::set<Note>>();
        return NoteSelection{std::move(read), track_handle_from_json(notes.at("track"))};
    }
    return std::nullopt;
}
} // namespace orbelane::music::ui
