#pragma once

#include <client/app/Store.h>
#include <client/records/AccountTag.h>
#include <client/records/ClosedPosition.h>
#include <client/records/OrderUpdate.h>
#include <client/records/PendingOrder.h>
#include <client/records/Position.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>

#include <optional>
#include <qcoro/qcorotask.h>

namespace qb {

class AppContext;
struct Endpoint;

/// The order endpoints' transport and the typed lists ("order"): open positions, pending
/// orders (listed for one account at a time), every order's final status, and the closed
/// positions' history. Trading actions are the desk's; they leave through `send`.
/// Failures reach the caller with the server's message when it sent one.
class OrderStore final : public Store
{
    Q_OBJECT
public:
    static constexpr auto id = "order";
    /// A reload the stream asks for waits this long, so a burst of events asks once.
    static constexpr int kReloadDelayMs = 250;

    explicit OrderStore(AppContext &ctx);

    [[nodiscard]] bool isLoading() const { return get(QStringLiteral("isLoading")).toBool(); }
    /// Sends one request of the order endpoints; the answer's payload. Failures are logged and
    /// passed on. The trading desk sends trading actions through here.
    QCoro::Task<QJsonValue> send(const Endpoint *method, QJsonObject params, std::optional<QJsonValue> body = std::nullopt);
    /// The answer's payload; its `positions` is the list of open positions.
    QCoro::Task<QJsonValue> loadOpenOrders(QString accountId);
    /// The open positions of the logged-in account `userId`, read; throws without a list.
    QCoro::Task<QList<Position>> loadPositions(QString userId);
    /// Every recent order of the current account with its final status (filled, cancelled…),
    /// or nothing when the server offers no such list.
    QCoro::Task<std::optional<QList<PendingOrder>>> loadOrders();
    /// The newest closed positions of the account `userId`, newest first.
    QCoro::Task<QList<ClosedPosition>> loadRecentlyClosed(QString userId);

    // Pending orders, listed for one account at a time. The list request's `account_id` is
    // the account's login, as the server expects it there.
    [[nodiscard]] const QList<PendingOrder> &pendingOrders() const { return m_pending; }
    /// The account the listed orders belong to; empty while nothing is listed.
    [[nodiscard]] const AccountTag &pendingAccount() const { return m_pendingAccount; }
    [[nodiscard]] bool isLoadingPending() const { return get(QStringLiteral("loadingPending")).toBool(); }
    /// The failure of the last list load, as logged (the server's message or one of this store's).
    [[nodiscard]] QString errorPending() const { return get(QStringLiteral("errorPending")).toString(); }
    /// A failure message as the trader reads it: this store's own in the interface language.
    [[nodiscard]] static QString shownError(const QString &message);
    [[nodiscard]] int pendingOrdersCount() const { return int(m_pending.size()); }
    [[nodiscard]] int buyOrders() const;
    [[nodiscard]] int sellOrders() const;
    /// Lists the pending orders of the account scope's account. False when nobody is logged
    /// in or the answer was dropped because the account changed while it was on its way.
    QCoro::Task<bool> loadPendingOrders();
    void clearPendingOrders();
    /// Follows an order event of the account whose server id is `accountId`: a new pending
    /// order joins the list, a listed one takes the event's state and fields, a triggered or
    /// finished one leaves it. An order the event cannot add whole, or an event that could not
    /// be read (no update), reloads the list, once for a burst. Nothing changes for another
    /// account's event or while no list of the current account is held.
    void applyOrderEvent(const QString &accountId, const std::optional<OrderUpdate> &update);

    /// One page of closed positions: the answer's `positions` and `pagination`.
    QCoro::Task<QJsonValue> loadHistoryOrders(QJsonObject params);

Q_SIGNALS:
    void pendingOrdersChanged();

private:
    /// True when `account` is still the current one; otherwise logs that `what` is dropped.
    [[nodiscard]] bool stillCurrent(const AccountTag &account, const char *what) const;

    enum class Applied { Unchanged, Changed, Left, Unknown };
    /// One event on the list as it is.
    Applied applyToList(const OrderUpdate &update);
    void reloadPendingSoon();

    AppContext &m_ctx;
    int m_running = 0;
    quint64 m_pendingLoads = 0; // the newest load's answer wins
    QList<PendingOrder> m_pending;
    AccountTag m_pendingAccount;
    bool m_reloadQueued = false;
    bool m_retriedUnreadable = false; // a list with unreadable rows is asked for again once
    QList<OrderUpdate> m_heardWhileLoading; // may be newer than the answer on its way
};

} // namespace qb
