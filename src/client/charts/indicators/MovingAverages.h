#pragma once

#include "IndicatorState.h"

namespace qb::indicators {

/// Simple moving average: the mean of the last `period` values, from bar period − 1.
struct Sma
{
    int period = 20;

    struct State
    {
    };
    using Output = LineOutput;
    void step(State &state, Bars bars, std::size_t i, Output &out) const;
    [[nodiscard]] bool visible(Bars) const { return true; }
};

/// Exponential moving average seeded with the simple mean of the first `period` values.
struct Ema
{
    int period = 12;

    struct State
    {
        double ema = 0;
    };
    using Output = LineOutput;
    void step(State &state, Bars bars, std::size_t i, Output &out) const;
    [[nodiscard]] bool visible(Bars) const { return true; }
};

/// Weighted moving average: weights 1 (oldest) to `period` (newest).
struct Wma
{
    int period = 20;

    struct State
    {
    };
    using Output = LineOutput;
    void step(State &state, Bars bars, std::size_t i, Output &out) const;
    [[nodiscard]] bool visible(Bars) const { return true; }
};

using SmaState = IncrementalIndicator<Sma>;
using EmaState = IncrementalIndicator<Ema>;
using WmaState = IncrementalIndicator<Wma>;
extern template class IncrementalIndicator<Sma>;
extern template class IncrementalIndicator<Ema>;
extern template class IncrementalIndicator<Wma>;

[[nodiscard]] Line sma(Bars bars, int period = 20);
[[nodiscard]] Line ema(Bars bars, int period = 12);
[[nodiscard]] Line wma(Bars bars, int period = 20);

} // namespace qb::indicators
