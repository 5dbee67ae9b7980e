#include "TradingStream.h"

#include "MarketData.h"
#include "PositionPnl.h"

#include <client/app/AppContext.h>
#include <client/app/NotificationService.h>
#include <client/app/SoundService.h>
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
    m_sounds->preloadAll();
    m_positionHandler = makeWsHandler([this](const QJsonObject &m) { onPosition(m); });
    m_orderHandler = makeWsHandler([this](const QJsonObject &m) { onOrder(m); });
    m_tradeHandler = makeWsHandler([this](const QJsonObject &m) { onTrade(m); });
    m_metricsHandler = makeWsHandler([this](const QJsonObject &m) { onMetrics(m); });

    m_lastAccount = accountId();
    setTracker(PositionPnl::use(ctx, m_lastAccount));
    QObject::connect(&m_ws, &WsConnection::stateChanged, this, [this] {
        if (m_ws.isConnected() && m_snapshotLoaded && !m_subscribed)
            subscribeToTrading();
    });
    QObject::connect(&ctx.store<AuthStore>(), &Store::changed, this, [this](const QString &field) {
        if (field.isEmpty() || field == QLatin1String("loggedUser") || field == QLatin1String("token"))
            followAccount();
    });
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
    const QJsonValue id = m_ctx.store<AuthStore>().loggedUser().value(QStringLiteral("id"));
    if (id.isDouble())
        return QString::number(qint64(id.toDouble()));
    return id.toString();
}

void TradingStream::setTracker(PositionPnl *tracker)
{
    // The previous tracker may already be gone (a new account replaces it), so the
    // connection is dropped by handle, never through the old pointer.
    QObject::disconnect(m_trackerConnection);
    m_tracker = tracker;
    m_trackerConnection = tracker ? QObject::connect(tracker, &PositionPnl::updated, this, &TradingStream::pnlUpdated)
                                  : QMetaObject::Connection();
    Q_EMIT pnlUpdated();
}

QList<ValuedPosition> TradingStream::positionsWithPnL() const
{
    QList<ValuedPosition> out;
    for (const QJsonObject &position : openPositions()) {
        const QString key = positionKey(position);
        const std::optional<PnlFigures> tracked = m_tracker ? m_tracker->getPnL(key) : std::nullopt;
        out << valuePosition(position, tracked, m_tracker ? m_tracker->lastUpdateTime() : 0,
            m_marketData->getPrice(position.value(QStringLiteral("symbol")).toString()));
    }
    return out;
}

qint64 TradingStream::pnlLastUpdate() const
{
    return m_tracker ? m_tracker->lastUpdateTime() : 0;
}

QString TradingStream::positionKey(const QJsonObject &position)
{
    const QJsonValue id = position.value(QStringLiteral("position_id"));
    return id.isDouble() ? QString::number(qint64(id.toDouble())) : id.toString();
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
    return {QStringLiteral("position:") + id, QStringLiteral("order:") + id, QStringLiteral("trade:") + id,
            QStringLiteral("account:metrics:") + id};
}

void TradingStream::loadInitialPositions(const QJsonArray &positions)
{
    // The server's list is the whole truth: a position missing from it was closed while its
    // push was lost, and must not stay listed.
    QMap<QString, QJsonObject> next;
    QStringList symbols;
    for (const auto &value : positions) {
        const QJsonObject position = value.toObject();
        const QString key = positionKey(position);
        if (key.isEmpty())
            continue;
        next.insert(key, position);
        if (position.value(QStringLiteral("status")).toString() == QLatin1String("open")) {
            const QString symbol = position.value(QStringLiteral("symbol")).toString();
            if (!symbol.isEmpty() && !symbols.contains(symbol))
                symbols << symbol;
        }
    }
    QStringList gone;
    QStringList released;
    for (auto it = m_positions.cbegin(); it != m_positions.cend(); ++it) {
        if (it.value().value(QStringLiteral("status")).toString() != QLatin1String("open"))
            continue;
        if (!next.contains(it.key()))
            gone << it.key();
        const QString symbol = it.value().value(QStringLiteral("symbol")).toString();
        if (!symbol.isEmpty() && !symbols.contains(symbol) && !released.contains(symbol))
            released << symbol;
    }
    m_positions = std::move(next);
    for (const QString &key : std::as_const(gone)) {
        if (m_tracker)
            m_tracker->clearPnL(key);
        m_ctx.bus().emit(
            QStringLiteral("position:closed"), QJsonObject { { QStringLiteral("positionId"), key.toDouble() } });
    }
    if (!released.isEmpty())
        m_marketData->unsubscribeTicks(released);
    if (!symbols.isEmpty())
        m_marketData->subscribeTicks(symbols);
    m_snapshotLoaded = true;
    Q_EMIT positionsChanged();
    if (m_ws.isConnected() && !m_subscribed)
        subscribeToTrading();
}

