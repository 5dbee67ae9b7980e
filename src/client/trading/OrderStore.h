#pragma once

#include <client/app/Store.h>

#include <QJsonValue>

#include <optional>
#include <qcoro/qcorotask.h>

namespace qb {

class AppContext;
struct Endpoint;

/// Position operations ("order"): load the open positions, close one, change its SL/TP.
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

private:
    QCoro::Task<QJsonValue> run(const Endpoint *method, QJsonObject params, std::optional<QJsonValue> body);

    AppContext &m_ctx;
    int m_running = 0;
};

} // namespace qb
