/*
 * Draws candlestick, line and histogram series into one pane, turning bar indexes and prices into
 * pixels through the TimeScale and PriceScale it is given. Both entry points start from the time
 * scale's visible bars and narrow them to the clip with clipBars. paintCandles either merges bars
 * into one line per device column, when they are denser than device pixels, or draws a wick and a
 * body per bar, snapped with snap. paintValues finds the points on those bars by binary search and
 * fills histogram bars from price zero, or strokes one path whose segments clipSegment first cuts
 * to a box a little larger than the pane.
 */
#include "CandleRenderer.h"

#include <chartkit/model/PriceScale.h>
#include <chartkit/model/TimeScale.h>

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace qb::chart {
namespace {

/// The nearest device-pixel edge, in logical pixels.
double snap(double v, double dpr)
{
    // At dpr 1.5, v = 10.2 gives 15.3 device pixels, rounded to 15, which is 10.0 logical pixels.
    return std::round(v * dpr) / dpr;
}

/// Cuts the segment a–b to `box` (Liang–Barsky); false when none of it is inside.
bool clipSegment(const QRectF &box, QPointF &a, QPointF &b)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    // The part of the segment kept runs from t0 to t1, as fractions of the way from a to b.
    double t0 = 0, t1 = 1;
    // p is the segment's travel against one edge and q is a's distance inside it; p == 0 means
    // parallel, kept only when a lies inside. For example, box left 0, a.x = -5, dx = 10 gives r =
    // 0.5, so t0 rises to 0.5.
    const auto edge = [&](double p, double q) {
        if (p == 0)
            return q >= 0;
        const double r = q / p;
        if (p < 0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    if (!edge(-dx, a.x() - box.left()) || !edge(dx, box.right() - a.x()) || !edge(-dy, a.y() - box.top())
        || !edge(dy, box.bottom() - a.y()))
        return false;
    // a is overwritten first, so b must be worked out from a copy of the original start.
    const QPointF start = a;
    a = start + QPointF(dx, dy) * t0;
    b = start + QPointF(dx, dy) * t1;
    return true;
}

/// Narrows [first, last] to the bars that reach into the clip's columns.
void clipBars(const QRectF &clip, const QRectF &pane, const TimeScale &time, int *first, int *last)
{
    // paintValues passes an invalid rect when there is no clip; the range is then left as it is.
    if (!clip.isValid())
        return;
    // Two pixels' worth of bars either side, so merged pixel columns at the edges stay whole.
    const int margin = 1 + int(std::ceil(2 / time.barSpacing()));
    *first = std::max(*first, int(std::floor(time.xToIndex({clip.left() - pane.left()}).value)) - margin);
    *last = std::min(*last, int(std::ceil(time.xToIndex({clip.right() - pane.left()}).value)) + margin);
}

} // namespace

void paintCandles(QPainter &painter, const QRectF &pane, const TimeScale &time, const PriceScale &price,
                  const std::vector<OhlcBar> &bars, const SeriesOptions &options, double dpr,
                  const QRegion &clip)
{
    // Nothing in view means nothing is drawn.
    int first = 0;
    int last = 0;
    if (!time.visibleBars(&first, &last))
        return;
    const bool clipped = !clip.isEmpty();
    clipBars(clipped ? QRectF(clip.boundingRect()) : QRectF(), pane, time, &first, &last);
    // Keeps indexing inside `bars`; if first then exceeds last, the loops below do not run.
    last = std::min(last, int(bars.size()) - 1);
    const double onePixel = 1 / dpr;
    const double top = pane.top();
    const double left = pane.left();
    const auto y = [&](double p) { return top + price.priceToY({p}).value; };
    painter.setRenderHint(QPainter::Antialiasing, false);

    // For example, spacing 0.4 at dpr 2 is 0.8 device pixels per bar.
    if (time.barSpacing() * dpr < 1) {
        // Denser than pixels: one line per device column, with the column's extremes.
        int column = std::numeric_limits<int>::min();
        double high = 0, low = 0, open = 0, close = 0;
        const auto flush = [&] {
            if (column == std::numeric_limits<int>::min())
                return;
            const double x = left + column / dpr;
            const double y1 = snap(y(high), dpr);
            // Even a flat column is at least one device pixel tall.
            const double y2 = std::max(snap(y(low), dpr), y1 + onePixel);
            // The colour compares the column's first open with its last close.
            painter.fillRect(QRectF(x, y1, onePixel, y2 - y1), close >= open ? options.upColor : options.downColor);
        };
        for (int i = first; i <= last; ++i) {
            const OhlcBar &b = bars[size_t(i)];
            const int c = int(std::floor(time.indexToX({double(i)}).value * dpr));
            if (c != column) {
                flush();
                column = c;
                high = b.high;
                low = b.low;
                open = b.open;
            } else {
                high = std::max(high, b.high);
                low = std::min(low, b.low);
            }
            close = b.close;
        }
        flush();
        return;
    }

    // Body width: about 70 % of the spacing, whole device pixels, odd so the wick is centred.
    int bodyDevice = std::max(1, int(std::floor(time.barSpacing() * dpr * 0.7)));
    if (bodyDevice > 2 && bodyDevice % 2 == 0)
        --bodyDevice;
    const double body = bodyDevice / dpr;
    for (int i = first; i <= last; ++i) {
        const OhlcBar &b = bars[size_t(i)];
        const bool rising = b.close >= b.open;
        const QColor &color = rising ? options.upColor : options.downColor;
        const QColor &wickColor = rising ? (options.wickUpColor.isValid() ? options.wickUpColor : color)
                                         : (options.wickDownColor.isValid() ? options.wickDownColor : color);
        // The body's left edge is snapped, and the centre is taken from it, so the body covers
        // whole device pixels.
        const double centre = left + snap(time.indexToX({double(i)}).value - body / 2, dpr) + body / 2;
        const double wickX = snap(centre - onePixel / 2, dpr);
        const double yHigh = snap(y(b.high), dpr);
        // High and low on the same row still give one pixel of wick.
        const double yLow = std::max(snap(y(b.low), dpr), yHigh + onePixel);
        // A band across the pane (a moved price line) meets few bars: the rest are skipped.
        if (clipped && !clip.intersects(QRectF(centre - body / 2 - 1, yHigh - 1, body + 2, yLow - yHigh + 2).toAlignedRect()))
            continue;
        // A bar too narrow for a body is drawn as a wick in the body's colour.
        painter.fillRect(QRectF(wickX, yHigh, onePixel, yLow - yHigh), bodyDevice < 3 ? color : wickColor);
        if (bodyDevice < 3)
            continue; // too narrow for a body: the wick is the bar
        const double yOpen = snap(y(b.open), dpr);
        const double yClose = snap(y(b.close), dpr);
        const double bodyTop = std::min(yOpen, yClose);
        // A bar whose open equals its close still shows a one-pixel body.
        const double bodyHeight = std::max(std::abs(yClose - yOpen), onePixel);
        painter.fillRect(QRectF(centre - body / 2, bodyTop, body, bodyHeight), color);
    }
}

void paintValues(QPainter &painter, const QRectF &pane, const TimeScale &time, const PriceScale &price,
                 const std::vector<ValuePoint> &points, const std::vector<int> &positions, SeriesKind kind,
                 const SeriesOptions &options, double dpr, const QRectF &clip)
{
    int first = 0;
    int last = 0;
    if (!time.visibleBars(&first, &last) || points.empty())
        return;
    clipBars(clip, pane, time, &first, &last);
    if (first > last)
        return;
    // positions must be ascending, because this is a binary search; points[i] belongs to
    // positions[i].
    const auto begin = std::lower_bound(positions.begin(), positions.end(), first);
    const auto end = std::upper_bound(positions.begin(), positions.end(), last);
    // One point either side so lines run to the pane's edges.
    const size_t from = size_t(std::max<std::ptrdiff_t>(0, (begin - positions.begin()) - 1));
    // Clamped to points.size(), because `to` also indexes `points`.
    const size_t to = std::min(points.size(), size_t(end - positions.begin()) + 1);
    const auto x = [&](size_t i) { return pane.left() + time.indexToX({double(positions[i])}).value; };
    const auto y = [&](double v) { return pane.top() + price.priceToY({v}).value; };

    if (kind == SeriesKind::Histogram) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        // Histogram bars are 60 % of the spacing and never less than one device pixel.
        const double width = std::max(1 / dpr, snap(time.barSpacing() * 0.6, dpr));
        const double zero = snap(y(0), dpr);
        for (size_t i = from; i < to; ++i) {
            // A negative position or a non-finite value draws no bar.
            if (positions[i] < 0 || !std::isfinite(points[i].value))
                continue;
            const double top = snap(y(points[i].value), dpr);
            // Taking the smaller of the value's row and the zero row lets negative values hang
            // below the baseline.
            painter.fillRect(QRectF(snap(x(i) - width / 2, dpr), std::min(top, zero), width,
                                    std::max(std::abs(zero - top), 1 / dpr)),
                             points[i].color.isValid() ? points[i].color : options.color);
        }
        return;
    }
    // Segments are cut to a little more than the pane before stroking: a value far off the
    // scale would otherwise make the rasteriser walk a line thousands of screens long.
    const QRectF box = pane.adjusted(-8, -8, 8, 8);
    QPainterPath path;
    // previous is reset at a gap, so no segment bridges it.
    std::optional<QPointF> previous;
    QPointF penAt;
    bool drawing = false;
    for (size_t i = from; i < to; ++i) {
        if (positions[i] < 0 || !std::isfinite(points[i].value)) {
            previous.reset(); // a gap
            continue;
        }
        const QPointF p(x(i), y(points[i].value));
        // The first point after a gap only starts a new run.
        if (!previous) {
            previous = p;
            drawing = false;
            continue;
        }
        QPointF a = *previous, b = p;
        previous = p;
        // A segment wholly outside the box clears `drawing`, so the next visible segment opens
        // with a moveTo.
        if (!clipSegment(box, a, b)) {
            drawing = false;
            continue;
        }
        // Uncut neighbouring segments share an end point, so they form one subpath and their joins
        // are stroked together.
        if (!drawing || a != penAt)
            path.moveTo(a);
        path.lineTo(b);
        penAt = b;
        drawing = true;
    }
    // Lines are antialiased; the fills above are not, so they keep pixel-sharp edges.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(options.color, options.lineWidth));
    painter.drawPath(path);
}

} // namespace qb::chart
