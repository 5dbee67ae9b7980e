#pragma once

#include <client/app/Store.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <optional>
#include <qcoro/qcorotask.h>

namespace qb {

class AppContext;
struct Endpoint;

/// Position and order operations ("order"): load the open positions, close one, change its SL/TP;
/// the pending orders (listed, modified, cancelled) and the closed positions' history.
/// Failures reach the caller with the server's message when it sent one.
class OrderStore final : public Store
{
    Q_OBJECT
public:
    static constexpr auto id = "order";

    explicit OrderStore(AppContext &ctx);

    [[nodiscard]] bool isLoading() const { return get(QStringLiteral("isLoading")).toBool(); }
    /// The answer's payload; its `positions` is the list of open positions.
    QCoro::Task<QJsonValue> loadOpenOrders(QString accountId);
    QCoro::Task<QJsonValue> closeOrder(QString positionId);
    /// An absent level is left out of the body, so it stays as it is on the server.
    QCoro::Task<QJsonValue> updateSlTp(QString accountId, QString positionId, std::optional<QString> stopLoss,
        std::optional<QString> takeProfit);

    // Pending orders. `account_id` is the account's login, as the server expects it here.
    [[nodiscard]] QJsonArray pendingOrders() const { return get(QStringLiteral("pendingOrders")).toArray(); }
    [[nodiscard]] bool isLoadingPending() const { return get(QStringLiteral("loadingPending")).toBool(); }
    [[nodiscard]] QString errorPending() const { return get(QStringLiteral("errorPending")).toString(); }
    [[nodiscard]] int pendingOrdersCount() const { return int(pendingOrders().size()); }
    [[nodiscard]] int buyOrders() const;
    [[nodiscard]] int sellOrders() const;
    QCoro::Task<QJsonValue> loadPendingOrders(QJsonValue login);
    QCoro::Task<QJsonValue> cancelOrder(QJsonValue orderId, QJsonValue login);
    /// `body` holds `limit_price` and/or `stop_price` as texts with 5 decimals.
    QCoro::Task<QJsonValue> modifyOrder(QJsonValue orderId, QJsonValue login, QJsonObject body);
    void clearPendingOrders();
    /// Drops orders from the list at once (the stream said they left the book); a load follows.
    void forgetPendingOrders(const QStringList &orderIds);

    /// One page of closed positions: the answer's `positions` and `pagination`.
    QCoro::Task<QJsonValue> loadHistoryOrders(QJsonObject params);

private:
    QCoro::Task<QJsonValue> run(const Endpoint *method, QJsonObject params, std::optional<QJsonValue> body);

    AppContext &m_ctx;
    int m_running = 0;
    quint64 m_pendingLoads = 0; // the newest load's answer wins
};

} // namespace qb
