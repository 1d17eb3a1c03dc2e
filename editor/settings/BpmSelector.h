#pragma once

#include "toolkit/EditedTextField.h"
#include "toolkit/IconButton.h"
#include "engine/TransportControl.h"
#include "model/Gesture.h"
#include "model/Project.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace orbelane::music::ui
{
// The song's tempo: typed into a field or stepped with "-" and "+", each change one undo
// step. A typed tempo is committed, brought into the range, when the field is left (Return,
// Escape, Tab, a click away), so that no number on the way to it ("25" of "250") plays; and
// before whatever saves, closes or replaces the song, which asks the field first. All that one
// visit of the field commits is one undo step. While playback follows the host, the host's
// tempo rules and the field gives way to "set by host".
class BpmSelector : public juce::Component, private juce::Timer
{
public:
    static constexpr double lowestBpm = 20.0;
    static constexpr double highestBpm = 280.0;

    BpmSelector(Project& project, TransportControl& transport);
    ~BpmSelector() override;

    void resized() override;

private:
    void timerCallback() override;
    void showTempo();
    // Applies the typed tempo, if any.
    void commitTypedTempo();
    // Applies the tempo within the field's visit: all of it is one undo step.
    void applyInVisit(double bpm);
    void step(double by);
    void applyTempo(double bpm);

    Project& project;
    TransportControl& transport;
    Event::Subscription projectChanged;
    EditedTextField tempoField;
    IconButton minus;
    IconButton plus;
    juce::Label hostLabel{"lth", "set by host"};
    // Focus may come and go without an edit; only a typed change is committed.
    bool tempoTyped = false;
    // The tempi committed since the field took the focus.
    std::unique_ptr<Gesture> typing;
    bool applying = false;
};
} // namespace orbelane::music::ui
