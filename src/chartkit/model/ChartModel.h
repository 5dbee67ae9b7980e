#pragma once

#include "BarSeries.h"
#include "PriceScale.h"
#include "Series.h"
#include "TimeScale.h"

#include <QObject>
#include <QPointF>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qb::chart {

/// What needs repainting, from least to most. `Live` is a change the price scales did not
/// follow (the bar in progress, a moved price line): what it touched is in `takeLiveDamage`.
enum class Invalidation { None = 0, Cursor = 1, Live = 2, Light = 3, Full = 4 };

/// What live changes touched since the last repaint.
struct LiveDamage
{
    /// The first bar changed (the bar before it repaints too: lines join the two).
    int fromIndex = -1;
    struct MovedLine
    {
        PriceLineId id = 0;
        SeriesId series = 0;
        PriceLineOptions was; // where it was and what it said
    };
    /// Price lines that moved or were renamed.
    std::vector<MovedLine> movedLines;
    [[nodiscard]] bool isEmpty() const { return fromIndex < 0 && movedLines.empty(); }
};

/// Panes by number, their series and price lines, the shared time scale and the crosshair.
/// Knows nothing of widgets: it only reports what needs repainting.
class ChartModel final : public QObject
{
    Q_OBJECT
public:
    struct PriceLine
    {
        SeriesId series = 0;
        PriceLineOptions options;
    };
    struct SeriesData
    {
        SeriesKind kind = SeriesKind::Candlestick;
        int pane = 0;
        SeriesOptions options;
        /// Candlesticks: read in place from a shared series, or held here.
        [[nodiscard]] const std::vector<OhlcBar> &bars() const { return source ? source->bars() : own; }
        std::vector<OhlcBar> own;
        std::shared_ptr<const BarSeries> source;
        std::vector<ValuePoint> points; // lines and histograms
        std::vector<int> pointIndex; // each point's bar position on the time scale
        PriceScale overlay; // the series' own scale when `options.overlayScale`
    };

    explicit ChartModel(QObject *parent = nullptr);

    /// Units of the times of bars and points in a second: 1 (seconds, the default) or 1000.
    [[nodiscard]] qint64 timeUnitsPerSecond() const { return m_unitsPerSecond; }
    void setTimeUnitsPerSecond(qint64 units) { m_unitsPerSecond = units > 0 ? units : 1; }
    /// A bar's time as epoch milliseconds.
    [[nodiscard]] qint64 toMilliseconds(qint64 time) const { return time * (1000 / m_unitsPerSecond); }
    [[nodiscard]] TimeScale &timeScale() { return m_time; }
    [[nodiscard]] const TimeScale &timeScale() const { return m_time; }

    /// A series in pane `pane`; a number past the last pane opens a new pane after it.
    SeriesId addSeries(SeriesKind kind, int pane, SeriesOptions options = {});
    /// Removes the series and its price lines; a pane left empty (other than the first) closes.
    void removeSeries(SeriesId id);
    [[nodiscard]] const SeriesData *series(SeriesId id) const;
    [[nodiscard]] const std::map<SeriesId, SeriesData> &allSeries() const { return m_series; }
    [[nodiscard]] int paneCount() const { return int(m_panes.size()); }
    [[nodiscard]] PriceScale &priceScale(int pane) { return m_panes.at(size_t(pane)); }
    [[nodiscard]] const PriceScale &priceScale(int pane) const { return m_panes.at(size_t(pane)); }
    /// The first candlestick series (or the first series) sets the time scale's bars.
    [[nodiscard]] SeriesId mainSeries() const;

    /// Replaces the series' bars; false (and the previous bars kept) when the list is out of
    /// time order, holds a time twice or a price that is not finite.
    bool setBars(SeriesId id, std::vector<OhlcBar> bars);
    /// The series reads its bars in place from `source` and follows what changes there; none
    /// empties it.
    void setBarSource(SeriesId id, std::shared_ptr<const BarSeries> source);
    /// Replaces the last bar when it has the same time, appends it when newer; a bar with a
    /// price that is not finite is refused. Only for bars held here (not from a source).
    void updateBar(SeriesId id, const OhlcBar &bar);
    /// Finite prices, times strictly increasing.
    [[nodiscard]] static bool isSound(const std::vector<OhlcBar> &bars);
    [[nodiscard]] static bool isFinite(const OhlcBar &bar);
    void setPoints(SeriesId id, std::vector<ValuePoint> points);
    void updatePoint(SeriesId id, const ValuePoint &point);
    [[nodiscard]] qint64 timeAt(int index) const;
    /// The times of the first and last bar in view; nothing without bars in view.
    [[nodiscard]] std::optional<std::pair<qint64, qint64>> visibleTimeRange() const;
    /// Shows the bars from `from` to `to` (times of bars, or between bars).
    void setVisibleTimeRange(qint64 from, qint64 to);
    void applySeriesOptions(SeriesId id, SeriesOptions options);

    PriceLineId createPriceLine(SeriesId series, PriceLineOptions options);
    void applyPriceLine(PriceLineId id, PriceLineOptions options);
    void removePriceLine(PriceLineId id);
    [[nodiscard]] const std::map<PriceLineId, PriceLine> &priceLines() const { return m_lines; }

    /// The scale a series is drawn on: its pane's, or its own overlay scale.
    [[nodiscard]] const PriceScale &scaleOf(const SeriesData &series) const;
    /// Price ⇄ y of a series' pane.
    [[nodiscard]] std::optional<Coordinate> priceToY(SeriesId id, Price price) const;
    [[nodiscard]] std::optional<Price> yToPrice(SeriesId id, Coordinate y) const;

    /// Fits every automatically scaled pane to the data in view.
    void autoScale();
    void setCrosshair(std::optional<QPointF> position);
    [[nodiscard]] const std::optional<QPointF> &crosshair() const { return m_crosshair; }

    /// After any change of the time scale's view.
    void viewChanged();
    /// What live changes touched since the last call; empties it.
    [[nodiscard]] LiveDamage takeLiveDamage() { return std::exchange(m_damage, {}); }

Q_SIGNALS:
    void invalidated(qb::chart::Invalidation level);
    void visibleLogicalRangeChanged(qb::chart::LogicalRange range);
    void dataChanged(qb::chart::SeriesId id);

private:
    void reindex(SeriesData &s);
    void syncBarCount(int prepended = 0);
    [[nodiscard]] int indexOfTime(qint64 time) const;
    /// After the bar (or point) at `index` changed in place: a live repaint when the scales
    /// stay, a full one when they move.
    void liveChanged(int index);
    void sourceChanged(SeriesId id, const BarChange &change);
    void barsReplaced(SeriesId id, int prepended);
    [[nodiscard]] std::vector<std::pair<double, double>> scaleRanges() const;

    TimeScale m_time;
    std::vector<PriceScale> m_panes;
    std::map<SeriesId, SeriesData> m_series;
    std::map<PriceLineId, PriceLine> m_lines;
    std::optional<QPointF> m_crosshair;
    LiveDamage m_damage;
    qint64 m_unitsPerSecond = 1;
    std::map<SeriesId, QMetaObject::Connection> m_sourceLinks;
    SeriesId m_nextSeries = 1;
    PriceLineId m_nextLine = 1;
};

} // namespace qb::chart

Q_DECLARE_METATYPE(qb::chart::Invalidation)
