#pragma once

#include "model/Clipboard.h"
#include "model/CurrentTrack.h"
#include "model/Observable.h"
#include "model/Project.h"
#include "model/Selection.h"
#include "model/SelectionModel.h"
#include "views/frame/InsertionHover.h"
#include "views/frame/SongFrame.h"

#include <optional>

namespace orbelane::music::ui
{
// The state of one editor that its menu commands read and change. The editor component owns
// every part; this only names them.
struct EditState
{
    Project& project;
    Observable<SongFrame>& frame;
    // The chord palette is shown instead of the piano roll while the chord track is current.
    Observable<bool>& inChordPalette;
    // The chord palette's notes to match, filled by Find Matching Chords.
    Observable<std::optional<NoteSelection>>& notesToMatch;
    CurrentTrack& currentTrack;
    SelectionModel& selection;
    Observable<Clipboard>& clipboard;
    InsertionHover& insertionHover;
};
} // namespace orbelane::music::ui
