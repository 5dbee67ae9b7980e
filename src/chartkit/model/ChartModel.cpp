/*
 * Holds the chart's panes, series, price lines and crosshair, and reports through invalidated how
 * much needs repainting after each change. The main series (the first candlestick series by id,
 * else the first series) sets the time scale's bar count. The points of line and histogram series
 * are mapped to its bar positions through pointIndex, so replacing its bars re-indexes them. Bars
 * are held in the series or read in place from a shared BarSeries, whose changed signal is
 * followed through a connection kept per series. Data and view changes end in viewChanged, which
 * refits the auto-scaled price scales before a full repaint; in-place changes of the newest bar go
 * through liveChanged instead.
 */
#include "ChartModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qb::chart {

// Starts with one pane; removeSeries never closes pane 0, so the model keeps at least one.
ChartModel::ChartModel(QObject *parent)
    : QObject(parent)
    , m_panes(1)
{
}

SeriesId ChartModel::addSeries(SeriesKind kind, int pane, SeriesOptions options)
{
    // A number past the last pane opens exactly one new pane: with two panes, pane 7 lands in pane
    // 2; a negative number goes to pane 0.
    const int placed = std::clamp(pane, 0, paneCount());
    if (placed == paneCount()) {
        PriceScale scale;
        scale.setMargins({0.1, 0.1});
        m_panes.push_back(scale);
    }
    // Ids start at 1 and are not reused, which leaves 0 as the no-series answer of mainSeries.
    const SeriesId id = m_nextSeries++;
    PriceScale overlay;
    overlay.setMargins({options.overlayTopMargin, options.overlayBottomMargin});
    // The overlay starts at its pane's current height; autoScale keeps the two in step later.
    overlay.setHeight(m_panes[size_t(placed)].height());
    SeriesData data;
    data.kind = kind;
    data.pane = placed;
    data.options = std::move(options);
    data.overlay = overlay;
    m_series.emplace(id, std::move(data));
    Q_EMIT invalidated(Invalidation::Full);
    return id;
}

void ChartModel::removeSeries(SeriesId id)
{
    auto it = m_series.find(id);
    if (it == m_series.end())
        return;
    const int pane = it->second.pane;
    // The link to a shared source is cut first, so its changed signal cannot reach an id that no
    // longer exists.
    if (auto link = m_sourceLinks.find(id); link != m_sourceLinks.end()) {
        disconnect(link->second);
        m_sourceLinks.erase(link);
    }
    m_series.erase(it);
    std::erase_if(m_lines, [id](const auto &line) { return line.second.series == id; });
    const bool used = std::any_of(m_series.begin(), m_series.end(), [pane](const auto &s) { return s.second.pane == pane; });
    // Pane 0 stays even when empty. Closing pane 2 of 4 renumbers the series of pane 3 to pane 2,
    // matching the shifted vector.
    if (!used && pane > 0) {
        // The panes below move up one.
        m_panes.erase(m_panes.begin() + pane);
        for (auto &[sid, s] : m_series)
            if (s.pane > pane)
                --s.pane;
    }
    // The removed series may have been the main one; the next candlestick series, the next series
    // or none now sets the bar count.
    syncBarCount();
    Q_EMIT invalidated(Invalidation::Full);
}

const ChartModel::SeriesData *ChartModel::series(SeriesId id) const
{
    const auto it = m_series.find(id);
    return it == m_series.end() ? nullptr : &it->second;
}

SeriesId ChartModel::mainSeries() const
{
    for (const auto &[id, s] : m_series)
        if (s.kind == SeriesKind::Candlestick)
            return id;
    // Without a candlestick series the lowest id wins, the map being ordered by id; with no series
    // 0 comes back, which series() does not find.
    return m_series.empty() ? 0 : m_series.begin()->first;
}

