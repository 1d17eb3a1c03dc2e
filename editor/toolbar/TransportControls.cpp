/*
 * Connects the rewind, play, loop and link buttons to the transport and to the song's loop region.
 * Only refresh sets the play and loop states. It runs when the project changes and every 33 ms,
 * because the play state comes from the transport and raises no event here. The link button is set
 * where it is toggled. A loop change goes through the project's history, and the button catches up
 * on the change that follows.
 */
#include "editor/toolbar/TransportControls.h"

#include "toolkit/TessaroLookAndFeel.h"
#include "model/Query.h"
#include "model/SongQueries.h"
#include "model/TrackCommands.h"
#include "toolkit/ResourceIcons.h"

namespace orbelane::music::ui
{
namespace
{
constexpr int buttonWidth = 36;
constexpr int refreshIntervalMs = 33;
const juce::Colour buttonOutline{0xff394d91};
const juce::Colour darkIcon{0xff0b1852};

// A background that stays the same whatever the state, and an icon that turns white when on.
void style_state_button(IconButton& button)
{
    // Both background colours take the on colour, so only the icon colour shows the toggle state.
    const auto background = button.findColour(juce::TextButton::buttonOnColourId);
    button.setColour(juce::TextButton::buttonColourId, background);
    button.setColour(juce::TextButton::buttonOnColourId, background);
    button.setColour(juce::DrawableButton::textColourId, darkIcon);
    button.setColour(juce::DrawableButton::textColourOnId, juce::Colours::white);
}
} // namespace

TransportControls::TransportControls(Project& projectToPlay, TransportControl& transportControl)
    : project(projectToPlay), transport(transportControl),
      play(resource_icon_button("play", "playfilled_svg", "pause_svg")),
      rewindButton(resource_icon_button("rewind", "skipprev_svg")),
      loop(resource_icon_button("loop", "repeat_svg")),
      link(resource_icon_button("link", "link_svg"))
{
    for (auto* button : {&rewindButton, &play, &loop})
        addAndMakeVisible(*button);
    for (auto* button : {&play, &loop, &link})
        button->setToggleable(true);
    for (auto* button : {&play, &rewindButton, &loop, &link})
        button->setColour(juce::ComboBox::outlineColourId, buttonOutline);
    apply_icon_button_colours(rewindButton);
    for (auto* button : {&play, &loop, &link})
        style_state_button(*button);
    play.setConnectedEdges(juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    rewindButton.setConnectedEdges(juce::Button::ConnectedOnRight);
    loop.setConnectedEdges(juce::Button::ConnectedOnLeft);
    link.setTooltip("If enabled, playback and stop is triggered also by your DAW.");

    rewindButton.onClick = [this] { rewind(); };
    play.onClick = [this] { togglePlaying(); };
    loop.onClick = [this] { toggleLooping(); };
    // The link button is shown only when the transport offers setLinkedToHost; otherwise it stays
    // hidden, though resized still gives it bounds.
    if (transport.setLinkedToHost)
    {
        addAndMakeVisible(link);
        link.setToggleState(transport.isLinkedToHost(), juce::dontSendNotification);
        link.onClick = [this] { toggleLinkToHost(); };
    }

    projectChanged = project.changed.subscribe([this] { refresh(); });
    refresh();
    startTimer(refreshIntervalMs);
}

TransportControls::~TransportControls()
{
    // Stops the timer before the buttons and references that refresh uses are destroyed.
    stopTimer();
}

void TransportControls::resized()
{
    const auto h = getHeight();
    rewindButton.setBounds(0, 0, buttonWidth, h);
    play.setBounds(buttonWidth, 0, buttonWidth, h);
    loop.setBounds(2 * buttonWidth, 0, buttonWidth, h);
    // The link button sits at the right edge, apart from the three joined buttons at the left.
    link.setBounds(getWidth() - buttonWidth, 0, buttonWidth, h);
}

void TransportControls::timerCallback()
{
    refresh();
}

void TransportControls::refresh()
{
    play.setToggleState(transport.isPlaying(), juce::dontSendNotification);
    loop.setToggleState(query<LoopRegion>(project.song, looping{}).enabled, juce::dontSendNotification);
}

void TransportControls::rewind()
{
    const auto region = query<LoopRegion>(project.song, looping{});
    // With the loop enabled, rewinding goes to the loop's start; otherwise it goes to position 0.
    transport.setPosition(region.enabled ? region._start : 0);
}

void TransportControls::togglePlaying()
{
    transport.setPlaying(!transport.isPlaying());
}

void TransportControls::toggleLooping()
{
    auto region = query<LoopRegion>(project.song, looping{});
    region.enabled = !region.enabled;
    // The toggle goes through the project's history as a loop-region command, not as a direct
    // change to the song; the button then updates on the project change that follows.
    project.history.apply(set_loop_region{region, {}}, false);
}

void TransportControls::toggleLinkToHost()
{
    const auto linked = !transport.isLinkedToHost();
    transport.setLinkedToHost(linked);
    // The state is set here because refresh does not follow the link state.
    link.setToggleState(linked, juce::dontSendNotification);
}
} // namespace orbelane::music::ui
