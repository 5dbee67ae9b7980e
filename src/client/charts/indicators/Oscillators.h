#pragma once

#include "IndicatorState.h"

namespace qb::indicators {

/// Relative strength index with Wilder's smoothing, first drawn at bar `period`.
struct Rsi
{
    int period = 14;

    struct State
    {
        double gain = 0;
        double loss = 0;
    };
    using Output = LineOutput;
    void step(State &state, Bars bars, std::size_t i, Output &out) const;
    [[nodiscard]] bool visible(Bars) const { return true; }
};

struct MacdOutput
{
    Line macd;
    Line signal;
    Histogram histogram;

    static constexpr int kSeries = 3;
    template<class F> void forEachSeries(F &&f)
    {
        f(macd);
        f(signal);
        f(histogram);
    }
    template<class F> void forEachSeries(F &&f) const
    {
        f(macd);
        f(signal);
        f(histogram);
    }
};

/// MACD: fast EMA − slow EMA, its EMA as the signal and their difference as a histogram, all three
/// from the bar of the first signal value.
struct Macd
{
    int fastPeriod = 12;
    int slowPeriod = 26;
    int signalPeriod = 9;

    static inline const QColor kUpColor = QColor::fromRgb(0x26, 0xa6, 0x9a);
    static inline const QColor kDownColor = QColor::fromRgb(0xef, 0x53, 0x50);

    struct State
    {
        double fast = 0;
        double slow = 0;
        double signal = 0;
        double macdSum = 0; // of the MACD values before the first signal value
    };
    using Output = MacdOutput;
    void step(State &state, Bars bars, std::size_t i, Output &out) const;
    /// Drawn from max(fast, slow) + signal bars on, one bar later than the first value exists.
    [[nodiscard]] bool visible(Bars bars) const;
};

struct StochasticOutput
{
    Line k;
    Line d;
    /// %K of every bar from kPeriod − 1, NaN where the window has no range (those bars are left out of
    /// `k` and `d`, but still count in the %D windows).
    std::vector<double> rawK;

    static constexpr int kSeries = 3;
    template<class F> void forEachSeries(F &&f)
    {
        f(k);
        f(d);
        f(rawK);
    }
    template<class F> void forEachSeries(F &&f) const
    {
        f(k);
        f(d);
        f(rawK);
    }
};

/// Stochastic oscillator: %K over `kPeriod` bars and %D, its mean over `dPeriod` values.
struct Stochastic
{
    int kPeriod = 14;
    int dPeriod = 3;

    struct State
    {
    };
    using Output = StochasticOutput;
    void step(State &state, Bars bars, std::size_t i, Output &out) const;
    [[nodiscard]] bool visible(Bars) const { return true; }
};

using RsiState = IncrementalIndicator<Rsi>;
using MacdState = IncrementalIndicator<Macd>;
using StochasticState = IncrementalIndicator<Stochastic>;
extern template class IncrementalIndicator<Rsi>;
extern template class IncrementalIndicator<Macd>;
extern template class IncrementalIndicator<Stochastic>;

[[nodiscard]] Line rsi(Bars bars, int period = 14);
[[nodiscard]] MacdOutput macd(Bars bars, int fastPeriod = 12, int slowPeriod = 26, int signalPeriod = 9);
[[nodiscard]] StochasticOutput stochastic(Bars bars, int kPeriod = 14, int dPeriod = 3);

} // namespace qb::indicators
