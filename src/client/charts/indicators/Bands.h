/*
 * Declares the Bollinger kernel and its three-line output. forEachSeries visits upper, middle and
 * lower in a fixed order, so IncrementalIndicator's per-series marks index each line the same way
 * on every call.
 */
#pragma once

#include "IndicatorState.h"

namespace qb::indicators {

struct BandsOutput
{
    Line upper;
    Line middle;
    Line lower;

    // Must equal the number of lines forEachSeries visits, because it sizes the marks array.
    static constexpr int kSeries = 3;
    template<class F> void forEachSeries(F &&f)
    {
        f(upper);
        f(middle);
        f(lower);
    }
    template<class F> void forEachSeries(F &&f) const
    {
        f(upper);
        f(middle);
        f(lower);
    }
};

/// Bollinger Bands: the simple mean of the last `period` values, ± `stdDev` population deviations.
struct Bollinger
{
    int period = 20;
    double stdDev = 2;

    struct State
    {
    };
    using Output = BandsOutput;
    void step(State &state, Bars bars, std::size_t i, Output &out) const;
    [[nodiscard]] bool visible(Bars) const { return true; }
};

using BollingerState = IncrementalIndicator<Bollinger>;
extern template class IncrementalIndicator<Bollinger>;

[[nodiscard]] BandsOutput bollinger(Bars bars, int period = 20, double stdDev = 2);

} // namespace qb::indicators
