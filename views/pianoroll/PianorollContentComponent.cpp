/*
 * Draws and edits the current track's notes. Each paint gathers the chords, sections and scales of
 * the repainted region into a Painting and draws layers from the scale rows up to the notes. Mouse
 * handling runs from mouseDown, which either starts a drag of the own selection or creates a
 * lasso, through mouseDrag, which feeds the active drag or lasso, to mouseUp, which handles plain
 * clicks and ends both. editMode holds the drag for the current editing mode and is replaced
 * whenever velocityMode changes. Edits go through the project's history or the drag gestures.
 */
#include "views/pianoroll/PianorollContentComponent.h"

#include "toolkit/Colours.h"
#include "toolkit/EditorCommandIds.h"
#include "toolkit/PopupContainerComponent.h"
#include "model/ChordQueries.h"
#include "model/KeySpelling.h"
#include "model/NoteCommands.h"
#include "model/NoteQueries.h"
#include "model/Query.h"
#include "model/ScaleQueries.h"
#include "model/SectionQueries.h"
#include "model/TrackQueries.h"
#include "views/pianoroll/PianorollGeometry.h"
#include "views/pianoroll/PitchRows.h"
#include "views/timeline/TimelineGrid.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orbelane::music::ui
{
using namespace pianoroll;

namespace
{
constexpr juce::uint32 snapLineColour = 0xff192552;
constexpr juce::uint32 beatLineColour = 0xff243573;
// Alphas for chord-tone rows: strong for offsets below strongToneIntervals, weak for the rest.
constexpr juce::uint8 strongToneAlpha = 0x73;
constexpr juce::uint8 weakToneAlpha = 0x40;
// Below this interval above the root a chord tone is tinted strongly: root up to the fifth.
constexpr int strongToneIntervals = 8;
constexpr float labelFontHeight = 10.0f;
// Labels are drawn only when a row, minus its 1 pixel gap, is at least this tall.
constexpr int labelMinRowHeight = 10;
// Notes of other tracks are faded to a quarter of their track volume times velocity.
constexpr float otherTrackWeight = 0.25f;
// Velocity of a note written by a single click.
constexpr float insertedVelocity = 0.8f;
// The song view opens a section only when it is wider than 280 px.
constexpr double minimumSectionPixels = 70.0;

// With a whole-note width of 140, 70 / 35 gives 2 whole notes, which spans 280 pixels at that
// zoom; the result is that length in ticks.
MusicalTime minimum_section_length(float wholeNoteWidth)
{
    return static_cast<std::int64_t>(minimumSectionPixels / (0.25 * static_cast<double>(wholeNoteWidth))
                                     * static_cast<double>(ticks_per_whole_note));
}

// Stronger saturation, then lightened towards white: a chord tone stands out from the grey
// of the notes outside the chord.
juce::Colour chord_tone_colour(juce::Colour itemColour)
{
    // Saturation is tripled and capped at 1, so 0.2 becomes 0.6 and 0.5 becomes 1.
    const auto saturated = juce::Colour::fromHSV(itemColour.getHue(), std::min(1.0f, itemColour.getSaturation() * 3.0f),
                                                 itemColour.getBrightness(), itemColour.getFloatAlpha());
    const auto lighten = [](juce::uint8 c) {
        // Each channel keeps 62.5% of its distance to 255, so 0 becomes 95 and 255 stays 255.
        return static_cast<juce::uint8>(255.0 - 0.625 * (255.0 - static_cast<double>(c)));
    };
    return juce::Colour(lighten(saturated.getRed()), lighten(saturated.getGreen()), lighten(saturated.getBlue()),
                        saturated.getAlpha());
}

juce::String key_label(const std::string& name, const PitchRow& row)
{
    auto text = juce::String::fromUTF8(with_accidental_symbols(name).c_str());
    // Rows whose offset is a whole number of octaves get an octave number, pitch / 12 - 2, so
    // pitch 60 is labelled with 3.
    if (row.offset % 12 == 0)
        text << juce::String(row.pitch / 12 - 2);
    return text;
}

juce::Rectangle<int> note_bounds(const Note& note, const SongFrame& frame)
{
    const auto rect = note_rect(note, frame.wholeNoteWidth, frame.pitchHeight);
    return {rect.x, rect.y, rect.width, rect.height};
}

bool is_chord_tone(const ChordSpan* span, int pitch)
{
    // The double modulo keeps the pitch class within 0 … 11 for negative pitches too, so -1 gives
    // 11. A null span means no chord, so no pitch counts as a chord tone.
    return span != nullptr && span->pitchClasses.contains(((pitch % 12) + 12) % 12);
}
} // namespace

// What one paint reads from the song, all limited to the repainted rectangle.
struct PianorollContentComponent::Painting
{
    // Copied once, so every layer draws with the same zoom and scroll.
    SongFrame frame;
    // The repainted rectangle, in content pixels.
    juce::Rectangle<int> clip;
    // The times and pitches covered by the clip, as computed by region_of.
    Region region;
    TrackHandle track;
    std::vector<ChordQueryResultEntry> chords;
    // Only sections long enough to be opened at this zoom, as set by minimum_section_length.
    SectionQueryResult items;
    std::vector<ScaleQueryResultEntry> scales;

    // The colour of the chord entry or the closed section at the time.
    juce::Colour itemColour(const SectionQueryResult& content, MusicalTime time) const
    {
        // The entry is looked up in the content passed in rather than in items, so paintNotes can
        // pass a wider query. When nothing plays at that time, the noChord colour is used.
        const auto entry = content_entry_at(content, time);
        if (!entry)
            return juce::Colour(colours::noChord);
        if (const auto* chord = std::get_if<Chord>(&entry->item))
            return chord_quality_colour(*chord);
        // The section label's colour is made fully opaque.
        return to_juce_colour(std::get<SectionLabel>(entry->item).color).withAlpha(1.0f);
    }

    int x(MusicalTime time) const { return x_of_time(time, frame.wholeNoteWidth); }
    int width(MusicalTime length) const { return width_of_length(length, frame.wholeNoteWidth); }
    int rowTop(int pitch) const { return row_top(pitch, frame.pitchHeight); }
    int rowHeight() const { return static_cast<int>(frame.pitchHeight); }
};

PianorollContentComponent::PianorollContentComponent(juce::ApplicationCommandManager& commandManager_,
                                                     Project& project_, CurrentTrack& currentTrack_,
                                                     SelectionModel& selection_, Observable<SongFrame>& frame_,
                                                     Observable<Snapping>& snapping_, InsertionHover& insertionHover_,
                                                     Observable<bool>& velocityMode_,
                                                     NotePreviewPlayer& notePreviewPlayer_)
    : commandManager(commandManager_),
      project(project_),
      projectChanged(project.changed.subscribe([this] { repaint(); })),
      currentTrack(currentTrack_),
      selection(selection_),
      frame(frame_),
      snapping(snapping_),
      insertionHover(insertionHover_),
      velocityMode(velocityMode_),
      notePreviewPlayer(notePreviewPlayer_),
      preview([this](const Note& note) { previewNote(note); }),
      stop([this] { stopPreview(); }),
      clickSelection(selection)
{
    // These dereference lastHit, so they are valid only after a mouse-down that hit a note.
    clickSelection.add = [this] { selection.addNotes({*lastHit}, currentTrack.get()); };
    clickSelection.remove = [this] { selection.removeNotes({*lastHit}, currentTrack.get()); };
    clickSelection.selectOnly = [this] { selection.selectNotes({*lastHit}, currentTrack.get()); };
    // Reports whether the current track had notes selected before the clear.
    clickSelection.clear = [this] {
        const auto own = ownNoteSelection();
        selection.set(std::monostate{});
        return own && !own->empty();
    };

    snappingChanged = snapping.event.subscribe([this] { repaint(); });
    // Replacing editMode also destroys any drag in progress, since the new alternative starts with
    // no drag.
    velocityModeChanged = velocityMode.event.subscribe([this] { rebuildEditMode(); });
    // Both outlive this component; the guard keeps their permanent handlers from reaching it.
    currentTrack.subscribePermanently(guard.wrap([this] { repaint(); }));
    selection.subscribePermanently(guard.wrap([this] { repaint(); }));
    rebuildEditMode();
}

PianorollContentComponent::~PianorollContentComponent() = default;

void PianorollContentComponent::rebuildEditMode()
{
    if (velocityMode.get())
        editMode = VelocityEditMode{};
    else
        editMode = NoteEditMode{};
}

void PianorollContentComponent::paint(juce::Graphics& g)
{
    Painting painting;
    painting.frame = frame.get();
    painting.clip = g.getClipBounds();
    const auto& f = painting.frame;
    const auto& clip = painting.clip;
    painting.region =
        region_of(clip.getX(), clip.getY(), clip.getWidth(), clip.getHeight(), f.wholeNoteWidth, f.pitchHeight);
    painting.track = currentTrack.get();
    const auto& region = painting.region;
    painting.chords = query<std::vector<ChordQueryResultEntry>>(project.song, chords_in_region{region.start, region.end});
    painting.items = query<SectionQueryResult>(
        project.song, sections_in_range{region.start, region.end, minimum_section_length(f.wholeNoteWidth)});
    // The final flag is true when there is no current track.
    painting.scales = query<std::vector<ScaleQueryResultEntry>>(
        project.song, scales_in_region_with_dead_zones{region.start, region.end, region.lowestPitch,
                                                       region.highestPitch, !painting.track.has_value()});

    // Layers are drawn back to front: scale rows, grid lines, chord-tone tints, chord root bars,
    // other tracks' notes, and the current track's notes on top.
    g.fillAll(juce::Colour(backgroundColour));
    paintScaleRows(g, painting);
    paintGrid(g, painting);
    paintChordTones(g, painting);
    paintChordRoots(g, painting);
    paintOtherTracks(g, painting);
    paintNotes(g, painting);
}

void PianorollContentComponent::paintScaleRows(juce::Graphics& g, const Painting& painting) const
{
    const auto& region = painting.region;
    // One pixel is left free between rows.
    const auto rowHeight = painting.rowHeight() - 1;
    // Labels name the rows of the scale in force at the left edge of what is visible.
    const auto left = std::max(0, -getX());
    const auto leftTime = time_at_x(static_cast<float>(left), painting.frame.wholeNoteWidth);
    g.setFont(labelFontHeight);
    for (const auto& span : painting.scales)
    {
        const auto rows = rows_in_range(scale_pitch_class_table(span.scale), region.lowestPitch, region.highestPitch);
        g.setColour(juce::Colour(scaleRowColour));
        for (const auto& row : rows)
            g.fillRect(painting.x(span.start), painting.rowTop(row.pitch) + 1, painting.width(span.length), rowHeight);

        const auto labelled = span.start <= leftTime && leftTime < span.start + span.length;
        if (rowHeight < labelMinRowHeight || !labelled)
            continue;
        const auto names = pitch_class_names(span.scale);
        for (const auto& row : rows)
        {
            const auto root = row.offset % 12 == 0;
            g.setColour(root ? juce::Colours::white : juce::Colour(182, 182, 182));
            // names is indexed by pitch class.
            g.drawText(key_label(names[static_cast<std::size_t>(((row.pitch % 12) + 12) % 12)], row),
                       juce::Rectangle<float>(static_cast<float>(left + 3), static_cast<float>(painting.rowTop(row.pitch) + 1),
                                              30.0f, static_cast<float>(rowHeight)),
                       juce::Justification::centredLeft, true);
        }
    }
}

void PianorollContentComponent::paintGrid(juce::Graphics& g, const Painting& painting) const
{
    const auto& clip = painting.clip;
    if (clip.getHeight() <= 0)
        return;
    const auto twentyPixels = ticks_of_twenty_pixels(painting.frame.wholeNoteWidth);
    const auto snapSpacing = snap_line_spacing(snapping.get().width, twentyPixels);
    const auto beatSpacing = beat_line_spacing(twentyPixels);
    // A spacing of zero or less draws no lines of that kind. Snap lines are drawn first, so beat
    // lines sit on top where the two coincide.
    const auto drawLines = [&](MusicalTime spacing, juce::uint32 colour) {
        if (spacing <= MusicalTime{0})
            return;
        g.setColour(juce::Colour(colour));
        for (const auto& span : painting.scales)
        {
            // Only the part of the span inside the repainted rectangle gets lines.
            const auto from = std::max(span.start, painting.region.start);
            const auto to = std::min(span.start + span.length, painting.region.end);
            for (const auto time : grid_times(from, to, spacing))
                g.fillRect(juce::Rectangle<float>(static_cast<float>(painting.x(time)), static_cast<float>(clip.getY()),
                                                  1.0f, static_cast<float>(clip.getHeight())));
        }
    };
    drawLines(snapSpacing, snapLineColour);
    drawLines(beatSpacing, beatLineColour);
}

void PianorollContentComponent::paintChordTones(juce::Graphics& g, const Painting& painting) const
{
    const auto& region = painting.region;
    for (const auto& chord : painting.chords)
    {
        const auto colour = painting.itemColour(painting.items, chord.position);
        for (const auto& row : rows_in_range(chord_pitch_class_table(chord.chord), region.lowestPitch,
                                             region.highestPitch))
        {
            g.setColour(colour.withAlpha(row.offset < strongToneIntervals ? strongToneAlpha : weakToneAlpha));
            g.fillRect(painting.x(chord.position), painting.rowTop(row.pitch) + 1, painting.width(chord.length),
                       painting.rowHeight() - 1);
        }
    }
}

void PianorollContentComponent::paintChordRoots(juce::Graphics& g, const Painting& painting) const
{
    const auto& region = painting.region;
    for (const auto& chord : painting.chords)
    {
        g.setColour(painting.itemColour(painting.items, chord.position));
        // Each root bar is 4 pixels tall and ends at the top of the row of pitch - 1.
        for (const auto pitch : root_bar_pitches(chord.chord.root, region.lowestPitch, region.highestPitch))
            g.fillRect(painting.x(chord.position), row_top(pitch - 1, painting.frame.pitchHeight) - 4,
                       painting.width(chord.length), 4);
    }
}

void PianorollContentComponent::paintOtherTracks(juce::Graphics& g, const Painting& painting) const
{
    const auto& region = painting.region;
    const auto tracks = query<std::vector<all_track_handles_with_settings::ResultEntry>>(project.song,
                                                                                        all_track_handles_with_settings{});
    for (const auto& entry : tracks)
    {
        // The current track is drawn later by paintNotes, and tracks with an effective volume of
        // 0.0001 or less are skipped.
        if (entry.track == painting.track || entry.effectiveVolume <= 0.0001f)
            continue;
        const auto notes = query<std::vector<Note>>(
            project.song,
            notes_in_region{entry.track, region.start, region.end, region.lowestPitch, region.highestPitch});
        for (const auto& note : notes)
        {
            g.setColour(juce::Colours::white.withAlpha(
                velocity_alpha(entry.effectiveVolume * note.velocity * otherTrackWeight)));
            g.fillRect(note_bounds(note, painting.frame));
        }
    }
}

void PianorollContentComponent::paintNotes(juce::Graphics& g, const Painting& painting) const
{
    const auto& region = painting.region;
    const auto notes = query<std::vector<Note>>(
        project.song, notes_in_region{painting.track, region.start, region.end, region.lowestPitch,
                                      region.highestPitch});
    // This early return also keeps min_element below from dereferencing an empty range.
    if (notes.empty())
        return;
    // Only the current track's own selection outlines notes; otherwise the set is empty.
    const auto selected = ownNoteSelection().value_or(std::set<Note>{});
    const auto volume = query<float>(project.song, effective_velocity{painting.track});

    // A note is coloured by what plays at its own start, also when that lies left of the
    // repainted rectangle: the chords and items are then read from there on.
    const auto earliest = std::min_element(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
                              return a.position < b.position;
                          })->position;
    // These are copies, so a wider query can replace them without changing the painting.
    auto chords = painting.chords;
    auto items = painting.items;
    if (earliest < region.start)
    {
        chords = query<std::vector<ChordQueryResultEntry>>(project.song, chords_in_region{earliest, region.end});
        items = query<SectionQueryResult>(
            project.song,
            sections_in_range{earliest, region.end, minimum_section_length(painting.frame.wholeNoteWidth)});
    }
    const auto spans = chord_spans(chords);

    for (const auto& note : notes)
    {
        const auto colour = is_chord_tone(span_at(spans, note.position), note.pitch)
                                ? chord_tone_colour(painting.itemColour(items, note.position))
                                : juce::Colour(colours::noChord);
        const auto bounds = note_bounds(note, painting.frame);
        // The fill alpha follows velocity times the track's effective velocity, while the outline
        // uses the unfaded colour.
        g.setColour(colour.withAlpha(velocity_alpha(note.velocity * volume)));
        g.fillRect(bounds);
        // Selected notes get a 2 pixel white outline; other notes get a 1 pixel outline in their
        // own colour.
        if (selected.contains(note))
        {
            g.setColour(juce::Colours::white);
            g.drawRect(bounds, 2);
        }
        else
        {
            g.setColour(colour);
            g.drawRect(bounds, 1);
        }
    }
}

