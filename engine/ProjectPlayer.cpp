#include "engine/ProjectPlayer.h"

#include "model/NoteQueries.h"
#include "model/SongQueries.h"
#include "model/TempoRange.h"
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
constexpr std::size_t reserved_window_notes = 124;
// Room in each playing entry for an instrument string: a SoundFont file name or a Track
// plugin's id fits, so a note-on copies its instrument without allocating.
constexpr std::size_t reserved_instrument_length = 64;

// Below this a track counts as silent: it starts no notes.
constexpr float least_audible_volume = 1e-4f;

// The outputs place a note-on one sample after its time and a note-off one sample before:
// a note sounds at least this long, so that its note-off always follows its note-on.
constexpr double shortest_note_ms = 1.0;

// A clock step (suspend, time adjustment) must not fire a burst of notes in one period.
constexpr double longest_period_ms = 250.0;

double clamp_elapsed(double elapsedMs)
{
    return std::isnan(elapsedMs) ? 0.0 : std::clamp(elapsedMs, 0.0, longest_period_ms);
}

// A tempo of 0, below 0 or not a finite number stands still; any other is held within the
// tempos a song may have, so that a tick always lasts a finite, non-zero time.
std::optional<double> playable_tempo(double bpm)
{
    if (!std::isfinite(bpm) || bpm <= 0.0)
        return std::nullopt;
    return std::clamp(bpm, lowest_bpm, highest_bpm);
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
      project(project),
      songsReplaced(project.songsReplaced.load())
{
    trackCache.reserve(reserved_tracks);
    noteCache.reserve(reserved_notes);
    windowNotes.reserve(reserved_window_notes);
    playingEntries.resize(reserved_playing_entries);
    for (auto& entry : playingEntries)
        entry.instrument.reserve(reserved_instrument_length);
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
    beforePeriod(now);
    endNotesOfAReplacedSong();
    updatePlayRange();
    bpmSource(bpm);
    const bool play = playing;
    // A period that starts playback covers one period from now, as every later one does,
    // not the time that passed while the player stood still (which after the timer started
    // counts from the player's construction).
    const auto starting = play && !playedLastPeriod && nominalPeriodMs > 0.0;
    playedLastPeriod = play;
    const auto ticks = ticksOfPeriod(clamp_elapsed(starting ? nominalPeriodMs : elapsedMs));
    if (!play)
        stopAllNotes(0.0);
    else if (ticks)
        playPeriod(*ticks);
}

// The notes of a song that is gone (New, Open, a restored state) end at once, not at their
// scheduled ends.
void ProjectPlayer::endNotesOfAReplacedSong()
{
    endNotesOfAReplacedSong(project.songsReplaced.load());
}

void ProjectPlayer::endNotesOfAReplacedSong(std::uint64_t replaced)
{
    if (replaced != songsReplaced)
    {
        songsReplaced = replaced;
        stopAllNotes(0.0);
    }
}

// Ticks are whole; the rest of the time is carried into the next period, so that the song
// keeps pace with the clock over any number of periods.
std::optional<MusicalTime> ProjectPlayer::ticksOfPeriod(double elapsedMs)
{
    const auto tempo = playable_tempo(bpm);
    if (!tempo)
    {
        carryMs = 0.0;
        return std::nullopt;
    }
    const auto tickMs = ms_per_tick(*tempo);
    // The part of a tick still to come stays that part of a tick when the tempo changes: time
    // that passed under a slow tempo must not come out at once under a fast one.
    if (tickMs != msPerTick)
        carryMs = msPerTick > 0.0 ? std::clamp(carryMs / msPerTick, 0.0, 1.0) * tickMs : 0.0;
    msPerTick = tickMs;
    const auto ticksA = whole_ticks_in(elapsedMs, *tempo);
    const auto restMs = elapsedMs - static_cast<double>(ticksA) * msPerTick + carryMs;
    const auto ticksB = whole_ticks_in(restMs, *tempo);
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

// The window is [cursor, cursor + ticks), due from now + offsetMs on. Its notes start in the
// order of the song, each after the note-offs due by then, so that a note-off and a note-on of
// one moment reach the outputs in that order, with one time stamp. A note that ends where the
// window ends waits for the next window, which starts the notes of that moment: a period's
// stamps differ from the next one's by the timer's jitter.
void ProjectPlayer::playWindow(MusicalTime ticks, double offsetMs)
{
    if (ticks < 0)
        return;
    const auto windowEnd = cursor + ticks;
    endNotesOutsideWindow(windowEnd, offsetMs);
    collectNotesInWindow(windowEnd);
    for (const auto& [track, note] : windowNotes)
    {
        endNotesEndingBy(note.position, offsetMs);
        startNote(trackCache[track], note, offsetMs);
    }
    endNotesEndingBy(windowEnd - 1, offsetMs);
    cursor = windowEnd;
}

// Notes that lie outside the window altogether (the position jumped) end at its start.
void ProjectPlayer::endNotesOutsideWindow(MusicalTime windowEnd, double offsetMs)
{
    const auto outside = [this, windowEnd](const PlayingEntry& entry) {
        return entry.start + entry.length < cursor || entry.start > windowEnd;
    };
    endNotesWhere(outside, [this, offsetMs](const PlayingEntry&) { return now + offsetMs; });
}

// Notes of the window that end at time or before it end on time.
void ProjectPlayer::endNotesEndingBy(MusicalTime time, double offsetMs)
{
    const auto ended = [time](const PlayingEntry& entry) { return entry.start + entry.length <= time; };
    const auto endMs = [this, offsetMs](const PlayingEntry& entry) {
        return wallClockAt(entry.start + entry.length, offsetMs);
    };
    endNotesWhere(ended, endMs);
}

// Entries that stay move to the front by swapping, in their order, so that no slot loses its
// string's storage.
template <typename Ends, typename EndMs>
void ProjectPlayer::endNotesWhere(const Ends& ends, const EndMs& endMs)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < soundingCount; ++i)
    {
        const auto& entry = playingEntries[i];
        if (ends(entry))
        {
            endNote(entry, endMs(entry));
            continue;
        }
        if (kept != i)
            std::swap(playingEntries[kept], playingEntries[i]);
        ++kept;
    }
    soundingCount = kept;
}

