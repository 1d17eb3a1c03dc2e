#pragma once

#include "engine/ProjectPlayer.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <mutex>

namespace orbelane::music
{
// The project player driven by a high-resolution timer in real time, and by the owner's audio
// blocks while the host renders offline. The owner connects the callbacks and the tempo source,
// then starts the timer with periodMs; it runs for the player's whole life.
class HighResProjectPlayer : public ProjectPlayer, public juce::HighResolutionTimer
{
public:
    static constexpr int periodMs = 17;
    // The timer thread's real-time priority where the system grants one: above every ordinary
    // thread, since a period starved by other work hands its notes out late, and below the
    // hosts' audio threads in real time. Nothing waits for the timer then; an offline block
    // may, for one period at most.
    static constexpr int timerPriority = 10;

    explicit HighResProjectPlayer(Project& project);
    // Stops the timer before anything the timer thread touches goes away.
    ~HighResProjectPlayer() override;

    // Never waits: a period that finds an offline block or a switch of timelines at work is
    // skipped, and the next one covers its time.
    void hiResTimerCallback() override;

    // The audio thread, at each block of an offline render and before anything of the block
    // can start the player: the first such block takes the timeline over from the timer, so
    // that no timer period plays a stretch of the render on the wall clock. The notes sounding
    // then end at nowMs (the wall clock). Whether this block took it over. Waits at most for a
    // timer period in progress.
    bool takeOverFromTheTimer(double nowMs);
    // The audio thread, once it took the timeline over: plays exactly the stretch of the song
    // that the block from startMs to endMs stands for, the song taking up from its position.
    void playOfflineBlock(double startMs, double endMs);
    // The audio thread, offline: the song starts again from `from` at startMs, and what the
    // blocks before played ends there, as on another timeline.
    void restartOffline(MusicalTime from, double startMs);
    // The audio thread, back in real time: the notes of the offline render end at nowMs (the
    // wall clock), and the timer's next period takes the song up from its position. Never
    // waits: while a timer period is at work it leaves the switch to the next block.
    void returnToRealTime(double nowMs);
    bool isOffline() const { return offline; }

    // Called under the player's lock at a switch, after the notes sounding then have ended, with
    // whether the player plays offline from now on. Set before the timer starts.
    std::function<void(bool offline)> switchedTimeline = [](bool) {};

private:
    double lastTickMs;
    bool priorityAsked = false;
    // Whose the timeline is: the timer's, or the audio thread's while offline.
    std::atomic<bool> offline{false};
    // Held for a whole period, by the timer or by an offline block. Only threads that the host
    // waits for offline wait for it; in real time it is only tried, so that no thread spins or
    // sleeps on a thread of lower priority.
    std::mutex periodLock;
};
} // namespace orbelane::music
