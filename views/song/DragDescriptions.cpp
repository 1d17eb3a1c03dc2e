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
    return tag + juce::String::fromUTF8(json.dump().c_str());
}

nlohmann::json json_after(juce::String text, const juce::String& tag)
{
    return nlohmann::json::parse(text.replaceFirstOccurrenceOf(tag, {}).toStdString());
}
} // namespace

juce::String chord_entries_drag_description(const std::vector<ChordEntry>& entries)
{
    return tagged(drag_tags::chord_entries, nlohmann::json(entries));
}

juce::String chords_drag_description(const std::set<Path>& paths)
{
    return tagged(drag_tags::chords_from_paths, path_set_to_json(paths));
}

juce::String sections_drag_description(const std::set<Path>& paths)
{
    return tagged(drag_tags::sections_from_paths, path_set_to_json(paths));
}

bool has_drag_tag(const juce::var& description, const juce::String& tag)
{
    return description.toString().startsWith(tag);
}

std::vector<ChordEntry> chord_entries_from_drag(const juce::var& description)
{
    return json_after(description.toString(), drag_tags::chord_entries).get<std::vector<ChordEntry>>();
}

std::set<Path> paths_from_drag(const juce::var& description)
{
    const auto text = description.toString().replaceFirstOccurrenceOf(drag_tags::chords_from_paths, {});
    return path_set_from_json(json_after(text, drag_tags::sections_from_paths));
}
} // namespace orbelane::music::ui
