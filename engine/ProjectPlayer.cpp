#include "engine/ProjectPlayer.h"

#include "engine/BlockPlacement.h"
#include "model/NoteQueries.h"
#include "model/SongQueries.h"
#include "model/TempoRange.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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
    : songBpm([this](double& tempo) { readSong([&tempo](const Song& song) { song_bpm{}(song, tempo); }); }),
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
    keyFreeTimes.resize(reserved_tracks);
    for (auto& times : keyFreeTimes)
        times.instrument.reserve(reserved_instrument_length);
    updatePlayRange();
    bpmSource(bpm);
}

ProjectPlayer::~ProjectPlayer()
{
    playing = false;
}

void ProjectPlayer::advance(double elapsedMs)
{
    songReads = SongReads::tryOnly;
    now = platform::now_ms();
    beforePeriod(now);
    if (!followSongAndTransport())
        return;
    if (timelineSet && timelineFallsBehindOrRunsAhead())
        timelineSet = false;
    // A period that starts the timeline covers one period from now, as every later one does,
    // not the time that passed while the player stood still (which after the timer started
    // counts from the player's construction).
    const auto starting = !timelineSet && nominalPeriodMs > 0.0;
    const auto ticks = ticksOfPeriod(clamp_elapsed(starting ? nominalPeriodMs : elapsedMs));
    if (!ticks)
        return;
    const auto periodStart = startWindow();
    playPeriod(periodStart, *ticks);
}

void ProjectPlayer::playStretch(double startMs, double endMs)
{
    songReads = SongReads::wait;
    now = startMs;
    if (!followSongAndTransport() || !followTempo())
        return;
    const auto periodStart = startWindow();
    // Every note due before the block's end, none due at it or after.
    const auto ticksLeft = std::ceil((endMs - timelineAt(cursor)) / msPerTick);
    const auto ticks = ticksLeft > 0.0 ? static_cast<std::int64_t>(ticksLeft) : std::int64_t{0};
    playPeriod(periodStart, MusicalTime{ticks});
}

// What every period does first, at now: a replaced song's notes end, the range and the tempo
// are read, and a stopped player ends what sounds. Whether the period plays on.
bool ProjectPlayer::followSongAndTransport()
{
    endNotesOfAReplacedSong();
    updatePlayRange();
    bpmSource(bpm);
    if (playing)
        return true;
    endAllNotes(now);
    return false;
}

void ProjectPlayer::endAllNotes(double timeMs)
{
    stopAllNotes(timeMs);
    timelineSet = false;
}

void ProjectPlayer::endAllNotesOfAnotherTimeline(double timeMs)
{
    for (std::size_t i = 0; i < soundingCount; ++i)
        playingEntries[i].onMs = timeMs - shortest_note_ms;
    keyedOutputs = 0;
    endAllNotes(timeMs);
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
        stopAllNotes(now);
    }
}

// A tempo change keeps the timeline continuous: the ticks handed out so far keep their times
// and the new tempo counts from the end of the last window. False, and no timeline, while the
// tempo stands still.
bool ProjectPlayer::followTempo()
{
    const auto tempo = playable_tempo(bpm);
    if (!tempo)
    {
        carryMs = 0.0;
        timelineSet = false;
        return false;
    }
    const auto tickMs = ms_per_tick(*tempo);
    if (tickMs != msPerTick)
    {
        // The part of a tick still to come stays that part of a tick: time that passed under a
        // slow tempo must not come out at once under a fast one.
        carryMs = msPerTick > 0.0 ? std::clamp(carryMs / msPerTick, 0.0, 1.0) * tickMs : 0.0;
        if (timelineSet)
            anchorAt(timelineAt(cursor), cursor);
        msPerTick = tickMs;
    }
    return true;
}

// Ticks are whole; the rest of the time is carried into the next period, so that the song
// keeps pace with the clock over any number of periods.
std::optional<MusicalTime> ProjectPlayer::ticksOfPeriod(double elapsedMs)
{
    if (!followTempo())
        return std::nullopt;
    const auto tempo = *playable_tempo(bpm);
    const auto ticksA = whole_ticks_in(elapsedMs, tempo);
    const auto restMs = elapsedMs - static_cast<double>(ticksA) * msPerTick + carryMs;
    const auto ticksB = whole_ticks_in(restMs, tempo);
    carryMs = restMs - static_cast<double>(ticksB) * msPerTick;
    return MusicalTime{ticksA + ticksB};
}

