/*
 * Keeps a vector of messages sorted by due time behind the Guarded lock; producers fill it through
 * push and the audio thread empties it through drainIntoBlock. Each drain first ends held notes if
 * endAllNotes asked, then sends the folded note-offs, then the queued messages in due order, all
 * within the block's event room. The per-channel HeldKeys counts change as messages leave the
 * queue, and under SharedKeys::endWithLastNote they decide whether a note-off stays back.
 */
#include "engine/MidiOutputQueue.h"

#include <algorithm>
#include <limits>

namespace orbelane::music
{
namespace
{
// A note-off, or a note-on with velocity 0.
bool is_note_off(const juce::MidiMessage& message)
{
    return message.isNoteOff(true);
}

bool due_earlier(const juce::MidiMessage& a, const juce::MidiMessage& b)
{
    return a.getTimeStamp() < b.getTimeStamp();
}

} // namespace

MidiOutputQueue::MidiOutputQueue(SharedKeys sharedKeys) : sharedKeys(sharedKeys)
{
    // With this reserve, push never reallocates: the vector grows only to capacity, and once full,
    // makeRoom frees a slot before each insert.
    queued.write([](Queued& pending) { pending.messages.reserve(capacity); });
}

void MidiOutputQueue::push(juce::MidiMessage message)
{
    queued.write([&message](Queued& pending) {
        message.setTimeStamp(resolve_due_now(message.getTimeStamp()));
        auto& messages = pending.messages;
        // upper_bound puts the message after every message with the same stamp, so with stamps 10,
        // 20, 20, 30 a new 20 goes at index 3, keeping push order.
        if (messages.size() < capacity || makeRoom(pending, message))
            messages.insert(std::upper_bound(messages.begin(), messages.end(), message, due_earlier),
                            std::move(message));
    });
}

bool MidiOutputQueue::makeRoom(Queued& pending, const juce::MidiMessage& incoming)
{
    auto& messages = pending.messages;
    // The vector is sorted by stamp, so the first message that is not a note-off is the one due
    // earliest.
    const auto oldestOther = std::find_if(messages.begin(), messages.end(),
                                          [](const auto& message) { return !is_note_off(message); });
    if (oldestOther != messages.end())
    {
        messages.erase(oldestOther);
        return true;
    }
    // Every queued message is a note-off here, so a message that is not a note-off would push one
    // out; it is refused instead.
    if (!is_note_off(incoming))
        return false;
    // The front note-off is due first; folding it keeps the key's ending as a count and frees its
    // slot.
    pending.folded.fold(messages.front());
    messages.erase(messages.begin());
    return true;
}

void MidiOutputQueue::FoldedNoteOffs::fold(const juce::MidiMessage& noteOff)
{
    // Channels 1 to 16 map to indices 0 to 15.
    auto& count = counts[static_cast<std::size_t>(noteOff.getChannel() - 1)]
                        [static_cast<std::size_t>(noteOff.getNoteNumber())];
    if (count < std::numeric_limits<std::uint32_t>::max())
        ++count;
    any = true;
}

// They were due before everything still queued, so they go first, at the start of the block;
// those that find the block full stay folded for the next.
void MidiOutputQueue::sendFoldedNoteOffs(FoldedNoteOffs& folded, juce::MidiBuffer& midiOut, int& room)
{
    if (!folded.any)
        return;
    for (std::size_t channel = 0; channel < folded.counts.size(); ++channel)
        for (std::size_t key = 0; key < HeldKeys::numKeys; ++key)
        {
            auto& count = folded.counts[channel][key];
            if (count == 0)
                continue;
            if (room <= 0)
                return;
            const auto noteOff = juce::MidiMessage::noteOff(static_cast<int>(channel) + 1, static_cast<int>(key));
            auto endsKey = sharedKeys == SharedKeys::passNoteOffs;
            // holdsBack is called first in the expression, so each folded note-off releases its
            // hold even after endsKey is true. For example, a key held by three notes with two
            // folded note-offs drops to one hold and sends nothing under endWithLastNote, while a
            // third note-off frees the key and sends one note-off.
            for (auto i = count; i > 0; --i)
                endsKey = !holdsBack(noteOff) || endsKey;
            // Cleared whether or not a note-off went out, since the holds it stood for are already
            // released.
            count = 0;
            if (endsKey)
            {
                midiOut.addEvent(noteOff, 0);
                --room;
            }
        }
    // Reached only once every count was sent or absorbed, so the next block can skip the scan.
    folded.any = false;
}

void MidiOutputQueue::drainIntoBlock(juce::MidiBuffer& midiOut, int numSamples, double sampleRate)
{
    // The negated comparison also turns away a NaN rate.
    if (numSamples <= 0 || !(sampleRate > 0.0))
        return;
    drainIntoBlock(midiOut, BlockWindow::endingNow(numSamples, sampleRate));
}

void MidiOutputQueue::drainIntoBlock(juce::MidiBuffer& midiOut, const BlockWindow& block, Busy busy)
{
    const auto drain = [this, &midiOut, &block](Queued& pending) { drainQueued(pending, midiOut, block); };
    if (busy == Busy::wait)
        queued.write(drain);
    else
        queued.tryWrite(drain);
}

void MidiOutputQueue::drainQueued(Queued& pending, juce::MidiBuffer& midiOut, const BlockWindow& block)
{
    // Room may start below maxEventsPerBlock when midiOut already holds events.
    auto room = maxEventsPerBlock - midiOut.getNumEvents();
    endHeldNotes(pending, midiOut, room);
    sendFoldedNoteOffs(pending.folded, midiOut, room);
    auto& messages = pending.messages;
    // Once room reaches zero, the predicate returns false without calling drainMessage, so the
    // rest stay queued in order; messages still pending stay as well.
    const auto done = std::remove_if(messages.begin(), messages.end(), [&](const auto& message) {
        return room > 0 && drainMessage(message, midiOut, block, room);
    });
    messages.erase(done, messages.end());
}

void MidiOutputQueue::endAllNotes() noexcept
{
    endRequested = true;
}

// Those that find the block full go out at the start of the next, before anything else.
void MidiOutputQueue::endHeldNotes(Queued& pending, juce::MidiBuffer& midiOut, int& room)
{
    // The exchange clears the request, so one endAllNotes ends the notes once, even when the
    // note-offs span several blocks. The queued notes and the folded counts go, since the scan
    // below sends a note-off for every key still held.
    if (endRequested.exchange(false))
    {
        std::erase_if(pending.messages, [](const auto& message) { return message.isNoteOnOrOff(); });
        pending.folded = {};
        endingHeldNotes = true;
    }
    if (!endingHeldNotes)
        return;
    for (std::size_t channel = 0; channel < heldKeys.size(); ++channel)
        for (int key = 0; key < HeldKeys::numKeys; ++key)
            while (heldKeys[channel].isHeld(key))
            {
                // Returning with endingHeldNotes still set resumes the scan at the next block, and
                // the keys already released are no longer held.
                if (room <= 0)
                    return;
                heldKeys[channel].release(key);
                midiOut.addEvent(juce::MidiMessage::noteOff(static_cast<int>(channel) + 1, key), 0);
                --room;
            }
    endingHeldNotes = false;
}

// A message that is done with counts for the keys it holds or releases, whether it is
// played or came too late.
bool MidiOutputQueue::drainMessage(const juce::MidiMessage& message, juce::MidiBuffer& midiOut,
                                   const BlockWindow& block, int& room)
{
    const auto placement = place_in_block(message.getTimeStamp(), is_note_off(message), block);
    // A played or expired message updates the counts here, exactly once. A note-off held back then
    // leaves the queue without being written.
    if (placement.verdict != Placement::Verdict::pending && staysBack(message))
        return true;
    // Only a played message uses room; an expired one is dropped without taking any.
    if (placement.verdict == Placement::Verdict::play)
        --room;
    return follow(placement, message, midiOut);
}

// Every output counts the notes holding its keys, so that it can end them all; only one whose
// keys are shared holds a note-off back.
bool MidiOutputQueue::staysBack(const juce::MidiMessage& message)
{
    const auto keyStillHeld = holdsBack(message);
    return sharedKeys == SharedKeys::endWithLastNote && keyStillHeld;
}

bool MidiOutputQueue::holdsBack(const juce::MidiMessage& message)
{
    const auto channel = message.getChannel();
    // Messages that belong to no channel are not counted.
    if (channel < 1)
        return false;
    auto& held = heldKeys[static_cast<std::size_t>(channel - 1)];
    // All-notes-off and all-sound-off free every key of the channel at once.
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
    // Static, so no keys are counted here: the message is placed as it stands.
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
    // Reached only for a value outside the three verdicts; the message stays queued.
    return false;
}
} // namespace orbelane::music
