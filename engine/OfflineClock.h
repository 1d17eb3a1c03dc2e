#pragma once

#include "engine/BlockPlacement.h"

#include <cstdint>

namespace orbelane::music
{
// The time of an offline render: the samples rendered since it began, counted from the wall
// clock's reading at its first block, so that what the real-time outputs stamped just before
// still finds its place.
class OfflineClock
{
public:
    // The block that follows the last one; a new render (restart) or a new sample rate starts
    // counting again from nowMs. numSamples > 0 and sampleRate > 0.
    BlockWindow nextBlock(double nowMs, int numSamples, double sampleRate, bool restart);

private:
    double msAt(std::int64_t sample) const;

    double originMs = 0.0;
    double rate = 0.0;
    std::int64_t samples = 0;
};
} // namespace orbelane::music
