/*
 * Draws one position's entry, stop-loss and take-profit lines on a chart series, and turns a
 * dropped level line into a level change sent through the trading desk. showPositionLines waits
 * for bars, replaces earlier lines and stores the position, which the level-line helpers then
 * read. drop keeps the desk's action id in m_levelAction. actionFinished is reached from the
 * desk's finished signal or straight from drop, and restores the line when the change fails.
 * applyLevels and handlePositionClosed act only on the shown position, and clearPositionLines
 * deletes the lines and publishes the cleared id.
 */
#include "TradingLines.h"

#include "DraggablePriceLine.h"

#include <chartkit/views/ChartWidget.h>
#include <client/app/AppContext.h>
#include <client/app/NotificationService.h>
#include <client/app/Tasks.h>
#include <client/records/AccountScope.h>
#include <client/trading/desk/TradingDesk.h>
#include <client/trading/OrderTypes.h>

#include <QJsonObject>
#include <QLocale>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcChart)

namespace qb {
namespace {

const QColor kStopLoss(QStringLiteral("#EF4444"));
const QColor kTakeProfit(QStringLiteral("#10B981"));

} // namespace

TradingLines::TradingLines(AppContext &ctx, chart::ChartWidget *chart, chart::SeriesId series,
                           std::function<SymbolRef()> symbol)
    : QObject(chart)
    , m_ctx(ctx)
    , m_chart(chart)
    , m_series(series)
    , m_symbol(std::move(symbol))
{
    // Every desk action ends here; actionFinished keeps only the one whose id matches
    // m_levelAction.
    connect(&TradingDesk::use(ctx), &TradingDesk::finished, this, &TradingLines::actionFinished);
    // Lines belong to the account that holds the position: another account never sees or
    // drags them.
    AccountScope::use(ctx).enrol(this, [this] {
        // A pending retry is cancelled first, so a queued showPositionLines cannot redraw the
        // previous account's position after the switch.
        m_ctx.scheduler().cancel(m_retry);
        m_retry = 0;
        clearPositionLines();
    });
}

TradingLines::~TradingLines()
{
    // The retry lambda captures this, so its timer is cancelled before the lines, owned through
    // raw pointers in m_lines, are deleted.
    m_ctx.scheduler().cancel(m_retry);
    for (const Record &r : std::as_const(m_lines))
        delete r.line;
}

std::pair<double, double> TradingLines::defaultLevels(Side side, double entry)
{
    // For an entry of 100, a buy gets stop 99.9 and take 100.2; a sell gets stop 100.1 and take
    // 99.8.
    if (isBuy(side))
        return {entry * 0.999, entry * 1.002};
    return {entry * 1.001, entry * 0.998};
}

QString TradingLines::decimalText(double price)
{
    return QString::number(price, 'g', QLocale::FloatingPointShortest);
}

bool TradingLines::samePosition(const QString &a, const QString &b)
{
    // "42" and "42.0" both parse to 42 and match; if either fails to parse, the texts are compared
    // exactly, so "42" and "x42" differ.
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA);
    const double y = b.toDouble(&okB);
    return okA && okB ? x == y : a == b;
}

QString TradingLines::priceText(double price) const
{
    // Without a shown position the text falls back to 5 decimals, e.g. 1.2 → "1.20000".
    return QString::number(price, 'f', m_position ? m_position->symbol.priceDigits() : 5);
}

bool TradingLines::chartShows(const SymbolRef &symbol) const
{
    const SymbolRef shown = m_symbol ? m_symbol() : SymbolRef{};
    // Without a symbol callback the shown symbol is a default SymbolRef, and an empty position
    // code never matches.
    return shown.isValid() && !symbol.code.isEmpty() && shown.code == symbol.code;
}

TradingLines::Record *TradingLines::record(const QString &type)
{
    // Returns the first record of that type; showPositionLines clears before adding, so each type
    // appears at most once.
    for (Record &r : m_lines)
        if (r.type == type)
            return &r;
    return nullptr;
}

