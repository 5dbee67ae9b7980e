#pragma once

#include "IndicatorPoint.h"

#include <array>
#include <cstddef>

namespace qb::indicators {

/// The output of a one-line indicator.
struct LineOutput
{
    Line points;

    static constexpr int kSeries = 1;
    template<class F> void forEachSeries(F &&f) { f(points); }
    template<class F> void forEachSeries(F &&f) const { f(points); }
};

/// The output of a one-histogram indicator.
struct HistogramOutput
{
    Histogram points;

    static constexpr int kSeries = 1;
    template<class F> void forEachSeries(F &&f) { f(points); }
    template<class F> void forEachSeries(F &&f) const { f(points); }
};

/// Keeps one indicator's output in step with a chart's bars (closed bars plus the bar in progress).
/// Everything but the newest bar is folded into a committed state once; the newest bar's points are
/// worked out on a copy of that state, so a live update costs one bar, not the whole series.
class IndicatorState
{
public:
    virtual ~IndicatorState() = default;

    /// Brings the output up to `bars`; `firstChanged` is the index of the oldest bar that differs from
    /// the previous call. A change at the previously newest bar, or bars appended after it, is handled
    /// in place; an older change recomputes in full.
    virtual void update(Bars bars, std::size_t firstChanged) = 0;

    /// Forgets everything and computes the whole output again.
    void recompute(Bars bars) { update(bars, 0); }
    /// Only the bar in progress changed, or new bars follow it.
    void updateLast(Bars bars) { update(bars, m_committed); }

protected:
    /// Bars folded into the committed state: all but the newest of the last call.
    std::size_t m_committed = 0;
};

/// An indicator from a kernel: `State` (the running values, cheap to copy), `Output` (its series, and
/// anything it keeps per bar), `step(state, bars, i, output)` that folds bar i in and appends its points,
/// and `visible(bars)` for the minimum bar count below which nothing is drawn.
template<class Kernel> class IncrementalIndicator final : public IndicatorState
{
public:
    using Output = typename Kernel::Output;
    using State = typename Kernel::State;

    explicit IncrementalIndicator(Kernel kernel = {})
        : m_kernel(std::move(kernel))
    {
    }

    void update(Bars bars, std::size_t firstChanged) override
    {
        const std::size_t n = bars.size();
        if (firstChanged < m_committed || n <= m_committed) {
            m_committed = 0;
            m_state = State {};
            m_out.forEachSeries([](auto &series) { series.clear(); }); // keeps the capacity
        } else {
            dropPreview();
        }
        if (n == 0) {
            m_visible = false;
            markCommitted();
            return;
        }
        for (std::size_t i = m_committed; i + 1 < n; ++i)
            m_kernel.step(m_state, bars, i, m_out);
        m_committed = n - 1;
        markCommitted();
        State preview = m_state;
        m_kernel.step(preview, bars, n - 1, m_out);
        m_visible = m_kernel.visible(bars);
    }

    /// The series; empty while there are too few bars.
    [[nodiscard]] const Output &output() const { return m_visible ? m_out : kEmpty; }
    [[nodiscard]] const Kernel &kernel() const { return m_kernel; }

private:
    void markCommitted()
    {
        int k = 0;
        m_out.forEachSeries([&](auto &series) { m_marks[k++] = series.size(); });
    }

    void dropPreview()
    {
        int k = 0;
        m_out.forEachSeries([&](auto &series) { series.resize(m_marks[k++]); });
    }

    static inline const Output kEmpty {};

    Kernel m_kernel;
    State m_state {};
    Output m_out;
    std::array<std::size_t, Output::kSeries> m_marks {};
    bool m_visible = false;
};

/// The whole output of `kernel` over `bars`, bar by bar from the oldest.
template<class Kernel> [[nodiscard]] typename Kernel::Output computeAll(const Kernel &kernel, Bars bars)
{
    typename Kernel::State state {};
    typename Kernel::Output out;
    for (std::size_t i = 0; i < bars.size(); ++i)
        kernel.step(state, bars, i, out);
    if (bars.empty() || !kernel.visible(bars))
        return {};
    return out;
}

/// Sum of the values of the `period` bars ending at bar `last`, oldest first.
[[nodiscard]] inline double windowSum(Bars bars, std::size_t last, std::size_t period)
{
    double sum = 0;
    for (std::size_t j = last + 1 - period; j <= last; ++j)
        sum += barValue(bars[j]);
    return sum;
}

} // namespace qb::indicators
