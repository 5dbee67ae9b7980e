#include "OrderStore.h"

#include <client/api/ApiRequest.h>
#include <client/api/RequestError.h>
#include <client/app/AppContext.h>

#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcOrders, "qb.orders")

namespace qb {

OrderStore::OrderStore(AppContext &ctx)
    : Store(QString::fromLatin1(id), QJsonObject { { QStringLiteral("isLoading"), false } }, nullptr)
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

} // namespace qb
