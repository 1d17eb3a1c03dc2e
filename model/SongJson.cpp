/*
 * Defines the library conversions between the song model and JSON, together with the range-checked
 * readers they rely on. Writers build objects key by key. Readers pull each key through checked
 * access and the JsonNumbers helpers, and they bound ids, pitches, colours, tempo and nesting
 * depth. Section trees are read recursively with the depth passed down, and sibling lengths are
 * summed after each list is complete. TrackHandle and path sets get converters called by name.
 */
#include "model/SongJson.h"

#include "model/JsonNumbers.h"
#include "model/Scales.h"
#include "model/TempoRange.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace orbelane::music
{
namespace
{
using nlohmann::json;

// The largest index a path may hold on reading, which is the full uint32_t range.
constexpr std::int64_t max_index = std::numeric_limits<std::uint32_t>::max();
// The largest id of a track or section (or note-map key) a song may hold: the id counter,
// raised past every loaded id, keeps room for two thousand million new ones and never has to
// wrap onto ids in use.
constexpr std::int64_t max_stored_id = 0x7fff'ffff;
// The upper bound for a note's pitch on reading; the lower bound is 0.
constexpr std::int64_t max_pitch = 127;

template <typename T>
std::vector<T> read_list(const json& value)
{
    require_array(value);
    std::vector<T> items;
    // The size comes from the JSON array, so the vector grows once.
    items.reserve(value.size());
    for (const auto& element : value)
        from_json(element, items.emplace_back());
    return items;
}

// Every note vector of the model is sorted; a file may hold one that is not.
std::vector<Note> read_notes(const json& value)
{
    auto notes = read_list<Note>(value);
    // The sort order is the tuple in Note's operator<: position, then length, pitch and velocity.
    // An already sorted vector is left as it is.
    if (!std::is_sorted(notes.begin(), notes.end()))
        std::sort(notes.begin(), notes.end());
    return notes;
}

template <typename Item>
void check_lengths_fit(const std::vector<Item>& items, std::string_view list)
{
    // Starts at a zero time, so an empty list passes.
    MusicalTime total;
    for (const auto& item : items)
    {
        // Each length is at most max_song_time, so the running sum checked at each step
        // cannot overflow.
        total += item.length;
        // The check runs on every running total, so the error comes at the first element that
        // pushes the sum too far, and the message names the list.
        check_total_length(total, list);
    }
}

std::int32_t read_pitch_class(const json& object, const char* key)
{
    return wrap_pitch_class(integer_at<std::int32_t>(object, key));
}

std::vector<Section> read_sections(const json& value, int depth);

void read_section(const json& object, Section& section, int depth)
{
    // An id above 0x7fff'ffff fails here, which leaves the raised counter room to grow.
    section.id = integer_at<std::uint32_t>(object, "id", 0, max_stored_id);
    section.name = object.at("name").get<std::string>();
    section.color = object.at("color").get<Color>();
    section.length = time_at(object, "length");
    section.scale = object.at("scale").get<std::optional<Scale>>();
    const auto& children = object.at("children");
    // An object holding "clips" makes a leaf, even when "sections" is also present. Anything else
    // must carry "sections"; without it, at() throws.
    if (children.is_object() && children.contains("clips"))
        section.children = children.at("clips").get<Clips>();
    else
        section.children = read_sections(children.at("sections"), depth + 1);
}

std::vector<Section> read_sections(const json& value, int depth)
{
    // The depth is checked before the array is examined, so a 129th level fails however small it
    // is.
    if (depth > max_section_depth)
        throw std::out_of_range("sections nested deeper than " + std::to_string(max_section_depth) + " levels");
    require_array(value);
    std::vector<Section> sections;
    sections.reserve(value.size());
    for (const auto& element : value)
        read_section(element, sections.emplace_back(), depth);
    // The children are complete before their lengths are summed, so a sibling list that overflows
    // fails only after all its members have been read.
    check_lengths_fit(sections, "sections");
    return sections;
}

std::map<std::uint32_t, std::vector<Note>> read_clip_by_track(const json& value)
{
    std::map<std::uint32_t, std::vector<Note>> clipByTrack;
    for (const auto& pair : require_array(value))
    {
        require_array(pair);
        // A pair with fewer than two elements makes at() throw out_of_range.
        const auto id = static_cast<std::uint32_t>(integer_in_range(pair.at(0), "clipByTrack", 0, max_stored_id));
        // The first pair of an id wins.
        clipByTrack.emplace(id, read_notes(pair.at(1)));
    }
    return clipByTrack;
}

template <std::integral Integer>
std::set<Integer> read_integer_set(const json& value, std::string_view field)
{
    std::set<Integer> items;
    for (const auto& element : require_array(value))
        items.insert(static_cast<Integer>(integer_in_range(element, field, std::numeric_limits<Integer>::min(),
                                                           std::numeric_limits<Integer>::max())));
    return items;
}

std::vector<std::uint16_t> read_steps(const json& value)
{
    std::vector<std::uint16_t> steps;
    for (const auto& element : require_array(value))
        steps.push_back(static_cast<std::uint16_t>(
            integer_in_range(element, "steps", 0, std::numeric_limits<std::uint16_t>::max())));
    return steps;
}

void write_settings_into(json& object, const TrackSettings& settings)
{
    // Floats are widened to double before they are stored as JSON numbers.
    object["volume"] = static_cast<double>(settings.volume);
    object["pan"] = static_cast<double>(settings.pan);
    object["mute"] = settings.mute;
    object["solo"] = settings.solo;
    object["instrument"] = settings.instrument;
}

void read_settings_from(const json& object, TrackSettings& settings)
{
    settings.volume = float_at(object, "volume");
    settings.pan = float_at(object, "pan");
    settings.mute = object.at("mute").get<bool>();
    settings.solo = object.at("solo").get<bool>();
    settings.instrument = object.at("instrument").get<std::string>();
}
} // namespace

void to_json(json& out, MusicalTime time)
{
    // Ticks are divided by ticks_per_whole_note, so a half note is written as 0.5 and four whole
    // notes as 4.
    out = static_cast<double>(time.ticks()) / static_cast<double>(ticks_per_whole_note);
}

void from_json(const json& in, MusicalTime& time)
{
    time = time_in_range(in, "time");
}

void to_json(json& out, const Note& note)
{
    out = json::object();
    out["position"] = note.position;
    out["length"] = note.length;
    out["pitch"] = note.pitch;
    out["velocity"] = static_cast<double>(note.velocity);
}

void from_json(const json& in, Note& note)
{
    note.position = time_at(in, "position");
    note.length = time_at(in, "length");
    note.pitch = integer_at<std::int32_t>(in, "pitch", 0, max_pitch);
    // Velocity must lie between 0 and 1.
    note.velocity = float_at(in, "velocity", 0.0f, 1.0f);
}

void to_json(json& out, const Chord& chord)
{
    out = json::object();
    out["root"] = chord.root;
    out["intervals"] = chord.intervals;
}

void from_json(const json& in, Chord& chord)
{
    chord.root = read_pitch_class(in, "root");
    // Intervals pass through a set, so a file's order and repeats do not survive.
    chord.intervals = read_integer_set<std::uint16_t>(in.at("intervals"), "intervals");
}

void to_json(json& out, const ChordEntry& entry)
{
    out = json::object();
    out["chord"] = entry.chord;
    out["length"] = entry.length;
    out["voicing"] = entry.voicing;
}

void from_json(const json& in, ChordEntry& entry)
{
    entry.chord = in.at("chord").get<Chord>();
    entry.length = time_at(in, "length");
    entry.voicing = read_notes(in.at("voicing"));
}

void to_json(json& out, const Clips& clips)
{
    out = json::object();
    out["chords"] = clips.chords;
    // Track ids become the first element of [id, notes] pairs rather than object keys, and they
    // are written in ascending id order.
    auto& pairs = out["clipByTrack"] = json::array();
    for (const auto& [trackId, notes] : clips.clipByTrack)
        pairs.push_back(json::array({trackId, notes}));
}

void from_json(const json& in, Clips& clips)
{
    // The chords are read and checked in a local first, so a failed length check leaves
    // clips.chords unchanged.
    auto chords = read_list<ChordEntry>(in.at("chords"));
    check_lengths_fit(chords, "chord entries");
    clips.chords = std::move(chords);
    clips.clipByTrack = read_clip_by_track(in.at("clipByTrack"));
}

void to_json(json& out, const Color& color)
{
    out = {{"r", color.r}, {"g", color.g}, {"b", color.b}, {"a", color.a}};
}

void from_json(const json& in, Color& color)
{
    color.r = integer_at<std::uint16_t>(in, "r", 0, 255);
    color.g = integer_at<std::uint16_t>(in, "g", 0, 255);
    color.b = integer_at<std::uint16_t>(in, "b", 0, 255);
    color.a = integer_at<std::uint16_t>(in, "a", 0, 255);
}

void to_json(json& out, const ScaleType& type)
{
    out = {{"name", type.name}, {"steps", type.steps}};
}

void from_json(const json& in, ScaleType& type)
{
    type.name = in.at("name").get<std::string>();
    type.steps = read_steps(in.at("steps"));
}

void to_json(json& out, const Scale& scale)
{
    out = {{"root", scale.root}, {"type", scale.type}};
}

void from_json(const json& in, Scale& scale)
{
    scale.root = read_pitch_class(in, "root");
    scale.type = in.at("type").get<ScaleType>();
}

void to_json(json& out, const std::optional<Scale>& scale)
{
    if (scale)
        out = *scale;
    else
        out = nullptr;
}

void from_json(const json& in, std::optional<Scale>& scale)
{
    // null, or any other value that is not an object, means no scale; an object that fails to read
    // still throws.
    if (in.is_object())
        scale = in.get<Scale>();
    else
        scale.reset();
}

void to_json(json& out, const Section& section)
{
    out = json::object();
    out["id"] = section.id;
    out["name"] = section.name;
    out["color"] = section.color;
    out["length"] = section.length;
    out["scale"] = section.scale;
    // The variant is written as {"clips": ...} or {"sections": [...]}, the two shapes that
    // read_section tells apart.
    if (const auto* clips = std::get_if<Clips>(&section.children))
        out["children"] = {{"clips", *clips}};
    else
        out["children"] = {{"sections", std::get<std::vector<Section>>(section.children)}};
}

void from_json(const json& in, Section& section)
{
    // A section read on its own counts as top-level, at depth 1.
    read_section(in, section, 1);
}

void to_json(json& out, const TrackSettings& settings)
{
    out = json::object();
    write_settings_into(out, settings);
}

void from_json(const json& in, TrackSettings& settings)
{
    read_settings_from(in, settings);
}

void to_json(json& out, const Track& track)
{
    out = json::object();
    out["id"] = track.id;
    out["name"] = track.name;
    // The settings' keys sit beside "id" and "name", and read_settings_from picks them up from
    // that same flat object.
    write_settings_into(out, track.settings);
}

void from_json(const json& in, Track& track)
{
    track.id = integer_at<std::uint32_t>(in, "id", 0, max_stored_id);
    track.name = in.at("name").get<std::string>();
    read_settings_from(in, track.settings);
}

void to_json(json& out, const LoopRegion& region)
{
    out = {{"_start", region._start}, {"_end", region._end}};
}

void from_json(const json& in, LoopRegion& region)
{
    // The enabled flag is left untouched.
    region._start = time_at(in, "_start");
    region._end = time_at(in, "_end");
}

void to_json(json& out, const Song& song)
{
    out = json::object();
    out["name"] = song.name;
    out["scale"] = song.scale;
    out["bpm"] = song.bpm;
    out["tracks"] = song.tracks;
    out["sections"] = song.sections;
    out["chord_track"] = song.chord_track;
    out["looping"] = song.looping;
}

void from_json(const json& in, Song& song)
{
    song.name = in.at("name").get<std::string>();
    song.scale = in.at("scale").get<std::optional<Scale>>();
    // The tempo must lie between lowest_bpm and highest_bpm, that is 1 to 1000.
    song.bpm = number_in_range(in.at("bpm"), "bpm", lowest_bpm, highest_bpm);
    song.tracks = read_list<Track>(in.at("tracks"));
    // Top-level sections are read at depth 1, the same as a section read on its own.
    song.sections = read_sections(in.at("sections"), 1);
    song.chord_track = in.at("chord_track").get<TrackSettings>();
    // The loop flag keeps its value: a song read does not loop until looping is switched on.
    from_json(in.at("looping"), song.looping);
}

nlohmann::json track_handle_to_json(const TrackHandle& track)
{
    if (!track)
        return {{"chordTrack", 0}};
    return {{"trackId", *track}};
}

TrackHandle track_handle_from_json(const nlohmann::json& in)
{
    // "chordTrack" takes precedence whenever it is present, even if "trackId" is also there.
    if (in.contains("chordTrack"))
        return std::nullopt;
    return integer_at<std::uint32_t>(in, "trackId");
}

nlohmann::json path_set_to_json(const std::set<Path>& paths)
{
    auto array = json::array();
    for (const auto& path : paths)
        array.push_back(json{{"indices", path}});
    return array;
}

std::set<Path> path_set_from_json(const nlohmann::json& in)
{
    std::set<Path> paths;
    for (const auto& element : require_array(in))
    {
        Path path;
        for (const auto& index : require_array(element.at("indices")))
            path.push_back(static_cast<unsigned>(integer_in_range(index, "indices", 0, max_index)));
        paths.insert(std::move(path));
    }
    return paths;
}
} // namespace orbelane::music
