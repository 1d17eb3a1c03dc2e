/*
 * Carries note events from producer threads to the audio thread. push stores each event in ring
 * through a juce::AbstractFifo under the producers mutex, and when the FIFO is full it folds a
 * note-off into a per-key atomic counter instead. takeDue first moves arrivals into waiting, then
 * folded note-offs, then places each waiting event against the block and keeps pending ones for
 * later. A final pass through held drops note-offs of keys still held, so held carries state from
 * block to block until forgetHeldKeys.
 */
#include "engine/NoteEventQueue.h"

#include <algorithm>

namespace orbelane::music
{
// Besides the arrivals, room for one folded note-off of every key.
NoteEventQueue::NoteEventQueue() : ring(capacity)
{
    waiting.reserve(capacity + HeldKeys::numKeys);
    due.reserve(capacity + HeldKeys::numKeys);
}

bool NoteEventQueue::push(NoteEvent event)
{
    if (event.key < 0 || event.key >= HeldKeys::numKeys)
        return false;
    event.timeMs = resolve_due_now(event.timeMs);
    const std::scoped_lock lock{producers};
    const auto room = fifo.getFreeSpace();
    // With 512 or fewer free slots a note-on is refused, while a note-off still gets one of those
    // slots.
    if (!event.isNoteOff() && room <= noteOffReserve)
        return false;
    if (room == 0)
    {
        foldNoteOff(event);
        return true;
    }
    const auto slot = fifo.write(1);
    // The event is stored while slot exists, and the write is committed when slot is destroyed, so
    // the reader never sees the index before the event.
    ring[static_cast<std::size_t>(slot.startIndex1)] = event;
    return true;
}

// A refused note-off would leave its key held for good; counted, it comes after everything
// that filled the queue before it.
void NoteEventQueue::foldNoteOff(const NoteEvent& event)
{
    auto& refused = folded[static_cast<std::size_t>(event.key)];
    refused.lastDueMs.store(event.timeMs, std::memory_order_relaxed);
    // The release pairs with the audio thread's acquiring exchange of count, so the due time
    // stored just before is seen with the count; the last folded note-off's time wins.
    refused.count.fetch_add(event.releases, std::memory_order_release);
    anyFolded.store(true, std::memory_order_release);
}

std::span<const PlacedNoteEvent> NoteEventQueue::takeDue(const BlockWindow& block)
{
    collectArrivals();
    // Only once everything that filled the queue before them has arrived.
    if (fifo.getNumReady() == 0)
        collectFoldedNoteOffs();
    due.clear();
    auto kept = waiting.begin();
    for (const auto& event : waiting)
        if (!takeIfDue(event, block))
            *kept++ = event;
    waiting.erase(kept, waiting.end());
    // std::sort is not stable; arrival, the index each event got in due, keeps events of one
    // sample in waiting order.
    std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
        return a.sample != b.sample ? a.sample < b.sample : a.arrival < b.arrival;
    });
    leaveOutNoteOffsOfHeldKeys();
    return due;
}

void NoteEventQueue::forgetHeldKeys()
{
    held.clear();
}

// In the order they sound; a note-on too late to play still holds its key, since its
// note-off will come.
void NoteEventQueue::leaveOutNoteOffsOfHeldKeys()
{
    const auto kept = std::remove_if(due.begin(), due.end(), [this](const PlacedNoteEvent& placed) {
        if (!placed.event.isNoteOff())
        {
            held.press(placed.event.key);
            return false;
        }
        auto endsKey = false;
        for (auto i = 0; i < placed.event.releases; ++i)
            endsKey = held.release(placed.event.key) || endsKey;
        return !endsKey;
    });
    due.erase(kept, due.end());
}

void NoteEventQueue::collectArrivals()
{
    // Arrivals fill waiting only up to capacity; the rest stay in the FIFO for a later block, and
    // the extra reserved room is left for folded note-offs.
    const auto room = capacity - static_cast<int>(waiting.size());
    if (room <= 0)
        return;
    const auto arrivals = fifo.read(std::min(room, fifo.getNumReady()));
    arrivals.forEach([this](int index) { waiting.push_back(ring[static_cast<std::size_t>(index)]); });
}

void NoteEventQueue::collectFoldedNoteOffs()
{
    // Cleared before the scan, so a note-off folded during it raises the flag again for the next
    // block.
    if (!anyFolded.exchange(false, std::memory_order_acquire))
        return;
    for (auto key = 0; key < HeldKeys::numKeys; ++key)
    {
        auto& refused = folded[static_cast<std::size_t>(key)];
        if (waiting.size() == waiting.capacity())
        {
            // The keys not yet scanned keep their counts, and the raised flag brings them in on a
            // later call.
            anyFolded.store(true, std::memory_order_relaxed);
            return;
        }
        if (const auto count = refused.count.exchange(0, std::memory_order_acquire); count > 0)
            waiting.push_back({refused.lastDueMs.load(std::memory_order_relaxed), key, 0, count});
    }
}

bool NoteEventQueue::takeIfDue(const NoteEvent& event, const BlockWindow& block)
{
    const auto placement = place_in_block(event.timeMs, event.isNoteOff(), block);
    switch (placement.verdict)
    {
    case Placement::Verdict::play:
        due.push_back({placement.sample, event, static_cast<int>(due.size())});
        return true;
    case Placement::Verdict::expired:
        if (event.isNoteOff())
            due.push_back({0, event, static_cast<int>(due.size())});
        else
            held.press(event.key);
        return true;
    case Placement::Verdict::pending:
        return false;
    }
    return false;
}
} // namespace orbelane::music