// An edit in progress costs the notes of this window, never the timer's time. The notes of all
// tracks, sorted by where they start; those of one moment keep the order of the tracks. The
// count of replaced songs is read under the lock that the song is read under: a song swapped in
// since the period began ends the notes of the one before before its own notes start, and a
// song swapped in between two reads starts nothing in this window.
void ProjectPlayer::collectNotesInWindow(MusicalTime windowEnd)
{
    windowNotes.clear();
    auto replaced = songsReplaced;
    if (!project.song.tryRead([this, &replaced](const Song& song) {
            replaced = project.songsReplaced.load();
            all_track_handles_with_settings{}(song, trackCache);
        }))
        return;
    endNotesOfAReplacedSong(replaced);
    for (std::size_t track = 0; track < trackCache.size(); ++track)
        if (!collectTrackNotes(track, windowEnd))
        {
            windowNotes.clear();
            return;
        }
    std::sort(windowNotes.begin(), windowNotes.end(), [](const WindowNote& a, const WindowNote& b) {
        return a.note.position != b.note.position ? a.note.position < b.note.position : a.track < b.track;
    });
}

// False when the song read is no longer the one whose tracks were read.
bool ProjectPlayer::collectTrackNotes(std::size_t track, MusicalTime windowEnd)
{
    if (trackCache[track].effectiveVolume < least_audible_volume)
        return true;
    noteCache.clear();
    const notes_in_region question{trackCache[track].track, cursor, windowEnd, lowest_midi_pitch, highest_midi_pitch};
    auto sameSong = true;
    if (!project.song.tryRead([this, &question, &sameSong](const Song& song) {
            sameSong = project.songsReplaced.load() == songsReplaced;
            if (sameSong)
                question(song, noteCache);
        }))
        return true;
    if (!sameSong)
        return false;
    for (const auto& note : noteCache)
        if (note.position >= cursor && note.position < windowEnd)
            windowNotes.push_back({track, note});
    return true;
}

void ProjectPlayer::startNote(const all_track_handles_with_settings::ResultEntry& track, const Note& note,
                              double offsetMs)
{
    const auto& instrument = track.settings.instrument;
    const auto onMs = noteOnTime(note.pitch, wallClockAt(note.position, offsetMs));
    noteOn(instrument, note.pitch, clamp_velocity(note.velocity * track.effectiveVolume), onMs);
    addPlayingEntry(instrument, note, onMs);
}

void ProjectPlayer::addPlayingEntry(const std::string& instrument, const Note& note, double onMs)
{
    if (soundingCount == playingEntries.size())
        playingEntries.emplace_back();
    auto& entry = playingEntries[soundingCount++];
    entry.instrument = instrument;
    entry.start = note.position;
    entry.length = note.length;
    entry.pitch = note.pitch;
    entry.onMs = onMs;
}

// A period stamps its notes up to one period ahead of its start, and the timer may wake the
// next one early: a stop, a jump or a wrap there must not end a note before it starts, or the
// note would hang.
void ProjectPlayer::endNote(const PlayingEntry& entry, double timeMs)
{
    const auto offMs = std::max(timeMs, entry.onMs + shortest_note_ms);
    noteOff(entry.instrument, entry.pitch, offMs);
    if (is_midi_pitch(entry.pitch))
        lastNoteOffMs[static_cast<std::size_t>(entry.pitch)] = offMs;
}

// After a long period the next one stamps from a time before the end of the long one, so a
// note-off moved behind its note-on may lie after the next note-on of its key: that note-on
// waits for it. A note-off further ahead than any period reaches comes from a clock that
// stepped back, and holds nothing up.
double ProjectPlayer::noteOnTime(int pitch, double onMs) const
{
    if (!is_midi_pitch(pitch))
        return onMs;
    const auto keyFreeMs = lastNoteOffMs[static_cast<std::size_t>(pitch)];
    return keyFreeMs > onMs && keyFreeMs - onMs <= longest_period_ms ? keyFreeMs : onMs;
}

void ProjectPlayer::stopAllNotes(double offsetMs)
{
    for (std::size_t i = 0; i < soundingCount; ++i)
        endNote(playingEntries[i], now + offsetMs);
    soundingCount = 0;
}

double ProjectPlayer::wallClockAt(MusicalTime time, double offsetMs) const
{
    return now + offsetMs + static_cast<double>((time - cursor).ticks()) * msPerTick;
}
} // namespace orbelane::music
