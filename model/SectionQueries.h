#pragma once

#include "model/MusicalTime.h"
#include "model/Path.h"
#include "model/Song.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

// Queries about the section tree. A path must name a section unless said otherwise; one
// that does not raises std::out_of_range from the tree lookup.
namespace orbelane::music
{
// The name and colour of a section too short to be opened.
struct SectionLabel
{
    std::string name;
    Color color;

    friend bool operator==(const SectionLabel&, const SectionLabel&) = default;
};

// What a view draws for a time range: open sections as boxes, and inside them chord entries
// and the sections too short to open, in time order.
struct SectionQueryResult
{
    struct SectionEntry
    {
        Path path;
        MusicalTime start;
        // Clipped to the end of the parent section.
        MusicalTime length;
        std::string name;
        Color color;

        friend bool operator==(const SectionEntry&, const SectionEntry&) = default;
    };

    struct ContentEntry
    {
        // Of the section, or of the chord entry.
        Path path;
        MusicalTime start;
        MusicalTime length;
        std::variant<SectionLabel, Chord> item;

        friend bool operator==(const ContentEntry&, const ContentEntry&) = default;
    };

    std::vector<SectionEntry> sections;
    std::vector<ContentEntry> content;

    friend bool operator==(const SectionQueryResult&, const SectionQueryResult&) = default;
};

// The sections and content items that touch [start, end], both ends included. A section
// whose visible length is at most minimum is reported as one content item, not opened.
struct sections_in_range
{
    MusicalTime start;
    MusicalTime end;
    MusicalTime minimum;

    void operator()(const Song& song, SectionQueryResult& result) const;
};

// The content item under a time: the last one starting at or before it, as long as the time
// is not past the end of the last item. A time in a gap gives the item before the gap.
std::optional<SectionQueryResult::ContentEntry> content_entry_at(const SectionQueryResult& result, MusicalTime time);

Path path_of(const SectionQueryResult::ContentEntry& entry);

struct section_start
{
    Path path;

    void operator()(const Song& song, MusicalTime& result) const;
};

struct section_end
{
    Path path;

    void operator()(const Song& song, MusicalTime& result) const;
};

struct section_length
{
    Path path;

    void operator()(const Song& song, MusicalTime& result) const;
};

struct section_name
{
    Path path;

    void operator()(const Song& song, std::string& result) const;
};

// The summed length of the section's chord entries or subsections; the song's length for
// the empty path.
struct section_content_length
{
    Path path;

    void operator()(const Song& song, MusicalTime& result) const;
};

// True for the top level (the empty path), for a branch, and for a leaf without content.
struct section_accepts_subsections
{
    Path path;

    void operator()(const Song& song, bool& result) const;
};

// Never raises: false for the empty path and for any path that leads to no section.
struct is_section_at_path
{
    Path path;

    void operator()(const Song& song, bool& result) const;
};

// Top-level sections for the empty path, chord entries of a leaf, subsections of a branch.
struct content_count
{
    Path path;

    void operator()(const Song& song, std::int32_t& result) const;
};

// Copies of the sections, in the order of the paths.
struct copy_sections_at
{
    std::vector<Path> paths;

    void operator()(const Song& song, std::vector<Section>& result) const;
};

// The levels of the tree that the sections at the paths fill, as section_levels counts them:
// those of the deepest. Never raises: a path that names no section counts for nothing.
struct section_levels_at
{
    std::set<Path> paths;

    void operator()(const Song& song, int& result) const;
};

// Whether wrap_in_new_section takes the sections: sibling sections that, one level deeper
// inside the new section, still lie within max_section_depth. Never raises.
struct sections_wrappable
{
    std::set<Path> paths;

    void operator()(const Song& song, bool& result) const;
};

// True when every path names a section; true for none.
struct section_paths_valid
{
    std::set<Path> paths;

    void operator()(const Song& song, bool& result) const;
};

// True when every path names a chord entry; true for none.
struct chord_paths_valid
{
    std::set<Path> paths;

    void operator()(const Song& song, bool& result) const;
};
} // namespace orbelane::music
