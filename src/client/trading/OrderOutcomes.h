#pragma once

#include <client/app/Store.h>
#include <client/records/ClosedPosition.h>
#include <client/records/OrderRequest.h>
#include <client/records/PendingChange.h>
#include <client/records/PendingOrder.h>
#include <client/records/Position.h>
#include <client/records/TradingEvents.h>
#include <client/trading/desk/ActionResult.h>

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QStringList>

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
    QString account; // the account tag's text
    OrderRequest order; // open: the order as sent, client order id included
    QString targetId; // close, SL/TP: the position; cancel, modify: the order
    PendingChange change; // modify: the prices asked for
    LevelChange stopLoss; // SL/TP: the levels asked for
    LevelChange takeProfit;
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
    enum class Result { Filled, Placed, NotExecuted, Closed, NotClosed, Cancelled, NotCancelled, Modified, Updated, Gone };
    UnknownOrder order;
    Result result = Result::NotExecuted;
    QString matchedId; // the position or order found for it
    GoneHow gone = GoneHow::Unknown; // Gone: what the market did to the record first
    QString reason; // NotExecuted: the server's reason when it refused the order

    /// Nothing found done yet: the server may still act, so it stays unknown for a while.
    [[nodiscard]] bool isMiss() const
    {
        return (result == Result::NotExecuted && reason.isEmpty()) || result == Result::NotClosed || result == Result::NotCancelled;
    }
};

/// What the account holds now, as the checks read it.
struct AccountSnapshot
{
    QList<Position> open;
    QList<PendingOrder> pending;
    /// Every recent order with its final status; none when the server does not list them.
    std::optional<QList<PendingOrder>> orders;
    QList<ClosedPosition> closed; // the newest closed positions
};

/// Settles unknown orders against what the account holds. An open order is found by its
/// client_order_id in the order lists; only when the server lists no ids, by symbol, side,
/// type, volume, a record that was not there when it left and a time window. A record is
/// never matched twice. A close, cancel or change on a record that is gone says what took
/// it: the order's final status, the closed position's close reason.
[[nodiscard]] QList<OrderOutcome> reconcileOrders(const QList<UnknownOrder> &unknown, const AccountSnapshot &now, qint64 windowMs);

/// How a record that is no longer open or pending went: from the order list's status or
/// the closed position's close reason.
[[nodiscard]] GoneHow goneHow(const std::optional<PendingOrder> &order);
[[nodiscard]] GoneHow goneHow(const std::optional<ClosedPosition> &position);

/// Store "orderOutcomes": the orders whose answer was lost, kept (without secrets) until the
/// terminal finds out what the server did with them, across restarts. It checks when told of
/// one, when the connection comes back, when their account logs in and when an order event
/// names one; an order found nowhere stays unknown until two checks 5 s apart missed it.
class OrderOutcomes final : public Store
{
    Q_OBJECT
public:
    static constexpr auto id = "orderOutcomes";
    /// How far before sending a matching record may be dated (clocks differ a little).
    static constexpr qint64 kWindowMs = 60'000;
    static constexpr int kRetryMs = 2000;
    /// An order found nowhere is "not executed" only after this many checks this far apart.
    static constexpr int kMisses = 2;
    static constexpr qint64 kGraceMs = 5000;

    explicit OrderOutcomes(AppContext &ctx);

    [[nodiscard]] QList<UnknownOrder> unknown() const;
    /// Keeps `order` (replacing one with its key) and starts checking.
    void report(const UnknownOrder &order);
    /// An unknown open order of `account` like this one (symbol, side, volume).
    [[nodiscard]] std::optional<UnknownOrder> similar(const OrderRequest &order, const QString &account) const;
    /// Forgets an order whose outcome came another way (an answer to a re-send).
    void resolved(const QString &key);
    /// Looks for the outcomes of the current account's unknown orders now.
    QCoro::Task<> check();

Q_SIGNALS:
    void unknownChanged();
    /// An unknown order's outcome is known; it has left the list.
    void settled(const OrderOutcome &outcome);

private:
    void store(const QList<UnknownOrder> &orders);
    void checkSoon(qint64 ms);
    /// Settles unknown orders that an order event of the stream names by client order id.
    void settleFromEvents();
    QCoro::Task<AccountSnapshot> snapshot(QString userId, bool withHistory);

    /// Checks that found an order not done, counted at most once per grace period (this run only).
    struct Miss
    {
        int count = 0;
        qint64 at = 0; // the window clock's ms
    };

    AppContext &m_ctx;
    QHash<QString, Miss> m_misses;
    quint64 m_timer = 0;
    bool m_checking = false;
    bool m_checkAgain = false;
};

} // namespace qb