void TradingLines::showPositionLines(const Position &position, const AccountTag &account)
{
    if (!m_chart)
        return;
    const auto *series = m_chart->model().series(m_series);
    if (!series)
        return;
    // Cancelling before anything else leaves only the latest call's retry alive, so repeated calls
    // while loading never stack timers.
    m_ctx.scheduler().cancel(m_retry);
    m_retry = 0;
    if (series->bars().empty()) {
        // The chart is still loading: the lines come with its first candles.
        m_retry = m_ctx.scheduler().singleShot(500, this, [this, position, account] {
            m_retry = 0;
            showPositionLines(position, account);
        });
        return;
    }
    // Clearing comes before the symbol check, so a position for another symbol still removes the
    // lines drawn earlier.
    clearPositionLines();
    // On another symbol's prices the lines would sit at levels that mean nothing there, and a
    // drag would move the position's real levels.
    if (!chartShows(position.symbol)) {
        qCWarning(lcChart).noquote() << "⚠️ Lines of position" << position.id << "of" << position.symbol.code
                                     << "not drawn on a chart of" << (m_symbol ? m_symbol().code : QString());
        return;
    }
    // m_position must be set before addLevelLine, which reads its symbol, side and entry price
    // through styleLevelLine.
    m_current = position.id;
    m_position = position;
    m_account = account;
    const bool buy = isBuy(position.side);
    DraggableLineOptions entry;
    entry.price = position.entryPrice;
    entry.title = tr("Entry %1 %2").arg(sideText(position.side), priceText(position.entryPrice));
    entry.color = QColor(buy ? QStringLiteral("#3B82F6") : QStringLiteral("#F59E0B"));
    entry.draggable = false;
    m_lines.append({QStringLiteral("entry-price"), new DraggablePriceLine(m_chart, m_series, entry), position.entryPrice,
                    position.id, account, false});
    addLevelLine(QStringLiteral("stop-loss"), position.stopLoss);
    addLevelLine(QStringLiteral("take-profit"), position.takeProfit);
    Q_EMIT linesChanged();
}

void TradingLines::addLevelLine(const QString &type, const std::optional<double> &level)
{
    DraggableLineOptions o;
    // The level sent is the one the label shows: the symbol's digits.
    o.digits = m_position->symbol.priceDigits();
    // The check runs at drop time, not at drawing time, because the chart may have switched
    // symbols while the line stayed on screen.
    o.onDragEnd = [this, type](double price) {
        // The chart moved to another symbol under the lines: their prices are not this one's.
        if (!m_position || !chartShows(m_position->symbol)) {
            qCWarning(lcChart).noquote() << "⚠️ SL/TP drop refused: the chart no longer shows the position's symbol";
            clearPositionLines();
            return;
        }
        drop(type, price);
    };
    // The price 0 is only a start; styleLevelLine sets the record's real price right after.
    m_lines.append({type, new DraggablePriceLine(m_chart, m_series, o), 0, m_position->id, m_account, true});
    styleLevelLine(m_lines.last(), level);
}

void TradingLines::styleLevelLine(Record &r, const std::optional<double> &level)
{
    const bool stop = r.type == QLatin1String("stop-loss");
    const auto [defaultStop, defaultTake] = defaultLevels(m_position->side, m_position->entryPrice);
    // Starting from the line's own options keeps the digits and onDragEnd set in addLevelLine.
    DraggableLineOptions o = r.line->options();
    if (level) {
        o.price = *level;
        o.title = (stop ? QStringLiteral("SL ") : QStringLiteral("TP ")) + priceText(*level);
        o.color = stop ? kStopLoss : kTakeProfit;
        o.lineStyle = chart::LineStyle::Solid;
    } else {
        // No level: a faint dashed placeholder to drag where the level should go.
        o.price = stop ? defaultStop : defaultTake;
        o.title = stop ? tr("🛑 Set SL (drag to set)") : tr("✅ Set TP (drag to set)");
        o.color = QColor(stop ? QStringLiteral("#EF444466") : QStringLiteral("#10B98166"));
        o.lineStyle = chart::LineStyle::Dashed;
    }
    // The record holds the price drawn, which is the default offset when the level is a
    // placeholder.
    r.price = o.price;
    r.line->applyOptions(o);
}

