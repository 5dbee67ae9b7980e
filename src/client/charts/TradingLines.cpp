#include "TradingLines.h"

#include "DraggablePriceLine.h"

#include <chartkit/views/ChartWidget.h>
#include <client/api/RequestError.h>
#include <client/app/AppContext.h>
#include <client/app/NotificationService.h>
#include <client/app/Tasks.h>
#include <client/trading/OrderStore.h>

#include <QJsonObject>
#include <QLocale>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcChart)

namespace qb {
namespace {

const QColor kStopLoss(QStringLiteral("#EF4444"));
const QColor kTakeProfit(QStringLiteral("#10B981"));

QString fiveDecimals(double price)
{
    return QString::number(price, 'f', 5);
}

} // namespace

TradingLines::TradingLines(AppContext &ctx, chart::ChartWidget *chart, chart::SeriesId series)
    : QObject(chart)
    , m_ctx(ctx)
    , m_chart(chart)
    , m_series(series)
{
}

TradingLines::~TradingLines()
{
    m_ctx.scheduler().cancel(m_retry);
    for (const Record &r : std::as_const(m_lines))
        delete r.line;
}

std::pair<double, double> TradingLines::defaultLevels(const QString &orderType, double entry)
{
    if (orderType.compare(QLatin1String("buy"), Qt::CaseInsensitive) == 0)
        return {entry * 0.999, entry * 1.002};
    return {entry * 1.001, entry * 0.998};
}

QString TradingLines::decimalText(double price)
{
    return QString::number(price, 'g', QLocale::FloatingPointShortest);
}

bool TradingLines::samePosition(const QString &a, const QString &b)
{
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA);
    const double y = b.toDouble(&okB);
    return okA && okB ? x == y : a == b;
}

TradingLines::Record *TradingLines::record(const QString &type)
{
    for (Record &r : m_lines)
        if (r.type == type)
            return &r;
    return nullptr;
}

void TradingLines::showPositionLines(const PositionLinesRequest &position)
{
    if (!m_chart)
        return;
    const auto *series = m_chart->model().series(m_series);
    if (!series)
        return;
    m_ctx.scheduler().cancel(m_retry);
    m_retry = 0;
    if (series->bars.empty()) {
        // The chart is still loading: the lines come with its first candles.
        m_retry = m_ctx.scheduler().singleShot(500, this, [this, position] {
            m_retry = 0;
            showPositionLines(position);
        });
        return;
    }
    clearPositionLines();
    m_current = position.positionId;
    const bool buy = position.orderType.compare(QLatin1String("buy"), Qt::CaseInsensitive) == 0;
    DraggableLineOptions entry;
    entry.price = position.entryPrice;
    entry.title = QStringLiteral("Entry %1 %2").arg(position.orderType.toUpper(), fiveDecimals(position.entryPrice));
    entry.color = QColor(buy ? QStringLiteral("#3B82F6") : QStringLiteral("#F59E0B"));
    entry.draggable = false;
    m_lines.append({QStringLiteral("entry-price"), new DraggablePriceLine(m_chart, m_series, entry), position.entryPrice,
                    position.positionId, QString(), false});
    const auto [defaultStop, defaultTake] = defaultLevels(position.orderType, position.entryPrice);
    addLevelLine(QStringLiteral("stop-loss"), position.stopLoss != 0 ? position.stopLoss : defaultStop, position);
    addLevelLine(QStringLiteral("take-profit"), position.takeProfit != 0 ? position.takeProfit : defaultTake, position);
    // A level of 0 is none: its line is a faint dashed placeholder.
    if (position.stopLoss == 0) {
        DraggableLineOptions o = record(QStringLiteral("stop-loss"))->line->options();
        o.title = QStringLiteral("🛑 Set SL (drag to set)");
        o.color = QColor(QStringLiteral("#EF444466"));
        o.lineStyle = chart::LineStyle::Dashed;
        record(QStringLiteral("stop-loss"))->line->applyOptions(o);
    }
    if (position.takeProfit == 0) {
        DraggableLineOptions o = record(QStringLiteral("take-profit"))->line->options();
        o.title = QStringLiteral("✅ Set TP (drag to set)");
        o.color = QColor(QStringLiteral("#10B98166"));
        o.lineStyle = chart::LineStyle::Dashed;
        record(QStringLiteral("take-profit"))->line->applyOptions(o);
    }
}

