/*
 * Computes Bollinger bands from each bar's trailing window, appending to all three lines together
 * so they always stay the same length.
 */
#include "Bands.h"

#include <cmath>

namespace qb::indicators {

template class IncrementalIndicator<Bollinger>;

void Bollinger::step(State &, Bars bars, std::size_t i, Output &out) const
{
    if (period < 1 || i + 1 < std::size_t(period))
        return;
    const std::size_t first = i + 1 - std::size_t(period);
    const double mean = windowSum(bars, i, std::size_t(period)) / period;
    double squares = 0;
    for (std::size_t j = first; j <= i; ++j) {
        const double d = barValue(bars[j]) - mean;
        squares += d * d;
    }
    // Values 1, 2 and 3 with period 3: mean 2, squares 2, deviation √(2/3) ≈ 0.816, so with stdDev
    // 2 the bands are ≈ 3.633 and ≈ 0.367.
    const double deviation = std::sqrt(squares / period);
    const qint64 time = bars[i].time;
    out.upper.push_back({ time, mean + stdDev * deviation });
    out.middle.push_back({ time, mean });
    out.lower.push_back({ time, mean - stdDev * deviation });
}

BandsOutput bollinger(Bars bars, int period, double stdDev)
{
    return computeAll(Bollinger { period, stdDev }, bars);
}

} // namespace qb::indicators
