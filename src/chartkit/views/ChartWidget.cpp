#include "ChartWidget.h"

#include "AttributionBadge.h"
#include "CandleRenderer.h"

#include <QAccessibleWidget>
#include <QDateTime>
#include <QFontMetricsF>
#include <QLocale>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimeZone>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qb::chart {
namespace {

/// A round step (1, 2 or 5 times a power of ten) near `raw`.
double niceStep(double raw)
{
    if (raw <= 0 || !std::isfinite(raw))
        return 1;
    const double power = std::pow(10, std::floor(std::log10(raw)));
    const double unit = raw / power;
    return (unit <= 1 ? 1 : unit <= 2 ? 2 : unit <= 5 ? 5 : 10) * power;
}

int decimalsFor(double step)
{
    return std::clamp(int(std::ceil(-std::log10(step))), 0, 8);
}

/// What a screen reader is told the chart is: a chart, not a plain client area.
QAccessibleInterface *chartAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("qb::chart::ChartWidget") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Chart);
    return nullptr;
}

} // namespace

ChartWidget::ChartWidget(QWidget *parent)
    : QWidget(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(chartAccessible);
        return true;
    }();
    (void)installed;
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_badge = new AttributionBadge(this);
    // A busy feed changes the bar in progress thousands of times a second: what it touched is
    // gathered and shown at most once a display frame.
    m_liveFlush.setSingleShot(true);
    m_liveFlush.setInterval(kLiveFrameMs);
    connect(&m_liveFlush, &QTimer::timeout, this, [this] {
        const QRegion region = collectLive();
        if (!region.isEmpty())
            update(region);
    });
    connect(&m_model, &ChartModel::invalidated, this, [this](Invalidation level) {
        if (level == Invalidation::Live) {
            m_liveDirty = true;
            if (!m_liveFlush.isActive())
                m_liveFlush.start();
            return;
        }
        if (level >= Invalidation::Light) {
            m_layerValid = false;
            m_stale = {};
            m_pending = {};
            m_liveDirty = false;
            m_liveFlush.stop();
            (void)m_model.takeLiveDamage(); // the whole picture repaints
        }
        update(); // Qt merges these into one paint per frame
    });
}

QRegion ChartWidget::collectLive()
{
    if (!m_liveDirty)
        return {};
    m_liveDirty = false;
    m_liveFlush.stop();
    // Only the bar in progress or a price line moved: repaint just where they are.
    QRegion shown;
    const QRegion stale = liveRegion(m_model.takeLiveDamage(), &shown);
    if (m_layerValid)
        m_stale += stale;
    // Legends show the newest values: shown again where there are any.
    QRegion legends;
    if (m_model.crosshair())
        legends += legendRect().toAlignedRect();
    for (int p = 0; p < m_model.paneCount(); ++p)
        if (!paneLegend(p).isEmpty())
            legends += paneLegendRect(p).toAlignedRect();
    m_pending += shown + legends;
    return stale + shown + legends;
}

void ChartWidget::placeBadge()
{
    m_badge->setVisible(m_options.attribution);
    m_badge->setUrl(m_options.attributionUrl);
    m_badge->setToolTip(m_options.attributionText);
    m_badge->setAccessibleName(m_options.attributionText);
    m_badge->move(10, height() - kTimeAxisHeight - 10 - AttributionBadge::kSize.height());
    m_badge->raise();
}

void ChartWidget::applyOptions(const ChartOptions &options)
{
    m_options = options;
    placeBadge();
    m_layerValid = false;
    update();
}

QRectF ChartWidget::paneRect(int pane) const
{
    // The first pane takes three shares of the height, every other pane one.
    const int panes = m_model.paneCount();
    const double plotHeight = std::max(0, height() - kTimeAxisHeight);
    const double share = plotHeight / (3 + (panes - 1));
    const double top = pane == 0 ? 0 : share * (3 + (pane - 1));
    const double h = pane == 0 ? share * 3 : share;
    return {0, top, double(std::max(0, width() - kPriceAxisWidth)), h};
}

int ChartWidget::paneAt(double y) const
{
    for (int p = 0; p < m_model.paneCount(); ++p)
        if (y < paneRect(p).bottom())
            return p;
    return m_model.paneCount() - 1;
}

