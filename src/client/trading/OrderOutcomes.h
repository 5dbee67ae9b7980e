#pragma once

#include <client/app/Store.h>
#include <client/records/PendingOrder.h>
#include <client/records/Position.h>

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <optional>

namespace qb {

class AppContext;

/// A trading request that left whole but whose answer was lost: the server may or may not
/// have acted on it.
struct UnknownOrder
{
    enum class Kind { Open, Close, Cancel, Modify, SlTp };

    Kind kind = Kind::Open;
    /// Open: the request's client_order_id; otherwise "<kind>:<position or order>".
    QString key;
    /// Open: the request as sent, client_order_id included (no secrets); modify: the prices
    /// asked for; SL/TP: the levels asked for.
    QJsonObject body;
    QString account; // the account tag's text
    QString symbol; // code
    Side side = Side::Buy;
    OrderType type = OrderType::Market;
    double volume = 0;
    QString targetId; // close, SL/TP: the position; cancel, modify: the order
    qint64 sentAt = 0; // epoch ms
    QStringList knownBefore; // open: ids of the positions and pending orders there when it left

    /// "BUY 1.00 EURUSD", "close of position #12", "cancel of order #41": as the log writes it.
    [[nodiscard]] QString describe() const;
    /// `describe` in the interface language, as the screens show it.
    [[nodiscard]] QString describeText() const;
    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static std::optional<UnknownOrder> fromJson(const QJsonValue &value);
};

/// What the server turned out to have done with an unknown order.
struct OrderOutcome
{
    enum class Result { Filled, Placed, NotExecuted, Closed, NotClosed, Cancelled, NotCancelled, Modified, Updated };
    UnknownOrder order;
    Result result = Result::NotExecuted;
    QString matchedId; // the position or order found for it
};

/// Matches unknown orders against the account's open positions and pending orders: by
/// client_order_id where the server returns it (pending orders), else by symbol, side, type,
/// volume, a record that was not there when the order left and a time window. A record is
/// never matched twice. Close and cancel: the position or order is gone, or still there.
/// Modify and SL/TP: the order or position has the prices asked for, or not.
[[nodiscard]] QList<OrderOutcome> reconcileOrders(const QList<UnknownOrder> &unknown, const QList<Position> &open,
                                                  const QList<PendingOrder> &pending, qint64 windowMs);

/// Bus event: the outcome of an order whose answer was lost is known.
struct OrderOutcomeKnown
{
    static constexpr auto kName = "order:outcome-known";
    OrderOutcome outcome;
};

/// Store "orderOutcomes": the orders whose answer was lost, kept (without secrets) until the
/// terminal finds out what the server did with them, across restarts. It checks when told of
/// one, when the connection comes back and when their account logs in.
class OrderOutcomes final : public Store
{
    Q_OBJECT
public:
    static constexpr auto id = "orderOutcomes";
    /// How far before sending a matching record may be dated (clocks differ a little).
    static constexpr qint64 kWindowMs = 60'000;
    static constexpr int kRetryMs = 2000;

    explicit OrderOutcomes(AppContext &ctx);

    [[nodiscard]] QList<UnknownOrder> unknown() const;
    /// An open request's body read as an order of the current account: symbol (by the
    /// catalogue), side, type, volume and client_order_id.
    [[nodiscard]] UnknownOrder openOrderFor(const QJsonObject &body) const;
    /// Keeps `order` (replacing one with its key) and starts checking.
    void report(const UnknownOrder &order);
    /// An unknown order of the current account like this request (symbol, side, volume).
    [[nodiscard]] std::optional<UnknownOrder> similar(const QJsonObject &openBody) const;
    /// Forgets an order whose outcome came another way (an answer to a re-send).
    void resolved(const QString &key);
    /// Sends an unknown open order again with the same client_order_id: the server executes
    /// it at most once.
    void sendAgain(const QString &key);
    /// Looks for the outcomes of the current account's unknown orders now.
    QCoro::Task<> check();

Q_SIGNALS:
    void unknownChanged();

private:
    void store(const QList<UnknownOrder> &orders);
    void announce(const OrderOutcome &outcome);
    void checkSoon(int ms);

    AppContext &m_ctx;
    QTimer m_retry;
    bool m_checking = false;
    bool m_checkAgain = false;
};

} // namespace qb
