#pragma once

#include "toolkit/LambdaViewport.h"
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
#include "views/pianoroll/EditingModeSwitch.h"
#include "views/pianoroll/PianorollContentComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <nlohmann/json.hpp>

namespace orbelane::music::ui
{
// The panel in which the current track's notes are written and edited: the note grid in a
// viewport that scrolls and zooms with the song view through the shared frame, and the
// switch between moving notes and editing velocities below it.
class PianorollComponent : public juce::Component
{
public:
    PianorollComponent(Project& project, CurrentTrack& currentTrack, SelectionModel& selection,
                       Observable<SongFrame>& frame, Observable<Snapping>& snapping, InsertionHover& insertionHover,
                       NotePreviewPlayer& notePreviewPlayer, juce::ApplicationCommandManager& commandManager);
    ~PianorollComponent() override;

    // {"velocity_mode": bool}
    nlohmann::json getUiState() const;
    // A missing or mistyped "velocity_mode" is reported on standard output and changes nothing.
    void setUiState(const nlohmann::json& state);

    void paint(juce::Graphics& g) override;
    void resized() override;

    PianorollContentComponent& getContent() { return content; }
    LambdaViewport& getViewport() { return viewport; }
    EditingModeSwitch& getModeSwitch() { return modeSwitch; }

    // True: the mouse edits velocities.
    Observable<bool> velocityMode{false};

private:
    void updateContentSize();
    void applyViewPosition(const SongFrame& f);
    void followViewport(juce::Rectangle<int> visibleArea);

    Project& project;
    Event::Subscription projectChanged;
    Observable<SongFrame>& frame;
    LambdaViewport viewport;
    PianorollContentComponent content;
    EditingModeSwitch modeSwitch;
    Event::Subscription frameChanged;
    ThisGuard guard;
};
} // namespace orbelane::music::ui
