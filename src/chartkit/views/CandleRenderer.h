#pragma once

#include <chartkit/model/Series.h>

#include <vector>

class QPainter;
class QRectF;
class QRegion;

namespace qb::chart {

class PriceScale;
class TimeScale;

/// Draws the visible candles of a series inside `pane` (its own coordinates start at the
/// pane's top left), pixel-aligned for `dpr`. Bars denser than device pixels are merged into
/// one line per pixel column that keeps the column's true high and low. With a `clip`, only
/// bars that reach into it are drawn.
void paintCandles(QPainter &painter, const QRectF &pane, const TimeScale &time, const PriceScale &price,
                  const std::vector<OhlcBar> &bars, const SeriesOptions &options, double dpr,
                  const QRegion &clip);

/// Draws a line or histogram series from its points and their bar positions.
void paintValues(QPainter &painter, const QRectF &pane, const TimeScale &time, const PriceScale &price,
                 const std::vector<ValuePoint> &points, const std::vector<int> &positions, SeriesKind kind,
                 const SeriesOptions &options, double dpr, const QRectF &clip);

} // namespace qb::chart