// Beyond what the outputs still play late, or further ahead than a period reaches: the timer
// stalled or the clock stepped, and the song takes up again from now where it stands.
bool ProjectPlayer::timelineFallsBehindOrRunsAhead() const
{
    const auto leadMs = timelineAt(cursor) - now;
    return leadMs < -lateToleranceMs || leadMs > longest_period_ms;
}

// The position moved from outside (a click on the timeline, a host stop, a changed range)
// since the last period, or the timeline is unset: the song takes up from the position, due now.
MusicalTime ProjectPlayer::startWindow()
{
    const auto periodStart = position.load();
    if (!timelineSet || periodStart != cursor)
        anchorAt(now, periodStart);
    cursor = periodStart;
    return periodStart;
}

void ProjectPlayer::playPeriod(MusicalTime periodStart, MusicalTime ticks)
{
    const auto range = readPlayRange();
    if (range.end <= range.start)
    {
        stopAllNotes(now);
        cursor = range.start;
        anchorAt(now, cursor);
    }
    else
    {
        if (cursor > range.end)
        {
            stopAllNotes(now);
            wrapTo(range.start);
        }
        auto rest = ticks;
        while (cursor + rest > range.end)
        {
            const auto beforeEnd = range.end - cursor;
            playWindow(beforeEnd);
            stopAllNotes(timelineAt(range.end));
            wrapTo(range.start);
            rest = rest - beforeEnd;
        }
        playWindow(rest);
    }
    publishPosition(periodStart);
}

// The range start follows the range end on the timeline without a gap.
void ProjectPlayer::wrapTo(MusicalTime rangeStart)
{
    anchorAt(timelineAt(cursor), rangeStart);
    cursor = rangeStart;
}

// A position set from outside while the period ran (a click on the timeline, a host stop)
// wins over the period's own.
void ProjectPlayer::publishPosition(MusicalTime periodStart)
{
    position.compare_exchange_strong(periodStart, cursor);
}

template <typename Query>
bool ProjectPlayer::readSong(const Query& query)
{
    if (songReads == SongReads::tryOnly)
        return project.song.tryRead(query);
    project.song.read(query);
    return true;
}

void ProjectPlayer::updatePlayRange()
{
    std::optional<PlayRange> wanted;
    readSong([&wanted](const Song& song) { wanted = play_range_of(song); });
    if (!wanted || *wanted == readPlayRange())
        return;
    storePlayRange(*wanted);
    auto current = position.load();
    if (current < wanted->start || current > wanted->end)
        position.compare_exchange_strong(current, wanted->start);
}

PlayRange ProjectPlayer::readPlayRange() const
{
    return {rangeStart.load(), rangeEnd.load()};
}

void ProjectPlayer::storePlayRange(const PlayRange& range)
{
    rangeStart = range.start;
    rangeEnd = range.end;
}

// The window is [cursor, cursor + ticks). Its notes start in the order of the song, each after
// the note-offs due by then, so that a note-off and a note-on of one moment reach the outputs
// in that order, with one time stamp. A note that ends where the window ends waits for the
// next window, which starts the notes of that moment.
void ProjectPlayer::playWindow(MusicalTime ticks)
{
    if (ticks < 0)
        return;
    const auto windowEnd = cursor + ticks;
    endNotesOutsideWindow(windowEnd);
    collectNotesInWindow(windowEnd);
    for (const auto& [track, note] : windowNotes)
    {
        endNotesEndingBy(note.position);
        startNote(trackCache[track], note);
    }
    endNotesEndingBy(windowEnd - 1);
    cursor = windowEnd;
}

// Notes that lie outside the window altogether (the position jumped) end at its start.
void ProjectPlayer::endNotesOutsideWindow(MusicalTime windowEnd)
{
    const auto outside = [this, windowEnd](const PlayingEntry& entry) {
        return entry.start + entry.length < cursor || entry.start > windowEnd;
    };
    const auto windowStartMs = timelineAt(cursor);
    endNotesWhere(outside, [windowStartMs](const PlayingEntry&) { return windowStartMs; });
}

