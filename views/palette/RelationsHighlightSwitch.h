#pragma once

#include "toolkit/IconTextButton.h"
#include "model/Event.h"
#include "model/Observable.h"
#include "model/Selection.h"
#include "model/SelectionModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace orbelane::music::ui
{
// Chooses what the tile sizes are matched against: the selected chord, notes, or nothing.
class RelationsHighlightSwitch : public juce::Component
{
public:
    RelationsHighlightSwitch(Observable<int>& relationsMode, SelectionModel& selection,
                             Observable<std::optional<NoteSelection>>& notesToMatch);

    void resized() override;

    // The three modes, the current one ticked; matching notes needs notes to match or selected.
    juce::PopupMenu modeMenu();

    IconTextButton button;

private:
    void showMode();
    void matchNotes();

    Observable<int>& relationsMode;
    SelectionModel& selection;
    Observable<std::optional<NoteSelection>>& notesToMatch;
    Event::Subscription relationsModeChanged;
};
} // namespace orbelane::music::ui