void TradingStream::subscribeToTrading()
{
    if (m_subscribed || !m_ws.isConnected())
        return;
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
    setTracker(PositionPnl::use(m_ctx, id));
    if (m_tracker)
        m_tracker->subscribe();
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
    m_positions.clear();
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

void TradingStream::resetAccountData()
{
    qCInfo(lcTrading).noquote() << "🔄 Resetting account data...";
    unsubscribeFromTrading();
    clearHeld();
    if (m_tracker)
        m_tracker->unsubscribe();
    qCInfo(lcTrading).noquote() << "✅ Account data reset complete";
}

void TradingStream::followAccount()
{
    const QString id = accountId();
    if (id == m_lastAccount)
        return;
    const QString previous = m_lastAccount;
    m_lastAccount = id;
    if (!previous.isEmpty()) {
        qCInfo(lcTrading).noquote() << "👤 User changed from" << previous << "to" << id;
        qCInfo(lcTrading).noquote() << "🔄 Clearing all positions and data...";
        if (m_subscribed) {
            unsubscribeTopics(m_subscribedAccount.isEmpty() ? previous : m_subscribedAccount);
            m_subscribed = false;
            m_subscribedAccount.clear();
        } else if (m_tracker) {
            m_tracker->unsubscribe();
        }
        clearHeld();
        setTracker(PositionPnl::use(m_ctx, id));
        qCInfo(lcTrading).noquote() << "✅ All data cleared for user switch";
    } else {
        setTracker(PositionPnl::use(m_ctx, id));
    }
    if (!id.isEmpty() && m_ws.isConnected() && m_snapshotLoaded)
        subscribeToTrading();
}

void TradingStream::onPosition(const QJsonObject &message)
{
    const QJsonObject data = message.value(QStringLiteral("data")).toObject();
    const QString type = data.value(QStringLiteral("type")).toString();
    const QJsonObject position = data.value(QStringLiteral("position")).toObject();
    const QString key = positionKey(position);
    if (key.isEmpty())
        return;
    const QString symbol = position.value(QStringLiteral("symbol")).toString();
    if (type == QLatin1String("position.opened")) {
        m_positions.insert(key, position);
        if (!symbol.isEmpty())
            m_marketData->subscribeTicks({symbol});
        m_sounds->playSuccess();
    } else if (type == QLatin1String("position.updated")) {
        m_positions.insert(key, position);
        QJsonObject payload{{QStringLiteral("positionId"), key.toDouble()}};
        if (position.contains(QStringLiteral("sl")) && !position.value(QStringLiteral("sl")).isNull())
            payload.insert(QStringLiteral("stopLoss"), position.value(QStringLiteral("sl")));
        if (position.contains(QStringLiteral("tp")) && !position.value(QStringLiteral("tp")).isNull())
            payload.insert(QStringLiteral("takeProfit"), position.value(QStringLiteral("tp")));
        m_ctx.bus().emit(QStringLiteral("position:sl-tp-updated"), payload);
    } else if (type == QLatin1String("position.partiallyClosed")) {
        m_positions.insert(key, position);
    } else if (type == QLatin1String("position.closed")) {
        qCInfo(lcTrading).noquote() << "🔴 [POSITION CLOSED EVENT]:" << key << symbol;
        m_positions.remove(key);
        m_ctx.bus().emit(QStringLiteral("position:closed"), QJsonObject{{QStringLiteral("positionId"), key.toDouble()}});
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
        bool symbolStillOpen = false;
        for (const auto &p : std::as_const(m_positions))
            if (p.value(QStringLiteral("symbol")).toString() == symbol && p.value(QStringLiteral("status")).toString() != QLatin1String("closed"))
                symbolStillOpen = true;
        if (!symbolStillOpen && !symbol.isEmpty())
            m_marketData->unsubscribeTicks({symbol});
    } else {
        return;
    }
    Q_EMIT positionsChanged();
}

void TradingStream::onOrder(const QJsonObject &message)
{
    const QJsonObject order = message.value(QStringLiteral("data")).toObject();
    const QJsonValue idValue = order.value(QStringLiteral("order_id"));
    const QString id = idValue.isDouble() ? QString::number(qint64(idValue.toDouble())) : idValue.toString();
    if (id.isEmpty())
        return;
    m_orders.insert(id, order);
    const QString status = order.value(QStringLiteral("status")).toString();
    if (status == QLatin1String("rejected"))
        reportRejection(id, order.value(QStringLiteral("reason")).toString());
    if (status == QLatin1String("filled") || status == QLatin1String("cancelled") || status == QLatin1String("rejected")) {
        m_ctx.scheduler().singleShot(kOrderLingerMs, this, [this, id] {
            if (m_orders.remove(id) > 0)
                Q_EMIT ordersChanged();
        });
    }
    Q_EMIT ordersChanged();
}

bool TradingStream::reportRejection(const QString &orderId, const QString &reason)
{
    if (!orderId.isEmpty()) {
        if (m_reportedRejections.contains(orderId))
            return false;
        m_reportedRejections.insert(orderId);
        // Both reports of one order come within moments of each other.
        m_ctx.scheduler().singleShot(kOrderLingerMs, this, [this, orderId] { m_reportedRejections.remove(orderId); });
    }
    m_sounds->playError();
    m_ctx.notifications().toastError(reason.isEmpty() ? QStringLiteral("The server rejected the order") : reason,
        QStringLiteral("Order Rejected"), 6000);
    return true;
}

void TradingStream::onTrade(const QJsonObject &message)
{
    m_trades.prepend(message.value(QStringLiteral("data")));
    while (m_trades.size() > kMaxTrades)
        m_trades.removeLast();
    Q_EMIT tradesChanged();
}

void TradingStream::onMetrics(const QJsonObject &message)
{
    const QJsonObject data = message.value(QStringLiteral("data")).toObject();
    if (data.value(QStringLiteral("type")).toString() != QLatin1String("account_metrics"))
        return;
    m_metrics = data.value(QStringLiteral("metrics")).toObject();
    m_metricsLastUpdate = m_ctx.scheduler().now();
    Q_EMIT metricsChanged();
}

QList<QJsonObject> TradingStream::openPositions() const
{
    QList<QJsonObject> out;
    for (const auto &p : m_positions)
        if (p.value(QStringLiteral("status")).toString() == QLatin1String("open"))
            out << p;
    return out;
}

QList<QJsonObject> TradingStream::closedPositions() const
{
    QList<QJsonObject> out;
    for (const auto &p : m_positions)
        if (p.value(QStringLiteral("status")).toString() == QLatin1String("closed"))
            out << p;
    return out;
}

std::optional<QJsonObject> TradingStream::getPositionById(const QString &positionId) const
{
    auto it = m_positions.find(positionId);
    return it == m_positions.end() ? std::nullopt : std::optional<QJsonObject>(it.value());
}

QList<QJsonObject> TradingStream::getPositionsBySymbol(const QString &symbol) const
{
    QList<QJsonObject> out;
    for (const auto &p : m_positions)
        if (p.value(QStringLiteral("symbol")).toString() == symbol)
            out << p;
    return out;
}

QList<QJsonObject> TradingStream::getOrdersByStatus(const QString &status) const
{
    QList<QJsonObject> out;
    for (const auto &o : m_orders)
        if (o.value(QStringLiteral("status")).toString() == status)
            out << o;
    return out;
}

void TradingStream::clearClosedPositions()
{
    for (auto it = m_positions.begin(); it != m_positions.end();) {
        if (it.value().value(QStringLiteral("status")).toString() == QLatin1String("closed"))
            it = m_positions.erase(it);
        else
            ++it;
    }
    Q_EMIT positionsChanged();
}

QJsonObject TradingStream::accountMetrics() const
{
    QJsonObject out;
    if (m_metrics) {
        out = *m_metrics;
    } else {
        for (const char *field : {"balance", "equity", "margin", "free_margin", "margin_level", "total_pnl"})
            out.insert(QLatin1String(field), 0);
    }
    out.insert(QStringLiteral("open_positions"), openPositions().size());
    return out;
}

} // namespace qb