void ChartWidget::drawLabel(QPainter &painter, const QRectF &box, Qt::Alignment align, const QString &text)
{
    if (m_clip.isValid() && !m_clipRegion.intersects(box.toAlignedRect()))
        return;
    if (m_labels.size() > 2048)
        m_labels.clear();
    auto it = m_labels.find(text);
    if (it == m_labels.end()) {
        it = m_labels.insert(text, QStaticText(text));
        it->setPerformanceHint(QStaticText::AggressiveCaching);
        it->prepare(painter.transform(), painter.font());
    }
    const QSizeF size = it->size();
    double x = box.left();
    if (align & Qt::AlignHCenter)
        x = box.center().x() - size.width() / 2;
    else if (align & Qt::AlignRight)
        x = box.right() - size.width();
    double y = box.top();
    if (align & Qt::AlignVCenter)
        y = box.center().y() - size.height() / 2;
    else if (align & Qt::AlignBottom)
        y = box.bottom() - size.height();
    painter.drawStaticText(QPointF(x, y), *it);
}

void ChartWidget::layoutScales()
{
    const double plotWidth = std::max(0, width() - kPriceAxisWidth);
    bool changed = plotWidth != m_model.timeScale().width();
    m_model.timeScale().setWidth(plotWidth);
    for (int p = 0; p < m_model.paneCount(); ++p) {
        changed = changed || paneRect(p).height() != m_model.priceScale(p).height();
        m_model.priceScale(p).setHeight(paneRect(p).height());
    }
    // A size known only now (a hidden widget gets no resize event) changes what is in view.
    if (changed)
        m_model.autoScale();
}

void ChartWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBadge();
    layoutScales();
    m_model.viewChanged();
}

void ChartWidget::render(QPainter &painter)
{
    layoutScales();
    paintLayer(painter);
    paintOverlay(painter);
}

QRegion ChartWidget::renderUpdate(QPainter &painter)
{
    (void)collectLive();
    const QRegion region = (refreshLayer() + std::exchange(m_pending, {})) & rect();
    blit(painter, region);
    painter.save();
    painter.setClipRegion(region);
    paintOverlay(painter);
    painter.restore();
    return region;
}

void ChartWidget::blit(QPainter &painter, const QRegion &region)
{
    // Rectangle by rectangle from the kept picture: only what changed is copied.
    const double dpr = m_layer.devicePixelRatio();
    for (const QRect &part : region)
        painter.drawImage(QPointF(part.topLeft()), m_layer, QRectF(part.x() * dpr, part.y() * dpr, part.width() * dpr, part.height() * dpr));
}

void ChartWidget::rememberRows()
{
    // Where the newest bars were drawn: a live change repaints those rows and their new ones.
    m_drawnRows.clear();
    const int from = std::max(0, m_model.timeScale().barCount() - 2);
    for (int p = 0; p < m_model.paneCount(); ++p)
        m_drawnRows.insert(p, newestRows(p, from));
}

QRegion ChartWidget::refreshLayer()
{
    const double dpr = devicePixelRatioF();
    if (!m_layerValid || m_layer.size() != size() * dpr) {
        layoutScales();
        m_layer = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        m_layer.setDevicePixelRatio(dpr);
        QPainter layer(&m_layer);
        paintLayer(layer);
        m_layerValid = true;
        m_stale = {};
        rememberRows();
        return rect();
    }
    const QRegion stale = std::exchange(m_stale, {}) & rect();
    if (stale.isEmpty())
        return stale;
    // One pass over the whole stale region: what lies outside it is skipped, not drawn.
    QPainter layer(&m_layer);
    layer.setClipRegion(stale);
    m_clip = stale.boundingRect();
    m_clipRegion = stale;
    paintLayer(layer);
    m_clip = {};
    m_clipRegion = {};
    rememberRows();
    return stale;
}

QRegion ChartWidget::lineBand(SeriesId id, const PriceLineOptions &line) const
{
    const auto *series = m_model.series(id);
    if (!series)
        return {};
    const QRectF area = paneRect(series->pane);
    const double y = area.top() + m_model.scaleOf(*series).priceToY({line.price}).value;
    // The line itself, its title above it at its end, and its label on the axis.
    QRegion band = (QRectF(0, y - 2, width(), 4) & area.adjusted(0, 0, kPriceAxisWidth, 0)).toAlignedRect();
    if (!line.title.isEmpty()) {
        QFont font = this->font();
        font.setPixelSize(11); // as the layer draws it
        const double text = QFontMetricsF(font).horizontalAdvance(line.title) + 12;
        const double left = line.live ? area.right() - 6 - text : area.left();
        band += (QRectF(left, y - 18, text + 6, 18) & area).toAlignedRect();
    }
    band += (QRectF(area.right(), y - 10, kPriceAxisWidth, 20) & QRectF(0, area.top(), width(), area.height())).toAlignedRect();
    return band;
}

