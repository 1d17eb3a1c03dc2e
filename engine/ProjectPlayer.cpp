#include "engine/ProjectPlayer.h"

#include "model/NoteQueries.h"
#include "model/SongQueries.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace orbelane::music
{
namespace
{
constexpr std::size_t reserved_tracks = 24;
constexpr std::size_t reserved_notes = 24;
constexpr std::size_t reserved_playing_entries = 124;

// Below this a track counts as silent: it starts no notes.
constexpr float least_audible_volume = 1e-4f;

// A clock step (suspend, time adjustment) must not fire a burst of notes in one period.
constexpr double longest_period_ms = 250.0;

double clamp_elapsed(double elapsedMs)
{
    return std::isnan(elapsedMs) ? 0.0 : std::clamp(elapsedMs, 0.0, longest_period_ms);
}

// A tempo of 0, below 0 or not a number stands still rather than poisoning the arithmetic.
bool is_usable_tempo(double bpm)
{
    return std::isfinite(bpm) && bpm > 0.0;
}

double ms_per_tick(double bpm)
{
    return 4.0 * 60000.0 / bpm / static_cast<double>(ticks_per_whole_note);
}

std::int64_t whole_ticks_in(double ms, double bpm)
{
    const auto wholeNotesPerMs = bpm / 60000.0 * 0.25;
    return static_cast<std::int64_t>(wholeNotesPerMs * ms * static_cast<double>(ticks_per_whole_note));
}

PlayRange play_range_of(const Song& song)
{
    LoopRegion loop;
    looping{}(song, loop);
    if (loop.enabled)
        return {loop._start, loop._end};
    MusicalTime length;
    song_length{}(song, length);
    return {MusicalTime{0}, length};
}
} // namespace

ProjectPlayer::ProjectPlayer(Project& project)
    : songBpm([this](double& tempo) {
          this->project.song.tryRead([&tempo](const Song& song) { song_bpm{}(song, tempo); });
      }),
      bpmSource(songBpm),
      project(project)
{
    trackCache.reserve(reserved_tracks);
    noteCache.reserve(reserved_notes);
    playingEntries.reserve(reserved_playing_entries);
    updatePlayRange();
    bpmSource(bpm);
}

ProjectPlayer::~ProjectPlayer()
{
    playing = false;
}

void ProjectPlayer::advance(double elapsedMs)
{
    now = platform::now_ms();
    updatePlayRange();
    bpmSource(bpm);
    const auto ticks = ticksOfPeriod(clamp_elapsed(elapsedMs));
    if (!playing)
        stopAllNotes(0.0);
    else if (ticks)
        playPeriod(*ticks);
}

// Ticks are whole; the rest of the time is carried into the next period, so that the song
// keeps pace with the clock over any number of periods.
std::optional<MusicalTime> ProjectPlayer::ticksOfPeriod(double elapsedMs)
{
    if (!is_usable_tempo(bpm))
        return std::nullopt;
    msPerTick = ms_per_tick(bpm);
    const auto ticksA = whole_ticks_in(elapsedMs, bpm);
    const auto restMs = elapsedMs - static_cast<double>(ticksA) * msPerTick + carryMs;
    const auto ticksB = whole_ticks_in(restMs, bpm);
    carryMs = restMs - static_cast<double>(ticksB) * msPerTick;
    return MusicalTime{ticksA + ticksB};
}

void ProjectPlayer::playPeriod(MusicalTime ticks)
{
    const auto range = readPlayRange();
    const auto periodStart = position.load();
    cursor = periodStart;
    if (cursor >= range.end)
    {
        stopAllNotes(0.0);
        cursor = range.start;
    }
    else if (cursor + ticks > range.end)
        playAcrossRangeEnd(ticks, range);
    else
        playWindow(ticks, 0.0);
    publishPosition(periodStart);
}

void ProjectPlayer::playAcrossRangeEnd(MusicalTime ticks, const PlayRange& range)
{
    const auto beforeEnd = std::min(range.end - cursor, ticks);
    const auto endMs = static_cast<double>(beforeEnd.ticks()) * msPerTick;
    playWindow(beforeEnd, 0.0);
    stopAllNotes(endMs);
    cursor = range.start;
    playWindow(ticks - beforeEnd, endMs);
}

// A position set from outside while the period ran (a click on the timeline, a host stop)
// wins over the period's own.
void ProjectPlayer::publishPosition(MusicalTime periodStart)
{
    position.compare_exchange_strong(periodStart, cursor);
}

void ProjectPlayer::updatePlayRange()
{
    std::optional<PlayRange> wanted;
    project.song.tryRead([&wanted](const Song& song) { wanted = play_range_of(song); });
    if (!wanted || *wanted == readPlayRange())
        return;
    storePlayRange(*wanted);
    auto current = position.load();
    if (current < wanted->start || current > wanted->end)
        position.compare_exchange_strong(current, wanted->start);
}

PlayRange ProjectPlayer::readPlayRange() const
{
    const std::scoped_lock lock{rangeLock};
    return playRange;
}

void ProjectPlayer::storePlayRange(const PlayRange& range)
{
    const std::scoped_lock lock{rangeLock};
    playRange = range;
}

// The window is [cursor, cursor + ticks), due from now + offsetMs on.
void ProjectPlayer::playWindow(MusicalTime ticks, double offsetMs)
{
    if (ticks < 0)
        return;
    const auto windowEnd = cursor + ticks;
    endNotesLeavingWindow(windowEnd, offsetMs);
    startNotesInWindow(windowEnd, offsetMs);
    cursor = windowEnd;
}

// A note that ends inside the window ends on time; one that lies outside it altogether (the
// position jumped) ends at the window's start.
void ProjectPlayer::endNotesLeavingWindow(MusicalTime windowEnd, double offsetMs)
{
    std::erase_if(playingEntries, [&](const PlayingEntry& entry) {
        const auto entryEnd = entry.start + entry.length;
        const auto overlapsWindow = entryEnd >= cursor && entry.start <= windowEnd;
        if (overlapsWindow && entryEnd > windowEnd)
            return false;
        noteOff(entry.instrument, entry.pitch, overlapsWindow ? wallClockAt(entryEnd, offsetMs) : now + offsetMs);
        return true;
    });
}

// An edit in progress costs the notes of this window, never the timer's time.
void ProjectPlayer::startNotesInWindow(MusicalTime windowEnd, double offsetMs)
{
    trackCache.clear();
    project.song.tryRead([this](const Song& song) { all_track_handles_with_settings{}(song, trackCache); });
    for (const auto& track : trackCache)
        startTrackNotes(track, windowEnd, offsetMs);
}

void ProjectPlayer::startTrackNotes(const all_track_handles_with_settings::ResultEntry& track,
                                    MusicalTime windowEnd, double offsetMs)
{
    if (track.effectiveVolume < least_audible_volume)
        return;
    noteCache.clear();
    const notes_in_region question{track.track, cursor, windowEnd, lowest_midi_pitch, highest_midi_pitch};
    if (!project.song.tryRead([this, &question](const Song& song) { question(song, noteCache); }))
        return;
    for (const auto& note : noteCache)
    {
        if (note.position < cursor || note.position >= windowEnd)
            continue;
        const auto& instrument = track.settings.instrument;
        noteOn(instrument, note.pitch, clamp_velocity(note.velocity * track.effectiveVolume),
               wallClockAt(note.position, offsetMs));
        playingEntries.push_back({instrument, note.position, note.length, note.pitch});
    }
}

void ProjectPlayer::stopAllNotes(double offsetMs)
{
    for (const auto& entry : playingEntries)
        noteOff(entry.instrument, entry.pitch, now + offsetMs);
    playingEntries.clear();
}

double ProjectPlayer::wallClockAt(MusicalTime time, double offsetMs) const
{
    return now + offsetMs + static_cast<double>((time - cursor).ticks()) * msPerTick;
}
} // namespace orbelane::music
