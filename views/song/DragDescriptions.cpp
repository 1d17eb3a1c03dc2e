/*
 * Encodes editor drag payloads as a tag followed by compact JSON, and decodes them by cutting the
 * tags out and parsing the rest. has_drag_tag routes a drag by its leading tag.
 */
#include "views/song/DragDescriptions.h"

#include "model/SongJson.h"

#include <nlohmann/json.hpp>

namespace orbelane::music::ui
{
namespace drag_tags
{
const juce::String chord_entries{"[[drop_chord_entries]]"};
const juce::String chords_from_paths{"[[drop_chords_from_paths]]"};
const juce::String sections_from_paths{"[[drop_sections_from_paths]]"};
} // namespace drag_tags

namespace
{
juce::String tagged(const juce::String& tag, const nlohmann::json& json)
{
    // dump without an indent produces the compact form, with no added whitespace.
    return tag + juce::String::fromUTF8(json.dump().c_str());
}

juce::String without_first(const juce::String& text, const juce::String& tag)
{
    const auto index = text.indexOf(tag);
    // Only the first occurrence is cut; text without the tag comes back unchanged.
    return index < 0 ? text : text.replaceSection(index, tag.length(), {});
}

nlohmann::json json_after(const juce::var& description, std::initializer_list<juce::String> tags)
{
    auto text = description.toString();
    // A path drag carries only one of the two tags, and cutting the absent one leaves the text as
    // it was.
    for (const auto& tag : tags)
        text = without_first(text, tag);
    return nlohmann::json::parse(text.toStdString());
}
} // namespace

juce::String chord_entries_drag_description(const std::vector<ChordEntry>& entries)
{
    return tagged(drag_tags::chord_entries, entries);
}

juce::String chords_drag_description(const std::set<Path>& paths)
{
    return tagged(drag_tags::chords_from_paths, path_set_to_json(paths));
}

juce::String sections_drag_description(const std::set<Path>& paths)
{
    return tagged(drag_tags::sections_from_paths, path_set_to_json(paths));
}

std::vector<ChordEntry> chord_entries_from_drag(const juce::var& description)
{
    return json_after(description, {drag_tags::chord_entries}).get<std::vector<ChordEntry>>();
}

std::set<Path> paths_from_drag(const juce::var& description)
{
    // Either path tag is accepted, so chord-path and section-path drags share this decoder.
    return path_set_from_json(json_after(description, {drag_tags::chords_from_paths, drag_tags::sections_from_paths}));
}

bool has_drag_tag(const juce::var& description, const juce::String& tag)
{
    // The tag counts only as a prefix; the same tag appearing later in the text does not match.
    return description.toString().startsWith(tag);
}
} // namespace orbelane::music::ui