QRectF ChartWidget::legendRect() const
{
    return {m_options.legendPosition, QSizeF(m_model.timeScale().width(), 16)};
}

QRectF ChartWidget::paneLegendRect(int pane) const
{
    const QRectF area = paneRect(pane);
    // The first pane's legend sits under the crosshair's bar figures.
    const double top = pane == 0 ? m_options.legendPosition.y() + 18 : area.top() + 6;
    return {m_options.legendPosition.x(), top, std::max(0.0, m_model.timeScale().width() - 16), 16};
}

QStringList ChartWidget::paneLegend(int pane) const
{
    QStringList out;
    const TimeScale &time = m_model.timeScale();
    const auto &at = m_model.crosshair();
    const int index = at && at->x() >= 0 && at->x() <= time.width() ? int(std::lround(time.xToIndex({at->x()}).value))
                                                                  : time.barCount() - 1;
    for (const auto &[id, series] : m_model.allSeries()) {
        if (series.pane != pane || series.options.title.isEmpty() || series.kind == SeriesKind::Candlestick)
            continue;
        // Points sit on bars in order: the one on the bar, if the series has one there.
        const auto it = std::lower_bound(series.pointIndex.begin(), series.pointIndex.end(), index);
        QString value = QStringLiteral("–");
        if (it != series.pointIndex.end() && *it == index) {
            const double v = series.points[size_t(it - series.pointIndex.begin())].value;
            if (std::isfinite(v))
                value = QString::number(v, 'f', series.options.overlayScale ? std::max(0, series.options.precision)
                                                                             : std::max(series.options.precision, axisDecimals(pane)));
        }
        out << series.options.title + QLatin1Char(' ') + value;
    }
    return out;
}

