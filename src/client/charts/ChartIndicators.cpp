/*
 * Holds a chart's two indicator lists and, for each applied entry, a runner that turns the chart's
 * bars into series on the chart model. apply removes any earlier runner, lets create add the
 * type's series to the model, and runs a first full computation before storing the runner in
 * m_active in applying order. remove takes the series off again. Bar changes reach barsChanged
 * from a BarSeries source. barsChanged picks the first changed index, and run lets each runner
 * either move on by a bar or recompute and redraw everything. Without an outside source the object
 * owns a BarSeries, filled through setBars and updateCurrentBar.
 */
#include "ChartIndicators.h"

#include <QJsonObject>

#include "indicators/Atr.h"
#include "indicators/Bands.h"
#include "indicators/MovingAverages.h"
#include "indicators/Oscillators.h"
#include "indicators/VolumeIndicators.h"

#include <chartkit/model/ChartModel.h>

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcIndicators, "qb.indicators")

namespace qb {

using chart::SeriesKind;
using chart::SeriesOptions;
namespace ind = indicators;

namespace {

PanelIndicator make(const char *id, const char *name, const QString &description, const char *type, QVariantMap options)
{
    // Every entry starts disabled. The description is passed as given, while id, name and type
    // come from UTF-8 literals.
    return {QString::fromUtf8(id), QString::fromUtf8(name), description, false, QString::fromUtf8(type), std::move(options)};
}

chart::ValuePoint toPoint(const ind::IndicatorPoint &p)
{
    // Line points carry no colour of their own. Histogram points keep the per-bar colour the
    // kernel chose, such as volume's up and down colours.
    return {p.time, p.value, {}};
}

chart::ValuePoint toPoint(const ind::HistogramPoint &p)
{
    return {p.time, p.value, p.color};
}

// Live ticks replace the newest point; anything else hands the chart the whole series. Points
// that are not numbers (a Stochastic window without range) are left out: a gap.
template<class Points>
void pushPoints(chart::ChartModel &model, chart::SeriesId id, const Points &points, std::size_t &shown, bool incremental)
{
    // Only an unchanged point count counts as a tick. With 100 shown and 100 points, only the
    // newest is replaced. With 101 points, the whole list is set again. A non-finite newest point
    // leaves the previous drawing untouched.
    if (incremental && points.size() == shown && !points.empty()) {
        if (std::isfinite(points.back().value))
            model.updatePoint(id, toPoint(points.back()));
        return;
    }
    std::vector<chart::ValuePoint> out;
    out.reserve(points.size());
    for (const auto &p : points)
        if (std::isfinite(p.value))
            out.push_back(toPoint(p));
    model.setPoints(id, std::move(out));
    // `shown` counts every point, including the non-finite ones left out, because the next call
    // compares it with points.size(), not with what was drawn.
    shown = points.size();
}

} // namespace

// Type-erased base for one applied indicator. Its `series` and `shown` have one slot per drawn
// output, in the order create added them.
struct ChartIndicators::Runner
{
    virtual ~Runner() = default;
    virtual void update(std::span<const Bar> bars, std::size_t firstChanged) = 0;
    [[nodiscard]] virtual bool empty() const = 0;
    virtual void push(chart::ChartModel &model, bool incremental) = 0;

