/*
 * Maps event time stamps onto sample offsets inside the window of milliseconds that an audio block
 * covers.
 */
#include "engine/BlockPlacement.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

namespace orbelane::music
{
BlockWindow BlockWindow::endingAt(double endMs, int numSamples, double sampleRate)
{
    // At 48000 Hz, 480 samples span 10 ms, about 0.0208 ms per sample.
    const auto blockMs = 1000.0 / sampleRate * numSamples;
    return {endMs - blockMs, endMs, blockMs / numSamples, numSamples};
}

BlockWindow BlockWindow::endingNow(int numSamples, double sampleRate)
{
    return endingAt(platform::now_ms(), numSamples, sampleRate);
}

double resolve_due_now(double timeMs)
{
    // Any stamp equal to dueNow, which is exactly 0, takes the wall clock's current time.
    return timeMs == dueNow ? platform::now_ms() : timeMs;
}

namespace
{
int sample_in_block(double timeMs, bool isNoteOff, const BlockWindow& block)
{
    const auto nudge = isNoteOff ? -1.0 : 1.0;
    // The time lies inside the block, so this stays within a sample of 0 … numSamples.
    const auto exact = std::max(0.0, timeMs - block.startMs) / block.msPerSample + nudge;
    return std::clamp(static_cast<int>(exact), 0, block.numSamples - 1);
}
} // namespace

Placement place_in_block(double timeMs, bool isNoteOff, const BlockWindow& block)
{
    using enum Placement::Verdict;
    if (!std::isfinite(timeMs))
        return {expired};
    if (timeMs > block.endMs)
        return {pending};
    if (timeMs >= block.startMs)
        return {play, sample_in_block(timeMs, isNoteOff, block)};
    // An event earlier than the block is handled here: with the block ending at 1000, a note-on
    // due at 860 is 140 ms late and plays at sample 0, while one due at 840 expires.
    if (isNoteOff || std::abs(timeMs - block.endMs) <= lateToleranceMs)
        return {play, 0};
    return {expired};
}
} // namespace orbelane::music