qint64 ChartModel::timeAt(int index) const
{
    const SeriesData *main = series(mainSeries());
    if (!main || index < 0)
        return 0;
    if (main->kind == SeriesKind::Candlestick)
        return index < int(main->bars().size()) ? main->bars()[size_t(index)].time : 0;
    return index < int(main->points.size()) ? main->points[size_t(index)].time : 0;
}

std::optional<std::pair<qint64, qint64>> ChartModel::visibleTimeRange() const
{
    // Bars whose centres are in view, not the half-shown ones at the edges.
    const LogicalRange range = m_time.visibleLogicalRange();
    // Ceil and floor keep only bars whose centres are inside the edges: a range of -0.3 to 9.6
    // gives bars 0 to 9.
    const int first = std::max(0, int(std::ceil(range.from)));
    const int last = std::min(m_time.barCount() - 1, int(std::floor(range.to)));
    if (m_time.barCount() == 0 || first > last)
        return std::nullopt;
    return std::make_pair(timeAt(first), timeAt(last));
}

void ChartModel::setVisibleTimeRange(qint64 from, qint64 to)
{
    const int count = m_time.barCount();
    if (count == 0 || from > to)
        return;
    // The first bar at or after `from`, the last at or before `to` (bar times ascend).
    int lo = 0, hi = count;
    // Lower bound: the first index whose time is at least from. With times 10, 20, 30, 40 and from
    // 15, lo ends at 1.
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        timeAt(mid) < from ? lo = mid + 1 : hi = mid;
    }
    // A from past the newest bar still shows the newest one.
    const int first = std::min(lo, count - 1);
    lo = 0;
    hi = count;
    // Upper bound: the first index whose time is past to; with to 35 that is 3, so last is 2 and
    // the view becomes 0.5 to 2.5.
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        timeAt(mid) <= to ? lo = mid + 1 : hi = mid;
    }
    // A to before the first chosen bar falls back to that one bar rather than a reversed range.
    const int last = std::max(first, lo - 1);
    m_time.setVisibleLogicalRange({first - 0.5, last + 0.5});
    viewChanged();
}

void ChartModel::applySeriesOptions(SeriesId id, SeriesOptions options)
{
    auto it = m_series.find(id);
    if (it == m_series.end())
        return;
    it->second.options = std::move(options);
    Q_EMIT invalidated(Invalidation::Full);
}

// Only an exact time match counts; a time between bars or past them gives -1. The binary search
// needs the main series' times to ascend.
int ChartModel::indexOfTime(qint64 time) const
{
    const SeriesData *main = series(mainSeries());
    if (!main)
        return -1;
    if (main->kind == SeriesKind::Candlestick) {
        const auto it = std::lower_bound(main->bars().begin(), main->bars().end(), time,
                                         [](const OhlcBar &b, qint64 t) { return b.time < t; });
        return it != main->bars().end() && it->time == time ? int(it - main->bars().begin()) : -1;
    }
    const auto it = std::lower_bound(main->points.begin(), main->points.end(), time,
                                     [](const ValuePoint &p, qint64 t) { return p.time < t; });
    return it != main->points.end() && it->time == time ? int(it - main->points.begin()) : -1;
}

void ChartModel::reindex(SeriesData &s)
{
    // Keeps pointIndex as long as points; points with no bar at their exact time get -1 and are
    // skipped by autoScale.
    s.pointIndex.resize(s.points.size());
    for (size_t i = 0; i < s.points.size(); ++i)
        s.pointIndex[i] = indexOfTime(s.points[i].time);
}

void ChartModel::syncBarCount(int prepended)
{
    const SeriesData *main = series(mainSeries());
    const int count = !main ? 0 : int(main->kind == SeriesKind::Candlestick ? main->bars().size() : main->points.size());
    // The prepended count tells the time scale how many new bars are older history, so they do not
    // shift the view.
    m_time.setBarCount(count, prepended);
}

bool ChartModel::isFinite(const OhlcBar &bar)
{
    return std::isfinite(bar.open) && std::isfinite(bar.high) && std::isfinite(bar.low) && std::isfinite(bar.close);
}

