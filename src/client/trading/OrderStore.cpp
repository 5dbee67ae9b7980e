#include "OrderStore.h"

#include "PendingOrders.h"

#include <client/api/ApiRequest.h>
#include <client/api/RequestError.h>
#include <client/app/AppContext.h>

#include <QJsonObject>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcOrders, "qb.orders")

namespace qb {

OrderStore::OrderStore(AppContext &ctx)
    : Store(QString::fromLatin1(id),
        QJsonObject { { QStringLiteral("isLoading"), false }, { QStringLiteral("pendingOrders"), QJsonArray {} },
            { QStringLiteral("loadingPending"), false }, { QStringLiteral("errorPending"), QJsonValue() } },
        nullptr)
    , m_ctx(ctx)
{
}

QCoro::Task<QJsonValue> OrderStore::run(const Endpoint *method, QJsonObject params, std::optional<QJsonValue> body)
{
    // Requests may overlap (a close while a reload runs): loading ends with the last one.
    ++m_running;
    set(QStringLiteral("isLoading"), true);
    try {
        ApiCall call;
        call.method = method;
        call.params = std::move(params);
        call.body = std::move(body);
        QCoro::Task<QJsonValue> request = apiRequest(m_ctx, std::move(call));
        const QJsonValue answer = co_await std::move(request);
        set(QStringLiteral("isLoading"), --m_running > 0);
        co_return answer;
    } catch (const RequestError &e) {
        set(QStringLiteral("isLoading"), --m_running > 0);
        qCWarning(lcOrders).noquote() << "❌ Order request" << QString::fromLatin1(method->uri.data(), qsizetype(method->uri.size())) << "failed:" << e.message();
        throw;
    }
}

QCoro::Task<QJsonValue> OrderStore::loadOpenOrders(QString accountId)
{
    QJsonObject params { { QStringLiteral("id"), accountId } };
    QCoro::Task<QJsonValue> task = run(&endpoint("order", "loadOpen"), std::move(params), std::nullopt);
    co_return co_await std::move(task);
}

QCoro::Task<QJsonValue> OrderStore::closeOrder(QString positionId)
{
    QJsonObject params { { QStringLiteral("positionId"), positionId } };
    QCoro::Task<QJsonValue> task = run(&endpoint("order", "close"), std::move(params), std::nullopt);
    co_return co_await std::move(task);
}

QCoro::Task<QJsonValue> OrderStore::updateSlTp(QString accountId, QString positionId,
    std::optional<QString> stopLoss, std::optional<QString> takeProfit)
{
    QJsonObject body;
    if (stopLoss)
        body.insert(QStringLiteral("stop_loss"), *stopLoss);
    if (takeProfit)
        body.insert(QStringLiteral("take_profit"), *takeProfit);
    QJsonObject params { { QStringLiteral("accountId"), accountId }, { QStringLiteral("positionId"), positionId } };
    QCoro::Task<QJsonValue> task = run(&endpoint("order", "updateSlTp"), std::move(params), QJsonValue(body));
    co_return co_await std::move(task);
}

int OrderStore::buyOrders() const
{
    const QJsonArray orders = pendingOrders();
    return int(std::count_if(orders.begin(), orders.end(),
        [](const QJsonValue &o) { return pending::isBuy(o.toObject().value(QStringLiteral("side"))); }));
}

int OrderStore::sellOrders() const
{
    return pendingOrdersCount() - buyOrders();
}

QCoro::Task<QJsonValue> OrderStore::loadPendingOrders(QJsonValue login)
{
    const quint64 serial = ++m_pendingLoads;
    set(QStringLiteral("loadingPending"), true);
    set(QStringLiteral("errorPending"), QJsonValue());
    try {
        QCoro::Task<QJsonValue> task = run(&endpoint("orders", "listPending"), QJsonObject { { QStringLiteral("account_id"), login } }, std::nullopt);
        const QJsonValue answer = co_await std::move(task);
        // An older load that answers late does not replace a newer list.
        if (serial == m_pendingLoads) {
            set(QStringLiteral("pendingOrders"), answer.toObject().value(QStringLiteral("orders")).toArray());
            set(QStringLiteral("loadingPending"), false);
        }
        co_return answer;
    } catch (const RequestError &e) {
        if (serial == m_pendingLoads) {
            set(QStringLiteral("errorPending"), e.message());
            set(QStringLiteral("loadingPending"), false);
        }
        qCWarning(lcOrders).noquote() << "❌ Error loading pending orders:" << e.message();
        throw;
    }
}

QCoro::Task<QJsonValue> OrderStore::cancelOrder(QJsonValue orderId, QJsonValue login)
{
    QJsonValue answer;
    try {
        QCoro::Task<QJsonValue> task = run(&endpoint("orders", "cancelPending"), QJsonObject { { QStringLiteral("id"), orderId } }, std::nullopt);
        answer = co_await std::move(task);
    } catch (const RequestError &e) {
        qCWarning(lcOrders).noquote() << "❌ Error cancelling order:" << e.message();
        throw;
    }
    QCoro::Task<QJsonValue> reload = loadPendingOrders(login);
    co_await std::move(reload);
    co_return answer;
}

QCoro::Task<QJsonValue> OrderStore::modifyOrder(QJsonValue orderId, QJsonValue login, QJsonObject body)
{
    QJsonValue answer;
    try {
        QCoro::Task<QJsonValue> task = run(&endpoint("orders", "updatePending"), QJsonObject { { QStringLiteral("id"), orderId } }, QJsonValue(body));
        answer = co_await std::move(task);
    } catch (const RequestError &e) {
        qCWarning(lcOrders).noquote() << "❌ Error modifying order:" << e.message();
        throw;
    }
    QCoro::Task<QJsonValue> reload = loadPendingOrders(login);
    co_await std::move(reload);
    co_return answer;
}

void OrderStore::clearPendingOrders()
{
    ++m_pendingLoads; // a load still on its way no longer lands
    set(QStringLiteral("pendingOrders"), QJsonArray {});
    set(QStringLiteral("errorPending"), QJsonValue());
    set(QStringLiteral("loadingPending"), false);
}

void OrderStore::forgetPendingOrders(const QStringList &orderIds)
{
    QJsonArray kept;
    for (const QJsonValue &o : pendingOrders())
        if (!orderIds.contains(o.toObject().value(QStringLiteral("id")).toVariant().toString()))
            kept.append(o);
    if (kept.size() != pendingOrders().size())
        set(QStringLiteral("pendingOrders"), kept);
}

QCoro::Task<QJsonValue> OrderStore::loadHistoryOrders(QJsonObject params)
{
    QCoro::Task<QJsonValue> task = run(&endpoint("order", "history"), std::move(params), std::nullopt);
    co_return co_await std::move(task);
}

} // namespace qb
