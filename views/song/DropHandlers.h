#pragma once

#include "model/Observable.h"
#include "model/Project.h"
#include "model/SelectionModel.h"
#include "views/frame/SongFrame.h"
#include "views/song/DropIndicator.h"
#include "views/song/SongContentGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

namespace orbelane::music::ui
{
using DragSource = juce::DragAndDropTarget::SourceDetails;

// One kind of drop that the song view takes: whether it wants a drag, what a drop at a
// position would do, and doing it. copy is true while Alt is held.
class DropHandler
{
public:
    virtual ~DropHandler() = default;

    virtual bool isInterestedInDragSource(const DragSource& source) = 0;
    virtual DropIndicator itemDragMove(const DragSource& source, const SongContentPosition& position) = 0;
    virtual void itemDropped(const DragSource& source, const SongContentPosition& position, bool copy) = 0;
    // The copying cursor with copy, else the dragging hand.
    virtual juce::MouseCursor getMouseCursor(const DragSource& source, bool copy);

private:
    // Made on first use and kept: every drag move asks for one.
    std::optional<juce::MouseCursor> draggingHand;
    std::optional<juce::MouseCursor> copying;
};

// Asks its handlers in turn and forwards to the first one interested; with none, a drag is
// not taken, shows nothing and keeps the parent's cursor.
class DropHandlers : public DropHandler
{
public:
    explicit DropHandlers(std::vector<std::unique_ptr<DropHandler>> handlers);

    bool isInterestedInDragSource(const DragSource& source) override;
    DropIndicator itemDragMove(const DragSource& source, const SongContentPosition& position) override;
    void itemDropped(const DragSource& source, const SongContentPosition& position, bool copy) override;
    juce::MouseCursor getMouseCursor(const DragSource& source, bool copy) override;

private:
    DropHandler* interested(const DragSource& source);

    std::vector<std::unique_ptr<DropHandler>> handlers;
};

// Chords from the chord palette (their entries) and chord entries of the song (their paths):
// inserted at a boundary or replacing a chord, moved unless copied. One drop is one undo step.
class ChordDropHandler : public DropHandler
{
public:
    ChordDropHandler(Project& project, Observable<SongFrame>& frame, SelectionModel& selection);

    bool isInterestedInDragSource(const DragSource& source) override;
    DropIndicator itemDragMove(const DragSource& source, const SongContentPosition& position) override;
    void itemDropped(const DragSource& source, const SongContentPosition& position, bool copy) override;

private:
    Project& project;
    Observable<SongFrame>& frame;
    SelectionModel& selection;
};

// Sections of the song (their paths): inserted before or after a section or into an empty
// part of one, moved unless copied. One drop is one undo step.
class SectionsDropHandler : public DropHandler
{
public:
    SectionsDropHandler(Project& project, Observable<SongFrame>& frame, SelectionModel& selection);

    bool isInterestedInDragSource(const DragSource& source) override;
    DropIndicator itemDragMove(const DragSource& source, const SongContentPosition& position) override;
    void itemDropped(const DragSource& source, const SongContentPosition& position, bool copy) override;

private:
    Project& project;
    Observable<SongFrame>& frame;
    SelectionModel& selection;
};
} // namespace orbelane::music::ui
