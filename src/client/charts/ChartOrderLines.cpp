/*
 * Keeps draggable price lines on a chart in step with the open positions and pending orders of the
 * chart's symbol, and turns drags of stop-loss, take-profit and order lines into desk requests.
 * refresh builds a key-to-Wanted map from the stream's positions and the store's orders. place
 * then creates, moves or keeps each line, and lines whose key is no longer wanted are deleted. A
 * drop puts its price in m_sending and records the desk action in m_actions. On success
 * actionFinished moves that price into m_held, which overrides the listed level until the lists
 * agree within half a point; a failure calls restore. Leaving an account clears these maps and
 * every line.
 */
#include "ChartOrderLines.h"

#include "DraggablePriceLine.h"
#include "TradingLines.h"

#include <chartkit/views/ChartWidget.h>
#include <client/app/AppContext.h>
#include <client/app/NotificationService.h>
#include <client/app/Tasks.h>
#include <client/realtime/TradingStream.h>
#include <client/records/AccountScope.h>
#include <client/records/TradingEvents.h>
#include <client/trading/OrderStore.h>
#include <client/trading/desk/TradingDesk.h>
#include <client/trading/OrderTypes.h>

#include <QJsonObject>
#include <QLoggingCategory>

#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(lcChart)

namespace qb {
namespace {

// Key prefixes. A position line's key is kPosition + id + ':' + entry, stop-loss or take-profit,
// and an order line's key is kOrder + id. drop and dropLevel take the position id as the text up
// to the first ':' after the prefix.
const QString kPosition = QStringLiteral("position:");
const QString kOrder = QStringLiteral("order:");

/// The price an order waits at: the trigger for stop orders, the limit for limit orders.
std::optional<double> orderPrice(const PendingOrder &order)
{
    // Limit orders wait at limitPrice, and stop and stop-limit orders wait at stopPrice. Any other
    // type takes whichever price is set, limit first; with neither set the result is nullopt, and
    // refresh skips the order.
    if (order.type == OrderType::Limit)
        return order.limitPrice;
    if (order.type == OrderType::Stop || order.type == OrderType::StopLimit)
        return order.stopPrice;
    return order.limitPrice ? order.limitPrice : order.stopPrice;
}

} // namespace

ChartOrderLines::ChartOrderLines(AppContext &ctx, chart::ChartWidget *chart, chart::SeriesId series,
                                 const TradingLines *selected, std::function<SymbolRef()> symbol)
    : QObject(chart)
    , m_ctx(ctx)
    , m_chart(chart)
    , m_series(series)
    , m_selected(selected)
    , m_symbol(std::move(symbol))
{
    TradingStream &stream = TradingStream::use(ctx);
    // Position and order changes both redraw the whole book. refresh diffs by key, so a repeated
    // signal only touches lines whose price or title changed.
    connect(&stream, &TradingStream::positionsChanged, this, &ChartOrderLines::refresh);
    connect(&ctx.store<OrderStore>(), &OrderStore::pendingOrdersChanged, this, &ChartOrderLines::refresh);
    // Desk actions end through actionFinished, which ignores any id not recorded in m_actions.
    connect(&TradingDesk::use(ctx), &TradingDesk::finished, this, &ChartOrderLines::actionFinished);
    // A new order or a level changed elsewhere (the positions panel, a dialog) shows here too.
    ctx.bus().subscribe<OrderPendingCreated>(this, [this](const OrderPendingCreated &) {
        // Clearing the marker lets askForOrders list the account again even though it already did.
        m_ordersAskedFor = {};
        askForOrders();
    });
    // An accepted change made elsewhere is held under the key the line uses, such as
    // position:42:stop-loss, so the line shows it at once. A Set stores
    // change.applied(std::nullopt), or 0 if that is empty. Removed drops the held value, and any
    // other kind leaves m_held as it is.
    ctx.bus().subscribe<PositionSlTpUpdated>(this, [this](const PositionSlTpUpdated &e) {
        for (const auto &[type, change] : {std::pair{QStringLiteral("stop-loss"), e.stopLoss},
                                           std::pair{QStringLiteral("take-profit"), e.takeProfit}}) {
            const QString key = kPosition + e.positionId + QLatin1Char(':') + type;
            if (change.kind == LevelChange::Kind::Set)
                m_held.insert(key, change.applied(std::nullopt).value_or(0));
            else if (change.kind == LevelChange::Kind::Removed)
                m_held.remove(key);
        }
        refresh();
    });
    // The position picked from the list has its own lines: it leaves this book while they show.
    if (selected)
        connect(selected, &TradingLines::linesChanged, this, &ChartOrderLines::refresh);
    // Another account's book is never drawn, nor dragged.
    AccountScope::use(ctx).enrol(this, [this] {
        // Held prices, drops on their way and the listed-orders marker all belong to the account
        // being left, so they go along with every line. The second callback only redraws.
        m_held.clear();
        m_sending.clear();
        m_ordersAskedFor = {};
        removeAll();
    }, [this] { refresh(); });
}

ChartOrderLines::~ChartOrderLines()
{
    // Deleting a line runs its destructor, which removes its price line from the chart model and
    // its event filter from the chart.
    for (const Line &l : std::as_const(m_lines))
        delete l.line;
}

void ChartOrderLines::setShown(bool shown)
{
    // Returning early on no change avoids a redundant log line and redraw.
    if (shown == m_shown)
        return;
    m_shown = shown;
    qCInfo(lcChart).noquote() << "📊 Orders and positions on the chart:" << (shown ? "shown" : "hidden");
    refresh();
}

QList<ChartOrderLines::Line> ChartOrderLines::lines() const
{
    return m_lines.values();
}

void ChartOrderLines::removeAll()
{
    for (const Line &l : std::as_const(m_lines))
        delete l.line;
    m_lines.clear();
}

void ChartOrderLines::askForOrders()
{
    OrderStore &orders = m_ctx.store<OrderStore>();
    const AccountTag account = AccountScope::use(m_ctx).account();
    // Listed once per account; the orders panel and the stream keep the list current after that.
    if (account.isEmpty() || orders.isLoadingPending() || m_ordersAskedFor == account
        || (orders.pendingAccount() == account && !orders.pendingOrders().isEmpty()))
        return;
    // Set before spawning, so refreshes during the load do not start a second one.
    m_ordersAskedFor = account;
    // The lambda captures nothing and takes the context as a parameter, so the coroutine frame
    // holds no pointer to this object or to the temporary lambda. The load's bool result is
    // discarded, and only an exception is logged.
    spawn([](AppContext &ctx) -> QCoro::Task<> {
        QCoro::Task<bool> loading = ctx.store<OrderStore>().loadPendingOrders();
        co_await std::move(loading);
    }(m_ctx),
          [](const std::exception &e) { qCWarning(lcChart).noquote() << "⚠️ Pending orders for the chart not loaded:" << e.what(); });
}

void ChartOrderLines::refresh()
{
    // m_chart is a QPointer, so it is null once the chart widget is gone.
    if (!m_chart)
        return;
    const SymbolRef symbol = m_symbol();
    const auto *series = m_chart->model().series(m_series);
    // Nothing before the chart has bars of its symbol: a line alone would set the price scale.
    if (!m_shown || !symbol.isValid() || !series || series->bars().empty()) {
        removeAll();
        return;
    }
    const int digits = symbol.priceDigits();
    // Labels use the symbol's digits. With digits 5, a price of 1.23456789 is shown as "1.23457".
    const auto text = [digits](double price) { return QString::number(price, 'f', digits); };
    QHash<QString, Wanted> wanted;
    const std::optional<QString> selected = m_selected ? m_selected->currentPositionId() : std::nullopt;
    for (const Position &p : TradingStream::use(m_ctx).openPositions()) {
        // Positions of other symbols are skipped, and so is the selected position, so the book
        // never draws a second set of lines over it.
        if (p.symbol.code != symbol.code || (selected && TradingLines::samePosition(*selected, p.id)))
            continue; // the position picked from the list has its own lines
        const bool buy = isBuy(p.side);
        const QString key = kPosition + p.id + QLatin1Char(':');
        // The entry line is the one line of a position that is never draggable.
        wanted.insert(key + QStringLiteral("entry"),
                      {p.entryPrice, QStringLiteral("%1 %2 @ %3").arg(sideText(p.side), QString::number(p.volume, 'f', 2), text(p.entryPrice)),
                       QColor(buy ? QStringLiteral("#3B82F6") : QStringLiteral("#F59E0B")), chart::LineStyle::Solid, false});
        for (const bool stop : {true, false}) {
            const QString levelKey = key + (stop ? QStringLiteral("stop-loss") : QStringLiteral("take-profit"));
            std::optional<double> level = stop ? p.stopLoss : p.takeProfit;
            // A level accepted is shown until the position held says the same.
            if (const auto held = m_held.constFind(levelKey); held != m_held.constEnd()) {
                // A held value is dropped once the listed level comes within half a point. With
                // point 0.0001, held 1.2345 and listed 1.23452 differ by 0.00002, which is under
                // 0.00005. Otherwise the held value replaces the level, even when the position
                // lists none.
                if (level && std::abs(*level - *held) < symbol.point() / 2)
                    m_held.erase(held);
                else
                    level = *held;
            }
            if (level)
                wanted.insert(levelKey, {*level, (stop ? QStringLiteral("SL ") : QStringLiteral("TP ")) + text(*level),
                                         QColor(stop ? QStringLiteral("#EF4444") : QStringLiteral("#10B981")),
                                         chart::LineStyle::Solid, true});
        }
    }
    OrderStore &orders = m_ctx.store<OrderStore>();
    // Called on every refresh, and cheap after the first time because of its guards.
    askForOrders();
    // Orders are drawn only when the store's list belongs to the account now in use.
    if (AccountScope::use(m_ctx).isCurrent(orders.pendingAccount())) {
        for (const PendingOrder &o : orders.pendingOrders()) {
            std::optional<double> price = orderPrice(o);
            if (o.symbol.code != symbol.code || !price || isFinal(o.status))
                continue;
            const QString key = kOrder + o.id;
            // The same hold-until-agreed rule as for levels, keyed order:<id>.
            if (const auto held = m_held.constFind(key); held != m_held.constEnd()) {
                if (std::abs(*price - *held) < symbol.point() / 2)
                    m_held.erase(held);
                else
                    price = *held;
            }
            wanted.insert(key, {*price,
                                QStringLiteral("%1 %2 @ %3").arg(sideAndTypeText(o.side, o.type), QString::number(o.volume, 'f', 2), text(*price)),
                                QColor(isBuy(o.side) ? QStringLiteral("#6366F1") : QStringLiteral("#EC4899")),
                                chart::LineStyle::Dashed, true});
        }
    }
    // Unwanted lines are deleted before placing, and deleting a line also takes it off the chart.
    for (auto it = m_lines.begin(); it != m_lines.end();) {
        if (!wanted.contains(it.key())) {
            delete it->line;
            it = m_lines.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        place(it.key(), it.value());
}

void ChartOrderLines::place(const QString &key, const Wanted &wanted)
{
    auto it = m_lines.find(key);
    if (it != m_lines.end()) {
        // A line being dragged or sent stays where the trader holds or dropped it.
        if (it->line->isDragging() || m_sending.contains(key))
            return;
        // Only price and title are compared, so a change of colour alone is not applied. A NaN
        // price set by restore never compares equal, so the line is always reset.
        if (it->price == wanted.price && it->title == wanted.title)
            return;
        // Starts from the line's current options so the drag callback, width, digits and draggable
        // flag are kept.
        DraggableLineOptions o = it->line->options();
        o.price = wanted.price;
        o.title = wanted.title;
        o.color = wanted.color;
        o.lineStyle = wanted.style;
        it->line->applyOptions(o);
        it->price = wanted.price;
        it->title = wanted.title;
        return;
    }
    DraggableLineOptions o;
    o.price = wanted.price;
    o.title = wanted.title;
    o.color = wanted.color;
    o.lineStyle = wanted.style;
    o.lineWidth = wanted.draggable ? 2 : 1;
    o.draggable = wanted.draggable;
    // The digits are fixed when the line is created, because updates copy the existing options.
    o.digits = m_symbol().priceDigits();
    if (wanted.draggable)
        o.onDragEnd = [this, key](double price) { drop(key, price); };
    m_lines.insert(key, {key, new DraggablePriceLine(m_chart, m_series, o), wanted.price, wanted.title});
}

void ChartOrderLines::restore(const QString &key)
{
    m_sending.remove(key);
    m_held.remove(key);
    // Back where the positions or orders held say it is, label and all.
    if (auto it = m_lines.find(key); it != m_lines.end())
        it->price = std::nan("");
    refresh();
}

void ChartOrderLines::drop(const QString &key, double price)
{
    auto it = m_lines.find(key);
    // A drop at the price the line already had sends nothing.
    if (it == m_lines.end() || price == it->price)
        return;
    // Only a line of the symbol the chart shows now is dropped on its prices.
    const QString code = m_symbol().code;
    // Stays empty when no order or position matches the key, and then the symbol check lets the
    // drop through.
    std::optional<QString> held;
    if (key.startsWith(kOrder)) {
        for (const PendingOrder &o : m_ctx.store<OrderStore>().pendingOrders())
            if (kOrder + o.id == key)
                held = o.symbol.code;
    } else if (const auto p = TradingStream::use(m_ctx).getPositionById(key.mid(kPosition.size()).section(QLatin1Char(':'), 0, 0))) {
        held = p->symbol.code;
    }
    // Refused when the chart has no symbol code or shows a different symbol than the line's.
    if (held && (code.isEmpty() || *held != code)) {
        qCWarning(lcChart).noquote() << "⚠️ Line drop refused:" << key << "is of" << *held << "and the chart shows" << code;
        restore(key);
        return;
    }
    if (key.startsWith(kOrder)) {
        dropOrder(key.mid(kOrder.size()), price);
        return;
    }
    // For example, "42:take-profit" splits into ["42", "take-profit"]. Any second part other than
    // "stop-loss" is sent as a take-profit.
    const QStringList parts = key.mid(kPosition.size()).split(QLatin1Char(':'));
    if (parts.size() == 2)
        dropLevel(parts.at(0), parts.at(1) == QLatin1String("stop-loss"), price);
}

void ChartOrderLines::dropOrder(const QString &orderId, double price)
{
    const QString key = kOrder + orderId;
    OrderStore &orders = m_ctx.store<OrderStore>();
    // The last match wins, and the pointer into the store's list is used before anything can
    // change that list.
    const PendingOrder *order = nullptr;
    for (const PendingOrder &o : orders.pendingOrders())
        if (o.id == orderId)
            order = &o;
    if (!order) {
        restore(key);
        return;
    }
    PendingChange change;
    (order->type == OrderType::Limit ? change.limitPrice : change.stopPrice) = price;
    // Recorded before the request, so a refresh while it runs leaves the line where it was
    // dropped.
    m_sending.insert(key, price);
    // For the account the order is listed under: the desk refuses it for any other.
    follow(TradingDesk::use(m_ctx).modify(orders.pendingAccount(), orderId, change), key);
}

void ChartOrderLines::dropLevel(const QString &positionId, bool stop, double price)
{
    const QString key = kPosition + positionId + (stop ? QStringLiteral(":stop-loss") : QStringLiteral(":take-profit"));
    const AccountTag account = AccountScope::use(m_ctx).account();
    // With no account, or once the position has closed, nothing is sent and the line returns to
    // the listed level.
    if (account.isEmpty() || !TradingStream::use(m_ctx).getPositionById(positionId)) {
        restore(key);
        return;
    }
    m_sending.insert(key, price);
    // Only the dragged level is set, and the other is passed as unchanged.
    const LevelChange changed = LevelChange::set(price);
    follow(TradingDesk::use(m_ctx).changeLevels(account, positionId, stop ? changed : LevelChange::unchanged(),
                                                stop ? LevelChange::unchanged() : changed),
           key);
}

void ChartOrderLines::follow(quint64 action, const QString &key)
{
    // Recorded before checking recent, because the action may already have ended, and recent then
    // reports it. actionFinished takes the id out, so a later finished signal for it does nothing.
    m_actions.insert(action, key);
    if (const auto ended = TradingDesk::use(m_ctx).recent(action))
        actionFinished(ended->first, ended->second);
}

void ChartOrderLines::actionFinished(const DeskAction &action, const ActionResult &result)
{
    // An empty key means the action was not started here or has already been handled.
    const QString key = m_actions.take(action.id);
    if (key.isEmpty())
        return;
    if (!result.isDone()) {
        restore(key); // refused, unknown or gone: the line shows what the server holds
        return;
    }
    // Accepted: the line stays where it was dropped until the lists say the same.
    m_held.insert(key, m_sending.take(key));
    refresh();
}

} // namespace qb