void PianorollContentComponent::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // Without Alt, the wheel scrolls as usual through the base class.
    if (!event.mods.isAltDown())
    {
        Component::mouseWheelMove(event, wheel);
        return;
    }
    const auto fx = wheel_zoom_factor(wheel.deltaX);
    const auto fy = wheel_zoom_factor(wheel.deltaY);
    auto zoomed = frame.get();
    // Keeps the time under the mouse at the same place on screen. Going from width 100 to 200 with
    // mx 500 and x 300 gives x = 1000 - 500 + 300 = 800, so content 1000 sits 200 pixels from the
    // view's left edge, just as content 500 did.
    const auto zoomHorizontally = [&](float factor) {
        const auto width = std::clamp(zoomed.wholeNoteWidth * factor, SongFrame::minWholeNoteWidth,
                                      SongFrame::maxWholeNoteWidth);
        const auto mx = event.position.x;
        zoomed.x = std::max(0, static_cast<int>(width / zoomed.wholeNoteWidth * mx - mx + static_cast<float>(zoomed.x)));
        zoomed.wholeNoteWidth = width;
    };
    const auto zoomVertically = [&](float factor) {
        const auto height = std::clamp(zoomed.pitchHeight * factor, SongFrame::minPitchHeight, SongFrame::maxPitchHeight);
        const auto my = event.position.y;
        zoomed.y = std::max(0, static_cast<int>(height / zoomed.pitchHeight * my - my + static_cast<float>(zoomed.y)));
        zoomed.pitchHeight = height;
    };
    // A factor of 1 counts as no wheel movement on that axis. With only vertical movement, Shift
    // turns it into a horizontal zoom; with no movement at all, the frame is left untouched.
    if (fx == 1.0f)
    {
        if (event.mods.isShiftDown())
            zoomHorizontally(fy);
        else if (fy != 1.0f)
            zoomVertically(fy);
        else
            return;
    }
    else
    {
        // Horizontal movement always zooms horizontally, and vertical movement in the same event
        // also zooms vertically.
        zoomHorizontally(fx);
        if (fy != 1.0f)
            zoomVertically(fy);
    }
    // Setting the frame notifies PianorollComponent, which resizes the content and scrolls to the
    // new x and y.
    frame.set(zoomed);
}