void ChartWidget::paintLegends(QPainter &painter)
{
    const QFontMetricsF metrics(painter.font());
    for (int pane = 0; pane < m_model.paneCount(); ++pane) {
        const QStringList items = paneLegend(pane);
        if (items.isEmpty())
            continue;
        const QRectF box = paneLegendRect(pane);
        double x = box.left();
        qsizetype item = 0;
        for (const auto &[id, series] : m_model.allSeries()) {
            if (series.pane != pane || series.options.title.isEmpty() || series.kind == SeriesKind::Candlestick)
                continue;
            const QString &text = items.at(item++);
            painter.setPen(series.options.color);
            painter.drawText(QRectF(x, box.top(), box.right() - x, box.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
            x += metrics.horizontalAdvance(text) + 12;
            if (x >= box.right())
                break;
        }
    }
}

std::pair<double, double> ChartWidget::newestRows(int pane, int from) const
{
    // The rows the pane's bars and points from `from` on reach (whole pane when unknown).
    const QRectF area = paneRect(pane);
    double top = std::numeric_limits<double>::infinity();
    double bottom = -std::numeric_limits<double>::infinity();
    const auto reach = [&](const PriceScale &scale, double value) {
        if (!std::isfinite(value))
            return;
        const double y = area.top() + scale.priceToY({value}).value;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    };
    for (const auto &[id, series] : m_model.allSeries()) {
        if (series.pane != pane)
            continue;
        const PriceScale &scale = m_model.scaleOf(series);
        if (series.kind == SeriesKind::Candlestick) {
            const auto &bars = series.bars();
            for (size_t i = size_t(std::max(0, from)); i < bars.size(); ++i) {
                reach(scale, bars[i].high);
                reach(scale, bars[i].low);
            }
            continue;
        }
        const auto first = std::lower_bound(series.pointIndex.begin(), series.pointIndex.end(), from);
        // One point before, for the segment that joins it.
        for (auto it = first == series.pointIndex.begin() ? first : first - 1; it != series.pointIndex.end(); ++it) {
            const double value = series.points[size_t(it - series.pointIndex.begin())].value;
            reach(scale, value);
            if (series.kind == SeriesKind::Histogram)
                reach(scale, 0);
        }
    }
    if (top > bottom)
        return {area.top(), area.bottom()};
    return {top, bottom};
}

QRegion ChartWidget::liveRegion(const LiveDamage &damage, QRegion *shown) const
{
    QRegion region;
    const double plotWidth = m_model.timeScale().width();
    if (damage.fromIndex >= 0) {
        // The changed bars and the one before them (lines join it), and the price axis where
        // the last values' labels sit.
        const TimeScale &time = m_model.timeScale();
        const double x = time.indexToX({damage.fromIndex - 1.5}).value - 2;
        // In each pane only the rows those bars span, as drawn before and as they are now:
        // the rest of the column (a toolbar floating over the chart) is left alone.
        const int from = std::max(0, damage.fromIndex - 1);
        for (int p = 0; p < m_model.paneCount(); ++p) {
            const QRectF area = paneRect(p);
            const std::pair<double, double> now = newestRows(p, from);
            const std::pair<double, double> was = m_drawnRows.value(p, now);
            const double top = std::max(area.top(), std::min(now.first, was.first) - 3);
            const double bottom = std::min(area.bottom(), std::max(now.second, was.second) + 3);
            if (top < bottom)
                region += QRectF(QPointF(std::max(0.0, x), top), QPointF(plotWidth + 1, bottom)).toAlignedRect();
        }
    }
    // On the axis, the tags that moved or changed, where they were and are, with the ticks
    // they hid or show again.
    const double dpr = devicePixelRatioF();
    for (int p = 0; p < m_model.paneCount(); ++p) {
        const QList<AxisTag> now = axisTags(p, dpr);
        const QList<AxisTag> was = m_drawnTags.value(p);
        const auto same = [](const AxisTag &a, const AxisTag &b) { return a.box == b.box && a.text == b.text && a.color == b.color; };
        for (qsizetype i = 0; i < std::max(now.size(), was.size()); ++i) {
            if (i < now.size() && i < was.size() && same(now[i], was[i]))
                continue;
            for (const QList<AxisTag> *list : {&now, &was})
                if (i < list->size())
                    region += QRectF(plotWidth, list->at(i).box.top() - 15, width() - plotWidth, list->at(i).box.height() + 30).toAlignedRect();
        }
    }
    // A moving line is drawn over the picture: where it was and is are shown again, not repainted.
    for (const LiveDamage::MovedLine &moved : damage.movedLines) {
        *shown += lineBand(moved.series, moved.was);
        const auto now = m_model.priceLines().find(moved.id);
        if (now != m_model.priceLines().end())
            *shown += lineBand(now->second.series, now->second.options);
    }
    return region;
}

void ChartWidget::paintEvent(QPaintEvent *event)
{
    // Live changes not shown yet are drawn now; what this paint does not cover follows.
    const QRegion live = collectLive();
    if (!(live - event->region()).isEmpty())
        update(live - event->region());
    refreshLayer();
    m_pending = {};
    QPainter painter(this);
    blit(painter, event->region());
    paintOverlay(painter);
}

void ChartWidget::strokeLine(QPainter &painter, const PriceLineOptions &line, const QRectF &area, double y)
{
    QPen pen(line.color, line.width);
    pen.setCosmetic(true);
    pen.setStyle(line.style == LineStyle::Solid ? Qt::SolidLine : line.style == LineStyle::Dashed ? Qt::DashLine : Qt::DotLine);
    painter.setPen(pen);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
}

void ChartWidget::paintLiveLines(QPainter &painter)
{
    const double dpr = painter.device()->devicePixelRatioF();
    const QFontMetricsF metrics(painter.font());
    QColor plate = m_options.background;
    plate.setAlpha(210);
    for (const auto &[id, line] : m_model.priceLines()) {
        const auto *series = m_model.series(line.series);
        if (!line.options.live || !series)
            continue;
        const QRectF area = paneRect(series->pane);
        const double y = area.top() + std::round(m_model.scaleOf(*series).priceToY({line.options.price}).value * dpr) / dpr;
        if (y < area.top() || y > area.bottom())
            continue;
        painter.save();
        strokeLine(painter, line.options, area, y);
        if (!line.options.title.isEmpty()) {
            const QRectF box(area.left() + 6, y - 16, area.width() - 12, 14);
            const double w = metrics.horizontalAdvance(line.options.title);
            painter.fillRect(QRectF(box.right() - w - 3, box.top(), w + 6, box.height()), plate);
            painter.setPen(line.options.color);
            painter.drawText(box, Qt::AlignRight | Qt::AlignBottom, line.options.title);
        }
        painter.restore();
    }
}

void ChartWidget::paintOverlay(QPainter &painter)
{
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    paintLiveLines(painter);
    paintLegends(painter);
    paintCrosshair(painter);
}

void ChartWidget::paintLayer(QPainter &painter)
{
    painter.fillRect(QRectF(0, 0, width(), height()), m_options.background);
    QFont font = painter.font();
    font.setPixelSize(11); // the axis texts' layouts are kept for this font
    painter.setFont(font);
    paintTimeAxis(painter); // its grid lines go under the series
    for (int p = 0; p < m_model.paneCount(); ++p)
        paintPane(painter, p);
}

int ChartWidget::axisDecimals(int pane) const
{
    int precision = -1;
    const PriceScale &scale = axisScale(pane, &precision);
    const QRectF area = paneRect(pane);
    const bool ownScale = &scale != &m_model.priceScale(pane);
    const double span = ownScale ? scale.priceToY({scale.minimum()}).value - scale.priceToY({scale.maximum()}).value : area.height();
    const double step = niceStep((scale.maximum() - scale.minimum()) / std::max(1.0, span / 40));
    return std::max(precision, decimalsFor(step));
}

const PriceScale &ChartWidget::axisScale(int pane, int *precision) const
{
    // The pane's own scale when a series is drawn on it; a pane that holds only series on
    // scales of their own (volume) shows the first of those instead of an empty 0 to 1.
    for (const auto &[id, series] : m_model.allSeries())
        if (series.pane == pane && !series.options.overlayScale) {
            if (precision)
                *precision = series.options.precision;
            return m_model.priceScale(pane);
        }
    for (const auto &[id, series] : m_model.allSeries())
        if (series.pane == pane) {
            if (precision)
                *precision = series.options.precision;
            return m_model.scaleOf(series);
        }
    return m_model.priceScale(pane);
}

QList<ChartWidget::AxisTag> ChartWidget::axisTags(int pane, double dpr) const
{
    const QRectF area = paneRect(pane);
    const PriceScale &scale = axisScale(pane);
    // Never coarser than the axis's own ticks: a tag must tell close levels apart.
    const int axis = axisDecimals(pane);
    struct Tag
    {
        double y = 0; // where the label's centre goes; the line itself stays at its price
        QColor color;
        QString text;
    };
    std::vector<Tag> tags;
    for (const auto &[id, line] : m_model.priceLines()) {
        const auto *series = m_model.series(line.series);
        if (!series || series->pane != pane || !line.options.axisLabel)
            continue;
        const double y = area.top() + std::round(m_model.scaleOf(*series).priceToY({line.options.price}).value * dpr) / dpr;
        if (y >= area.top() && y <= area.bottom())
            tags.push_back({y, line.options.color, QString::number(line.options.price, 'f', std::max(series->options.precision, axis))});
    }
    for (const auto &[id, series] : m_model.allSeries()) {
        if (series.pane != pane || !series.options.lastValueLabel || series.options.overlayScale)
            continue;
        double value = 0;
        QColor color = series.options.color;
        if (series.kind == SeriesKind::Candlestick) {
            if (series.bars().empty())
                continue;
            const OhlcBar &b = series.bars().back();
            value = b.close;
            color = b.close >= b.open ? series.options.upColor : series.options.downColor;
        } else {
            if (series.points.empty() || !std::isfinite(series.points.back().value))
                continue;
            value = series.points.back().value;
        }
        const double y = area.top() + scale.priceToY({value}).value;
        if (y >= area.top() && y <= area.bottom())
            tags.push_back({y, color, QString::number(value, 'f', std::max(series.options.precision, axis))});
    }
    // Stacked, never over each other: in price order, each at least a label's height from the
    // one above it, pushed back up from the pane's bottom edge. The same value twice (the last
    // close and the current-price line) is one tag, in the bar's colour.
    std::stable_sort(tags.begin(), tags.end(), [](const Tag &a, const Tag &b) { return a.y < b.y; });
    for (size_t i = 1; i < tags.size();)
        if (tags[i].text == tags[i - 1].text && std::abs(tags[i].y - tags[i - 1].y) < 1)
            tags.erase(tags.begin() + std::ptrdiff_t(i - 1)); // lines come first: the series' stays
        else
            ++i;
    constexpr double kTag = 18;
    for (size_t i = 1; i < tags.size(); ++i)
        tags[i].y = std::max(tags[i].y, tags[i - 1].y + kTag);
    for (size_t i = tags.size(); i-- > 0;) {
        const double limit = i + 1 < tags.size() ? tags[i + 1].y - kTag : area.bottom() - kTag / 2;
        tags[i].y = std::max(std::min(tags[i].y, limit), area.top() + kTag / 2);
    }

    QList<AxisTag> out;
    for (const Tag &tag : tags)
        out.append({QRectF(area.right() + 1, tag.y - kTag / 2, kPriceAxisWidth - 2, kTag), tag.color, tag.text});
    return out;
}

void ChartWidget::paintPane(QPainter &painter, int pane)
{
    const QRectF area = paneRect(pane);
    const double dpr = painter.device()->devicePixelRatioF();
    painter.setRenderHint(QPainter::Antialiasing, false);

    int precision = -1;
    const PriceScale &scale = axisScale(pane, &precision);

    // The value tags go first, so the tick labels they would cover are left out.
    const QList<AxisTag> tags = axisTags(pane, dpr);
    m_drawnTags.insert(pane, tags);

    // Grid and price labels at round prices about 40 px apart, in the series' precision, never
    // coarser than the grid needs.
    const bool ownScale = &scale != &m_model.priceScale(pane);
    // A scale of its own covers only its margins' share of the pane: labels stay inside it.
    const double span = ownScale ? scale.priceToY({scale.minimum()}).value - scale.priceToY({scale.maximum()}).value : area.height();
    const double step = niceStep((scale.maximum() - scale.minimum()) / std::max(1.0, span / 40));
    const int decimals = std::max(precision, decimalsFor(step));
    const double lowest = ownScale ? scale.minimum() : scale.yToPrice({area.height()}).value;
    const double highest = ownScale ? scale.maximum() : scale.yToPrice({0}).value;
    // Counted, not accumulated: a step lost in the prices' rounding must not loop for ever.
    const double first = std::ceil(lowest / step) * step;
    const int maxLines = int(std::clamp(span / 8, 1.0, 1000.0)) + 2;
    for (int line = 0; line <= maxLines && std::isfinite(first); ++line) {
        const double price = first + line * step;
        if (!(price <= highest))
            break;
        const double y = area.top() + std::round(scale.priceToY({price}).value * dpr) / dpr;
        if (y < area.top() + 6 || y > area.bottom() - 6)
            continue;
        painter.fillRect(QRectF(area.left(), y, area.width(), 1 / dpr), m_options.grid);
        const bool covered = std::any_of(tags.begin(), tags.end(), [y](const AxisTag &t) { return std::abs(t.box.center().y() - y) < 15; });
        const QRectF box(area.right() + 6, y - 8, kPriceAxisWidth - 8, 16);
        if (covered || (m_clip.isValid() && !m_clipRegion.intersects(box.toAlignedRect())))
            continue;
        painter.setPen(m_options.text);
        drawLabel(painter, box, Qt::AlignLeft | Qt::AlignVCenter, QString::number(price, 'f', decimals));
    }

    painter.save();
    painter.setClipRect(area);
    for (const auto &[id, series] : m_model.allSeries()) {
        if (series.pane != pane)
            continue;
        const PriceScale &own = m_model.scaleOf(series);
        if (series.kind == SeriesKind::Candlestick)
            paintCandles(painter, area, m_model.timeScale(), own, series.bars(), series.options, dpr, m_clipRegion);
        else
            paintValues(painter, area, m_model.timeScale(), own, series.points, series.pointIndex, series.kind,
                        series.options, dpr, m_clip);
    }
    painter.restore();

    // Price lines with their titles; titles at the left that would cover one another go side by side.
    std::vector<QRectF> titles;
    const QFontMetricsF metrics(painter.font());
    // Titles sit on a plate of the background, readable over candles.
    QColor plate = m_options.background;
    plate.setAlpha(210);
    for (const auto &[id, line] : m_model.priceLines()) {
        const auto *series = m_model.series(line.series);
        if (!series || series->pane != pane)
            continue;
        const double y = area.top() + std::round(m_model.scaleOf(*series).priceToY({line.options.price}).value * dpr) / dpr;
        if (y < area.top() || y > area.bottom())
            continue;
        if (line.options.live)
            continue; // drawn over the picture, see paintLiveLines
        strokeLine(painter, line.options, area, y);
        const auto reached = [this](const QRectF &box) { return !m_clip.isValid() || m_clipRegion.intersects(box.toAlignedRect()); };
        if (!line.options.title.isEmpty()) {
            painter.setPen(line.options.color);
            {
                // Placed even when not drawn, so a partial repaint puts every title where a whole one does.
                QRectF box(area.left() + 6, y - 16, metrics.horizontalAdvance(line.options.title), 14);
                for (bool moved = true; moved;) {
                    moved = false;
                    for (const QRectF &other : titles)
                        if (other.intersects(box)) {
                            box.moveLeft(other.right() + 12);
                            moved = true;
                        }
                }
                titles.push_back(box);
                if (reached(box)) {
                    painter.fillRect(box.adjusted(-3, 0, 3, 0), plate);
                    painter.drawText(box.adjusted(0, 0, 2, 0), Qt::AlignLeft | Qt::AlignBottom, line.options.title);
                }
            }
        }
    }

    for (const AxisTag &tag : tags) {
        painter.fillRect(tag.box, tag.color);
        painter.setPen(Qt::white);
        drawLabel(painter, tag.box.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, tag.text);
    }

    // Borders: the price axis on the right, a divider under every pane but the last.
    if (scale.borderVisible())
        painter.fillRect(QRectF(area.right(), area.top(), 1 / dpr, area.height()), m_options.border);
    if (pane + 1 < m_model.paneCount())
        painter.fillRect(QRectF(0, area.bottom(), width(), 1 / dpr), m_options.border);
}

void ChartWidget::paintTimeAxis(QPainter &painter)
{
    const double dpr = painter.device()->devicePixelRatioF();
    const double top = height() - kTimeAxisHeight;
    painter.fillRect(QRectF(0, top, width(), 1 / dpr), m_options.border);
    painter.setPen(m_options.text);
    // A repaint above the axis needs the grid lines only, not the texts.
    const bool texts = !m_clip.isValid() || m_clipRegion.intersects(QRect(0, int(top), width(), kTimeAxisHeight));
    for (const TimeLabel &label : timeAxisLabels(texts)) {
        painter.fillRect(QRectF(std::round(label.x * dpr) / dpr, 0, 1 / dpr, top), m_options.grid);
        if (!texts)
            continue;
        QFont font = painter.font();
        font.setBold(label.isDate);
        painter.setFont(font);
        drawLabel(painter, QRectF(label.x - 40, top + 2, 80, kTimeAxisHeight - 4), Qt::AlignCenter, label.text);
    }
    QFont plain = painter.font();
    plain.setBold(false);
    painter.setFont(plain);
}

QList<ChartWidget::TimeLabel> ChartWidget::timeAxisLabels(bool withText) const
{
    QList<TimeLabel> labels;
    const TimeScale &time = m_model.timeScale();
    int first = 0;
    int last = 0;
    if (!time.visibleBars(&first, &last))
        return labels;
    // A label about every 90 px, on bars whose index is a multiple of the step, so labels
    // stay on their bars while panning.
    const int every = std::max(1, int(std::ceil(90 / time.barSpacing())));
    QDate previous;
    for (int i = (first / every) * every; i <= last; i += every) {
        const double x = time.indexToX({double(i)}).value;
        if (!withText) {
            if (x >= 20 && x <= time.width() - 20)
                labels.append({x, QString(), false});
            continue;
        }
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(m_model.toMilliseconds(m_model.timeAt(i)), QTimeZone::utc());
        const bool newDay = previous.isValid() && at.date() != previous;
        previous = at.date();
        if (x < 20 || x > time.width() - 20)
            continue;
        labels.append({x, newDay ? m_options.dateLocale.toString(at.date(), QStringLiteral("d MMM")) : at.toString(QStringLiteral("HH:mm")), newDay});
    }
    return labels;
}

void ChartWidget::paintCrosshair(QPainter &painter)
{
    const auto &at = m_model.crosshair();
    if (!at)
        return;
    const double plotWidth = m_model.timeScale().width();
    const double plotBottom = height() - kTimeAxisHeight;
    if (at->x() < 0 || at->x() > plotWidth || at->y() < 0 || at->y() > plotBottom)
        return;
    QPen pen(m_options.crosshair, 1, Qt::DashLine);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawLine(QPointF(at->x(), 0), QPointF(at->x(), plotBottom));
    painter.drawLine(QPointF(0, at->y()), QPointF(plotWidth, at->y()));

    const int pane = paneAt(at->y());
    const QRectF area = paneRect(pane);
    const PriceScale &scale = m_model.priceScale(pane);
    const double step = niceStep((scale.maximum() - scale.minimum()) / std::max(1.0, area.height() / 40));
    const double price = scale.yToPrice({at->y() - area.top()}).value;
    const QRectF priceLabel(plotWidth + 1, at->y() - 9, kPriceAxisWidth - 2, 18);
    painter.fillRect(priceLabel, m_options.text);
    painter.setPen(m_options.background);
    painter.drawText(priceLabel.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::number(price, 'f', decimalsFor(step) + 1));

    const int index = int(std::lround(m_model.timeScale().xToIndex({at->x()}).value));
    const auto *main = m_model.series(m_model.mainSeries());
    if (main && main->kind == SeriesKind::Candlestick && index >= 0 && index < int(main->bars().size())) {
        // The bar under the pointer, in its direction's colour.
        const OhlcBar &b = main->bars()[size_t(index)];
        const int digits = std::max(0, main->options.precision);
        const QString legend = QStringLiteral("O %1  H %2  L %3  C %4")
                                   .arg(b.open, 0, 'f', digits)
                                   .arg(b.high, 0, 'f', digits)
                                   .arg(b.low, 0, 'f', digits)
                                   .arg(b.close, 0, 'f', digits);
        painter.setPen(b.close >= b.open ? main->options.upColor : main->options.downColor);
        drawLabel(painter, QRectF(m_options.legendPosition, QSizeF(plotWidth, 16)), Qt::AlignLeft | Qt::AlignVCenter, legend);
    }
    if (index >= 0 && index < m_model.timeScale().barCount()) {
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(m_model.toMilliseconds(m_model.timeAt(index)), QTimeZone::utc());
        const QRectF timeLabel(at->x() - 55, plotBottom + 2, 110, kTimeAxisHeight - 4);
        painter.fillRect(timeLabel, m_options.text);
        painter.drawText(timeLabel, Qt::AlignCenter, m_options.dateLocale.toString(time, QStringLiteral("dd MMM HH:mm")));
    }
}

void ChartWidget::wheelEvent(QWheelEvent *event)
{
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    m_model.timeScale().zoom({event->position().x()}, std::pow(1.15, steps));
    m_model.viewChanged();
    event->accept();
}

void ChartWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragFrom = event->position();
    const bool onAxis = event->position().x() > m_model.timeScale().width();
    m_drag = onAxis ? Drag::PriceAxis : Drag::Pan;
    m_dragPane = paneAt(event->position().y());
    if (m_drag == Drag::Pan)
        setCursor(Qt::ClosedHandCursor);
}

void ChartWidget::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    if (m_drag == Drag::Pan) {
        m_model.timeScale().pan(at.x() - m_dragFrom.x());
        m_dragFrom = at;
        m_model.viewChanged();
    } else if (m_drag == Drag::PriceAxis) {
        // Dragging down spreads the prices out, up squeezes them.
        m_model.priceScale(m_dragPane).scaleBy(std::exp((m_dragFrom.y() - at.y()) * 0.005));
        m_dragFrom = at;
        Q_EMIT m_model.invalidated(Invalidation::Full);
    }
    m_model.setCrosshair(at.x() <= m_model.timeScale().width() ? std::optional<QPointF>(at) : std::nullopt);
}

void ChartWidget::mouseReleaseEvent(QMouseEvent *)
{
    m_drag = Drag::None;
    unsetCursor();
}

void ChartWidget::leaveEvent(QEvent *)
{
    m_model.setCrosshair(std::nullopt);
}

void ChartWidget::keyPressEvent(QKeyEvent *event)
{
    TimeScale &time = m_model.timeScale();
    const bool wide = event->modifiers().testFlag(Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_Left:
        time.pan(wide ? time.width() : time.barSpacing());
        break;
    case Qt::Key_Right:
        time.pan(wide ? -time.width() : -time.barSpacing());
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        time.zoom({time.width()}, 1.25);
        break;
    case Qt::Key_Minus:
        time.zoom({time.width()}, 0.8);
        break;
    case Qt::Key_Home: {
        const LogicalRange range = time.visibleLogicalRange();
        time.setVisibleLogicalRange({-0.5, range.to - range.from - 0.5});
        break;
    }
    case Qt::Key_End:
        time.scrollToNewest();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    m_model.viewChanged();
    event->accept();
}

} // namespace qb::chart
