#pragma once

#include "engine/NoteCallbacks.h"
#include "model/MusicalTime.h"
#include "model/Project.h"
#include "model/Song.h"
#include "model/TrackQueries.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orbelane::music
{
// The stretch of the song that playback loops over.
struct PlayRange
{
    MusicalTime start;
    MusicalTime end = durations::whole_note;

    friend bool operator==(const PlayRange&, const PlayRange&) = default;
};

// Plays the song of a project. Each period hands out the next stretch of the song: a note-on
// for every note that starts in it and a note-off for every sounding note that ends there, each
// stamped with the millisecond at which it is due. The stamps lie on one continuous timeline,
// set where playing starts, where the position jumps, where it wraps and where the tempo
// changes: a period that runs late hands out a longer stretch, but a note not yet due keeps its
// time. At the end of the play range (the loop region, or the whole song when not looping) it
// continues from the range start.
//
// In real time a timer calls advance and the timeline is the wall clock; an offline render
// calls playStretch for each block, and the timeline is the one its blocks count. A period in
// real time never waits for an edit that holds the song: it skips the notes of its window. An
// offline block, which the host waits for, waits for the edit and plays every note due in it.
class ProjectPlayer
{
public:
    // Writes a tempo in quarter notes per minute into its argument, or leaves it.
    using TempoSource = std::function<void(double& bpm)>;

    // A note that received its note-on and not yet its note-off.
    struct PlayingEntry
    {
        std::string instrument;
        MusicalTime start;
        MusicalTime length;
        int pitch = 0;
        // When its note-on is due.
        double onMs = 0.0;
    };

    explicit ProjectPlayer(Project& project);
    virtual ~ProjectPlayer();
    ProjectPlayer(const ProjectPlayer&) = delete;
    ProjectPlayer& operator=(const ProjectPlayer&) = delete;

    // Timer thread: the whole work of one period that lasted elapsedMs, read from the clock.
    void advance(double elapsedMs);
    // The whole work of one block of an offline render: exactly the notes due from startMs up
    // to endMs on the block's timeline. Never sleeps and, once the song's instruments are
    // known, never allocates.
    void playStretch(double startMs, double endMs);
    // Ends every sounding note at timeMs; the next period starts the timeline anew where the
    // position stands.
    void endAllNotes(double timeMs);
    // The same where the clock changes (between an offline render and real time): the note-ons
    // of the sounding notes lay on the other timeline and have all been placed, so each ends at
    // timeMs, and no key waits for a note-off stamped there.
    void endAllNotesOfAnotherTimeline(double timeMs);

    // Follows the song's loop region, or its length when not looping; a position outside a
    // changed range moves to its start. In real time it keeps the range while an edit holds
    // the song.
    void updatePlayRange();

    // Any thread, the audio thread included: never waits. Start and end are each the last
    // stored; a reader on another thread may see one of a range that is being changed with
    // the other of the range before.
    PlayRange readPlayRange() const;

    // Set by the owner before the timer starts, never while it runs.
    NoteOnCallback noteOn = NoteCallbacks{}.noteOn;
    NoteOffCallback noteOff = NoteCallbacks{}.noteOff;
    // For the owner's outputs; the player itself never calls it.
    SessionSyncCallback sessionSync = [](double) {};
    // Called at the start of every period with its clock reading, before the period reads
    // playing: the owner may stop the player there, and the period then ends its notes.
    std::function<void(double nowMs)> beforePeriod = [](double) {};

    // Written by the editor, by the audio thread (host start and stop) and by the timer. A
    // position set while a period runs wins over the one the period arrives at.
    std::atomic<bool> playing{false};
    std::atomic<MusicalTime> position{MusicalTime{0}};

    // The song's tempo; in real time left unchanged while an edit holds the song.
    const TempoSource songBpm;
    // Where each period takes its tempo from: songBpm unless the owner puts another source in
    // front (the host's tempo), before the timer starts.
    TempoSource bpmSource;

protected:
    // The period at which the owner calls advance, when it has one (0 otherwise).
    double nominalPeriodMs = 0.0;

private:
    // How a period reads the song: an offline block waits for an edit, a real-time period
    // never does.
    enum class SongReads
    {
        tryOnly,
        wait
    };

    // Runs the query under the song's read lock; false when it did not run.
    template <typename Query>
    bool readSong(const Query& query);
    void endNotesOfAReplacedSong();
    void endNotesOfAReplacedSong(std::uint64_t replaced);
    bool followSongAndTransport();
    bool followTempo();
    std::optional<MusicalTime> ticksOfPeriod(double elapsedMs);
    bool timelineFallsBehindOrRunsAhead() const;
    MusicalTime startWindow();
    void playPeriod(MusicalTime periodStart, MusicalTime ticks);
    void wrapTo(MusicalTime rangeStart);
    void playWindow(MusicalTime ticks);
    void endNotesOutsideWindow(MusicalTime windowEnd);
    void endNotesEndingBy(MusicalTime time);
    template <typename Ends, typename EndMs>
    void endNotesWhere(const Ends& ends, const EndMs& endMs);
    void collectNotesInWindow(MusicalTime windowEnd);
    bool collectTrackNotes(std::size_t track, MusicalTime windowEnd);
    void startNote(const all_track_handles_with_settings::ResultEntry& track, const Note& note);
    void addPlayingEntry(const std::string& instrument, const Note& note, double onMs);
    void endNote(const PlayingEntry& entry, double timeMs);
    double noteOnTime(const std::string& instrument, int pitch, double onMs) const;
    struct KeyFreeTimes;
    KeyFreeTimes& keyFreeTimesOf(const std::string& instrument);
    std::size_t indexOfKeyFreeTimes(const std::string& instrument) const;
    void stopAllNotes(double timeMs);
    void storePlayRange(const PlayRange& range);
    void publishPosition(MusicalTime periodStart);
    void anchorAt(double timeMs, MusicalTime time);
    double timelineAt(MusicalTime time) const;

    // Written only by the thread that plays (the timer, or an offline block), read by any.
    std::atomic<MusicalTime> rangeStart{MusicalTime{0}};
    std::atomic<MusicalTime> rangeEnd{durations::whole_note};
    SongReads songReads = SongReads::tryOnly;
    double bpm = 120.0;
    Project& project;
    // The project's count of replaced songs as last seen: a change ends the sounding notes.
    std::uint64_t songsReplaced = 0;
    std::vector<all_track_handles_with_settings::ResultEntry> trackCache;
    std::vector<Note> noteCache;
    // A note that starts in the current window, and the track in trackCache that plays it.
    struct WindowNote
    {
        std::size_t track = 0;
        Note note;
    };
    // The notes that start in the current window, in the order they start.
    std::vector<WindowNote> windowNotes;
    // The first soundingCount entries sound; the slots after them wait to be reused, so that a
    // period allocates nothing once the song's instruments are known.
    std::vector<PlayingEntry> playingEntries;
    std::size_t soundingCount = 0;
    // By output and key, when the last note-off was due: a note-off moved behind its note-on
    // holds back the next note-on of its key on that output, and only there.
    struct KeyFreeTimes
    {
        std::string instrument;
        std::array<double, highest_midi_pitch + 1> lastNoteOffMs{};
    };
    // The first keyedOutputs entries are in use; the others wait with room for a name.
    std::vector<KeyFreeTimes> keyFreeTimes;
    std::size_t keyedOutputs = 0;
    // The clock when the current period began (an offline block: where it starts).
    double now = 0.0;
    // Elapsed time not yet turned into whole ticks.
    double carryMs = 0.0;
    double msPerTick = 0.0;
    // The timeline: the song's tick anchorTime is due at anchorMs, and every other tick
    // msPerTick later per tick. Unset while stopped, and where the tempo cannot be used.
    bool timelineSet = false;
    double anchorMs = 0.0;
    MusicalTime anchorTime;
    // Where the current period has got to; published to position when the period ends.
    MusicalTime cursor;
};
} // namespace orbelane::music