void PianorollContentComponent::mouseMagnify(const juce::MouseEvent& event, float scaleFactor)
{
    frame.set(zoom_at_mouse(frame.get(), event, scaleFactor));
}

std::optional<std::set<Note>> PianorollContentComponent::ownNoteSelection() const
{
    const auto notes = selection.selectedNotes();
    // A note selection on another track counts as no selection here.
    if (!notes || notes->track != currentTrack.get())
        return std::nullopt;
    return notes->notes;
}

std::optional<Note> PianorollContentComponent::hitTestNote(const juce::MouseEvent& event) const
{
    const auto& f = frame.get();
    // Only notes near the mouse are queried; note_at_pixel then picks the one under the exact
    // point.
    const auto search = hit_search_region(event.position.x, event.position.y, f.wholeNoteWidth, f.pitchHeight);
    const auto candidates = query<std::vector<Note>>(
        project.song,
        notes_in_region{currentTrack.get(), search.start, search.end, search.lowestPitch, search.highestPitch});
    return note_at_pixel(candidates, event.position.x, event.position.y, f.wholeNoteWidth, f.pitchHeight);
}

std::optional<InsertionHoverPoint> PianorollContentComponent::hoverAt(const juce::MouseEvent& event) const
{
    // The hover time is floored to the snap grid. Insertion is offered only away from existing
    // notes and where the song allows inserting on the current track.
    const auto time = floor_to_grid(time_at_x(event.position.x, frame.get().wholeNoteWidth), snapping.get().width);
    const auto canInsert =
        !hitTestNote(event) && query<bool>(project.song, can_insert_notes{currentTrack.get(), time});
    return InsertionHoverPoint{time, canInsert};
}

