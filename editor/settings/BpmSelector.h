#pragma once

#include "toolkit/IconButton.h"
#include "engine/TransportControl.h"
#include "model/Project.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbelane::music::ui
{
// The song's tempo: typed into a field or stepped with "-" and "+", each change one undo
// step. While playback follows the host, the host's tempo rules and the field gives way to
// "set by host".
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
    void commitTypedTempo();
    void step(double by);
    void applyTempo(double bpm);

    Project& project;
    TransportControl& transport;
    Event::Subscription projectChanged;
    juce::TextEditor tempoField;
    IconButton minus;
    IconButton plus;
    juce::Label hostLabel{"lth", "set by host"};
    // Focus may come and go without an edit; only a typed change is committed.
    bool tempoTyped = false;
};
} // namespace orbelane::music::ui
