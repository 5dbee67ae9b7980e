/*
 * Implements RSI, MACD and stochastic kernels plus their whole-series wrappers. RSI seeds average
 * gain and loss from the first period changes and then smooths them Wilder-style. MACD keeps two
 * EMAs in its state and averages the MACD values into a signal that is seeded and smoothed like an
 * EMA. The stochastic keeps every raw %K in its output, so %D can average the last dPeriod of
 * them.
 */
#include "Oscillators.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qb::indicators {

template class IncrementalIndicator<Rsi>;
template class IncrementalIndicator<Macd>;
template class IncrementalIndicator<Stochastic>;

namespace {

double rsiValue(double gain, double loss)
{
    // A market that did not move is neither bought nor sold: 50, never "overbought".
    if (gain == 0 && loss == 0)
        return 50;
    // No losses gives RS 100, so a window that only rises reads 99.0099…, not 100.
    const double rs = loss == 0 ? 100 : gain / loss;
    // Gain 2 and loss 1 give RS 2 and 100 − 100 / 3 ≈ 66.67; equal gain and loss give 50.
    return 100 - 100 / (1 + rs);
}

/// One element of an EMA list: the seed (mean of the first `period` values) or the next value.
void emaListStep(double &ema, Bars bars, std::size_t i, int period)
{
    const auto p = std::size_t(period);
    // Before bar period − 1 nothing is written, so the EMA keeps its earlier value.
    if (i + 1 == p)
        ema = windowSum(bars, i, p) / period;
    else if (i + 1 > p)
        ema = (barValue(bars[i]) - ema) * 2 / (period + 1) + ema;
}

} // namespace

void Rsi::step(State &state, Bars bars, std::size_t i, Output &out) const
{
    const auto p = std::size_t(period);
    // RSI needs period price changes, and bar 0 has none, so the first value comes at bar period.
    if (period < 1 || i < p)
        return;
    if (i == p) {
        double gains = 0;
        double losses = 0;
        // The seed covers the changes of bars 1 through period, each counted once.
        for (std::size_t j = 1; j <= p; ++j) {
            const double d = barValue(bars[j]) - barValue(bars[j - 1]);
            if (d > 0)
                gains += d;
            else if (d < 0)
                losses += -d;
        }
        state.gain = gains / period;
        state.loss = losses / period;
    } else {
        const double d = barValue(bars[i]) - barValue(bars[i - 1]);
        state.gain = (state.gain * (period - 1) + (d > 0 ? d : 0)) / period;
        state.loss = (state.loss * (period - 1) + (d < 0 ? -d : 0)) / period;
    }
    out.points.push_back({ bars[i].time, rsiValue(state.gain, state.loss) });
}

void Macd::step(State &state, Bars bars, std::size_t i, Output &out) const
{
    if (fastPeriod < 1 || slowPeriod < 1 || signalPeriod < 1)
        return;
    emaListStep(state.fast, bars, i, fastPeriod);
    emaListStep(state.slow, bars, i, slowPeriod);
    // The first bar at which both EMAs exist; with 12 and 26 that is bar 25.
    const auto start = std::size_t(std::max(fastPeriod, slowPeriod)) - 1;
    if (i < start)
        return;
    const double value = state.fast - state.slow;
    // With a 9-bar signal and start 25, count reaches 9 at bar 33, where the signal is seeded and
    // the first points are appended.
    const std::size_t count = i - start + 1; // MACD values so far, this one included
    const auto q = std::size_t(signalPeriod);
    if (count <= q) {
        state.macdSum += value;
        if (count < q)
            return;
        state.signal = state.macdSum / signalPeriod;
    } else {
        state.signal = (value - state.signal) * 2 / (signalPeriod + 1) + state.signal;
    }
    const qint64 time = bars[i].time;
    const double histogram = value - state.signal;
    out.macd.push_back({ time, value });
    out.signal.push_back({ time, state.signal });
    // The colour follows the sign of the histogram; zero counts as up.
    out.histogram.push_back({ time, histogram, histogram >= 0 ? kUpColor : kDownColor });
}

bool Macd::visible(Bars bars) const
{
    // With 12, 26 and 9, the output shows from 35 bars.
    return bars.size() >= std::size_t(std::max(fastPeriod, slowPeriod) + signalPeriod);
}

void Stochastic::step(State &, Bars bars, std::size_t i, Output &out) const
{
    const auto p = std::size_t(kPeriod);
    if (kPeriod < 1 || i + 1 < p)
        return;
    double highest = bars[i + 1 - p].high;
    double lowest = bars[i + 1 - p].low;
    for (std::size_t j = i + 2 - p; j <= i; ++j) {
        highest = std::max(highest, bars[j].high);
        lowest = std::min(lowest, bars[j].low);
    }
    // A flat window has no range; NaN keeps its %K point off the line while still taking its place
    // in rawK.
    const double k = highest == lowest ? std::numeric_limits<double>::quiet_NaN()
                                       : (bars[i].close - lowest) / (highest - lowest) * 100;
    out.rawK.push_back(k);
    const qint64 time = bars[i].time;
    if (!std::isnan(k))
        out.k.push_back({ time, k });
    const auto pd = std::size_t(dPeriod);
    if (dPeriod < 1 || out.rawK.size() < pd)
        return;
    double sum = 0;
    // Averages the last dPeriod raw %K values, the bars with no %K point included.
    for (std::size_t j = out.rawK.size() - pd; j < out.rawK.size(); ++j)
        sum += out.rawK[j];
    const double d = sum / dPeriod;
    // A NaN among those values makes %D NaN, so that bar gets no %D point.
    if (!std::isnan(d))
        out.d.push_back({ time, d });
}

Line rsi(Bars bars, int period)
{
    return computeAll(Rsi { period }, bars).points;
}

MacdOutput macd(Bars bars, int fastPeriod, int slowPeriod, int signalPeriod)
{
    return computeAll(Macd { fastPeriod, slowPeriod, signalPeriod }, bars);
}

StochasticOutput stochastic(Bars bars, int kPeriod, int dPeriod)
{
    return computeAll(Stochastic { kPeriod, dPeriod }, bars);
}

} // namespace qb::indicators
