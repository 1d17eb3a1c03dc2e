#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace orbelane::test_host
{
// The wall clock that Tessaro's plugins read, in milliseconds since 1970-01-01 UTC.
double wall_clock_ms();

// A stretch of wall-clock milliseconds that a moment is known to lie in.
struct ClockSpan
{
    double earliestMs = 0.0;
    double latestMs = 0.0;

    bool contains(double ms) const { return earliestMs <= ms && ms <= latestMs; }
    ClockSpan widenedBy(double ms) const { return {earliestMs - ms, latestMs + ms}; }

    // How much later one moment lies than another, each known to lie in its span.
    friend ClockSpan operator-(const ClockSpan& later, const ClockSpan& earlier)
    {
        return {later.earliestMs - earlier.latestMs, later.latestMs - earlier.earliestMs};
    }

    friend std::ostream& operator<<(std::ostream& out, const ClockSpan& span)
    {
        return out << "[" << juce::String(span.earliestMs, 3) << " ms, " << juce::String(span.latestMs, 3) << " ms]";
    }
};

// For EXPECT_TRUE: whether ms lies in the span, with both in the message when it does not.
::testing::AssertionResult lies_in(double ms, const ClockSpan& span);

// A MIDI message with its position in samples from the start of a run.
struct TimedMidi
{
    juce::int64 sample = 0;
    juce::MidiMessage message;
};

// One call of the plugin: the samples of its block, and the wall clock read just before the
// call and just after it.
struct BlockCall
{
    juce::int64 start = 0;
    int length = 0;
    double calledMs = 0.0;
    double returnedMs = 0.0;
};

// What a plugin put out during a run.
struct Recording
{
    juce::AudioBuffer<float> audio; // one channel per output channel
    std::vector<TimedMidi> midi;
    std::vector<BlockCall> calls;
    double sampleRate = 0.0;

    // The wall-clock moments an event at the sample may have been due at, for a plugin that
    // reads the clock once in each call and lets its block end at that moment, rounding a due
    // time to a sample either way: sample k of a block of n stands for n − k samples before the
    // reading, which lies somewhere in the call. An event that fell due between two readings
    // goes at the first sample of the later block; the first block's may have fallen due at any
    // time before the run. However late the host's calls come, the due time lies in the span.
    ClockSpan clockSpanOf(juce::int64 sample) const;
};
} // namespace orbelane::test_host