// Notes of the window that end at time or before it end on time.
void ProjectPlayer::endNotesEndingBy(MusicalTime time)
{
    const auto ended = [time](const PlayingEntry& entry) { return entry.start + entry.length <= time; };
    const auto endMs = [this](const PlayingEntry& entry) { return timelineAt(entry.start + entry.length); };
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

// In real time an edit in progress costs the notes of this window, never the timer's time. The
// notes of all tracks, sorted by where they start; those of one moment keep the order of the
// tracks. The count of replaced songs is read under the lock that the song is read under: a song
// swapped in since the period began ends the notes of the one before before its own notes start,
// and a song swapped in between two reads starts nothing in this window.
void ProjectPlayer::collectNotesInWindow(MusicalTime windowEnd)
{
    windowNotes.clear();
    auto replaced = songsReplaced;
    if (!readSong([this, &replaced](const Song& song) {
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
    if (!readSong([this, &question, &sameSong](const Song& song) {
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

void ProjectPlayer::startNote(const all_track_handles_with_settings::ResultEntry& track, const Note& note)
{
    const auto& instrument = track.settings.instrument;
    const auto onMs = noteOnTime(instrument, note.pitch, timelineAt(note.position));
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

// A period stamps its notes up to one period ahead of its start: a stop or a jump there must
// not end a note before it starts, or the note would hang.
void ProjectPlayer::endNote(const PlayingEntry& entry, double timeMs)
{
    const auto offMs = std::max(timeMs, entry.onMs + shortest_note_ms);
    noteOff(entry.instrument, entry.pitch, offMs);
    if (!is_midi_pitch(entry.pitch))
        return;
    keyFreeTimesOf(entry.instrument).lastNoteOffMs[static_cast<std::size_t>(entry.pitch)] = offMs;
}

ProjectPlayer::KeyFreeTimes& ProjectPlayer::keyFreeTimesOf(const std::string& instrument)
{
    const auto index = indexOfKeyFreeTimes(instrument);
    if (index < keyedOutputs)
        return keyFreeTimes[index];
    if (keyedOutputs == keyFreeTimes.size())
        keyFreeTimes.emplace_back();
    auto& added = keyFreeTimes[keyedOutputs++];
    added.instrument = instrument;
    added.lastNoteOffMs.fill(0.0);
    return added;
}

// keyedOutputs when the output has no entry yet.
std::size_t ProjectPlayer::indexOfKeyFreeTimes(const std::string& instrument) const
{
    for (std::size_t i = 0; i < keyedOutputs; ++i)
        if (keyFreeTimes[i].instrument == instrument)
            return i;
    return keyedOutputs;
}

// A note-off moved behind its note-on (a stop or a jump right after the note-on) may lie after
// the next note-on of its key on that output: that note-on waits for it. A note-off further
// ahead than any period reaches comes from a clock that stepped back, and holds nothing up.
double ProjectPlayer::noteOnTime(const std::string& instrument, int pitch, double onMs) const
{
    const auto index = indexOfKeyFreeTimes(instrument);
    if (!is_midi_pitch(pitch) || index == keyedOutputs)
        return onMs;
    const auto keyFreeMs = keyFreeTimes[index].lastNoteOffMs[static_cast<std::size_t>(pitch)];
    return keyFreeMs > onMs && keyFreeMs - onMs <= longest_period_ms ? keyFreeMs : onMs;
}

void ProjectPlayer::stopAllNotes(double timeMs)
{
    for (std::size_t i = 0; i < soundingCount; ++i)
        endNote(playingEntries[i], timeMs);
    soundingCount = 0;
}

void ProjectPlayer::anchorAt(double timeMs, MusicalTime time)
{
    anchorMs = timeMs;
    anchorTime = time;
    timelineSet = true;
}

double ProjectPlayer::timelineAt(MusicalTime time) const
{
    return anchorMs + static_cast<double>((time - anchorTime).ticks()) * msPerTick;
}
} // namespace orbelane::music
