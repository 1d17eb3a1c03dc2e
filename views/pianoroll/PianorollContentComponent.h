#pragma once

#include "toolkit/ThisGuard.h"
#include "engine/NotePreviewPlayer.h"
#include "model/CurrentTrack.h"
#include "model/Event.h"
#include "model/Observable.h"
#include "model/Project.h"
#include "model/SelectionModel.h"
#include "model/Snapping.h"
#include "views/frame/InsertionHover.h"
#include "views/frame/SongFrame.h"
#include "views/pianoroll/NoteDragging.h"
#include "views/pianoroll/NoteLasso.h"
#include "views/song/ClickSelectionHelper.h"
#include "views/song/DragCursors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <variant>

namespace orbelane::music::ui
{
// The note grid of the piano roll: 128 pitch rows against the song's time, showing the
// scales, the grid, the chord tones and the other tracks behind the current track's notes,
// which the mouse writes, selects, moves, resizes and gives velocities.
class PianorollContentComponent : public juce::Component
{
public:
    // The two ways the mouse edits notes; a change of mode drops any drag in progress.
    struct NoteEditMode
    {
        std::unique_ptr<NoteDragging> drag;
    };
    struct VelocityEditMode
    {
        std::unique_ptr<VelocityDrag> drag;
    };

    PianorollContentComponent(juce::ApplicationCommandManager& commandManager, Project& project,
                              CurrentTrack& currentTrack, SelectionModel& selection, Observable<SongFrame>& frame,
                              Observable<Snapping>& snapping, InsertionHover& insertionHover,
                              Observable<bool>& velocityMode, NotePreviewPlayer& notePreviewPlayer);
    ~PianorollContentComponent() override;

    void paint(juce::Graphics& g) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify(const juce::MouseEvent& event, float scaleFactor) override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    static constexpr juce::uint32 backgroundColour = 0xff0a123b;
    static constexpr juce::uint32 scaleRowColour = 0xff17214f;

private:
    struct Painting;

    void paintScaleRows(juce::Graphics& g, const Painting& painting) const;
    void paintGrid(juce::Graphics& g, const Painting& painting) const;
    void paintChordTones(juce::Graphics& g, const Painting& painting) const;
    void paintChordRoots(juce::Graphics& g, const Painting& painting) const;
    void paintOtherTracks(juce::Graphics& g, const Painting& painting) const;
    void paintNotes(juce::Graphics& g, const Painting& painting) const;

    void rebuildEditMode();
    // The selected notes when they are notes of the current track; a selection of another
    // track's notes counts as none here.
    std::optional<std::set<Note>> ownNoteSelection() const;
    std::optional<Note> hitTestNote(const juce::MouseEvent& event) const;
    std::optional<InsertionHoverPoint> hoverAt(const juce::MouseEvent& event) const;
    void startNoteDrag(const juce::MouseEvent& event, const Note& hit, std::set<Note> notes);
    void updateMouseCursor(const juce::MouseEvent& event);
    void autoScroll(const juce::MouseEvent& event);
    void insertNoteAt(const juce::MouseEvent& event);
    void removeNoteAt(const juce::MouseEvent& event);
    void showContextMenu(const juce::MouseEvent& event);
    void clickUp(const juce::MouseEvent& event, bool extend);
    void previewNote(const Note& note);
    void stopPreview();

    juce::ApplicationCommandManager& commandManager;
    Project& project;
    Event::Subscription projectChanged;
    CurrentTrack& currentTrack;
    SelectionModel& selection;
    Observable<SongFrame>& frame;
    Observable<Snapping>& snapping;
    InsertionHover& insertionHover;
    Observable<bool>& velocityMode;
    NotePreviewPlayer& notePreviewPlayer;
    std::function<void(const Note&)> preview;
    std::function<void()> stop;
    ClickSelectionHelper clickSelection;
    std::optional<Note> lastHit;
    std::variant<NoteEditMode, VelocityEditMode> editMode;
    std::unique_ptr<NoteLasso> lasso;
    Event::Subscription snappingChanged;
    Event::Subscription velocityModeChanged;
    // Drawn once: the mouse asks for it at every move over a note with Alt held.
    const juce::MouseCursor copyingCursor = make_copying_cursor();
    ThisGuard guard;
};
} // namespace orbelane::music::ui