void PianorollContentComponent::mouseMove(const juce::MouseEvent& event)
{
    insertionHover.setIfChanged(hoverAt(event));
    updateMouseCursor(event);
}

void PianorollContentComponent::updateMouseCursor(const juce::MouseEvent& event)
{
    // While a drag is active, the cursor keeps whatever it showed when the drag began.
    const auto dragging = std::visit([](const auto& mode) { return mode.drag != nullptr; }, editMode);
    if (dragging)
        return;
    const auto hit = hitTestNote(event);
    if (!hit)
    {
        setMouseCursor(juce::MouseCursor::ParentCursor);
        return;
    }
    if (velocityMode.get())
    {
        setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
        return;
    }
    switch (pick_note_zone(*hit, event.position.x, frame.get().wholeNoteWidth))
    {
    case NoteZone::beginning:
    case NoteZone::end:
        setMouseCursor(juce::MouseCursor::LeftRightResizeCursor);
        break;
    case NoteZone::whole:
        // Alt over a note body shows the copying cursor, matching the copying whole-note drag that
        // Alt starts.
        setMouseCursor(event.mods.isAltDown() ? copyingCursor
                                              : juce::MouseCursor(juce::MouseCursor::UpDownLeftRightResizeCursor));
        break;
    }
}

void PianorollContentComponent::mouseExit(const juce::MouseEvent&)
{
    insertionHover.clear();
}

