#pragma once

#include <client/api/RequestError.h>
#include <client/app/Store.h>

#include <QJsonObject>
#include <QJsonValue>

#include <qcoro/qcorotask.h>

namespace qb {

class AppContext;

/// A placement that failed; carries the cause's status and body.
class TradeError final : public RequestError
{
public:
    explicit TradeError(const RequestError &cause)
        : RequestError(QStringLiteral("Failed to open trade: ") + cause.message(), cause.status(), cause.body())
    {
    }
};

/// Order placement ("trade"): the one request that sends new orders.
class TradeStore final : public Store
{
    Q_OBJECT
public:
    static constexpr auto id = "trade";

    explicit TradeStore(AppContext &ctx);

    [[nodiscard]] bool isLoading() const { return get(QStringLiteral("isLoading")).toBool(); }
    /// Sends the order with a fresh `client_order_id`; the server's answer payload.
    /// A failure plays the error sound and raises a TradeError.
    QCoro::Task<QJsonValue> openTrade(QJsonObject order);

    /// "order-" + `nowMs` + "-" + 9 characters of 0-9a-z from the system's cryptographic source.
    [[nodiscard]] static QString newClientOrderId(qint64 nowMs);

private:
    /// A toast saying what the server did with an accepted order: filled at a price, or placed
    /// under a ticket.
    void announce(const QJsonObject &record, const QJsonObject &sent);

    AppContext &m_ctx;
};

} // namespace qb
