/*
 * Computes average true range bar by bar: the true ranges of bars 1 to period are summed into the
 * first value at bar period, then each value is Wilder-smoothed.
 */
#include "Atr.h"

#include <algorithm>
#include <cmath>

namespace qb::indicators {

template class IncrementalIndicator<Atr>;

double trueRange(Bars bars, std::size_t i)
{
    const Bar &bar = bars[i];
    const double previousClose = bars[i - 1].close;
    return std::max({ bar.high - bar.low, std::abs(bar.high - previousClose), std::abs(bar.low - previousClose) });
}

void Atr::step(State &state, Bars bars, std::size_t i, Output &out) const
{
    const auto p = std::size_t(period);
    // Bar 0 has no previous close and gives no range.
    if (period < 1 || i == 0)
        return;
    const double range = trueRange(bars, i);
    if (i <= p) {
        state.rangeSum += range;
        if (i < p)
            return;
        state.atr = state.rangeSum / period;
    } else {
        // With period 14, a previous ATR of 2 and a range of 3.4: (2 × 13 + 3.4) / 14 = 2.1.
        state.atr = (state.atr * (period - 1) + range) / period;
    }
    out.points.push_back({ bars[i].time, state.atr });
}

Line atr(Bars bars, int period)
{
    return computeAll(Atr { period }, bars).points;
}

} // namespace qb::indicators