void PianorollContentComponent::mouseDown(const juce::MouseEvent& event)
{
    // validate() runs before any lookup of the current track.
    currentTrack.validate();
    const auto hit = hitTestNote(event);
    const auto extend = event.mods.isShiftDown() || event.mods.isCtrlDown();
    // Kept for the clickSelection actions.
    lastHit = hit;

    // own is read before clickSelection changes the selection, so the lasso learns whether notes
    // were selected before this click.
    const auto own = ownNoteSelection();
    const auto hitSelected = hit && own && own->contains(*hit);
    clickSelection.mouseDown(hit.has_value(), hitSelected, hitSelected && own->size() == 1, extend);

    if (hit)
    {
        // The selection is read again because clickSelection.mouseDown may have changed it. The
        // drag takes the whole own selection, not just the hit note.
        if (auto notes = ownNoteSelection(); notes && !notes->empty())
            startNoteDrag(event, *hit, std::move(*notes));
        return;
    }
    // A mouse-down on empty space starts a lasso. It is added hidden, and its first update shows
    // it.
    lasso = std::make_unique<NoteLasso>(project, selection, currentTrack, frame, event.getPosition(),
                                        own.has_value());
    addChildComponent(*lasso);
}

void PianorollContentComponent::startNoteDrag(const juce::MouseEvent& event, const Note& hit, std::set<Note> notes)
{
    const auto track = currentTrack.get();
    if (auto* velocities = std::get_if<VelocityEditMode>(&editMode))
    {
        // The value is -0.01 per pixel of y. Moving up 10 pixels, from y 200 (-2.0) to y 190
        // (-1.9), adds 0.1 to every dragged velocity.
        velocities->drag = std::make_unique<VelocityDrag>(project, selection, track, std::move(notes), hit,
                                                          event.position.y * -0.01f);
        return;
    }
    const auto mouseDownTime = time_at_x(event.position.x, frame.get().wholeNoteWidth);
    auto& drag = std::get<NoteEditMode>(editMode).drag;
    // The zone of the hit note picks the drag type. Only whole-note drags can copy with Alt and
    // preview pitch changes.
    switch (pick_note_zone(hit, event.position.x, frame.get().wholeNoteWidth))
    {
    case NoteZone::beginning:
        drag = std::make_unique<Dragging<BeginningOfNote>>(project, selection, snapping, track, std::move(notes), hit,
                                                           mouseDownTime);
        break;
    case NoteZone::end:
        drag = std::make_unique<Dragging<EndOfNote>>(project, selection, snapping, track, std::move(notes), hit,
                                                     mouseDownTime);
        break;
    case NoteZone::whole:
        drag = std::make_unique<Dragging<WholeNote>>(project, selection, snapping, track, std::move(notes), hit,
                                                     mouseDownTime, event.mods.isAltDown());
        // Plays the hit note at its new pitch, with its other values unchanged.
        drag->onPitchChange = [this, hit](int pitch) {
            auto moved = hit;
            moved.pitch = pitch;
            preview(moved);
        };
        break;
    }
}

