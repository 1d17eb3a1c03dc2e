#pragma once

#include "toolkit/ThisGuard.h"
#include "model/Path.h"
#include "model/Project.h"
#include "model/SelectionModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

namespace orbelane::music::ui
{
// The right-click menus of the song view, chosen by what is selected: chord entries, sections
// or nothing. Every one offers the editor's clipboard and delete commands; the section menu
// also renames and recolours, sets the playback region, inserts and wraps sections.
class SongContextMenu
{
public:
    SongContextMenu(juce::Component& songContent, juce::ApplicationCommandManager& commandManager, Project& project,
                    SelectionModel& selection);

    // Opens the menu for the current selection at the mouse.
    void show(const juce::MouseEvent& event);

    juce::PopupMenu chordMenu();
    juce::PopupMenu sectionMenu(const std::set<Path>& sections);
    juce::PopupMenu emptyMenu();

private:
    void openSectionSettings(const std::set<Path>& sections);
    void setPlaybackRegion(const std::set<Path>& sections);
    std::function<void()> guarded(std::function<void()> action) const;

    juce::Component& songContent;
    juce::ApplicationCommandManager& commandManager;
    Project& project;
    SelectionModel& selection;
    // Where the last menu opened, in the coordinates of the popup container.
    int x = 0;
    int y = 0;
    ThisGuard guard;
};

// The loop region that plays the sections from the start of the first to the end of the
// last, enabled and at least an eighth note long.
LoopRegion playback_region_of(MusicalTime start, MusicalTime end);
} // namespace orbelane::music::ui
