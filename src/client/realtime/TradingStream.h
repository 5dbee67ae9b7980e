#pragma once

#include "PositionValuation.h"
#include "WsConnection.h"

#include <client/records/AccountFigures.h>
#include <client/records/OrderUpdate.h>
#include <client/records/Position.h>

#include <client/app/Scheduler.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QSet>

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace qb {

class AppContext;
class MarketData;
class PositionPnl;
class SoundService;

/// The logged-in account's positions, order and trade events and account figures from its
/// WebSocket topics (`useTradingStream`), with the trading sounds. One per window.
class TradingStream final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kOrderLingerMs = 30000;
    static constexpr int kMaxTrades = 100;
    /// An unreadable push reloads the positions once, this long after the first of a burst.
    static constexpr int kReloadDelayMs = 250;

    explicit TradingStream(AppContext &ctx);
    ~TradingStream() override;

    static TradingStream &use(AppContext &ctx) ;

    /// The server's list of positions replaces the held ones (positions it lacks are gone).
    void loadInitialPositions(const QList<Position> &positions);
    void subscribeToTrading();
    void unsubscribeFromTrading();

    [[nodiscard]] QString accountId() const;
    [[nodiscard]] QList<Position> positions() const { return m_positions.values(); }
    /// How many position events have arrived: a reload that saw it change may be stale.
    [[nodiscard]] quint64 positionEventCount() const { return m_positionEvents; }
    /// The order events as they came; a status change keeps the order an earlier event carried.
    [[nodiscard]] QList<OrderUpdate> orders() const { return m_orders.values(); }
    /// The trade topic's messages as they came, newest first (shown nowhere field by field).
    [[nodiscard]] const QJsonArray &trades() const { return m_trades; }
    [[nodiscard]] QList<Position> openPositions() const;
    [[nodiscard]] QList<Position> closedPositions() const;
    /// The open positions with their valuation (server figures, live tracker or last price).
    [[nodiscard]] QList<ValuedPosition> positionsWithPnL() const;
    [[nodiscard]] qint64 pnlLastUpdate() const;
    [[nodiscard]] std::optional<Position> getPositionById(const QString &positionId) const;
    [[nodiscard]] QList<Position> getPositionsBySymbol(const QString &symbol) const;
    [[nodiscard]] QList<OrderUpdate> getOrdersByStatus(OrderStatus status) const;
    void clearClosedPositions();
    /// Tells the trader once per order that it was rejected: the error sound and an error
    /// toast with the server's reason. False when the order was reported already (its
    /// placement answer and its push both say so).
    bool reportRejection(const QString &orderId, const QString &reason);
    /// The last account figures; zeros (no margin in use) before the first event.
    [[nodiscard]] AccountFigures accountMetrics() const { return m_metrics.value_or(AccountFigures{}); }
    [[nodiscard]] bool hasMetrics() const { return m_metrics.has_value(); }
    [[nodiscard]] qint64 metricsLastUpdate() const { return m_metricsLastUpdate; }
    [[nodiscard]] bool isSubscribed() const { return m_subscribed; }
    [[nodiscard]] bool isSnapshotLoaded() const { return m_snapshotLoaded; }
    [[nodiscard]] bool isConnected() const;
    [[nodiscard]] QString connectionState() const;
    [[nodiscard]] PositionPnl *tracker() const { return m_tracker; }
    [[nodiscard]] bool pnlIsHealthy() const;
    [[nodiscard]] qint64 pnlDataLatency() const;
    [[nodiscard]] MarketData &marketData() const { return *m_marketData; }


Q_SIGNALS:
    void positionsChanged();
    void ordersChanged();
    void tradesChanged();
    void metricsChanged();
    /// The live P&L tracker (of whichever account is followed) has new figures.
    void pnlUpdated();

private:
    void onPosition(const QJsonObject &message);
    void onOrder(const QJsonObject &message);
    void onTrade(const QJsonObject &message);
    void onMetrics(const QJsonObject &message);
    void onAccountChanged();
    void setTracker(PositionPnl *tracker);
    void clearHeld();
    [[nodiscard]] QStringList topicsFor(const QString &id) const;
    void unsubscribeTopics(const QString &id);
    /// A push was lost to an unreadable record: the server's list replaces the held positions.
    void reloadPositionsSoon();
    QCoro::Task<> reloadPositions();

    AppContext &m_ctx;
    WsConnection &m_ws;
    std::unique_ptr<SoundService> m_sounds;
    std::unique_ptr<MarketData> m_marketData;
    QMap<QString, Position> m_positions;
    quint64 m_positionEvents = 0;
    /// Positions a "position.closed" event ended: a late update never brings one back.
    QSet<QString> m_closedIds;
    QMap<QString, OrderUpdate> m_orders;
    QSet<QString> m_reportedRejections;
    QJsonArray m_trades;
    std::optional<AccountFigures> m_metrics;
    qint64 m_metricsLastUpdate = 0;
    bool m_subscribed = false;
    bool m_snapshotLoaded = false;
    bool m_positionsReloadQueued = false;
    QString m_subscribedAccount; // the account whose topics are held
    QString m_lastAccount;
    PositionPnl *m_tracker = nullptr;
    QMetaObject::Connection m_trackerConnection;
    WsHandler m_positionHandler, m_orderHandler, m_tradeHandler, m_metricsHandler;
};

} // namespace qb
