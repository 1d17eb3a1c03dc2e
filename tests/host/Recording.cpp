/*
 * Reads the wall clock, turns a span miss into a gtest failure that prints both values, and works
 * out from the block call that held a recorded sample which wall-clock moments it may stand for.
 */
#include "tests/host/Recording.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <stdexcept>

namespace orbelane::test_host
{
double wall_clock_ms()
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double, std::milli>(sinceEpoch).count();
}

::testing::AssertionResult lies_in(double ms, const ClockSpan& span)
{
    if (span.contains(ms))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << juce::String(ms, 3) << " ms lies outside " << span;
}

ClockSpan Recording::clockSpanOf(juce::int64 sample) const
{
    const auto call = std::find_if(calls.begin(), calls.end(), [sample](const BlockCall& candidate) {
        return sample >= candidate.start && sample < candidate.start + candidate.length;
    });
    if (call == calls.end())
        throw std::out_of_range("no block of the run holds sample " + std::to_string(sample));
    const auto msPerSample = 1000.0 / sampleRate;
    const auto samplesBeforeEnd = static_cast<double>(call->start + call->length - sample);
    // One sample of slack before the reading and two after it; with 1 ms samples, sample 5 of a
    // 10-sample block called at 100 and back at 101 ms gives [94, 98].
    ClockSpan span{call->calledMs - (samplesBeforeEnd + 1.0) * msPerSample,
                   call->returnedMs - (samplesBeforeEnd - 2.0) * msPerSample};
    // A block's first sample also takes events due since one sample before the previous call; the
    // first block's has no lower bound.
    if (sample == call->start)
        span.earliestMs = call == calls.begin() ? -std::numeric_limits<double>::infinity()
                                                : std::min(span.earliestMs, std::prev(call)->calledMs - msPerSample);
    return span;
}
} // namespace orbelane::test_host
