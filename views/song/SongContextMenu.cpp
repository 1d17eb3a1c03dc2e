/*
 * Builds and opens the song view's right-click menu. It picks a chord, section or empty-space menu
 * from the selection model, and turns section choices into project history commands or a settings
 * callout. show records the click point in the popup container's coordinates before any item can
 * run, because the settings callout opened later is placed at that point. playback_region_of works
 * out the loop region that the section menu's playback item sets.
 */
#include "views/song/SongContextMenu.h"

#include "toolkit/EditorCommandIds.h"
#include "toolkit/PopupContainerComponent.h"
#include "model/Query.h"
#include "model/SectionCommands.h"
#include "model/SectionQueries.h"
#include "model/SectionTree.h"
#include "model/TrackCommands.h"
#include "views/song/SectionSettings.h"

#include <algorithm>

namespace orbelane::music::ui
{
namespace
{
constexpr MusicalTime shortest_region = durations::eighth_note;
} // namespace

LoopRegion playback_region_of(MusicalTime start, MusicalTime end)
{
    // With E an eighth note, start 4E and end 4.5E give end 4.5E and start min(4E, 3.5E) = 3.5E,
    // so the start is pulled back to keep the length E. An end below E, say E/2, gives the region
    // 0 to E whatever the start.
    const auto regionEnd = std::max(end, shortest_region);
    const auto regionStart = end < shortest_region ? MusicalTime{0}
                                                   : std::min(std::max(start, MusicalTime{0}), regionEnd - shortest_region);
    return {true, regionStart, regionEnd};
}

SongContextMenu::SongContextMenu(juce::Component& songContent_, juce::ApplicationCommandManager& commandManager_,
                                 Project& project_, SelectionModel& selection_)
    : songContent(songContent_), commandManager(commandManager_), project(project_), selection(selection_)
{
}

std::function<void()> SongContextMenu::guarded(std::function<void()> action) const
{
    return guard.wrap(std::move(action));
}

void SongContextMenu::show(const juce::MouseEvent& event)
{
    // Without a popup container above the content, x and y keep the point of the previous menu.
    if (auto* container = songContent.findParentComponentOfClass<PopupContainerComponent>())
    {
        const auto point = container->getLocalPoint(&songContent, event.getPosition());
        x = point.x;
        y = point.y;
    }
    juce::PopupMenu menu;
    // Chord selection is tested first, so it wins over any section selection.
    if (selection.selectedChords())
        menu = chordMenu();
    else if (const auto sections = selection.selectedSections())
        menu = sectionMenu(*sections);
    else
        menu = emptyMenu();
    // Each item carries its own action or command, so the closing callback has nothing left to do.
    show_popup_menu(std::move(menu), songContent, [] {});
}

juce::PopupMenu SongContextMenu::chordMenu()
{
    juce::PopupMenu menu;
    add_edit_command_items(menu, commandManager);
    return menu;
}

juce::PopupMenu SongContextMenu::sectionMenu(const std::set<Path>& sections)
{
    juce::PopupMenu menu;
    // Every action captures its own copy of the path set, so it acts on the selection as it was
    // when the menu opened, and each one goes through guarded.
    menu.addItem("Name and Color", guarded([this, sections] { openSectionSettings(sections); }));
    add_edit_command_items(menu, commandManager);
    menu.addItem("Set Playback Region", guarded([this, sections] { setPlaybackRegion(sections); }));
    menu.addSeparator();

    const auto one = sections.size() == 1;
    // The && order reads *sections.begin() only when exactly one section is selected, and queries
    // the song only after fits_below(…, 1) holds.
    const auto acceptsSubsections = one && fits_below(*sections.begin(), 1)
                                    && query<bool>(project.song, section_accepts_subsections{*sections.begin()});
    menu.addItem("Insert New Sub-Section", acceptsSubsections, false, guarded([this, sections] {
                     project.history.apply(new_section_at_end_of{*sections.begin(), {}}, false);
                 }));
    // Wrapping needs at least two sections and the song's consent.
    const auto wrappable = sections.size() > 1 && query<bool>(project.song, sections_wrappable{sections});
    menu.addItem("Wrap In New Section", wrappable, false,
                 guarded([this, sections] { project.history.apply(wrap_in_new_section{sections}, false); }));
    menu.addSeparator();
    add_command_item(menu, commandManager, EditorCommandId::selectAllSections);
    return menu;
}

juce::PopupMenu SongContextMenu::emptyMenu()
{
    juce::PopupMenu menu;
    menu.addItem("New Section", guarded([this] { project.history.apply(new_section_at_root{}, false); }));
    add_command_item(menu, commandManager, EditorCommandId::selectAllSections);
    menu.addSeparator();
    add_edit_command_items(menu, commandManager);
    return menu;
}

void SongContextMenu::openSectionSettings(const std::set<Path>& sections)
{
    show_callout(std::make_unique<SectionSettings>(sections, project), songContent, {x, y});
}

void SongContextMenu::setPlaybackRegion(const std::set<Path>& sections)
{
    if (sections.empty())
        return;
    // Takes the start of the lowest and the end of the highest path in the set's ordering;
    // playback_region_of then widens the pair to at least an eighth note.
    const auto start = query<MusicalTime>(project.song, section_start{*sections.begin()});
    const auto end = query<MusicalTime>(project.song, section_end{*sections.rbegin()});
    project.history.apply(set_loop_region{playback_region_of(start, end), {}}, false);
}
} // namespace orbelane::music::ui
