/*
 * Holds the logged-in account's live trading state (positions, orders, recent trades and account
 * figures) fed by four websocket topics named after the account id, together with a PnL tracker
 * for that account. Subscribing needs both a connected socket and a positions snapshot:
 * loadInitialPositions and the stateChanged handler each subscribe when the other condition
 * already holds. Position pushes keep the position map and MarketData's tick subscriptions in step
 * and publish PositionClosed on the bus; order pushes are merged with the held order and published
 * as OrderEventArrived. On an account change onAccountChanged unsubscribes the old topics, clears
 * everything held and switches tracker, and the new account's topics wait for its snapshot.
 */
#include "TradingStream.h"

#include "MarketData.h"
#include "PositionPnl.h"

#include <client/api/ApiRequest.h>
#include <client/app/AppContext.h>
#include <client/app/FirstFrame.h>
#include <client/app/NotificationService.h>
#include <client/app/SoundService.h>
#include <client/app/Tasks.h>
#include <client/records/AccountScope.h>
#include <client/records/RecordReaders.h>
#include <client/records/TradingEvents.h>
#include <client/session/AuthStore.h>

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTrading, "qb.trading")

namespace qb {

TradingStream::TradingStream(AppContext &ctx)
    : m_ctx(ctx)
    , m_ws(WsConnection::use(ctx))
    , m_sounds(std::make_unique<SoundService>(ctx))
    , m_marketData(std::make_unique<MarketData>(ctx))
{
    // Loading the sound files starts the audio stack: not on the first frame's path.
    ctx.store<FirstFrame>().whenPainted(this, [this] { m_sounds->preloadAll(); });
    // The handlers are built once and kept, so subscribe and unsubscribe are given the same
    // handler objects for each topic.
    m_positionHandler = makeWsHandler([this](const QJsonObject &m) { onPosition(m); });
    m_orderHandler = makeWsHandler([this](const QJsonObject &m) { onOrder(m); });
    m_tradeHandler = makeWsHandler([this](const QJsonObject &m) { onTrade(m); });
    m_metricsHandler = makeWsHandler([this](const QJsonObject &m) { onMetrics(m); });

    // Remembered so onAccountChanged knows the account it is leaving.
    m_lastAccount = accountId();
    setTracker(PositionPnl::use(ctx, m_lastAccount));
    QObject::connect(&m_ws, &WsConnection::stateChanged, this, [this] {
        // A connection alone is not enough: topics are subscribed only after a positions snapshot,
        // and m_subscribed prevents a second subscription.
        if (m_ws.isConnected() && m_snapshotLoaded && !m_subscribed)
            subscribeToTrading();
    });
    // Held positions, orders and figures belong to one account: the scope clears them on a
    // change, before anything of the next account arrives.
    AccountScope::use(ctx).enrol(this, [this] { onAccountChanged(); });
}

TradingStream::~TradingStream()
{
    unsubscribeFromTrading();
}

TradingStream &TradingStream::use(AppContext &ctx)
{
    return ctx.store<TradingStream>();
}

QString TradingStream::accountId() const
{
    return m_ctx.store<AuthStore>().loggedUser().id;
}

void TradingStream::setTracker(PositionPnl *tracker)
{
    // The previous tracker may already be gone (a new account replaces it), so the
    // connection is dropped by handle, never through the old pointer.
    QObject::disconnect(m_trackerConnection);
    m_tracker = tracker;
    m_trackerConnection = tracker ? QObject::connect(tracker, &PositionPnl::updated, this, &TradingStream::pnlUpdated)
                                  : QMetaObject::Connection();
    // Emitted even when the tracker is unchanged, so views re-read figures from whichever tracker
    // is now held.
    Q_EMIT pnlUpdated();
}

QList<ValuedPosition> TradingStream::positionsWithPnL() const
{
    QList<ValuedPosition> out;
    for (const Position &position : openPositions()) {
        // Without a tracker a position is valued with no tracked figures and an update time of 0.
        const std::optional<PnlFigures> tracked = m_tracker ? m_tracker->getPnL(position.id) : std::nullopt;
        out << valuePosition(position, tracked, m_tracker ? m_tracker->lastUpdateTime() : 0,
            m_marketData->getPrice(position.symbol.code));
    }
    return out;
}

qint64 TradingStream::pnlLastUpdate() const
{
    return m_tracker ? m_tracker->lastUpdateTime() : 0;
}

bool TradingStream::isConnected() const
{
    return m_ws.isConnected();
}

QString TradingStream::connectionState() const
{
    return m_ws.state();
}

bool TradingStream::pnlIsHealthy() const
{
    return m_tracker && m_tracker->isHealthy();
}

qint64 TradingStream::pnlDataLatency() const
{
    return m_tracker ? m_tracker->dataLatency() : 0;
}

QStringList TradingStream::topicsFor(const QString &id) const
{
    // The order matters: subscribeToTrading and unsubscribeTopics take index 0 as positions, 1
    // orders, 2 trades and 3 metrics.
    return {QStringLiteral("position:") + id, QStringLiteral("order:") + id, QStringLiteral("trade:") + id,
            QStringLiteral("account:metrics:") + id};
}

void TradingStream::loadInitialPositions(const QList<Position> &positions)
{
    // The server's list is the whole truth: a position missing from it was closed while its
    // push was lost, and must not stay listed.
    QMap<QString, Position> next;
    // Symbols of open positions in the snapshot, each listed once, to subscribe ticks for.
    QStringList symbols;
    for (const Position &position : positions) {
        next.insert(position.id, position);
        if (position.isOpen() && !symbols.contains(position.symbol.code))
            symbols << position.symbol.code;
    }
    QStringList gone;
    QStringList released;
    // Example: held open A on EURUSD and B on GBPUSD, snapshot holds only A; gone becomes [B],
    // released [GBPUSD] and symbols [EURUSD].
    for (auto it = m_positions.cbegin(); it != m_positions.cend(); ++it) {
        if (!it.value().isOpen())
            continue;
        if (!next.contains(it.key()))
            gone << it.key();
        const QString symbol = it.value().symbol.code;
        if (!symbols.contains(symbol) && !released.contains(symbol))
            released << symbol;
    }
    // The map is replaced before PositionClosed is published, so a listener reading positions
    // already sees the snapshot.
    m_positions = std::move(next);
    for (const QString &key : std::as_const(gone)) {
        if (m_tracker)
            m_tracker->clearPnL(key);
        m_ctx.bus().publish(PositionClosed{key});
    }
    if (!released.isEmpty())
        m_marketData->unsubscribeTicks(released);
    if (!symbols.isEmpty())
        m_marketData->subscribeTicks(symbols);
    // Set before the subscription check below, which, like the stateChanged handler, needs it.
    m_snapshotLoaded = true;
    Q_EMIT positionsChanged();
    if (m_ws.isConnected() && !m_subscribed)
        subscribeToTrading();
}

void TradingStream::subscribeToTrading()
{
    if (m_subscribed || !m_ws.isConnected())
        return;
    // Topics are named by the logged user's id; without one nothing is subscribed.
    const QString id = accountId();
    if (id.isEmpty()) {
        qCWarning(lcTrading).noquote() << "⚠️ Cannot subscribe to trading: No authenticated user";
        return;
    }
    qCInfo(lcTrading).noquote() << "📡 Subscribing to trading data for user:" << id;
    const QStringList topics = topicsFor(id);
    m_ws.subscribe({topics[0]}, m_positionHandler);
    m_ws.subscribe({topics[1]}, m_orderHandler);
    m_ws.subscribe({topics[2]}, m_tradeHandler);
    m_ws.subscribe({topics[3]}, m_metricsHandler);
    // The tracker is fetched again for the id being subscribed, which may differ from the one the
    // constructor used.
    setTracker(PositionPnl::use(m_ctx, id));
    if (m_tracker)
        m_tracker->subscribe();
    // Kept so unsubscribing uses these topic names even after the logged user changed.
    m_subscribedAccount = id;
    m_subscribed = true;
}

void TradingStream::unsubscribeTopics(const QString &id)
{
    const QStringList topics = topicsFor(id);
    m_ws.unsubscribe({topics[0]}, m_positionHandler);
    m_ws.unsubscribe({topics[1]}, m_orderHandler);
    m_ws.unsubscribe({topics[2]}, m_tradeHandler);
    m_ws.unsubscribe({topics[3]}, m_metricsHandler);
    if (m_tracker)
        m_tracker->unsubscribe();
}

void TradingStream::unsubscribeFromTrading()
{
    if (!m_subscribed)
        return;
    // The topics are named by the account they were subscribed for, which may be gone by now.
    const QString id = m_subscribedAccount.isEmpty() ? accountId() : m_subscribedAccount;
    if (id.isEmpty()) {
        qCWarning(lcTrading).noquote() << "⚠️ Cannot unsubscribe from trading: No user ID available";
        return;
    }
    qCInfo(lcTrading).noquote() << "📡 Unsubscribing from trading data for user:" << id;
    unsubscribeTopics(id);
    m_subscribedAccount.clear();
    m_subscribed = false;
}

void TradingStream::clearHeld()
{
    // Clearing m_snapshotLoaded stops any subscription until the next account's snapshot arrives;
    // the tracker is handled by the caller.
    m_positions.clear();
    m_closedIds.clear();
    m_orders.clear();
    m_trades = QJsonArray();
    m_metrics.reset();
    m_metricsLastUpdate = 0;
    m_snapshotLoaded = false;
    Q_EMIT positionsChanged();
    Q_EMIT ordersChanged();
    Q_EMIT tradesChanged();
    Q_EMIT metricsChanged();
}

void TradingStream::onAccountChanged()
{
    const QString id = accountId();
    const QString previous = m_lastAccount;
    m_lastAccount = id;
    // On a first login there is no previous account and nothing is logged.
    if (!previous.isEmpty()) {
        qCInfo(lcTrading).noquote() << "👤 User changed from" << previous << "to" << id;
        qCInfo(lcTrading).noquote() << "🔄 Clearing all positions and data...";
    }
    // unsubscribeTopics also unsubscribes the tracker, so only the branch without topics does that
    // separately.
    if (m_subscribed) {
        unsubscribeTopics(m_subscribedAccount.isEmpty() ? previous : m_subscribedAccount);
        m_subscribed = false;
        m_subscribedAccount.clear();
    } else if (m_tracker) {
        m_tracker->unsubscribe();
    }
    clearHeld();
    // Two brokers may both number an account 7: the tracker kept for that id starts empty.
    if (m_tracker)
        m_tracker->clearAllPnL();
    setTracker(PositionPnl::use(m_ctx, id));
    if (!previous.isEmpty())
        qCInfo(lcTrading).noquote() << "✅ All data cleared for user switch";
    // The new account's topics follow its positions snapshot (loadInitialPositions).
}

void TradingStream::onPosition(const QJsonObject &message)
{
    const QJsonObject data = message.value(QStringLiteral("data")).toObject();
    const QString type = data.value(QStringLiteral("type")).toString();
    const std::optional<Position> read = readPosition(data.value(QStringLiteral("position")));
    // An unreadable push leaves the map as it is and a full reload follows shortly after.
    if (!read) {
        reloadPositionsSoon();
        return;
    }
    const Position &position = *read;
    const QString &key = position.id;
    const QString &symbol = position.symbol.code;
    ++m_positionEvents;
    if (m_closedIds.contains(key) && type != QLatin1String("position.closed")) {
        // Pushes may overtake each other: an update sent before the close must not reopen it.
        qCInfo(lcTrading).noquote() << "Ignoring" << type << "of position" << key << "after its close";
        return;
    }
    // Any type other than the four handled returns below without emitting positionsChanged.
    if (type == QLatin1String("position.opened")) {
        m_positions.insert(key, position);
        m_marketData->subscribeTicks({symbol});
        m_sounds->playSuccess();
    } else if (type == QLatin1String("position.updated")) {
        m_positions.insert(key, position);
        // The server's record is the whole truth: a level it lacks was removed.
        m_ctx.bus().publish(PositionSlTpUpdated{key, LevelChange::of(position.stopLoss), LevelChange::of(position.takeProfit)});
    } else if (type == QLatin1String("position.partiallyClosed")) {
        // A partial close only replaces the record; ticks and sounds stay as they are.
        m_positions.insert(key, position);
    } else if (type == QLatin1String("position.closed")) {
        qCInfo(lcTrading).noquote() << "🔴 [POSITION CLOSED EVENT]:" << key << symbol;
        m_positions.remove(key);
        // Remembered until clearHeld, so any later push for this id other than another close is
        // ignored.
        m_closedIds.insert(key);
        m_ctx.bus().publish(PositionClosed{key});
        // The figures are read before clearPnL drops them; with no tracker or no figures pnl stays
        // 0 and the success sound plays.
        double pnl = 0;
        if (m_tracker) {
            if (const auto figures = m_tracker->getPnL(key))
                pnl = figures->pnl.value_or(0);
            m_tracker->clearPnL(key);
        }
        if (pnl >= 0)
            m_sounds->playSuccess();
        else
            m_sounds->playError();
        // Ticks for the symbol are released only when no other open position uses it.
        bool symbolStillOpen = false;
        for (const Position &p : std::as_const(m_positions))
            if (p.symbol.code == symbol && p.isOpen())
                symbolStillOpen = true;
        if (!symbolStillOpen)
            m_marketData->unsubscribeTicks({symbol});
    } else {
        return;
    }
    Q_EMIT positionsChanged();
}

void TradingStream::onOrder(const QJsonObject &message)
{
    // The topic's account at the time of the push; an event naming another account is dropped.
    const QString account = m_subscribedAccount;
    std::optional<OrderUpdate> read = readOrderUpdate(message.value(QStringLiteral("data")));
    if (!read) {
        // The order's holders reload what this push would have told them.
        m_ctx.bus().publish(OrderEventArrived{account, std::nullopt});
        return;
    }
    if (read->accountId.isEmpty())
        read->accountId = account;
    if (read->accountId != account) {
        qCWarning(lcTrading).noquote() << "⚠️ Order event" << read->id << "of account" << read->accountId << "dropped on the topic of" << account;
        return;
    }
    const QString id = read->id;
    OrderUpdate held = *read;
    // An update without an order body is applied to the order already held, so the held entry
    // keeps a full order.
    if (const auto previous = m_orders.constFind(id); !held.order && previous != m_orders.cend() && previous->order)
        held.order = read->appliedTo(*previous->order);
    m_orders.insert(id, held);
    if (read->status == OrderStatus::Rejected)
        reportRejection(id, read->reason);
    if (isFinal(read->status)) {
        // A final order stays listed for kOrderLingerMs; remove returns 0 when it is already gone,
        // for example after clearHeld, and then no signal is sent.
        m_ctx.scheduler().singleShot(kOrderLingerMs, this, [this, id] {
            if (m_orders.remove(id) > 0)
                Q_EMIT ordersChanged();
        });
    }
    Q_EMIT ordersChanged();
    m_ctx.bus().publish(OrderEventArrived{account, std::move(read)});
}

void TradingStream::reloadPositionsSoon()
{
    // Several unreadable pushes within kReloadDelayMs lead to a single reload.
    if (m_positionsReloadQueued)
        return;
    m_positionsReloadQueued = true;
    m_ctx.scheduler().singleShot(kReloadDelayMs, this, [this] {
        m_positionsReloadQueued = false;
        // No reload once the topics were dropped, as after an account change.
        if (m_subscribed)
            spawn(reloadPositions(), [](const std::exception &e) {
                qCWarning(lcTrading).noquote() << "❌ Error reloading positions:" << e.what();
            });
    });
}

QCoro::Task<> TradingStream::reloadPositions()
{
    const QString id = accountId();
    // Both the id and the scope's tag are captured before the await, for the check after it.
    const AccountTag account = AccountScope::use(m_ctx).account();
    if (id.isEmpty())
        co_return;
    qCInfo(lcTrading).noquote() << "🔄 Reloading the positions of" << id << "after an unreadable push";
    ApiCall call;
    call.method = &endpoint("order", "loadOpen");
    call.params = QJsonObject{{QStringLiteral("id"), id}};
    QCoro::Task<QJsonValue> request = apiRequest(m_ctx, std::move(call));
    const QJsonValue answer = co_await std::move(request);
    // Two brokers may both number an account 7: the scope tells them apart.
    if (accountId() != id || !AccountScope::use(m_ctx).isCurrent(account)) {
        qCInfo(lcTrading).noquote() << "Positions of" << id << "dropped: the account changed meanwhile";
        co_return;
    }
    const QJsonValue list = answer.toObject().value(QStringLiteral("positions"));
    // A malformed answer keeps the held positions instead of emptying them.
    if (!list.isArray()) {
        qCWarning(lcTrading).noquote() << "⚠️ The positions answer has no list; the held positions stay";
        co_return;
    }
    // The reload goes through the snapshot path, so closed-in-meantime positions are removed and
    // ticks adjusted the same way.
    loadInitialPositions(readPositions(list.toArray()));
}

bool TradingStream::reportRejection(const QString &orderId, const QString &reason)
{
    if (!orderId.isEmpty()) {
        // Each order id is reported once within kOrderLingerMs, and false tells the caller it was
        // a repeat; an empty id is reported every time.
        if (m_reportedRejections.contains(orderId))
            return false;
        m_reportedRejections.insert(orderId);
        // Both reports of one order come within moments of each other.
        m_ctx.scheduler().singleShot(kOrderLingerMs, this, [this, orderId] { m_reportedRejections.remove(orderId); });
    }
    m_sounds->playError();
    m_ctx.notifications().toastError(reason.isEmpty() ? tr("The server rejected the order") : reason,
        tr("Order Rejected"), 6000);
    return true;
}

void TradingStream::onTrade(const QJsonObject &message)
{
    // Newest first; the oldest are dropped past kMaxTrades.
    m_trades.prepend(message.value(QStringLiteral("data")));
    while (m_trades.size() > kMaxTrades)
        m_trades.removeLast();
    Q_EMIT tradesChanged();
}

void TradingStream::onMetrics(const QJsonObject &message)
{
    const QJsonObject data = message.value(QStringLiteral("data")).toObject();
    // Other message types on this topic are ignored, and unreadable figures leave the previous
    // ones in place.
    if (data.value(QStringLiteral("type")).toString() != QLatin1String("account_metrics"))
        return;
    const std::optional<AccountFigures> figures = readAccountFigures(data.value(QStringLiteral("metrics")));
    if (!figures)
        return;
    m_metrics = *figures;
    m_metricsLastUpdate = m_ctx.scheduler().now();
    Q_EMIT metricsChanged();
}

QList<Position> TradingStream::openPositions() const
{
    QList<Position> out;
    for (const Position &p : m_positions)
        if (p.isOpen())
            out << p;
    return out;
}

QList<Position> TradingStream::closedPositions() const
{
    QList<Position> out;
    for (const Position &p : m_positions)
        if (!p.isOpen())
            out << p;
    return out;
}

std::optional<Position> TradingStream::getPositionById(const QString &positionId) const
{
    auto it = m_positions.find(positionId);
    return it == m_positions.end() ? std::nullopt : std::optional<Position>(it.value());
}

QList<Position> TradingStream::getPositionsBySymbol(const QString &symbol) const
{
    QList<Position> out;
    for (const Position &p : m_positions)
        if (p.symbol.code == symbol)
            out << p;
    return out;
}

QList<OrderUpdate> TradingStream::getOrdersByStatus(OrderStatus status) const
{
    QList<OrderUpdate> out;
    for (const OrderUpdate &o : m_orders)
        if (o.status == status)
            out << o;
    return out;
}

void TradingStream::clearClosedPositions()
{
    // erase returns the next iterator, so the loop only advances by hand when nothing was removed.
    for (auto it = m_positions.begin(); it != m_positions.end();) {
        if (!it.value().isOpen())
            it = m_positions.erase(it);
        else
            ++it;
    }
    // Emitted even when no closed position was held.
    Q_EMIT positionsChanged();
}

} // namespace qb
