#pragma once

#include "toolkit/ThisGuard.h"
#include "model/Event.h"
#include "model/Gesture.h"
#include "model/Observable.h"
#include "model/Project.h"
#include "model/SelectionModel.h"
#include "model/Snapping.h"
#include "views/frame/SongFrame.h"
#include "views/song/ClickSelectionHelper.h"
#include "views/song/DropHandlers.h"
#include "views/song/DropIndicator.h"
#include "views/song/ResizeDrag.h"
#include "views/song/SongContentGeometry.h"
#include "views/song/SongContextMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace orbelane::music::ui
{
// The song's arrangement as a strip: coloured, named section boxes on top and below them the
// chord entries and the sections too short to open. Here the user selects sections and
// chords, drags their ends, drags them elsewhere, drops chords from the chord palette, opens
// the context menus, and hands a clicked chord to the chord palette.
class SongContentComponent : public juce::Component, public juce::DragAndDropTarget
{
public:
    SongContentComponent(Project& project, Observable<SongFrame>& frame, SelectionModel& selection,
                         Observable<int>& chordSymbolStyle, Observable<Snapping>& snapping,
                         std::function<void(std::optional<Chord>)> chordClicked,
                         juce::ApplicationCommandManager& commandManager);
    ~SongContentComponent() override;

    void paint(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseMagnify(const juce::MouseEvent& event, float scaleFactor) override;

    bool isInterestedInDragSource(const SourceDetails& source) override;
    void itemDragMove(const SourceDetails& source) override;
    void itemDragExit(const SourceDetails& source) override;
    void itemDropped(const SourceDetails& source) override;

    const DropIndicator& getDropIndicator() const { return dropIndicator.get(); }
    SongContextMenu& getContextMenu() { return contextMenu; }

private:
    SongContentPosition positionAt(juce::Point<float> point) const;
    SongContentPosition positionOf(const juce::MouseEvent& event) const;
    void paintSections(juce::Graphics& g, const SectionQueryResult& items) const;
    void paintContent(juce::Graphics& g, const Song& song, const SectionQueryResult& items) const;
    void paintSelection(juce::Graphics& g, const SectionQueryResult& items) const;
    void paintDropIndicator(juce::Graphics& g) const;
    bool isSelected(const ContentEntry& entry) const;
    std::optional<Chord> chordClickedAt(const SongContentPosition& position) const;
    void startResize(const SongContentPosition& position);
    void startDrag(const juce::MouseEvent& event);
    void autoScroll(juce::Point<int> position);
    // A drag of paths is taken only while the song is as it was when the drag started.
    bool takesDrag(const SourceDetails& source) const;
    void setDropIndicator(DropIndicator indicator);

    juce::ApplicationCommandManager& commandManager;
    Project& project;
    Event::Subscription projectSubscription;
    SelectionModel& selection;
    Observable<SongFrame>& frame;
    Observable<int>& chordSymbolStyle;
    Observable<Snapping>& snapping;
    std::function<void(std::optional<Chord>)> chordClicked;
    Observable<DropIndicator> dropIndicator{DropIndicator{std::monostate{}}};
    DropHandlers dropHandlers;
    ClickSelectionHelper clickSelection;
    std::optional<ContentEntry> hit;
    SongContextMenu contextMenu;
    std::unique_ptr<ResizeDrag> resize;
    juce::Colour background;
    // Watches the song from the start of a drag of this view's sections or chords.
    std::unique_ptr<Gesture> pathDrag;
    ThisGuard guard;
};
} // namespace orbelane::music::ui
