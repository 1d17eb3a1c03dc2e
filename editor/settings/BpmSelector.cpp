/*
 * Edits the song's tempo through a numeric field and step buttons. The field shows the song's
 * tempo as a whole number. Typed tempi go through commitTypedTempo to applyInVisit, which gathers
 * every commit of one field visit into one Gesture. The buttons go through applyTempo, which
 * applies directly to project.history. Project changes refresh the field, except those made by
 * applyInVisit itself, which the applying flag marks. When the transport offers host linking, a
 * timer swaps the field and buttons for the "set by host" label whenever linking is on.
 */
#include "editor/settings/BpmSelector.h"

#include "toolkit/Colours.h"
#include "model/Query.h"
#include "model/SongQueries.h"
#include "model/TrackCommands.h"
#include "toolkit/ResourceIcons.h"

#include <cmath>

namespace orbelane::music::ui
{
namespace
{
// About thirty checks a second.
constexpr int hostCheckIntervalMs = 33;
constexpr int stepButtonWidth = 25;
const juce::Colour iconColour{0xff3c519b};

double clamped_bpm(double bpm)
{
    return std::clamp(bpm, BpmSelector::lowestBpm, BpmSelector::highestBpm);
}

// The whole beats per minute as the field shows them; a saved tempo outside any sensible
// range must not overflow the conversion.
int shown_bpm(double bpm)
{
    if (!std::isfinite(bpm))
        return 0;
    // Truncates: 120.7 shows as 120, NaN as 0 and 1e12 as 999.
    return static_cast<int>(std::clamp(bpm, -999.0, 999.0));
}
} // namespace

BpmSelector::BpmSelector(Project& projectToEdit, TransportControl& transportControl)
    : project(projectToEdit), transport(transportControl),
      minus(resource_icon_button("-", "minus_svg")),
      plus(resource_icon_button("+", "plus_svg"))
{
    tempoField.setJustification(juce::Justification::centred);
    tempoField.setFont(juce::Font(14.0f));
    // At most three digits, with no sign or point, so the typed text is always an integer of up to
    // 999. The commit then clamps it: 5 becomes 20 and 999 becomes 280.
    tempoField.setInputFilter(new juce::TextEditor::LengthAndCharacterRestriction(3, "0123456789"), true);
    tempoField.onEdit = [this] { tempoTyped = true; };
    tempoField.onCommit = [this] { commitTypedTempo(); };
    // Ending the visit drops the gesture, so the next visit starts a new undo step. It also
    // restores the song's actual tempo to the field, replacing clamped or abandoned text.
    tempoField.onVisitEnd = [this] {
        typing.reset();
        showTempo();
    };

    minus.setConnectedEdges(juce::Button::ConnectedOnRight);
    plus.setConnectedEdges(juce::Button::ConnectedOnLeft);
    minus.setTooltip("decrement bpm by one step");
    plus.setTooltip("increment bpm by one step");
    for (auto* button : {&minus, &plus})
        button->setColour(juce::DrawableButton::textColourId, iconColour);
    minus.onClick = [this] { step(-1.0); };
    plus.onClick = [this] { step(1.0); };

    hostLabel.setJustificationType(juce::Justification::centred);
    hostLabel.setFont(juce::Font(12.0f));
    hostLabel.setColour(juce::Label::textColourId, colours::labelText);

    addAndMakeVisible(tempoField);
    addAndMakeVisible(minus);
    addAndMakeVisible(plus);
    addChildComponent(hostLabel);

    projectChanged = project.changed.subscribe([this] {
        // A change made by the field's own commit leaves the text alone until the visit ends.
        if (!applying)
            showTempo();
    });
    showTempo();
    // Without host linking the timer never runs, and the host label, added hidden, stays hidden.
    if (transport.setLinkedToHost)
        startTimer(hostCheckIntervalMs);
}

BpmSelector::~BpmSelector()
{
    // Stopped first, so no tick touches the children while they are destroyed.
    stopTimer();
}

void BpmSelector::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    minus.setBounds(0, 0, stepButtonWidth, h);
    plus.setBounds(w - stepButtonWidth, 0, stepButtonWidth, h);
    // The field gets the width between the buttons: 140 px leaves 90.
    tempoField.setBounds(stepButtonWidth, 0, w - 2 * stepButtonWidth, h);
    hostLabel.setBounds(0, 1, w, h - 1);
}

void BpmSelector::showTempo()
{
    tempoField.setJustification(juce::Justification::centred);
    tempoField.setText(juce::String(shown_bpm(query<double>(project.song, song_bpm{}))), false);
    tempoField.applyFontToAllText(juce::Font(14.0f));
    // A refresh is never mistaken for typing, so it is never committed.
    tempoTyped = false;
}

void BpmSelector::commitTypedTempo()
{
    if (tempoTyped)
    {
        tempoTyped = false;
        // Empty text reads as 0 and is clamped to 20.
        const auto bpm = clamped_bpm(tempoField.getText().getDoubleValue());
        // A save commits the tempo while the field keeps the focus; the same tempo committed
        // again on leaving changes nothing.
        const auto alreadyApplied = typing && typing->hasApplied() && !typing->hasEnded()
                                    && bpm == query<double>(project.song, song_bpm{});
        // Any other typed value within the same visit is applied to the same gesture.
        if (!alreadyApplied)
            applyInVisit(bpm);
    }
}

void BpmSelector::applyInVisit(double bpm)
{
    // The first commit of a visit, or one after the previous gesture ended, opens a new undo step.
    if (!typing || typing->hasEnded())
        typing = std::make_unique<Gesture>(project);
    // The flag is reset when the scope ends, even if apply throws.
    const juce::ScopedValueSetter<bool> ownEdit(applying, true);
    typing->apply(set_song_bpm{bpm, {}});
}

void BpmSelector::step(double by)
{
    // Steps from the song's tempo, not from any uncommitted text. Clamping holds the ends: 280 + 1
    // stays 280, and 20.5 − 1 becomes 20.
    applyTempo(clamped_bpm(query<double>(project.song, song_bpm{}) + by));
}

void BpmSelector::applyTempo(double bpm)
{
    project.history.apply(set_song_bpm{bpm, {}}, false);
}

void BpmSelector::timerCallback()
{
    const auto linked = transport.isLinkedToHost();
    // Reapplied on every tick, so a change of link state shows within one interval.
    for (auto* control : std::initializer_list<juce::Component*>{&tempoField, &minus, &plus})
        control->setVisible(!linked);
    hostLabel.setVisible(linked);
}
} // namespace orbelane::music::ui
