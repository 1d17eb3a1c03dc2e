#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace orbelane::bench
{
// The nearest-rank percentile (fraction 0 to 1) of the values; NaN when there are none.
inline double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return std::numeric_limits<double>::quiet_NaN();
    std::sort(values.begin(), values.end());
    const auto rank = std::ceil(fraction * static_cast<double>(values.size()));
    const auto index = static_cast<std::size_t>(std::max(rank, 1.0)) - 1;
    return values[std::min(index, values.size() - 1)];
}
} // namespace orbelane::bench
