#include "PositionPnl.h"

#include <client/app/AppContext.h>
#include <client/app/Scheduler.h>

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPnl, "qb.pnl")

namespace qb {
namespace {

/// Keeps the window's one tracker.
class PnlHolder final
{
public:
    explicit PnlHolder(AppContext &) {}
    std::unique_ptr<PositionPnl> tracker;
};

} // namespace

PositionPnl::PositionPnl(AppContext &ctx, QString accountId)
    : m_ctx(ctx)
    , m_accountId(std::move(accountId))
{
    m_handler = makeWsHandler([this](const QJsonObject &message) { handleMessage(message); });
}

PositionPnl::~PositionPnl()
{
    unsubscribe();
}

PositionPnl *PositionPnl::use(AppContext &ctx, const QString &accountId)
{
    auto &holder = ctx.store<PnlHolder>();
    if (accountId.isEmpty())
        return nullptr;
    if (!holder.tracker || holder.tracker->accountId() != accountId)
        holder.tracker = std::make_unique<PositionPnl>(ctx, accountId);
    return holder.tracker.get();
}

void PositionPnl::subscribe()
{
    auto &ws = WsConnection::use(m_ctx);
    if (m_subscribed || !ws.isConnected())
        return;
    ws.addHandler(topic(), m_handler); // pushed without a "sub"
    m_subscribed = true;
}

void PositionPnl::unsubscribe()
{
    if (!m_subscribed)
        return;
    WsConnection::use(m_ctx).unsubscribe({topic()}, m_handler);
    m_subscribed = false;
}

std::optional<QJsonObject> PositionPnl::getPnL(const QString &positionId) const
{
    auto it = m_pnl.find(positionId);
    return it == m_pnl.end() ? std::nullopt : std::optional<QJsonObject>(it.value());
}

void PositionPnl::clearAllPnL()
{
    m_pnl.clear();
    m_lastUpdateTime = m_lastPingTime = 0;
    m_updateCount = m_pingCount = 0;
}

bool PositionPnl::isHealthy() const
{
    if (!m_subscribed)
        return false;
    if (m_lastUpdateTime == 0 && m_lastPingTime == 0)
        return true;
    const qint64 now = m_ctx.scheduler().now();
    return (m_lastPingTime > 0 && now - m_lastPingTime < kPingFreshMs) ||
           (m_lastUpdateTime > 0 && now - m_lastUpdateTime < kDeltaFreshMs);
}

qint64 PositionPnl::dataLatency() const
{
    return m_lastUpdateTime == 0 ? 0 : m_ctx.scheduler().now() - m_lastUpdateTime;
}

QJsonObject PositionPnl::getStats() const
{
    return QJsonObject{{QStringLiteral("positionsTracked"), m_pnl.size()},
                       {QStringLiteral("updatesReceived"), m_updateCount},
                       {QStringLiteral("pingsReceived"), m_pingCount},
                       {QStringLiteral("lastUpdate"), double(m_lastUpdateTime)},
                       {QStringLiteral("lastPing"), double(m_lastPingTime)},
                       {QStringLiteral("isHealthy"), isHealthy()},
                       {QStringLiteral("dataLatency"), double(dataLatency())}};
}

void PositionPnl::handleMessage(const QJsonObject &message)
{
    const QJsonValue dataValue = message.value(QStringLiteral("data"));
    const QJsonObject data = dataValue.toObject();
    if (!dataValue.isObject() || !data.value(QStringLiteral("type")).isString()) {
        qCWarning(lcPnl).noquote() << "⚠️ Invalid PnL message format:" << message.value(QStringLiteral("topic")).toString();
        return;
    }
    const QString type = data.value(QStringLiteral("type")).toString();
    const qint64 ts = qint64(data.value(QStringLiteral("ts")).toDouble());
    if (type == QLatin1String("delta")) {
        const QJsonObject updates = data.value(QStringLiteral("updates")).toObject();
        for (auto it = updates.begin(); it != updates.end(); ++it)
            if (it.value().isObject())
                m_pnl.insert(it.key(), it.value().toObject());
        m_lastUpdateTime = ts;
        ++m_updateCount;
        Q_EMIT updated();
    } else if (type == QLatin1String("ping")) {
        m_lastPingTime = ts;
        ++m_pingCount;
    }
}

} // namespace qb
