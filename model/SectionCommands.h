#pragma once

#include "model/MusicalTime.h"
#include "model/Path.h"
#include "model/SectionTree.h"
#include "model/Song.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orbelane::music
{
// Commands that build and reshape the section tree. None of them shortens a parent: what
// they add to a parent beyond its length grows it and its ancestors, and undo takes exactly
// that growth back. Paths are checked before anything changes, and so is the depth: a
// command that would nest sections deeper than max_section_depth raises std::out_of_range.

struct new_section_at_root
{
    void apply(Song& song);
    void undo(Song& song);
};

struct new_section_at_end_of
{
    Path path;
    std::optional<SectionGrowth> growth;

    void apply(Song& song);
    void undo(Song& song);
};

struct insert_sections
{
    std::vector<Section> sections;
    // Where the first section goes. Inserting into an empty leaf ignores the index and
    // records 0, where the sections then are.
    Path path;
    std::optional<SectionGrowth> growth;

    void apply(Song& song);
    void undo(Song& song);
};

struct remove_sections
{
    remove_sections() = default;
    // A path whose ancestor is also given goes with that ancestor and is dropped here, so
    // that undo does not put it back twice.
    explicit remove_sections(const std::set<Path>& sectionPaths);

    // Descending, so that erasing one leaves the indices of those still to go valid.
    std::vector<Path> paths;
    std::map<Path, Section> removed;

    void apply(Song& song);
    void undo(Song& song);
    void redo(Song& song);
};

// Wraps sibling sections in a new section where the first of them was; paths that are not
// siblings raise std::out_of_range.
struct wrap_in_new_section
{
    wrap_in_new_section() = default;
    // Drops the paths whose ancestor is also given, as remove_sections does.
    explicit wrap_in_new_section(const std::set<Path>& sectionPaths);

    std::set<Path> paths;
    std::optional<remove_sections> removal;
    std::optional<insert_sections> insertion;

    void apply(Song& song);
    void undo(Song& song);
    void redo(Song& song);
};

struct set_section_names
{
    struct Entry
    {
        Path path;
        std::string name;
        std::string previous;
    };

    set_section_names() = default;
    set_section_names(const std::string& name, const std::set<Path>& sectionPaths);

    std::vector<Entry> entries;

    void apply(Song& song);
    void undo(Song& song);
};

struct set_section_colors
{
    struct Entry
    {
        Path path;
        Color color;
        Color previous;
    };

    set_section_colors() = default;
    set_section_colors(const Color& color, const std::set<Path>& sectionPaths);

    std::vector<Entry> entries;

    void apply(Song& song);
    void undo(Song& song);
};

// Lengthens or shortens a section or a chord entry, never to a sixteenth note or less.
// onRemainder hears, on the first apply only, the part of delta that was refused; without
// a function to report to the command changes nothing.
struct change_item_length
{
    Path path;
    MusicalTime delta;
    MusicalTime applied;
    MusicalTime previousLength;
    std::vector<Note> previousVoicing;
    std::function<void(MusicalTime)> onRemainder;
    std::optional<SectionGrowth> growth;

    void apply(Song& song);
    void undo(Song& song);

private:
    bool accepts(MusicalTime length) const;
    void changeChordEntry(Song& song);
    void changeSection(Song& song);
    void growParent(Song& song);
    void report();
};
} // namespace orbelane::music
