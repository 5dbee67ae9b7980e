#include "TradeStore.h"

#include <client/api/ApiRequest.h>
#include <client/app/AppContext.h>
#include <client/app/Scheduler.h>
#include <client/app/SoundService.h>

#include <QLoggingCategory>
#include <QRandomGenerator>

Q_LOGGING_CATEGORY(lcTrade, "qb.trade")

namespace qb {

TradeStore::TradeStore(AppContext &ctx)
    : Store(QString::fromLatin1(id), QJsonObject { { QStringLiteral("isLoading"), false } }, nullptr)
    , m_ctx(ctx)
{
}

QString TradeStore::newClientOrderId(qint64 nowMs)
{
    static constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString suffix;
    suffix.reserve(9);
    for (int i = 0; i < 9; ++i)
        suffix += QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(36)]);
    return QStringLiteral("order-%1-%2").arg(nowMs).arg(suffix);
}

QCoro::Task<QJsonValue> TradeStore::openTrade(QJsonObject order)
{
    order.insert(QStringLiteral("client_order_id"), newClientOrderId(m_ctx.scheduler().now()));
    set(QStringLiteral("isLoading"), true);
    try {
        ApiCall call { &endpoint("trade", "open"), {}, QJsonValue(order), {} };
        QCoro::Task<QJsonValue> request = apiRequest(m_ctx, std::move(call));
        const QJsonValue answer = co_await std::move(request);
        set(QStringLiteral("isLoading"), false);
        co_return answer;
    } catch (const RequestError &e) {
        set(QStringLiteral("isLoading"), false);
        m_ctx.store<SoundService>().playError();
        qCWarning(lcTrade).noquote() << "❌ Failed to open trade (HTTP error):" << e.message();
        throw TradeError(e);
    }
}

} // namespace qb