void TradingLines::drop(const QString &type, double price)
{
    Record *r = record(type);
    if (!r || !m_current || !m_position)
        return;
    const bool stop = type == QLatin1String("stop-loss");
    // Only the dragged level changes; the other one is sent as unchanged.
    const LevelChange changed = LevelChange::set(price);
    // For the account whose position the lines show: the desk refuses it for any other.
    TradingDesk &desk = TradingDesk::use(m_ctx);
    // A later drop overwrites both fields, so only the newest drop's result restores a line.
    m_levelType = type;
    m_levelAction = desk.changeLevels(r->account, *m_current, stop ? changed : LevelChange::unchanged(), stop ? LevelChange::unchanged() : changed);
    // A result already there when changeLevels returns is handled here, since a finished signal
    // sent during that call met m_levelAction still holding the previous id.
    if (const auto ended = desk.recent(m_levelAction))
        actionFinished(ended->first, ended->second);
}

void TradingLines::actionFinished(const DeskAction &action, const ActionResult &result)
{
    // Zero means no drop is waiting, and any other action's result is ignored.
    if (action.id == 0 || action.id != m_levelAction)
        return;
    m_levelAction = 0;
    if (result.isDone())
        return; // the update event moves every view of the position, these lines included
    if (result.kind == ActionResult::Kind::Dropped) {
        clearPositionLines(); // the lines belong to an account no longer shown
        return;
    }
    // Not done (refused, unknown, or the position is gone): the line goes back to the level
    // the position still has.
    if (m_position && m_current && samePosition(*m_current, action.targetId))
        if (Record *shown = record(m_levelType))
            styleLevelLine(*shown, m_levelType == QLatin1String("stop-loss") ? m_position->stopLoss : m_position->takeProfit);
}

void TradingLines::clearPositionLines()
{
    // Lines and stored position go on every call, but the bus message and signal only go out when
    // a position was shown, so repeated clears stay quiet.
    for (const Record &r : std::as_const(m_lines))
        delete r.line;
    m_lines.clear();
    m_position.reset();
    m_account = {};
    if (m_current) {
        const QString id = *m_current;
        // m_current is reset before publishing, so handlers of the message already see no current
        // position.
        m_current.reset();
        m_ctx.bus().publish(PositionLinesCleared{id});
        Q_EMIT linesChanged();
    }
}

void TradingLines::applyLevels(const QString &positionId, const LevelChange &stopLoss, const LevelChange &takeProfit)
{
    if (!m_current || !m_position || !samePosition(*m_current, positionId))
        return;
    for (const auto &[type, change] : {std::pair{QStringLiteral("stop-loss"), stopLoss},
                                       std::pair{QStringLiteral("take-profit"), takeProfit}}) {
        Record *r = record(type);
        // An unchanged level keeps both its stored value and its line.
        if (!r || change.kind == LevelChange::Kind::Unchanged)
            continue;
        std::optional<double> &held = type == QLatin1String("stop-loss") ? m_position->stopLoss : m_position->takeProfit;
        // Writing into m_position means a later failed drop restores the line to this new level.
        held = change.applied(held);
        styleLevelLine(*r, held);
    }
}

void TradingLines::handlePositionClosed(const QString &positionId)
{
    // An unrelated position closing leaves the lines as they are.
    if (m_current && samePosition(*m_current, positionId))
        clearPositionLines();
}

} // namespace qb
