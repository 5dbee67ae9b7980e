#pragma once

#include "Units.h"

namespace qb::chart {

/// The horizontal axis in bar positions: bar `i` is centred at
/// x = width − (baseIndex + rightOffset − i + 0.5) × barSpacing, where `baseIndex` is the
/// newest bar. Holds no bars, only how many there are.
class TimeScale final
{
public:
    static constexpr double kDefaultBarSpacing = 6;
    static constexpr double kMinBarSpacing = 0.02; // 20,000 bars still fit a 400 px pane
    static constexpr double kMaxBarSpacing = 80;

    [[nodiscard]] double width() const { return m_width; }
    void setWidth(double width);
    [[nodiscard]] int barCount() const { return m_barCount; }
    /// New bars keep the view where it is in time: the newest stays at the right edge when it
    /// was there, older bars prepended shift nothing on screen.
    void setBarCount(int count, int prependedBars = 0);
    [[nodiscard]] double barSpacing() const { return m_barSpacing; }
    void setBarSpacing(double spacing);
    /// Bars of blank space right of the newest bar (negative: the newest is off screen).
    [[nodiscard]] double rightOffset() const { return m_rightOffset; }
    void setRightOffset(double bars) { m_rightOffset = bars; }

    [[nodiscard]] Coordinate indexToX(LogicalIndex index) const;
    [[nodiscard]] LogicalIndex xToIndex(Coordinate x) const;
    /// The logical positions at the pane's left and right edges.
    [[nodiscard]] LogicalRange visibleLogicalRange() const;
    void setVisibleLogicalRange(LogicalRange range);
    /// The first and last bar (whole indexes) at least partly on screen; empty when none.
    [[nodiscard]] bool visibleBars(int *first, int *last) const;
    /// Bars wholly left of / right of the range.
    [[nodiscard]] int barsBefore(LogicalRange range) const;
    [[nodiscard]] int barsAfter(LogicalRange range) const;

    /// Every bar on screen, the newest at the right edge.
    void fitContent();
    void scrollToNewest();
    /// Zooms by `factor` keeping the bar under `anchor` where it is.
    void zoom(Coordinate anchor, double factor);
    /// Moves the content by `dx` pixels (positive: towards older bars).
    void pan(double dx);

private:
    [[nodiscard]] double baseIndex() const { return m_barCount - 1; }

    double m_width = 0;
    int m_barCount = 0;
    double m_barSpacing = kDefaultBarSpacing;
    double m_rightOffset = 0;
};

} // namespace qb::chart
