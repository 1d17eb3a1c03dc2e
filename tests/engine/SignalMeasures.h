#pragma once

#include <optional>
#include <span>

namespace orbelane::music::testing
{
// The fundamental frequency of a periodic signal, by normalised autocorrelation over lags for
// minHz to maxHz: the shortest lag whose correlation comes within 10 % of the best one (so an
// octave below is not taken for the fundamental), refined between samples by a parabola.
std::optional<double> fundamental_hz(std::span<const float> signal, double sampleRate, double minHz = 100.0,
                                     double maxHz = 1000.0);

// The index of the first sample louder than threshold.
std::optional<int> onset(std::span<const float> signal, float threshold = 1.0e-6f);

double rms(std::span<const float> signal);
} // namespace orbelane::music::testing