bool ChartModel::isSound(const std::vector<OhlcBar> &bars)
{
    return BarSeries::isSound(bars);
}

bool ChartModel::setBars(SeriesId id, std::vector<OhlcBar> bars)
{
    auto it = m_series.find(id);
    if (it == m_series.end())
        return false;
    // An old bar taken for the last one would show an old price as the current one.
    if (!isSound(bars)) {
        qWarning("⚠️ Chart bars refused: out of time order, a time twice or a price not finite");
        return false;
    }
    // Older history put in front keeps the bars on screen where they were.
    const auto &old = it->second.bars();
    int prepended = 0;
    // Bars older than the current first one count as prepended: old front at 100 and new times 40,
    // 60, 80, 100, 110 give 3.
    if (!old.empty() && !bars.empty() && bars.front().time < old.front().time) {
        const auto first = std::lower_bound(bars.begin(), bars.end(), old.front().time,
                                            [](const OhlcBar &b, qint64 t) { return b.time < t; });
        prepended = int(first - bars.begin());
    }
    if (auto link = m_sourceLinks.find(id); link != m_sourceLinks.end()) {
        disconnect(link->second);
        m_sourceLinks.erase(link);
    }
    it->second.source.reset();
    it->second.own = std::move(bars);
    barsReplaced(id, prepended);
    return true;
}

void ChartModel::setBarSource(SeriesId id, std::shared_ptr<const BarSeries> source)
{
    auto it = m_series.find(id);
    // Setting the same source again does nothing, so it is never connected twice.
    if (it == m_series.end() || it->second.source == source)
        return;
    if (auto link = m_sourceLinks.find(id); link != m_sourceLinks.end()) {
        disconnect(link->second);
        m_sourceLinks.erase(link);
    }
    // From now on the series reads only from the source; a null source leaves it with no bars.
    it->second.own.clear();
    it->second.source = source;
    if (source)
        m_sourceLinks[id] = connect(source.get(), &BarSeries::changed, this,
                                    [this, id](const BarChange &change) { sourceChanged(id, change); });
    barsReplaced(id, 0);
}

void ChartModel::barsReplaced(SeriesId id, int prepended)
{
    // Only the main series' bars define bar positions, so only then do the count and every point
    // index change.
    if (id == mainSeries()) {
        syncBarCount(prepended);
        for (auto &[sid, s] : m_series)
            if (s.kind != SeriesKind::Candlestick)
                reindex(s);
    }
    Q_EMIT dataChanged(id);
    viewChanged();
}

void ChartModel::sourceChanged(SeriesId id, const BarChange &change)
{
    const SeriesData *s = series(id);
    if (!s)
        return;
    switch (change.kind) {
    // The newest bar changed in place: the view stays, and liveChanged chooses between a live and
    // a full repaint.
    case BarChange::Kind::LastChanged:
        Q_EMIT dataChanged(id);
        if (!s->bars().empty())
            liveChanged(int(s->bars().size()) - 1);
        return;
    case BarChange::Kind::Appended:
        if (id == mainSeries())
            syncBarCount();
        Q_EMIT dataChanged(id);
        viewChanged();
        return;
    case BarChange::Kind::Prepended:
        // Older bars in front: passing their count keeps the bars on screen where they were.
        barsReplaced(id, change.count);
        return;
    case BarChange::Kind::Reset:
        barsReplaced(id, 0);
        return;
    }
}

void ChartModel::updateBar(SeriesId id, const OhlcBar &bar)
{
    auto it = m_series.find(id);
    // A series reading a shared source changes only through it; a bar with a non-finite price is
    // dropped.
    if (it == m_series.end() || it->second.source || !isFinite(bar))
        return;
    auto &bars = it->second.own;
    if (!bars.empty() && bars.back().time == bar.time) {
        bars.back() = bar;
        Q_EMIT dataChanged(id);
        liveChanged(int(bars.size()) - 1);
        return;
    } else if (bars.empty() || bars.back().time < bar.time) {
        bars.push_back(bar);
        if (id == mainSeries())
            syncBarCount();
    } else {
        return; // older than the last bar: not an update
    }
    Q_EMIT dataChanged(id);
    viewChanged();
}

