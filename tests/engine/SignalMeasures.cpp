/*
 * Measures test signals: pitch by normalised autocorrelation, the first sample louder than a
 * threshold, and root-mean-square level. fundamental_hz scores every lag in its range with
 * correlation, then hands the chosen peak to refined_lag for a fraction-of-a-sample correction.
 */
#include "SignalMeasures.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orbelane::music::testing
{
namespace
{
double correlation(std::span<const float> signal, int lag)
{
    // Needs lag below the signal's length; fundamental_hz ensures at least half the signal
    // overlaps itself.
    const auto length = signal.size() - static_cast<std::size_t>(lag);
    double product = 0.0;
    double early = 0.0;
    double late = 0.0;
    for (std::size_t i = 0; i < length; ++i)
    {
        const double a = signal[i];
        const double b = signal[i + static_cast<std::size_t>(lag)];
        product += a * b;
        early += a * a;
        late += b * b;
    }
    // A silent stretch on either side yields 0 instead of dividing by zero.
    return early > 0.0 && late > 0.0 ? product / std::sqrt(early * late) : 0.0;
}

double refined_lag(const std::vector<double>& correlations, std::size_t index, int firstLag)
{
    // At either end of the range one neighbour is missing, so the whole lag stands.
    if (index == 0 || index + 1 >= correlations.size())
        return firstLag + static_cast<double>(index);
    const auto before = correlations[index - 1];
    const auto at = correlations[index];
    const auto after = correlations[index + 1];
    const auto curvature = before - 2.0 * at + after;
    // Vertex of the parabola through three points: before 0.8, at 1.0, after 0.9 give curvature
    // −0.3 and a shift of about +0.17 samples, toward the higher neighbour.
    const auto shift = curvature != 0.0 ? 0.5 * (before - after) / curvature : 0.0;
    return firstLag + static_cast<double>(index) + shift;
}
} // namespace

std::optional<double> fundamental_hz(std::span<const float> signal, double sampleRate, double minHz, double maxHz)
{
    // Truncated; at 48 kHz, 1000 Hz gives lag 48 and 100 Hz gives lag 480.
    const auto firstLag = static_cast<int>(sampleRate / maxHz);
    const auto lastLag = static_cast<int>(sampleRate / minHz);
    if (signal.size() <= static_cast<std::size_t>(2 * lastLag))
        return std::nullopt;
    std::vector<double> correlations;
    for (auto lag = firstLag; lag <= lastLag; ++lag)
        correlations.push_back(correlation(signal, lag));
    const auto best = *std::max_element(correlations.begin(), correlations.end());
    if (best <= 0.0)
        return std::nullopt;
    // The first and last lags are skipped since a peak needs both neighbours; ties count as peaks.
    for (std::size_t i = 1; i + 1 < correlations.size(); ++i)
    {
        const auto isPeak = correlations[i] >= correlations[i - 1] && correlations[i] >= correlations[i + 1];
        if (isPeak && correlations[i] >= 0.9 * best)
            return sampleRate / refined_lag(correlations, i, firstLag);
    }
    return std::nullopt;
}

std::optional<int> onset(std::span<const float> signal, float threshold)
{
    const auto loud = std::find_if(signal.begin(), signal.end(),
                                   [threshold](float sample) { return std::abs(sample) > threshold; });
    if (loud == signal.end())
        return std::nullopt;
    return static_cast<int>(loud - signal.begin());
}

double rms(std::span<const float> signal)
{
    if (signal.empty())
        return 0.0;
    double sum = 0.0;
    for (const double sample : signal)
        sum += sample * sample;
    return std::sqrt(sum / static_cast<double>(signal.size()));
}
} // namespace orbelane::music::testing
