#include "engine/MidiOutputQueue.h"

#include <algorithm>

namespace orbelane::music
{
namespace
{
using Messages = std::vector<juce::MidiMessage>;

// A note-off, or a note-on with velocity 0.
bool is_note_off(const juce::MidiMessage& message)
{
    return message.isNoteOff(true);
}

bool due_earlier(const juce::MidiMessage& a, const juce::MidiMessage& b)
{
    return a.getTimeStamp() < b.getTimeStamp();
}

// Returns whether the incoming message still has a place.
bool make_room(Messages& queued, const juce::MidiMessage& incoming)
{
    const auto oldestOther = std::find_if(queued.begin(), queued.end(),
                                          [](const auto& message) { return !is_note_off(message); });
    if (oldestOther != queued.end())
    {
        queued.erase(oldestOther);
        return true;
    }
    if (!is_note_off(incoming))
        return false;
    queued.erase(queued.begin());
    return true;
}
} // namespace

MidiOutputQueue::MidiOutputQueue(SharedKeys sharedKeys) : sharedKeys(sharedKeys)
{
    messages.write([](Messages& queued) { queued.reserve(capacity); });
}

void MidiOutputQueue::push(juce::MidiMessage message)
{
    messages.write([&message](Messages& queued) {
        message.setTimeStamp(resolve_due_now(message.getTimeStamp()));
        if (queued.size() < capacity || make_room(queued, message))
            queued.insert(std::upper_bound(queued.begin(), queued.end(), message, due_earlier), std::move(message));
    });
}

void MidiOutputQueue::drainIntoBlock(juce::MidiBuffer& midiOut, int numSamples, double sampleRate)
{
    if (numSamples <= 0 || !(sampleRate > 0.0))
        return;
    drainIntoBlock(midiOut, BlockWindow::endingNow(numSamples, sampleRate));
}

void MidiOutputQueue::drainIntoBlock(juce::MidiBuffer& midiOut, const BlockWindow& block)
{
    messages.tryWrite([this, &midiOut, &block](Messages& queued) {
        const auto done = std::remove_if(queued.begin(), queued.end(), [&](const auto& message) {
            return drainMessage(message, midiOut, block);
        });
        queued.erase(done, queued.end());
    });
}

// A message that is done with counts for the keys it holds or releases, whether it is
// played or came too late.
bool MidiOutputQueue::drainMessage(const juce::MidiMessage& message, juce::MidiBuffer& midiOut,
                                   const BlockWindow& block)
{
    const auto placement = place_in_block(message.getTimeStamp(), is_note_off(message), block);
    if (sharedKeys == SharedKeys::endWithLastNote && placement.verdict != Placement::Verdict::pending
        && holdsBack(message))
        return true;
    return follow(placement, message, midiOut);
}

bool MidiOutputQueue::holdsBack(const juce::MidiMessage& message)
{
    const auto channel = message.getChannel();
    if (channel < 1)
        return false;
    auto& held = heldKeys[static_cast<std::size_t>(channel - 1)];
    if (message.isAllNotesOff() || message.isAllSoundOff())
        held.clear();
    else if (is_note_off(message))
        return !held.release(message.getNoteNumber());
    else if (message.isNoteOn())
        held.press(message.getNoteNumber());
    return false;
}

bool MidiOutputQueue::placeInBlock(const juce::MidiMessage& message, juce::MidiBuffer& midiOut,
                                   const BlockWindow& block)
{
    return follow(place_in_block(message.getTimeStamp(), is_note_off(message), block), message, midiOut);
}

bool MidiOutputQueue::follow(const Placement& placement, const juce::MidiMessage& message, juce::MidiBuffer& midiOut)
{
    switch (placement.verdict)
    {
    case Placement::Verdict::play:
        midiOut.addEvent(message, placement.sample);
        return true;
    case Placement::Verdict::expired:
        return true;
    case Placement::Verdict::pending:
        return false;
    }
    return false;
}
} // namespace orbelane::music
