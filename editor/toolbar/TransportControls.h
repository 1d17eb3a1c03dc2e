#pragma once

#include "toolkit/IconButton.h"
#include "engine/TransportControl.h"
#include "model/Project.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbelane::music::ui
{
// Rewind, play and loop joined in a row, and in the plugin the link to the host's transport.
// The buttons never flip themselves: their states follow the player and the song.
class TransportControls : public juce::Component, private juce::Timer
{
public:
    TransportControls(Project& project, TransportControl& transport);
    ~TransportControls() override;

    void resized() override;

private:
    void timerCallback() override;
    void refresh();
    void rewind();
    void togglePlaying();
    void toggleLooping();
    void toggleLinkToHost();

    Project& project;
    TransportControl& transport;
    IconButton play;
    IconButton rewindButton;
    IconButton loop;
    IconButton link;
    Event::Subscription projectChanged;
};
} // namespace orbelane::music::ui
