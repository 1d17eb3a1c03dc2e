#pragma once

#include "model/MusicalTime.h"
#include "model/Path.h"
#include "model/Song.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <set>

// The JSON form of the song and its parts, found by the library's typed conversions.
//
// Writing gives the library's objects (keys sorted). Reading takes every key with checked
// access (a missing key raises the library's out_of_range 403, a wrong type its type_error)
// and every number through JsonNumbers.h, reading the keys in a fixed order and assigning
// each member right after it was read; lists, sets, maps and a section's children are built
// aside and assigned whole. Note vectors come out sorted, as the model keeps them. Sections
// nested deeper than max_section_depth are a read error.
namespace orbelane::music
{
// A time is written as a count of whole notes.
void to_json(nlohmann::json& json, MusicalTime time);
void from_json(const nlohmann::json& json, MusicalTime& time);

void to_json(nlohmann::json& json, const Note& note);
void from_json(const nlohmann::json& json, Note& note);

void to_json(nlohmann::json& json, const Chord& chord);
void from_json(const nlohmann::json& json, Chord& chord);

void to_json(nlohmann::json& json, const ChordEntry& entry);
void from_json(const nlohmann::json& json, ChordEntry& entry);

void to_json(nlohmann::json& json, const Clips& clips);
void from_json(const nlohmann::json& json, Clips& clips);

void to_json(nlohmann::json& json, const Color& color);
void from_json(const nlohmann::json& json, Color& color);

void to_json(nlohmann::json& json, const ScaleType& type);
void from_json(const nlohmann::json& json, ScaleType& type);

void to_json(nlohmann::json& json, const Scale& scale);
void from_json(const nlohmann::json& json, Scale& scale);

// null for no scale; reading takes anything but an object as no scale.
void to_json(nlohmann::json& json, const std::optional<Scale>& scale);
void from_json(const nlohmann::json& json, std::optional<Scale>& scale);

void to_json(nlohmann::json& json, const Section& section);
void from_json(const nlohmann::json& json, Section& section);

void to_json(nlohmann::json& json, const TrackSettings& settings);
void from_json(const nlohmann::json& json, TrackSettings& settings);

// One flat object: the id, the name and the settings' keys.
void to_json(nlohmann::json& json, const Track& track);
void from_json(const nlohmann::json& json, Track& track);

// The two times only; the enabled flag is neither written nor read.
void to_json(nlohmann::json& json, const LoopRegion& region);
void from_json(const nlohmann::json& json, LoopRegion& region);

void to_json(nlohmann::json& json, const Song& song);
void from_json(const nlohmann::json& json, Song& song);

// TrackHandle and Path are standard types that the library cannot find converters for, so
// these are called by name. {"chordTrack": 0} or {"trackId": id}.
nlohmann::json track_handle_to_json(const TrackHandle& track);
TrackHandle track_handle_from_json(const nlohmann::json& json);

// [{"indices": [...]}, ...] in the set's order.
nlohmann::json path_set_to_json(const std::set<Path>& paths);
std::set<Path> path_set_from_json(const nlohmann::json& json);
} // namespace orbelane::music