    QString title; // as the error log names it
    std::vector<chart::SeriesId> series;
    std::vector<std::size_t> shown;
    // 0 means no previous run can be built on, so run draws everything again.
    std::size_t barCount = 0; // bars of the previous run
};

template<class Kernel> struct ChartIndicators::RunnerOf final : ChartIndicators::Runner
{
    explicit RunnerOf(Kernel kernel)
        : state(std::move(kernel))
    {
    }

    void update(std::span<const Bar> bars, std::size_t firstChanged) override { state.update(bars, firstChanged); }

    [[nodiscard]] bool empty() const override
    {
        bool any = false;
        // Empty only when every output series, drawn or not, has no points.
        state.output().forEachSeries([&](const auto &s) { any = any || !s.empty(); });
        return !any;
    }

    void push(chart::ChartModel &model, bool incremental) override
    {
        // `k` advances only for Line and Histogram outputs. The kernel's drawn outputs must come
        // in the same order create added the series, or values land on the wrong line.
        std::size_t k = 0;
        state.output().forEachSeries([&](const auto &points) {
            using Points = std::decay_t<decltype(points)>;
            // Per-bar working values (Stochastic's raw %K) are not drawn.
            if constexpr (std::is_same_v<Points, ind::Line> || std::is_same_v<Points, ind::Histogram>) {
                // A drawn output without a matching series is skipped, so a kernel with more
                // outputs than added series cannot index past `series`.
                if (k < series.size())
                    pushPoints(model, series[k], points, shown[k], incremental);
                ++k;
            }
        });
    }

    ind::IncrementalIndicator<Kernel> state;
};

ChartIndicators::ChartIndicators(chart::ChartModel &model, chart::SeriesId candles, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_candles(candles)
    , m_overlay(defaultOverlayIndicators())
    , m_panel(defaultPanelIndicators())
{
}

ChartIndicators::~ChartIndicators() = default;

QList<PanelIndicator> ChartIndicators::defaultOverlayIndicators()
{
    const auto line = [](int period, const char *color) {
        return QVariantMap{{QStringLiteral("period"), period}, {QStringLiteral("color"), QString::fromLatin1(color)}, {QStringLiteral("lineWidth"), 2}};
    };
    return {
        make("sma20", QT_TR_NOOP("SMA (20)"), QStringLiteral(QT_TR_NOOP("Media Móvil Simple")), "sma", line(20, "#2196F3")),
        make("sma50", QT_TR_NOOP("SMA (50)"), QStringLiteral(QT_TR_NOOP("Media Móvil Simple")), "sma", line(50, "#FF9800")),
        make("ema12", QT_TR_NOOP("EMA (12)"), QStringLiteral(QT_TR_NOOP("Media Móvil Exponencial")), "ema", line(12, "#4CAF50")),
        make("wma20", QT_TR_NOOP("WMA (20)"), QStringLiteral(QT_TR_NOOP("Media Móvil Ponderada")), "wma", line(20, "#9C27B0")),
        make("bollinger", QT_TR_NOOP("Bollinger Bands"), QStringLiteral(QT_TR_NOOP("Bandas de Bollinger")), "bollinger",
             {{QStringLiteral("period"), 20}, {QStringLiteral("stdDev"), 2}}),
    };
}

QList<PanelIndicator> ChartIndicators::defaultPanelIndicators()
{
    return {
        make("rsi", QT_TR_NOOP("RSI (14)"), QStringLiteral(QT_TR_NOOP("Índice de Fuerza Relativa")), "rsi",
             {{QStringLiteral("period"), 14}, {QStringLiteral("color"), QStringLiteral("#E91E63")}, {QStringLiteral("lineWidth"), 2}}),
        make("macd", QT_TR_NOOP("MACD"), QStringLiteral(QT_TR_NOOP("Convergencia/Divergencia")), "macd",
             {{QStringLiteral("fastPeriod"), 12}, {QStringLiteral("slowPeriod"), 26}, {QStringLiteral("signalPeriod"), 9}}),
        make("stochastic", QT_TR_NOOP("Stochastic"), QStringLiteral(QT_TR_NOOP("Oscilador Estocástico")), "stochastic",
             {{QStringLiteral("kPeriod"), 14}, {QStringLiteral("dPeriod"), 3}}),
        make("atr", QT_TR_NOOP("ATR (14)"), QStringLiteral(QT_TR_NOOP("Rango Verdadero Promedio")), "atr",
             {{QStringLiteral("period"), 14}, {QStringLiteral("color"), QStringLiteral("#00BCD4")}, {QStringLiteral("lineWidth"), 2}}),
        make("volume", QT_TR_NOOP("Volume"), QStringLiteral(QT_TR_NOOP("Volumen de Trading")), "volume",
             {{QStringLiteral("colorUp"), QStringLiteral("#26a69a")}, {QStringLiteral("colorDown"), QStringLiteral("#ef5350")}}),
        make("obv", QT_TR_NOOP("OBV"), QStringLiteral(QT_TR_NOOP("On-Balance Volume")), "obv",
             {{QStringLiteral("color"), QStringLiteral("#673AB7")}, {QStringLiteral("lineWidth"), 2}}),
    };
}

PanelIndicator *ChartIndicators::entry(const QString &id)
{
    // The overlay list is searched before the panel list. The first entry with the id wins.
    for (QList<PanelIndicator> *list : {&m_overlay, &m_panel})
        for (PanelIndicator &e : *list)
            if (e.id == id)
                return &e;
    return nullptr;
}

const PanelIndicator *ChartIndicators::find(const QString &id) const
{
    return const_cast<ChartIndicators *>(this)->entry(id);
}

int ChartIndicators::activeIndicatorsCount() const
{
    const auto on = [](const QList<PanelIndicator> &list) {
        return int(std::count_if(list.cbegin(), list.cend(), [](const PanelIndicator &e) { return e.enabled; }));
    };
    return on(m_overlay) + on(m_panel);
}

bool ChartIndicators::isApplied(const QString &id) const
{
    // This reads m_active, not the `enabled` flag. An entry whose apply failed is both disabled
    // and absent here.
    return std::any_of(m_active.cbegin(), m_active.cend(), [&id](const auto &a) { return a.first == id; });
}

std::vector<chart::SeriesId> ChartIndicators::seriesOf(const QString &id) const
{
    for (const auto &[key, runner] : m_active)
        if (key == id)
            return runner->series;
    return {};
}

void ChartIndicators::setEnabled(const QString &id, bool enabled)
{
    PanelIndicator *e = entry(id);
    // Unknown ids and unchanged states do nothing, and no signal is sent for them.
    if (!e || e->enabled == enabled)
        return;
    e->enabled = enabled;
    toggleIndicator(id);
}

QJsonArray ChartIndicators::savedState() const
{
    // Applied order: it decides which pane each indicator lands in.
    QJsonArray out;
    // The order of m_active is kept. An applied id that has no list entry is left out.
    for (const auto &[id, runner] : m_active)
        if (const PanelIndicator *e = find(id))
            out.append(QJsonObject{{QStringLiteral("id"), id},
                                   {QStringLiteral("options"), QJsonObject::fromVariantMap(e->options)}});
    return out;
}

void ChartIndicators::restoreState(const QJsonArray &saved)
{
    for (const QJsonValue &v : saved) {
        const QString id = v.toObject().value(QStringLiteral("id")).toString();
        PanelIndicator *e = entry(id);
        // Entries already on are left as they are: their settings are not overwritten and their
        // series are not rebuilt.
        if (!e || e->enabled)
            continue;
        // Only settings the entry knows, of the type it knows: a stored file is outside input.
        const QVariantMap stored = v.toObject().value(QStringLiteral("options")).toObject().toVariantMap();
        // Only keys the entry already has are read. Any stored key the entry lacks is ignored.
        for (auto it = e->options.begin(); it != e->options.end(); ++it) {
            const QVariant value = stored.value(it.key());
            // String settings are colours. A stored value that is not a string, or not a valid
            // colour name, leaves the current colour.
            if (it.value().typeId() == QMetaType::QString) {
                if (value.typeId() == QMetaType::QString && QColor::isValidColorName(value.toString()))
                    it.value() = value.toString();
            } else if (value.canConvert<double>()) {
                // Periods and multipliers: positive and of a sane size, kept as the type they were.
                const double number = value.toDouble();
                // A stored period of 14.7 for an int setting becomes 14. A value of 0 or 5000 is
                // ignored and the old value stays.
                if (number > 0 && number <= 1000)
                    it.value() = it.value().typeId() == QMetaType::Int ? QVariant(int(number)) : QVariant(number);
            }
        }
        // Applying in the saved array's order rebuilds the applied order, and with it the panes
        // the series are placed in.
        setEnabled(id, true);
    }
}

void ChartIndicators::toggleIndicator(const QString &id)
{
    PanelIndicator *e = entry(id);
    if (!e)
        return;
    if (e->enabled)
        apply(*e);
    else
        remove(*e);
    // Emitted after either branch, even when apply failed and set `enabled` back to false.
    Q_EMIT indicatorsChanged();
}

void ChartIndicators::clearAllIndicators()
{
    for (QList<PanelIndicator> *list : {&m_overlay, &m_panel})
        for (PanelIndicator &e : *list)
            if (e.enabled) {
                e.enabled = false;
                remove(e);
            }
    Q_EMIT indicatorsChanged();
}

// Each entry is removed and then appended to m_active again. The applied order therefore becomes
// list order, overlay first, and the series get new ids.
void ChartIndicators::reapplyIndicators()
{
    for (QList<PanelIndicator> *list : {&m_overlay, &m_panel})
        for (PanelIndicator &e : *list)
            if (e.enabled) {
                remove(e);
                apply(e);
            }
    Q_EMIT indicatorsChanged();
}

void ChartIndicators::setPricePrecision(int digits)
{
    // A negative digit count falls back to 2. An unchanged value skips the rebuild.
    const int precision = digits >= 0 ? digits : 2;
    if (precision == m_precision)
        return;
    m_precision = precision;
    // Lines already drawn take the new decimals for their tags and legends.
    reapplyIndicators();
}

void ChartIndicators::apply(PanelIndicator &e)
{
    // Removing first keeps at most one runner per id in m_active.
    remove(e); // applied once, whatever came before
    try {
        if (!m_model.series(m_candles))
            throw std::runtime_error("the chart has no candlestick series");
        std::unique_ptr<Runner> runner = create(e);
        if (!runner)
            throw std::runtime_error("unknown indicator type " + e.type.toStdString());
        // One zero count per series. The first run has barCount 0, so every series is set in full.
        runner->shown.assign(runner->series.size(), 0);
        run(*runner, 0);
        m_active.emplace_back(e.id, std::move(runner));
    } catch (const std::exception &error) {
        qCWarning(lcIndicators).noquote() << QStringLiteral("Error aplicando indicador %1:").arg(e.name) << error.what();
        // A failed apply turns the entry off, so the list does not show an indicator that is not
        // on the chart.
        e.enabled = false;
    }
}

void ChartIndicators::remove(PanelIndicator &e)
{
    const auto it = std::find_if(m_active.begin(), m_active.end(), [&e](const auto &a) { return a.first == e.id; });
    if (it == m_active.end())
        return;
    // The runner is taken out of m_active before its series are removed, so an exception below
    // cannot leave it listed as applied.
    std::unique_ptr<Runner> runner = std::move(it->second);
    m_active.erase(it);
    try {
        const chart::ChartModel::SeriesData *first = runner->series.empty() ? nullptr : m_model.series(runner->series.front());
        // The pane is read before removal, while the first series can still be looked up. It is -1
        // when there is none.
        const int pane = first ? first->pane : -1;
        for (chart::SeriesId id : runner->series)
            m_model.removeSeries(id);
        // RSI fixed its pane's scale; a series still sharing that pane scales itself again.
        if (e.type == QLatin1String("rsi") && pane > 0 && pane < m_model.paneCount()) {
            chart::PriceScale &scale = m_model.priceScale(pane);
            scale.setMargins({});
            scale.setBorderVisible(true);
            scale.setAutoScale(true);
            m_model.viewChanged();
        }
    } catch (const std::exception &error) {
        qCWarning(lcIndicators).noquote() << QStringLiteral("Error removiendo indicador %1:").arg(e.name) << error.what();
    }
}

std::unique_ptr<ChartIndicators::Runner> ChartIndicators::create(const PanelIndicator &e)
{
    const QVariantMap &o = e.options;
    // A missing or non-integer setting falls back to the given default.
    const auto number = [&o](const char *key, int fallback) {
        bool ok = false;
        const int v = o.value(QLatin1String(key)).toInt(&ok);
        return ok ? v : fallback;
    };
    // An invalid or missing colour falls back to the given one.
    const auto colour = [&o](const char *key, const char *fallback) {
        const QColor c(o.value(QLatin1String(key)).toString());
        return c.isValid() ? c : QColor(QLatin1String(fallback));
    };
    const auto line = [](const QColor &color, double width, int precision) {
        SeriesOptions s;
        s.color = color;
        s.lineWidth = width;
        s.precision = precision;
        return s;
    };
    // The series of one indicator share the pane its first series landed in.
    // Each series is named as its pane's legend shows it.
    const auto add = [this](Runner &r, SeriesKind kind, int pane, SeriesOptions s, const QString &name) {
        // Only the first series uses the requested pane number. Later series of the same runner
        // join whichever pane the first one got.
        if (!r.series.empty())
            pane = m_model.series(r.series.front())->pane;
        s.title = name;
        r.series.push_back(m_model.addSeries(kind, pane, std::move(s)));
    };
    const auto addLine = [&add](Runner &r, int pane, SeriesOptions s, const QString &name) {
        add(r, SeriesKind::Line, pane, std::move(s), name);
    };
    // Lines in price units show the chart's own price decimals.
    const int prices = m_precision;

    std::unique_ptr<Runner> r;
    const QString &type = e.type;
    if (type == QLatin1String("sma") || type == QLatin1String("ema") || type == QLatin1String("wma")) {
        const bool isSma = type == QLatin1String("sma");
        const bool isEma = type == QLatin1String("ema");
        // Defaults are 20 for SMA and WMA and 12 for EMA, used only when the entry has no usable
        // "period".
        const int period = number("period", isSma ? 20 : isEma ? 12 : 20);
        const QColor color = colour("color", isSma ? "#2196F3" : isEma ? "#FF9800" : "#4CAF50");
        if (isSma)
            r = std::make_unique<RunnerOf<ind::Sma>>(ind::Sma{period});
        else if (isEma)
            r = std::make_unique<RunnerOf<ind::Ema>>(ind::Ema{period});
        else
            r = std::make_unique<RunnerOf<ind::Wma>>(ind::Wma{period});
        r->title = isSma ? QStringLiteral("SMA") : isEma ? QStringLiteral("EMA") : QStringLiteral("WMA");
        addLine(*r, 0, line(color, 2, prices), QStringLiteral("%1 %2").arg(r->title).arg(period));
    } else if (type == QLatin1String("bollinger")) {
        bool ok = false;
        // A missing or non-numeric "stdDev" gives a multiplier of 2.
        double k = o.value(QStringLiteral("stdDev")).toDouble(&ok);
        r = std::make_unique<RunnerOf<ind::Bollinger>>(ind::Bollinger{number("period", 20), ok ? k : 2});
        r->title = QStringLiteral("Bollinger Bands");
        addLine(*r, 0, line(colour("colorUpper", "#3F51B5"), 1, prices), tr("BB upper"));
        addLine(*r, 0, line(colour("colorMiddle", "#2196F3"), 2, prices), tr("BB middle"));
        addLine(*r, 0, line(colour("colorLower", "#3F51B5"), 1, prices), tr("BB lower"));
    } else if (type == QLatin1String("rsi")) {
        r = std::make_unique<RunnerOf<ind::Rsi>>(ind::Rsi{number("period", 14)});
        r->title = QStringLiteral("RSI");
        addLine(*r, 1, line(colour("color", "#9C27B0"), 3, 2), QStringLiteral("RSI %1").arg(number("period", 14)));
        // The pane's scale stays at 0..100 with 10% margins above and below, whatever values the
        // RSI reaches.
        chart::PriceScale &scale = m_model.priceScale(m_model.series(r->series.front())->pane);
        scale.setMargins({0.1, 0.1});
        scale.setBorderVisible(false);
        // Not scaled to the data: the oscillator's whole range stays in view.
        scale.setAutoScale(false);
        scale.setRange(0, 100);
        // The oversold and overbought levels a trader reads the oscillator against.
        for (const double level : {30.0, 70.0})
            m_model.createPriceLine(r->series.front(),
                                    chart::PriceLineOptions{level, QColor(0x78, 0x78, 0x78), 1, chart::LineStyle::Dashed, false, QString(), false});
    } else if (type == QLatin1String("macd")) {
        r = std::make_unique<RunnerOf<ind::Macd>>(ind::Macd{number("fastPeriod", 12), number("slowPeriod", 26), number("signalPeriod", 9)});
        r->title = QStringLiteral("MACD");
        addLine(*r, 2, line(colour("colorMACD", "#2196F3"), 2, prices), QStringLiteral("MACD"));
        addLine(*r, 2, line(colour("colorSignal", "#FF6D00"), 2, prices), tr("Signal"));
        SeriesOptions h;
        h.color = colour("colorHistogram", "#26a69a");
        h.precision = prices;
        // The histogram is added third, after the MACD and signal lines, matching the order push
        // pairs outputs with series.
        add(*r, SeriesKind::Histogram, 2, h, tr("Histogram"));
    } else if (type == QLatin1String("volume")) {
        // The volume map is built once, from the closed bars present now. Later bars do not change
        // it until the entry is applied again.
        ind::Volume kernel{ind::volumeMap(bars().first(candleCount())), colour("colorUp", "#26a69a"),
                           colour("colorDown", "#ef5350")};
        r = std::make_unique<RunnerOf<ind::Volume>>(std::move(kernel));
        r->title = QStringLiteral("Volume");
        SeriesOptions h;
        h.color = colour("colorUp", "#26a69a");
        h.precision = 0;
        h.overlayScale = true;
        h.overlayTopMargin = 0.8;
        h.overlayBottomMargin = 0;
        add(*r, SeriesKind::Histogram, 3, h, tr("Volume"));
    } else if (type == QLatin1String("stochastic")) {
        r = std::make_unique<RunnerOf<ind::Stochastic>>(ind::Stochastic{number("kPeriod", 14), number("dPeriod", 3)});
        r->title = QStringLiteral("Stochastic");
        addLine(*r, 4, line(colour("colorK", "#2196F3"), 2, 2), QStringLiteral("%K"));
        addLine(*r, 4, line(colour("colorD", "#FF6D00"), 2, 2), QStringLiteral("%D"));
        m_model.priceScale(m_model.series(r->series.front())->pane).setMargins({0.1, 0.1});
    } else if (type == QLatin1String("obv")) {
        r = std::make_unique<RunnerOf<ind::Obv>>(ind::Obv{ind::volumeMap(bars().first(candleCount()))});
        r->title = QStringLiteral("OBV");
        addLine(*r, 5, line(colour("color", "#2196F3"), 2, 0), QStringLiteral("OBV"));
    } else if (type == QLatin1String("atr")) {
        r = std::make_unique<RunnerOf<ind::Atr>>(ind::Atr{number("period", 14)});
        r->title = QStringLiteral("ATR");
        addLine(*r, 6, line(colour("color", "#FF9800"), 2, prices), QStringLiteral("ATR %1").arg(number("period", 14)));
    }
    // An unknown type returns null, and apply raises on that.
    return r;
}

void ChartIndicators::run(Runner &runner, std::size_t firstChanged)
{
    const std::size_t n = bars().size();
    // Only the newest bar changed, or bars followed it: the indicator moves on by a bar.
    const bool incremental = runner.barCount > 0 && n >= runner.barCount && firstChanged + 1 >= runner.barCount;
    try {
        runner.update(bars(), firstChanged);
        runner.barCount = n;
        if (runner.empty())
            return; // too few bars: what was drawn stays
        runner.push(m_model, incremental);
    } catch (const std::exception &error) {
        // After a failure the next change recomputes everything instead of building on a partial
        // state.
        runner.barCount = 0; // the next change computes everything again
        qCWarning(lcIndicators).noquote() << QStringLiteral("Error calculating %1:").arg(runner.title) << error.what();
    }
}

void ChartIndicators::setSource(std::shared_ptr<const chart::BarSeries> bars)
{
    // Setting the same pointer does nothing, so the runners are not recomputed.
    if (bars == m_source)
        return;
    // The old source's signal is cut before the pointer changes, so its changes no longer reach
    // the runners.
    disconnect(m_sourceLink);
    m_source = std::move(bars);
    if (m_source)
        m_sourceLink = connect(m_source.get(), &chart::BarSeries::changed, this, &ChartIndicators::barsChanged);
    // A new source is handled as a reset. With a null source, bars() is empty.
    barsChanged({chart::BarChange::Kind::Reset, 0});
}

void ChartIndicators::barsChanged(const chart::BarChange &change)
{
    const std::size_t n = bars().size();
    std::size_t firstChanged = 0;
    // The bar in progress, or bars after it: the indicators move on by a bar. Anything else
    // (a new list, older history in front) works everything out again.
    if (change.kind == chart::BarChange::Kind::LastChanged)
        firstChanged = n > 0 ? n - 1 : 0;
    else if (change.kind == chart::BarChange::Kind::Appended)
        firstChanged = n > std::size_t(change.count) ? n - std::size_t(change.count) - 1 : 0;
    for (auto &[id, runner] : m_active) {
        // Prepending or resetting shifts every index, so each runner starts over from the first
        // bar.
        if (change.kind == chart::BarChange::Kind::Reset || change.kind == chart::BarChange::Kind::Prepended)
            runner->barCount = 0; // nothing of the previous run is kept
        run(*runner, firstChanged);
    }
}

chart::BarSeries &ChartIndicators::ownBars()
{
    // A new own series is made when there is none, or when an outside source has replaced it.
    // setSource then resets every runner against it.
    if (!m_own || m_source != m_own) {
        m_own = std::make_shared<chart::BarSeries>();
        setSource(m_own);
    }
    return *m_own;
}

void ChartIndicators::setBars(std::span<const Bar> closed, const Bar *current)
{
    std::vector<Bar> next(closed.begin(), closed.end());
    if (current)
        next.push_back(*current);
    chart::BarSeries &own = ownBars();
    // An identical list with the same bar-in-progress flag sends no change, so no indicator is
    // recomputed.
    if (own.bars() == next && own.hasCurrent() == (current != nullptr))
        return;
    own.reset(std::move(next), current != nullptr);
}

void ChartIndicators::updateCurrentBar(const Bar &bar)
{
    chart::BarSeries &own = ownBars();
    // A tick that repeats the current bar is dropped before it reaches the runners.
    if (own.hasCurrent() && own.bars().back() == bar)
        return;
    own.setCurrent(bar);
}

} // namespace qb
