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

/// A trading request that left but whose answer was lost: not a failure. The order is kept
/// as unknown and checked; the trader was told.
class OutcomeUnknown final : public RequestError
{
public:
    explicit OutcomeUnknown(const RequestError &cause)
        : RequestError(QStringLiteral("Sent — outcome unknown, checking…"), cause.status(), cause.body())
    {
    }
};

/// An order held back until the trader confirms it: one like it is still being checked.
class OrderHeld final : public RequestError
{
public:
    OrderHeld()
        : RequestError(QStringLiteral("An order like it is still being checked"))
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
    enum Sending {
        Fresh, ///< a new order: asks first while one like it is still being checked
        Confirmed, ///< a new order the trader confirmed
        Resend, ///< an unknown order sent again with its own client_order_id
    };
    /// Sends the order (with a fresh `client_order_id` unless re-sent); the server's answer
    /// payload. A failure plays the error sound and raises a TradeError; a lost answer keeps
    /// the order as unknown and raises OutcomeUnknown; an order held for a confirmation
    /// raises OrderHeld.
    QCoro::Task<QJsonValue> openTrade(QJsonObject order, Sending sending = Fresh);

    /// "order-" + `nowMs` + "-" + 9 characters of 0-9a-z from the system's cryptographic source.
    [[nodiscard]] static QString newClientOrderId(qint64 nowMs);

private:
    /// A toast saying what the server did with an accepted order: filled at a price, or placed
    /// under a ticket.
    void announce(const QJsonObject &record, const QJsonObject &sent);

    AppContext &m_ctx;
};

} // namespace qb
