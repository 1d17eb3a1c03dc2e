/*
 * Lists the song's standard tracks as one row component each, stacked top to bottom, and lets the
 * user pick the current track and reorder tracks by dragging a row. Project and output changes
 * rebuild the rows, reusing the component of each track id still present; current-track changes
 * only refresh how the selection looks. A drag starts once the mouse passes drag_threshold; it
 * moves the row with the component dragger and tracks a drop index. Mouse-up then issues
 * move_track, or puts the row back when the index is unchanged.
 */
#include "views/tracklist/StandardTracksComponent.h"

#include "model/Query.h"
#include "model/TrackCommands.h"
#include "model/TrackQueries.h"
#include "views/tracklist/TrackRowLayout.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace orbelane::music::ui
{
using namespace tracklist;

StandardTracksComponent::StandardTracksComponent(Project& project_, Outputs& outputs_, CurrentTrack& currentTrack_,
                                                 SelectionModel& selection_)
    : project(project_),
      projectChanged(project.changed.subscribe([this] { rebuild(); })),
      outputs(outputs_),
      outputsChanged(outputs.changed.subscribe([this] { rebuild(); })),
      currentTrack(currentTrack_),
      selection(selection_)
{
    setWantsKeyboardFocus(true);
    // The callback is wrapped by guard. The rows only redraw their selection, without a rebuild.
    currentTrack.subscribePermanently(guard.wrap([this] {
        for (auto& row : rows)
            row->showSelection();
        repaint();
    }));
    rebuild();
}

StandardTracksComponent::~StandardTracksComponent() = default;

void StandardTracksComponent::rebuild()
{
    // Rows follow the query's track order. A row whose track is gone is not carried over and goes
    // with the old vector.
    const auto tracks = query<std::vector<Track>>(project.song, all_standard_tracks{});
    std::vector<std::unique_ptr<StandardTrackEntryComponent>> kept;
    kept.reserve(tracks.size());
    for (const auto& track : tracks)
    {
        // An entry already moved out of rows is null, hence the null test before reading its
        // track.
        const auto old = std::find_if(rows.begin(), rows.end(),
                                      [&](const auto& row) { return row && row->getTrack().id == track.id; });
        if (old != rows.end())
        {
            kept.push_back(std::move(*old));
            // A kept row takes the track's new data and refreshes in place, so a row being dragged
            // survives the rebuild.
            kept.back()->setTrack(track);
            kept.back()->refresh();
            continue;
        }
        auto row = std::make_unique<StandardTrackEntryComponent>(track, project, outputs, currentTrack);
        row->onMouseDown = [this](StandardTrackEntryComponent& r, const juce::MouseEvent&) { rowMouseDown(r); };
        row->onMouseDrag = [this](StandardTrackEntryComponent& r, const juce::MouseEvent& e) { rowMouseDrag(r, e); };
        row->onMouseUp = [this](StandardTrackEntryComponent&, const juce::MouseEvent&) { rowMouseUp(); };
        addAndMakeVisible(*row);
        kept.push_back(std::move(row));
    }
    // A dragged row whose track went away ends the drag.
    if (drag && std::none_of(kept.begin(), kept.end(), [&](const auto& row) { return row.get() == drag->row; }))
        drag.reset();
    // Replacing rows destroys the rows not kept. drag was already checked against kept, so it
    // never points at one of them.
    rows = std::move(kept);
    layoutEntries();
}

void StandardTracksComponent::layoutEntries()
{
    for (int index = 0; index < static_cast<int>(rows.size()); ++index)
    {
        auto& row = *rows[static_cast<std::size_t>(index)];
        // The dragger places the dragged row, not this loop; the others get their place from
        // place_while_dragging while a drag runs.
        if (drag && drag->row == &row)
            continue;
        const auto place = drag ? place_while_dragging(index, drag->fromIndex, drag->toIndex) : index;
        row.setBounds(0, place * row_height, row_width, row_height);
    }
    setSize(row_width, static_cast<int>(rows.size()) * row_height);
}

int StandardTracksComponent::indexOf(const StandardTrackEntryComponent& row) const
{
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.get() == &row; });
    // A row that is not in the list throws std::out_of_range.
    if (found == rows.end())
        throw std::out_of_range("track entry could not be found");
    return static_cast<int>(found - rows.begin());
}

void StandardTracksComponent::startDrag(int index, StandardTrackEntryComponent& row, const juce::MouseEvent& event)
{
    // Any earlier drag is dropped before the new one is set up.
    drag.reset();
    row.setAlpha(0.7f);
    // toFront(false) puts the row above the others without taking keyboard focus.
    row.toFront(false);
    drag.emplace();
    drag->onMoved = [this] { layoutEntries(); };
    drag->row = &row;
    drag->dragger.startDraggingComponent(&row, event);
    drag->fromIndex = index;
    drag->toIndex = index;
}

void StandardTracksComponent::rowMouseDown(StandardTrackEntryComponent& row)
{
    // A click on another row makes it current; a click on the current row clears the selection
    // instead.
    if (!row.isCurrent())
        currentTrack.set(row.getTrack().id);
    else
        selection.set(std::monostate{});
}

void StandardTracksComponent::rowMouseDrag(StandardTrackEntryComponent& row, const juce::MouseEvent& event)
{
    if (!drag)
    {
        // The event that crosses the threshold only starts the drag; the row moves from the next
        // event on.
        if (juce::roundToInt(event.getDistanceFromDragStart()) > drag_threshold)
            startDrag(indexOf(row), row, event);
        return;
    }
    // Drag events from rows other than the dragged one are ignored.
    if (drag->row != &row)
        return;
    // The index follows where the row is now, so the gap and the drop agree with what is shown.
    drag->dragger.dragComponent(&row, event, nullptr);
    drag->toIndex = drop_index(row.getY());
    drag->onMoved();
}

void StandardTracksComponent::rowMouseUp()
{
    if (!drag)
        return;
    auto* row = drag->row;
    const auto from = drag->fromIndex;
    // A row dropped beyond either end of the list lands at that end.
    const auto to = clamped_drop_index(drag->toIndex, static_cast<int>(rows.size()));
    // drag is reset before any layout or command, so every later layout places each row by its
    // index.
    drag.reset();
    row->setAlpha(1.0f);
    // An unchanged index only puts the row back in its slot; otherwise move_track reorders the
    // song's tracks.
    if (to == from)
        layoutEntries();
    else
        project.history.apply(move_track{from, to}, false);
}
} // namespace orbelane::music::ui