void TradingLines::addLevelLine(const QString &type, double level, const PositionLinesRequest &position)
{
    const bool stop = type == QLatin1String("stop-loss");
    DraggableLineOptions o;
    o.price = level;
    o.title = (stop ? QStringLiteral("SL ") : QStringLiteral("TP ")) + fiveDecimals(level);
    o.color = stop ? kStopLoss : kTakeProfit;
    o.onDragEnd = [this, type](double price) { drop(type, price); };
    m_lines.append({type, new DraggablePriceLine(m_chart, m_series, o), level, position.positionId, position.accountId, true});
}

void TradingLines::drop(const QString &type, double price)
{
    Record *r = record(type);
    if (!r || !m_current)
        return;
    const bool stop = type == QLatin1String("stop-loss");
    const QString positionId = *m_current;
    const QString accountId = r->accountId;
    const QPointer<TradingLines> self(this);
    spawn(
        [](QPointer<TradingLines> lines, AppContext &ctx, QString account, QString position, QString kind, bool isStop,
           double level) -> QCoro::Task<> {
            const std::optional<QString> text = TradingLines::decimalText(level);
            QCoro::Task<QJsonValue> update = ctx.store<OrderStore>().updateSlTp(
                account, position, isStop ? text : std::nullopt, isStop ? std::nullopt : text);
            co_await std::move(update);
            ctx.notifications().toastSuccess(
                (isStop ? QStringLiteral("Stop Loss") : QStringLiteral("Take Profit")) + QStringLiteral(" updated to ") + fiveDecimals(level),
                QStringLiteral("Updated"), 3000);
            QJsonObject event{{QStringLiteral("positionId"), position}};
            event.insert(isStop ? QStringLiteral("stopLoss") : QStringLiteral("takeProfit"), level);
            ctx.bus().emit(QStringLiteral("position:sl-tp-updated"), event);
            if (!lines)
                co_return;
            if (Record *shown = lines->record(kind); shown && lines->m_current && samePosition(*lines->m_current, position)) {
                shown->price = level;
                DraggableLineOptions o = shown->line->options();
                o.title = (isStop ? QStringLiteral("SL ") : QStringLiteral("TP ")) + fiveDecimals(level);
                o.color = isStop ? kStopLoss : kTakeProfit; // a placeholder becomes a real level
                o.lineStyle = chart::LineStyle::Solid;
                shown->line->applyOptions(o);
            }
        }(self, m_ctx, accountId, positionId, type, stop, price),
        [ctx = &m_ctx](const std::exception &e) {
            qCWarning(lcChart).noquote() << "Error updating SL/TP:" << e.what();
            const auto *request = dynamic_cast<const RequestError *>(&e);
            QString message = request ? request->message() : QString::fromUtf8(e.what());
            if (message.isEmpty())
                message = QStringLiteral("Failed to update");
            ctx->notifications().toastError(message, QStringLiteral("Error"), 5000);
        });
}

void TradingLines::clearPositionLines()
{
    for (const Record &r : std::as_const(m_lines))
        delete r.line;
    m_lines.clear();
    if (m_current) {
        const QString id = *m_current;
        m_current.reset();
        m_ctx.bus().emit(QStringLiteral("position:lines-cleared"), QJsonObject{{QStringLiteral("positionId"), id}});
    }
}

void TradingLines::updatePositionLinesFromWS(const QString &positionId, std::optional<double> stopLoss,
                                             std::optional<double> takeProfit)
{
    if (!m_current || !samePosition(*m_current, positionId))
        return;
    for (const auto &[type, level, prefix] : {std::tuple{QStringLiteral("stop-loss"), stopLoss, QStringLiteral("SL ")},
                                              std::tuple{QStringLiteral("take-profit"), takeProfit, QStringLiteral("TP ")}}) {
        Record *r = record(type);
        if (!r || !level)
            continue;
        r->price = *level;
        DraggableLineOptions o = r->line->options();
        o.price = *level;
        o.title = prefix + fiveDecimals(*level);
        r->line->applyOptions(o);
    }
}

void TradingLines::handlePositionClosed(const QString &positionId)
{
    if (m_current && samePosition(*m_current, positionId))
        clearPositionLines();
}

} // namespace qb
