/*
 * Maps bar indexes to x and back for a pane of a given width, anchored at the newest bar:
 * rightOffset counts bars from it to the right edge, barSpacing gives pixels per bar.
 * setVisibleLogicalRange, fitContent, zoom and pan set these two; setBarCount adjusts the offset
 * so new data does not move bars already shown.
 */
#include "TimeScale.h"

#include <algorithm>
#include <cmath>

namespace qb::chart {

void TimeScale::setWidth(double width)
{
    m_width = std::max(0.0, width);
}

void TimeScale::setBarCount(int count, int prependedBars)
{
    // From 100 to 102 bars with rightOffset -5: added 2, offset -7, so baseIndex plus offset stays
    // 94 and each bar keeps its x. Prepended bars shift indexes and baseIndex alike.
    const int added = std::max(0, count) - m_barCount - std::max(0, prependedBars);
    m_barCount = std::max(0, count);
    // A bar appended while the view shows older history leaves those bars where they are.
    if (added > 0 && m_rightOffset < 0)
        m_rightOffset -= added;
}

void TimeScale::setBarSpacing(double spacing)
{
    m_barSpacing = std::clamp(spacing, kMinBarSpacing, kMaxBarSpacing);
}

Coordinate TimeScale::indexToX(LogicalIndex index) const
{
    return {m_width - (baseIndex() + m_rightOffset - index.value + 0.5) * m_barSpacing};
}

LogicalIndex TimeScale::xToIndex(Coordinate x) const
{
    return {baseIndex() + m_rightOffset + 0.5 - (m_width - x.value) / m_barSpacing};
}

LogicalRange TimeScale::visibleLogicalRange() const
{
    return {xToIndex({0}).value, xToIndex({m_width}).value};
}

void TimeScale::setVisibleLogicalRange(LogicalRange range)
{
    // A zero or reversed range is held at a tiny width so the division never is by zero.
    const double bars = std::max(range.to - range.from, 1e-9);
    setBarSpacing(m_width / bars);
    // Put `range.to` at the right edge.
    m_rightOffset = range.to - 0.5 - baseIndex();
}

bool TimeScale::visibleBars(int *first, int *last) const
{
    if (m_barCount == 0 || m_width <= 0)
        return false;
    const LogicalRange range = visibleLogicalRange();
    // A bar is drawn around its centre, half a spacing each side.
    const int from = std::max(0, int(std::floor(range.from)));
    const int to = std::min(m_barCount - 1, int(std::ceil(range.to)));
    if (from > to)
        return false;
    *first = from;
    *last = to;
    return true;
}

int TimeScale::barsBefore(LogicalRange range) const
{
    return std::clamp(int(std::ceil(range.from)), 0, m_barCount);
}

int TimeScale::barsAfter(LogicalRange range) const
{
    // With 100 bars and the right edge at 95.3 it counts 4, bars 96 to 99.
    return std::clamp(int(std::ceil(baseIndex() - range.to)), 0, m_barCount);
}

void TimeScale::fitContent()
{
    if (m_barCount == 0 || m_width <= 0)
        return;
    setBarSpacing(m_width / m_barCount);
    m_rightOffset = 0;
}

void TimeScale::scrollToNewest()
{
    m_rightOffset = 0;
}

void TimeScale::zoom(Coordinate anchor, double factor)
{
    if (factor <= 0)
        return;
    const double index = xToIndex(anchor).value;
    setBarSpacing(m_barSpacing * factor);
    // Solve x(index) == anchor for the right offset.
    m_rightOffset = index - baseIndex() - 0.5 + (m_width - anchor.value) / m_barSpacing;
}

void TimeScale::pan(double dx)
{
    m_rightOffset -= dx / m_barSpacing;
}

} // namespace qb::chart
