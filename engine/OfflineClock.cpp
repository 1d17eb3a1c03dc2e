#include "engine/OfflineClock.h"

namespace orbelane::music
{
// Counted in whole samples from the origin, so that no rounding piles up over a long render.
BlockWindow OfflineClock::nextBlock(double nowMs, int numSamples, double sampleRate, bool restart)
{
    if (restart || sampleRate != rate)
    {
        originMs = nowMs;
        rate = sampleRate;
        samples = 0;
    }
    const auto startMs = msAt(samples);
    samples += numSamples;
    const auto endMs = msAt(samples);
    return {startMs, endMs, (endMs - startMs) / numSamples, numSamples};
}

double OfflineClock::msAt(std::int64_t sample) const
{
    return originMs + static_cast<double>(sample) * 1000.0 / rate;
}
} // namespace orbelane::music
