#pragma once

#include "engine/NoteCallbacks.h"
#include "model/MusicalTime.h"
#include "model/Song.h"
#include "platform/Clock.h"

#include <mutex>
#include <ostream>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orbelane::music::testing
{
// A clock that the test moves by hand.
class ManualClock
{
public:
    double now = 1'700'000'000'000.0;

private:
    platform::ScopedClockOverride override{[this] { return now; }};
};

// The steady clock, moved by hand. It counts from the boot, nowhere near the wall clock.
class ManualSteadyClock
{
public:
    double now = 5'000'000.0;

private:
    platform::ScopedSteadyClockOverride override{[this] { return now; }};
};

struct NoteEvent
{
    bool on = false;
    std::string instrument;
    int pitch = 0;
    float velocity = 0.0f; // note-ons only
    double timeMs = 0.0;

    friend bool operator==(const NoteEvent&, const NoteEvent&) = default;
    friend std::ostream& operator<<(std::ostream& out, const NoteEvent& event)
    {
        return out << (event.on ? "on " : "off ") << event.instrument << " " << event.pitch << " v"
                   << event.velocity << " @" << event.timeMs;
    }
};

inline NoteEvent on(std::string instrument, int pitch, float velocity, double timeMs)
{
    return {true, std::move(instrument), pitch, velocity, timeMs};
}

inline NoteEvent off(std::string instrument, int pitch, double timeMs)
{
    return {false, std::move(instrument), pitch, 0.0f, timeMs};
}

// Records what a player sends; safe to call from a timer thread.
class RecordedNotes
{
public:
    NoteCallbacks callbacks()
    {
        return {
            [this](const std::string& instrument, int pitch, float velocity, double timeMs) {
                add(on(instrument, pitch, velocity, timeMs));
            },
            [this](const std::string& instrument, int pitch, double timeMs) { add(off(instrument, pitch, timeMs)); },
        };
    }

    // The events recorded since the last take.
    std::vector<NoteEvent> take()
    {
        const std::scoped_lock lock{mutex};
        return std::exchange(events, {});
    }

private:
    void add(NoteEvent event)
    {
        const std::scoped_lock lock{mutex};
        events.push_back(std::move(event));
    }

    std::mutex mutex;
    std::vector<NoteEvent> events;
};

// A leaf section holding the notes of one track.
inline Section leaf_with_notes(std::uint32_t trackId, std::vector<Note> notes,
                               MusicalTime length = durations::four_whole_notes)
{
    Section section;
    section.length = length;
    Clips clips;
    clips.clipByTrack[trackId] = std::move(notes);
    section.children = std::move(clips);
    return section;
}

inline Track track_playing(std::string instrument)
{
    Track track;
    track.settings.instrument = std::move(instrument);
    return track;
}
} // namespace orbelane::music::testing
