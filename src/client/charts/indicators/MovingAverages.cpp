/*
 * Implements SMA, EMA and WMA kernels and their whole-series wrappers. Each first emits at bar
 * period − 1; SMA and WMA recompute their whole window per bar instead of keeping state.
 */
#include "MovingAverages.h"

namespace qb::indicators {

template class IncrementalIndicator<Sma>;
template class IncrementalIndicator<Ema>;
template class IncrementalIndicator<Wma>;

void Sma::step(State &, Bars bars, std::size_t i, Output &out) const
{
    if (period < 1 || i + 1 < std::size_t(period))
        return;
    out.points.push_back({ bars[i].time, windowSum(bars, i, std::size_t(period)) / period });
}

void Ema::step(State &state, Bars bars, std::size_t i, Output &out) const
{
    if (period < 1 || i + 1 < std::size_t(period))
        return;
    if (i + 1 == std::size_t(period)) {
        state.ema = windowSum(bars, i, std::size_t(period)) / period;
    } else {
        // For period 12, k = 2 / 13 ≈ 0.154, the weight of the newest value.
        const double k = 2.0 / (period + 1);
        state.ema = (barValue(bars[i]) - state.ema) * k + state.ema;
    }
    out.points.push_back({ bars[i].time, state.ema });
}

void Wma::step(State &, Bars bars, std::size_t i, Output &out) const
{
    if (period < 1 || i + 1 < std::size_t(period))
        return;
    const std::size_t first = i + 1 - std::size_t(period);
    double sum = 0;
    for (int j = 0; j < period; ++j)
        sum += barValue(bars[first + std::size_t(j)]) * (j + 1);
    // The divisor is the sum of weights 1 to period; values 1, 2, 3 with period 3 give (1 + 4 + 9)
    // / 6 ≈ 2.333.
    out.points.push_back({ bars[i].time, sum / (period * (period + 1.0) / 2) });
}

Line sma(Bars bars, int period)
{
    return computeAll(Sma { period }, bars).points;
}

Line ema(Bars bars, int period)
{
    return computeAll(Ema { period }, bars).points;
}

Line wma(Bars bars, int period)
{
    return computeAll(Wma { period }, bars).points;
}

} // namespace qb::indicators
