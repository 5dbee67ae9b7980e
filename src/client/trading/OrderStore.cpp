/*
 * Sends the order endpoints' requests and keeps one account's list of pending orders. Every
 * request goes through send, which counts overlapping requests so isLoading stays true until the
 * last one ends, and which logs each failure before passing it on. loadPendingOrders writes the
 * list only when its serial is still the newest and the account has not changed, then replays the
 * order events heard while it waited. Between loads, applyOrderEvent edits the list in place and
 * calls reloadPendingSoon when an event cannot be applied. An account change empties the list and
 * raises the serial, so an answer still on its way is discarded.
 */
#include "OrderStore.h"

#include <client/app/Language.h>
#include <client/api/ApiRequest.h>
#include <client/api/RequestError.h>
#include <client/app/AppContext.h>
#include <client/app/Scheduler.h>
#include <client/app/Tasks.h>
#include <client/records/AccountScope.h>
#include <client/records/RecordReaders.h>
#include <client/records/TradingEvents.h>

#include <QJsonObject>
#include <QLoggingCategory>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcOrders, "qb.orders")

namespace qb {

OrderStore::OrderStore(AppContext &ctx)
    : Store(QString::fromLatin1(id),
        QJsonObject { { QStringLiteral("isLoading"), false }, { QStringLiteral("loadingPending"), false },
            { QStringLiteral("errorPending"), QJsonValue() } },
        nullptr)
    , m_ctx(ctx)
{
    // The pending orders belong to one account: an account change empties them at once.
    AccountScope::use(ctx).enrol(this, [this] { clearPendingOrders(); });
    // Stream events keep the list current between loads; applyOrderEvent drops those of any other
    // account.
    ctx.bus().subscribe<OrderEventArrived>(this, [this](const OrderEventArrived &e) { applyOrderEvent(e.accountId, e.update); });
}

QCoro::Task<QJsonValue> OrderStore::send(const Endpoint *method, QJsonObject params, std::optional<QJsonValue> body)
{
    // Requests may overlap (a close while a reload runs): loading ends with the last one.
    ++m_running;
    set(QStringLiteral("isLoading"), true);
    try {
        ApiCall call;
        call.method = method;
        call.params = std::move(params);
        call.body = std::move(body);
        // params and body were taken by value so they can be moved into the call rather than
        // copied.
        QCoro::Task<QJsonValue> request = apiRequest(m_ctx, std::move(call));
        const QJsonValue answer = co_await std::move(request);
        set(QStringLiteral("isLoading"), --m_running > 0);
        co_return answer;
    } catch (const RequestError &e) {
        set(QStringLiteral("isLoading"), --m_running > 0);
        // Logged here once for every caller; the rethrow keeps the RequestError whole, status
        // included, so loadOrders can test it.
        qCWarning(lcOrders).noquote() << "❌ Order request" << QString::fromLatin1(method->uri.data(), qsizetype(method->uri.size())) << "failed:" << e.message();
        throw;
    }
}

QCoro::Task<QJsonValue> OrderStore::loadOpenOrders(QString accountId)
{
    // The account goes under the key "id"; loadPositions passes its userId here unchanged.
    QJsonObject params { { QStringLiteral("id"), accountId } };
    QCoro::Task<QJsonValue> task = send(&endpoint("order", "loadOpen"), std::move(params), std::nullopt);
    co_return co_await std::move(task);
}

QCoro::Task<QList<Position>> OrderStore::loadPositions(QString userId)
{
    QCoro::Task<QJsonValue> task = loadOpenOrders(userId);
    const QJsonValue answer = co_await std::move(task);
    // A payload whose positions is missing or not an array throws instead of yielding an empty
    // list, so a bad answer never reads as "no positions".
    const QJsonValue list = answer.toObject().value(QStringLiteral("positions"));
    if (!list.isArray())
        throw RequestError(QString::fromUtf8(QT_TR_NOOP("The server's answer has no list of positions")));
    co_return readPositions(list.toArray());
}

QCoro::Task<std::optional<QList<PendingOrder>>> OrderStore::loadOrders()
{
    // This reads the account scope's current account, not an argument, and throws before any
    // request while nobody is logged in.
    const AccountTag account = AccountScope::use(m_ctx).account();
    if (account.isEmpty())
        throw RequestError(QStringLiteral("User not authenticated"));
    try {
        QCoro::Task<QJsonValue> task = send(&endpoint("orders", "list"), QJsonObject { { QStringLiteral("account_id"), account.login } });
        const QJsonValue answer = co_await std::move(task);
        const QJsonValue list = answer.toObject().value(QStringLiteral("orders"));
        if (!list.isArray())
            co_return std::nullopt;
        co_return readPendingOrders(list.toArray());
    } catch (const RequestError &e) {
        // A server without the list: the checks fall back to what the other lists show.
        if (e.status() == 404 || e.status() == 405 || e.status() == 501)
            co_return std::nullopt;
        throw;
    }
}

QCoro::Task<QList<ClosedPosition>> OrderStore::loadRecentlyClosed(QString userId)
{
    // One page of 100, newest close first, so only the 100 most recent closed positions are ever
    // read.
    QJsonObject params { { QStringLiteral("id"), userId }, { QStringLiteral("page"), 1 }, { QStringLiteral("page_size"), 100 },
        { QStringLiteral("sort_by"), QStringLiteral("closed_at") }, { QStringLiteral("sort_order"), QStringLiteral("desc") } };
    QCoro::Task<QJsonValue> task = loadHistoryOrders(std::move(params));
    const QJsonValue answer = co_await std::move(task);
    // The page's pagination part is ignored; only its rows are returned.
    co_return readClosedPositionsPage(answer.toObject()).rows;
}

int OrderStore::buyOrders() const
{
    return int(std::count_if(m_pending.begin(), m_pending.end(), [](const PendingOrder &o) { return isBuy(o.side); }));
}

int OrderStore::sellOrders() const
{
    // Sells are every order isBuy rejects: with 5 listed and 3 buys, this gives 2.
    return pendingOrdersCount() - buyOrders();
}

bool OrderStore::stillCurrent(const AccountTag &account, const char *what) const
{
    const AccountScope &scope = AccountScope::use(m_ctx);
    if (scope.isCurrent(account))
        return true;
    qCWarning(lcOrders).noquote() << "⚠️ Dropping the" << what << "answer of" << account.text()
                                  << "- the account is now" << (scope.account().isEmpty() ? QStringLiteral("-") : scope.account().text());
    return false;
}

QCoro::Task<bool> OrderStore::loadPendingOrders()
{
    const AccountTag account = AccountScope::use(m_ctx).account();
    if (account.isEmpty())
        co_return false;
    // Each load takes a new serial, and only the newest may write the list: load A takes 4, load B
    // takes 5, so A's late answer finds 4 != 5 and is ignored.
    const quint64 serial = ++m_pendingLoads;
    m_heardWhileLoading.clear(); // this answer will know of them
    set(QStringLiteral("loadingPending"), true);
    set(QStringLiteral("errorPending"), QJsonValue());
    try {
        QCoro::Task<QJsonValue> task = send(&endpoint("orders", "listPending"), QJsonObject { { QStringLiteral("account_id"), account.login } }, std::nullopt);
        const QJsonValue answer = co_await std::move(task);
        // The account changed while the answer was on its way, so the answer describes another
        // account and is dropped.
        if (!stillCurrent(account, "pending orders"))
            co_return false;
        const QJsonValue list = answer.toObject().value(QStringLiteral("orders"));
        // An answer without a list keeps the orders shown; it is no empty list.
        if (!list.isArray())
            throw RequestError(QString::fromUtf8(QT_TR_NOOP("The server's answer has no list of orders")));
        // An older load that answers late does not replace a newer list.
        if (serial == m_pendingLoads) {
            m_pending = readPendingOrders(list.toArray());
            // readPendingOrders skips rows it cannot read, so fewer orders than array entries
            // marks the list as unreadable: 10 entries giving 9 orders is enough.
            const bool unreadable = m_pending.size() < list.toArray().size();
            // The heard events may be newer than this answer, so they are applied over it;
            // std::exchange also empties the buffer for the next load.
            for (const OrderUpdate &heard : std::exchange(m_heardWhileLoading, {}))
                if (applyToList(heard) == Applied::Unknown)
                    reloadPendingSoon();
            // Asked for again once: a row may have been caught mid-change; never in a loop.
            if (unreadable && !m_retriedUnreadable)
                reloadPendingSoon();
            // The flag keeps the retry to one: an unreadable load sets it, a second unreadable one
            // then asks for nothing, and a readable one clears it again.
            m_retriedUnreadable = unreadable;
            // applyOrderEvent only follows events once this names the current account.
            m_pendingAccount = account;
            set(QStringLiteral("loadingPending"), false);
            Q_EMIT pendingOrdersChanged();
        }
        // The result is true even when a newer load superseded this answer and it wrote nothing.
        co_return true;
    } catch (const RequestError &e) {
        if (!stillCurrent(account, "pending orders"))
            co_return false;
        // Only the newest load shows its error, so a stale failure does not cover the state of a
        // newer load.
        if (serial == m_pendingLoads) {
            set(QStringLiteral("errorPending"), e.message());
            set(QStringLiteral("loadingPending"), false);
        }
        qCWarning(lcOrders).noquote() << "❌ Error loading pending orders:" << e.message();
        throw;
    }
}

void OrderStore::clearPendingOrders()
{
    // Raising the serial makes any load in flight fail the serial check when its answer lands.
    ++m_pendingLoads; // a load still on its way no longer lands
    // pendingOrdersChanged is emitted only when there was something to clear.
    const bool hadOrders = !m_pending.isEmpty() || !m_pendingAccount.isEmpty();
    m_pending.clear();
    m_pendingAccount = {};
    set(QStringLiteral("errorPending"), QJsonValue());
    set(QStringLiteral("loadingPending"), false);
    if (hadOrders)
        Q_EMIT pendingOrdersChanged();
}

OrderStore::Applied OrderStore::applyToList(const OrderUpdate &update)
{
    const auto at = std::find_if(m_pending.begin(), m_pending.end(), [&update](const PendingOrder &o) { return o.id == update.id; });
    // Triggered orders leave the list as finished ones do; the next reload shows whether a limit
    // order remains.
    if (isFinal(update.status) || update.status == OrderStatus::Triggered) {
        if (at == m_pending.end())
            return Applied::Unchanged;
        m_pending.erase(at);
        return Applied::Left;
    }
    if (at != m_pending.end()) {
        *at = update.appliedTo(*at);
        return Applied::Changed;
    }
    // A row needs the symbol the list shows; an order without one is left to the server's list.
    if (update.order && update.status == OrderStatus::Pending && !update.order->symbol.code.isEmpty()) {
        m_pending << *update.order;
        return Applied::Changed;
    }
    // The order is not listed, and the event cannot add it, so the caller reloads the list.
    return Applied::Unknown;
}

void OrderStore::applyOrderEvent(const QString &accountId, const std::optional<OrderUpdate> &update)
{
    const AccountTag &current = AccountScope::use(m_ctx).account();
    if (current.isEmpty() || accountId != current.accountId) {
        qCWarning(lcOrders).noquote() << "⚠️ Order event of account" << accountId << "dropped - the account is now"
                                      << (current.isEmpty() ? QStringLiteral("-") : current.text());
        return;
    }
    // Without a list of this account there is nothing to follow; its first load brings the order.
    if (!(m_pendingAccount == current))
        return;
    // An event that could not be read says nothing usable, so the list is reloaded instead.
    if (!update) {
        reloadPendingSoon();
        return;
    }
    // The event is buffered and still applied now: the shown list stays current, and the answer on
    // its way gets it replayed.
    if (isLoadingPending())
        m_heardWhileLoading << *update;
    switch (applyToList(*update)) {
    case Applied::Unchanged:
        // Nothing changed, so no signal is emitted.
        return;
    case Applied::Changed:
        break;
    case Applied::Left:
        // The next load confirms what is left (a triggered stop-limit may still rest as a limit).
        reloadPendingSoon();
        break;
    case Applied::Unknown:
        qCInfo(lcOrders).noquote() << "Order" << update->id << "is" << orderStatusText(update->status)
                                   << "but not listed, and the event does not carry it whole: reloading the list";
        reloadPendingSoon();
        return;
    }
    Q_EMIT pendingOrdersChanged();
}

void OrderStore::reloadPendingSoon()
{
    if (m_reloadQueued)
        return;
    // The flag makes every event within kReloadDelayMs share one reload; it is cleared before the
    // load starts so events during the load can queue the next one.
    m_reloadQueued = true;
    m_ctx.scheduler().singleShot(kReloadDelayMs, this, [this] {
        m_reloadQueued = false;
        // A failed load logs itself and shows in the error banner.
        spawn(loadPendingOrders(), [](const std::exception &) {});
    });
}

QString OrderStore::shownError(const QString &message)
{
    // The store's own messages are looked up by their source text; the server's have no entry.
    return language::knownText("qb::OrderStore", message);
}

QCoro::Task<QJsonValue> OrderStore::loadHistoryOrders(QJsonObject params)
{
    // params go to the history endpoint as the caller built them; loadRecentlyClosed asks for one
    // page through here.
    QCoro::Task<QJsonValue> task = send(&endpoint("order", "history"), std::move(params), std::nullopt);
    co_return co_await std::move(task);
}

} // namespace qb