void ChartModel::setPoints(SeriesId id, std::vector<ValuePoint> points)
{
    auto it = m_series.find(id);
    if (it == m_series.end())
        return;
    it->second.points = std::move(points);
    reindex(it->second);
    // A line series is the main one only when no candlestick series exists; then its points set
    // the bar count.
    if (id == mainSeries())
        syncBarCount();
    Q_EMIT dataChanged(id);
    viewChanged();
}

void ChartModel::updatePoint(SeriesId id, const ValuePoint &point)
{
    auto it = m_series.find(id);
    if (it == m_series.end())
        return;
    auto &s = it->second;
    if (!s.points.empty() && s.points.back().time == point.time) {
        s.points.back() = point;
        Q_EMIT dataChanged(id);
        // A point with no bar at its time (index -1) gives liveChanged no position, so only
        // dataChanged is sent.
        if (s.pointIndex.back() >= 0)
            liveChanged(s.pointIndex.back());
        return;
    } else if (s.points.empty() || s.points.back().time < point.time) {
        s.points.push_back(point);
        // points and pointIndex grow together, keeping the same length that reindex set.
        s.pointIndex.push_back(indexOfTime(point.time));
    } else {
        return;
    }
    Q_EMIT dataChanged(id);
    viewChanged();
}

PriceLineId ChartModel::createPriceLine(SeriesId series, PriceLineOptions options)
{
    const PriceLineId id = m_nextLine++;
    m_lines.emplace(id, PriceLine{series, std::move(options)});
    Q_EMIT invalidated(Invalidation::Light);
    return id;
}

void ChartModel::applyPriceLine(PriceLineId id, PriceLineOptions options)
{
    auto it = m_lines.find(id);
    if (it == m_lines.end())
        return;
    PriceLineOptions &old = it->second.options;
    // Everything but price and title counts as the line's look.
    const bool sameLook = old.color == options.color && old.width == options.width && old.style == options.style
                          && old.axisLabel == options.axisLabel && old.live == options.live;
    if (sameLook && old.price == options.price && old.title == options.title)
        return;
    // A line titled by the axis (the current price) moves alone; one titled at the left may
    // share its row of titles with others, so the picture is drawn again.
    const bool alone = sameLook && options.live;
    // The previous options are kept so the painter can clear the line where it was drawn.
    if (alone)
        m_damage.movedLines.push_back({id, it->second.series, old});
    // old aliases the stored options, so it is overwritten only after being copied into the
    // damage.
    old = std::move(options);
    Q_EMIT invalidated(alone ? Invalidation::Live : Invalidation::Light);
}

void ChartModel::removePriceLine(PriceLineId id)
{
    if (m_lines.erase(id) > 0)
        Q_EMIT invalidated(Invalidation::Light);
}

const PriceScale &ChartModel::scaleOf(const SeriesData &series) const
{
    return series.options.overlayScale ? series.overlay : priceScale(series.pane);
}

std::optional<Coordinate> ChartModel::priceToY(SeriesId id, Price price) const
{
    const SeriesData *s = series(id);
    if (!s)
        return std::nullopt;
    return scaleOf(*s).priceToY(price);
}

std::optional<Price> ChartModel::yToPrice(SeriesId id, Coordinate y) const
{
    const SeriesData *s = series(id);
    if (!s)
        return std::nullopt;
    return scaleOf(*s).yToPrice(y);
}