void PianorollContentComponent::mouseDrag(const juce::MouseEvent& event)
{
    insertionHover.clear();
    // Right-button drags do nothing.
    if (event.mods.isRightButtonDown())
        return;
    // A lasso exists only after a mouse-down on empty space, and it takes the drag before any note
    // drag.
    if (lasso)
    {
        lasso->update(event);
        autoScroll(event);
        return;
    }
    if (auto* velocities = std::get_if<VelocityEditMode>(&editMode))
    {
        if (velocities->drag)
            velocities->drag->dragTo(event.position.y * -0.01f);
        return;
    }
    if (auto& drag = std::get<NoteEditMode>(editMode).drag)
    {
        const auto& f = frame.get();
        drag->dragTo(time_at_x(event.position.x, f.wholeNoteWidth), pitch_at_y(event.position.y, f.pitchHeight));
        autoScroll(event);
    }
}

void PianorollContentComponent::autoScroll(const juce::MouseEvent& event)
{
    // Repeats mouse-drag events every 10 ms while the button is held, so the view keeps scrolling
    // when the mouse rests near an edge.
    juce::Desktop::getInstance().beginDragAutoRepeat(10);
    if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
    {
        const auto position = viewport->getLocalPoint(this, event.getPosition());
        // Scrolls when the mouse is within 14 pixels of the viewport's edge, by at most 1 pixel
        // per call.
        viewport->autoScroll(position.x, position.y, 14, 1);
    }
}

