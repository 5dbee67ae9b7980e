#pragma once

#include "IndicatorState.h"

namespace qb::indicators {

/// Average true range with Wilder's smoothing, first drawn at bar `period`.
struct Atr
{
    int period = 14;

    struct State
    {
        double atr = 0;
        double rangeSum = 0; // of the true ranges before the first value
    };
    using Output = LineOutput;
    void step(State &state, Bars bars, std::size_t i, Output &out) const;
    [[nodiscard]] bool visible(Bars) const { return true; }
};

using AtrState = IncrementalIndicator<Atr>;
extern template class IncrementalIndicator<Atr>;

/// The largest of the bar's range and its distances from the previous close; bar `i` ≥ 1.
[[nodiscard]] double trueRange(Bars bars, std::size_t i);

[[nodiscard]] Line atr(Bars bars, int period = 14);

} // namespace qb::indicators
