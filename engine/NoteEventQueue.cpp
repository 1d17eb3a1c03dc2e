#include "engine/NoteEventQueue.h"

#include <algorithm>

namespace orbelane::music
{
NoteEventQueue::NoteEventQueue() : ring(capacity)
{
    waiting.reserve(capacity);
    due.reserve(capacity);
}

bool NoteEventQueue::push(NoteEvent event)
{
    event.timeMs = resolve_due_now(event.timeMs);
    const std::scoped_lock lock{producers};
    const auto room = fifo.getFreeSpace();
    if (room == 0 || (!event.isNoteOff() && room <= noteOffReserve))
        return false;
    const auto slot = fifo.write(1);
    ring[static_cast<std::size_t>(slot.startIndex1)] = event;
    return true;
}

std::span<const PlacedNoteEvent> NoteEventQueue::takeDue(const BlockWindow& block)
{
    collectArrivals();
    due.clear();
    auto kept = waiting.begin();
    for (const auto& event : waiting)
        if (!takeIfDue(event, block))
            *kept++ = event;
    waiting.erase(kept, waiting.end());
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
        return !held.release(placed.event.key);
    });
    due.erase(kept, due.end());
}

void NoteEventQueue::collectArrivals()
{
    const auto room = static_cast<int>(waiting.capacity() - waiting.size());
    const auto arrivals = fifo.read(std::min(room, fifo.getNumReady()));
    arrivals.forEach([this](int index) { waiting.push_back(ring[static_cast<std::size_t>(index)]); });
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
