/*
 * Shows the current relations mode as the button text and offers the three modes in a popup. The
 * text follows relationsMode through a subscription, so any writer of that observable, this menu
 * included, updates it. The menu is rebuilt on each click so it reads the current mode and whether
 * any notes are available to match.
 */
#include "views/palette/RelationsHighlightSwitch.h"

#include "toolkit/PopupContainerComponent.h"
#include "toolkit/ResourceIcons.h"
#include "views/palette/PaletteTarget.h"

namespace orbelane::music::ui
{
namespace
{
juce::String mode_text(int mode)
{
    switch (static_cast<RelationsMode>(mode))
    {
    case RelationsMode::chord_relations: return "Chord Relations";
    case RelationsMode::match_notes: return "Match Notes";
    case RelationsMode::no_matching: return "No Matching";
    }
    // Reached for an integer outside the three enum values, such as a saved mode read from
    // unexpected data; the button then shows no text.
    return {};
}
} // namespace

RelationsHighlightSwitch::RelationsHighlightSwitch(Observable<int>& relationsMode_, SelectionModel& selection_,
                                                   Observable<std::optional<NoteSelection>>& notesToMatch_)
    : button(resource_icon_text_button("...", "gitfork_svg", false)),
      relationsMode(relationsMode_),
      selection(selection_),
      notesToMatch(notesToMatch_),
      relationsModeChanged(relationsMode.event.subscribe([this] { showMode(); }))
{
    addAndMakeVisible(button);
    button.onClick = [this] { show_popup_menu(modeMenu(), *this, [] {}); };
    showMode();
}

void RelationsHighlightSwitch::showMode()
{
    button.setButtonText(mode_text(relationsMode.get()));
}

juce::PopupMenu RelationsHighlightSwitch::modeMenu()
{
    const auto mode = relationsMode.get();
    // Matching is offered when notes to match are already stored or some notes are selected now;
    // otherwise the item is shown disabled.
    const auto canMatchNotes = notesToMatch.get().has_value() || selection.selectedNotes().has_value();
    juce::PopupMenu menu;
    menu.addItem("Highlight Chord-to-Chord Relations", true,
                 mode == static_cast<int>(RelationsMode::chord_relations),
                 [this] { relationsMode.set(static_cast<int>(RelationsMode::chord_relations)); });
    menu.addItem("Match against Notes", canMatchNotes, mode == static_cast<int>(RelationsMode::match_notes),
                 [this] { matchNotes(); });
    menu.addItem("Disabled", true, mode == static_cast<int>(RelationsMode::no_matching),
                 [this] { relationsMode.set(static_cast<int>(RelationsMode::no_matching)); });
    return menu;
}

// With notes to match already there they are matched again; otherwise the selected notes
// become the notes to match, which switches the palette to matching them.
void RelationsHighlightSwitch::matchNotes()
{
    // Stored notes take precedence over the current selection; in that case only relationsMode is
    // written and notesToMatch stays as it was.
    if (notesToMatch.get())
        relationsMode.set(static_cast<int>(RelationsMode::match_notes));
    else if (auto notes = selection.selectedNotes())
        notesToMatch.set(std::move(notes));
}

void RelationsHighlightSwitch::resized()
{
    button.setBounds(getLocalBounds());
}
} // namespace orbelane::music::ui