void PianorollContentComponent::mouseUp(const juce::MouseEvent& event)
{
    const auto extend = event.mods.isShiftDown() || event.mods.isCtrlDown();
    // Clicks are handled only when the mouse did not move between mouse-down and mouse-up.
    if (!event.mouseWasDraggedSinceMouseDown())
    {
        currentTrack.validate();
        if (event.mods.isRightButtonDown())
        {
            // Right-clicking empty space clears the selection before the menu opens, so the menu's
            // commands see no selection.
            if (!hitTestNote(event))
                selection.set(std::monostate{});
            showContextMenu(event);
        }
        // Only the left button writes and removes notes.
        else if (event.mods.isLeftButtonDown())
        {
            if (event.getNumberOfClicks() == 1)
                clickUp(event, extend);
            else if (!extend)
            {
                // A double click without Shift or Ctrl removes the note under the mouse and stops
                // any preview.
                removeNoteAt(event);
                stop();
            }
        }
    }

    // clickUp above reads the lasso, so the lasso is released only after it.
    if (lasso)
    {
        lasso.reset();
        return;
    }
    if (auto* velocities = std::get_if<VelocityEditMode>(&editMode))
    {
        // After a velocity drag, the hit note is previewed at its new velocity.
        if (velocities->drag && event.mouseWasDraggedSinceMouseDown())
            preview(velocities->drag->note());
        velocities->drag.reset();
    }
    else
        std::get<NoteEditMode>(editMode).drag.reset();
}

