#pragma once

#include "tests/host/ScriptedPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace orbelane::music::track_plugins::testing
{
// A MIDI event put out by a plugin, with the wall-clock millisecond its sample stands for: a
// block stands for the blockSize samples up to the moment its callback started.
struct TimedMidiEvent
{
    double atMs = 0.0;
    juce::MidiMessage message;
};

struct PairedRecording
{
    std::vector<TimedMidiEvent> main;
    std::vector<TimedMidiEvent> track;
    // Main's left channel, block after block, without the time the host stalled.
    std::vector<float> mainLeft;
    // How late each callback started against its real-time deadline.
    std::vector<double> callbackLateMs;
    bool realtimePriority = false;
};

// Tessaro Main and a Tessaro Track in one host, as a DAW runs two tracks: one audio thread
// (at real-time priority when the system grants it) calls both, block after block, paced by
// the clock; Main sees a transport that plays at 120 quarter notes per minute. Both must be
// prepared with sampleRate and blockSize. The calling thread runs the message loop meanwhile.
PairedRecording run_together(juce::AudioProcessor& main, juce::AudioProcessor& track, double seconds,
                             double sampleRate, int blockSize);

// What the host does, by the sample of the run at which a block starts: the transport it shows
// Main, and how long before that block it calls no plugin at all, as a host whose audio stalls.
struct HostScript
{
    test_host::PlayHeadScript transport = test_host::steady_transport(true, 120.0);
    std::function<double(juce::int64 blockStart)> stallMsBefore = [](juce::int64) { return 0.0; };
};

// The same run with the host's transport and stalls scripted; the pacing goes on from the end of
// a stall.
PairedRecording run_together(juce::AudioProcessor& main, juce::AudioProcessor& track, double seconds,
                             double sampleRate, int blockSize, const HostScript& host);
} // namespace orbelane::music::track_plugins::testing