void ChartModel::autoScale()
{
    int first = 0;
    int last = 0;
    // No bars or a zero-width time scale: every range stays as it was.
    if (!m_time.visibleBars(&first, &last))
        return;
    // Each pane starts empty as +inf low and -inf high, so a pane with nothing in view fails the
    // low <= high test below and keeps its range.
    std::vector<double> low(m_panes.size(), std::numeric_limits<double>::infinity());
    std::vector<double> high(m_panes.size(), -std::numeric_limits<double>::infinity());
    for (auto &entry : m_series) {
        auto &s = entry.second; // a named reference: clang 14 lambdas cannot capture a structured binding
        // An overlay series fits its own scale, sized like its pane.
        double ownLow = std::numeric_limits<double>::infinity();
        double ownHigh = -std::numeric_limits<double>::infinity();
        // lo and hi refer to the pane's accumulators or to locals for an overlay, so the same
        // loops fit either.
        double &lo = s.options.overlayScale ? ownLow : low[size_t(s.pane)];
        double &hi = s.options.overlayScale ? ownHigh : high[size_t(s.pane)];
        const auto finish = [&] {
            if (!s.options.overlayScale)
                return;
            s.overlay.setHeight(m_panes[size_t(s.pane)].height());
            if (ownLow <= ownHigh)
                s.overlay.setRange(ownLow, ownHigh);
        };
        if (s.kind == SeriesKind::Candlestick) {
            const auto &bars = s.bars();
            // Time-scale positions are used as indexes into this series' own bars; a series
            // shorter than the view stops at its last bar.
            const int end = std::min(last, int(bars.size()) - 1);
            for (int i = first; i <= end; ++i) {
                lo = std::min(lo, bars[size_t(i)].low);
                hi = std::max(hi, bars[size_t(i)].high);
            }
            finish();
            continue;
        }
        for (size_t i = 0; i < s.points.size(); ++i) {
            const int at = s.pointIndex[i];
            // Points outside the visible bars, those with no bar (index -1) and non-finite values
            // are left out.
            if (at < first || at > last || !std::isfinite(s.points[i].value))
                continue;
            lo = std::min(lo, s.points[i].value);
            hi = std::max(hi, s.points[i].value);
        }
        // A histogram of values 5 to 20 is thus fitted to 0 to 20.
        if (s.kind == SeriesKind::Histogram) // bars grow from zero
            lo = std::min(lo, 0.0);
        finish();
    }
    // Panes scaled by hand keep their range; every series of a pane feeds the pane's one range.
    for (size_t p = 0; p < m_panes.size(); ++p)
        if (m_panes[p].autoScale() && low[p] <= high[p])
            m_panes[p].setRange(low[p], high[p]);
}

std::vector<std::pair<double, double>> ChartModel::scaleRanges() const
{
    std::vector<std::pair<double, double>> out;
    out.reserve(m_panes.size() + m_series.size());
    for (const PriceScale &p : m_panes)
        out.emplace_back(p.minimum(), p.maximum());
    for (const auto &[id, s] : m_series)
        if (s.options.overlayScale)
            out.emplace_back(s.overlay.minimum(), s.overlay.maximum());
    return out;
}

void ChartModel::liveChanged(int index)
{
    // A snapshot of every pane and overlay range, so a move of any scale is noticed.
    const auto before = scaleRanges();
    autoScale();
    if (scaleRanges() != before) {
        // A moved scale shifts everything drawn, so no live damage is recorded and the whole chart
        // repaints.
        Q_EMIT invalidated(Invalidation::Full);
        return;
    }
    // Damage gathers until takeLiveDamage: changes at 41 then 40 leave 40; -1 means none yet.
    m_damage.fromIndex = m_damage.fromIndex < 0 ? index : std::min(m_damage.fromIndex, index);
    Q_EMIT invalidated(Invalidation::Live);
}

void ChartModel::setCrosshair(std::optional<QPointF> position)
{
    if (position == m_crosshair)
        return;
    m_crosshair = position;
    Q_EMIT invalidated(Invalidation::Cursor);
}

void ChartModel::viewChanged()
{
    // Scales are refitted before the range and the repaint are reported, so listeners see the new
    // scales.
    autoScale();
    Q_EMIT visibleLogicalRangeChanged(m_time.visibleLogicalRange());
    Q_EMIT invalidated(Invalidation::Full);
}

} // namespace qb::chart