void PianorollContentComponent::clickUp(const juce::MouseEvent& event, bool extend)
{
    // The selection actions act on the note hit at mouse-down.
    const auto answered = clickSelection.mouseUp(extend);
    // When clickSelection does not take the click, a note is written at the mouse instead, unless
    // a lasso reports that it emptied a selection.
    if (!answered && !(lasso && lasso->hasEmptiedSelection()))
    {
        insertNoteAt(event);
        return;
    }
    const auto hit = hitTestNote(event);
    const auto own = ownNoteSelection();
    // Otherwise, a click on a selected note previews it, and anything else stops the preview.
    if (hit && own && own->contains(*hit))
        preview(*hit);
    else
        stop();
}

void PianorollContentComponent::insertNoteAt(const juce::MouseEvent& event)
{
    const auto& f = frame.get();
    const auto width = snapping.get().width;
    // The start is floored to the snap grid, the length comes from insert_length for the snap
    // width, and the pitch is that of the row under the mouse.
    const auto start = floor_to_grid(time_at_x(event.position.x, f.wholeNoteWidth), width);
    const Note note{start, insert_length(width), pitch_at_y(event.position.y, f.pitchHeight), insertedVelocity};
    const auto track = currentTrack.get();
    // Nothing is written where the song does not allow inserting on this track.
    if (!query<bool>(project.song, can_insert_notes{track, start}))
        return;
    project.history.apply(insert_note{track, note}, false);
    preview(note);
}

void PianorollContentComponent::removeNoteAt(const juce::MouseEvent& event)
{
    const auto hit = hitTestNote(event);
    if (!hit)
        return;
    const auto track = currentTrack.get();
    // The note leaves the selection before it leaves the song.
    selection.removeNotes({*hit}, track);
    project.history.apply(remove_notes{track, {*hit}, {}}, false);
}

void PianorollContentComponent::showContextMenu(const juce::MouseEvent& event)
{
    // The hover is set before and after opening the menu. The guarded callback clears it once the
    // menu is dismissed, but only if this component still exists.
    insertionHover.setIfChanged(hoverAt(event));

    juce::PopupMenu menu;
    add_command_item(menu, commandManager, EditorCommandId::findMatchingChords);
    add_edit_command_items(menu, commandManager);
    juce::PopupMenu transpose;
    add_command_item(transpose, commandManager, EditorCommandId::transposeUp);
    add_command_item(transpose, commandManager, EditorCommandId::transposeDown);
    transpose.addSeparator();
    add_command_item(transpose, commandManager, EditorCommandId::octaveUp);
    add_command_item(transpose, commandManager, EditorCommandId::octaveDown);
    // Transpose is enabled only while some notes are selected, on any track.
    menu.addSubMenu("Transpose", transpose, selection.selectedNotes().has_value());
    menu.addSeparator();
    add_command_item(menu, commandManager, EditorCommandId::selectAllNotes);

    show_popup_menu(std::move(menu), *this, guard.wrap([this] { insertionHover.clear(); }));
    insertionHover.setIfChanged(hoverAt(event));
}

void PianorollContentComponent::previewNote(const Note& note)
{
    const auto track = currentTrack.get();
    const auto volume = query<float>(project.song, effective_velocity{track});
    const auto settings = query<TrackSettings>(project.song, track_settings{track});
    // The preview's loudness is the note's velocity scaled by the track's effective velocity.
    notePreviewPlayer.play(settings.instrument, note.pitch, volume * note.velocity);
}

void PianorollContentComponent::stopPreview()
{
    notePreviewPlayer.stop();
}
} // namespace orbelane::music::ui
