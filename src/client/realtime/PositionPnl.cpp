/*
 * Tracks live P&L figures per position for one account. use keeps one tracker per window in a
 * holder store and replaces it when the account changes. subscribe registers the handler directly
 * on the account's topic. handleFrame stores each delta's figures by number when the id is plain
 * decimal, otherwise by text, and records the times of deltas and pings. getPnL and clearPnL make
 * the same numericId choice, so lookups hit the map a figure was stored in. isHealthy, dataLatency
 * and getStats compare those recorded times with the scheduler's clock.
 */
#include "PositionPnl.h"

#include <client/app/AppContext.h>
#include <client/app/Scheduler.h>

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPnl, "qb.pnl")

namespace qb {
namespace {

/// The id as a number when it is written as one in its plain decimal form ("12", not "012").
template<class Text>
std::optional<qint64> numericId(const Text &text)
{
    // Up to 18 digits keep value * 10 + digit within qint64. A leading zero is refused, so "012"
    // stays text and never collides with "12"; "12" gives 12, while "-5" and "1e3" give nothing.
    if (text.empty() || text.size() > 18 || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    qint64 value = 0;
    for (const auto c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<qint64> numericId(const QString &id)
{
    // Any character that is not an ASCII digit fails the digit check in the template, so such ids
    // are kept by text.
    const QByteArray latin = id.toLatin1();
    return numericId(std::string_view(latin.constData(), size_t(latin.size())));
}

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
    // The JSON slot receives only messages that did not read as frames; the tick slot is left
    // empty.
    m_handler = makeWsHandler(WsFrameHandler{[this](const QJsonObject &message) { handleMessage(message); }, {},
                                             [this](const PnlFrame &frame) { handleFrame(frame); }});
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
    // Replacing the tracker destroys the old one, and its destructor unsubscribes the old
    // account's topic.
    if (!holder.tracker || holder.tracker->accountId() != accountId)
        holder.tracker = std::make_unique<PositionPnl>(ctx, accountId);
    return holder.tracker.get();
}

void PositionPnl::subscribe()
{
    auto &ws = WsConnection::use(m_ctx);
    // While disconnected this does nothing, so the caller must call again once connected;
    // m_subscribed stops a second registration.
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

std::optional<PnlFigures> PositionPnl::getPnL(const QString &positionId) const
{
    if (const auto number = numericId(positionId)) {
        const auto it = m_byNumber.constFind(*number);
        return it == m_byNumber.cend() ? std::nullopt : std::optional<PnlFigures>(*it);
    }
    const auto it = m_byText.constFind(positionId);
    return it == m_byText.cend() ? std::nullopt : std::optional<PnlFigures>(*it);
}

void PositionPnl::clearPnL(const QString &positionId)
{
    if (const auto number = numericId(positionId))
        m_byNumber.remove(*number);
    else
        m_byText.remove(positionId);
}

void PositionPnl::clearAllPnL()
{
    m_byNumber.clear();
    m_byText.clear();
    m_lastUpdateTime = m_lastPingTime = 0;
    m_updateCount = m_pingCount = 0;
}

bool PositionPnl::isHealthy() const
{
    if (!m_subscribed)
        return false;
    // Subscribed with no delta or ping yet counts as healthy.
    if (m_lastUpdateTime == 0 && m_lastPingTime == 0)
        return true;
    const qint64 now = m_ctx.scheduler().now();
    // With kPingFreshMs at 5000, a ping 3 s ago keeps it healthy even if the last delta came 10 s
    // ago.
    return (m_lastPingTime > 0 && now - m_lastPingTime < kPingFreshMs) ||
           (m_lastUpdateTime > 0 && now - m_lastUpdateTime < kDeltaFreshMs);
}

qint64 PositionPnl::dataLatency() const
{
    // Zero before the first delta; afterwards, how long ago the last delta's timestamp lies.
    return m_lastUpdateTime == 0 ? 0 : m_ctx.scheduler().now() - m_lastUpdateTime;
}

QJsonObject PositionPnl::getStats() const
{
    return QJsonObject{{QStringLiteral("positionsTracked"), m_byNumber.size() + m_byText.size()},
                       {QStringLiteral("updatesReceived"), m_updateCount},
                       {QStringLiteral("pingsReceived"), m_pingCount},
                       {QStringLiteral("lastUpdate"), double(m_lastUpdateTime)},
                       {QStringLiteral("lastPing"), double(m_lastPingTime)},
                       {QStringLiteral("isHealthy"), isHealthy()},
                       {QStringLiteral("dataLatency"), double(dataLatency())}};
}

void PositionPnl::handleMessage(const QJsonObject &message)
{
    // Well-formed pushes arrive as frames; what comes here did not read as one.
    qCWarning(lcPnl).noquote() << "⚠️ Invalid PnL message format:" << message.value(QStringLiteral("topic")).toString();
}

void PositionPnl::handleFrame(const PnlFrame &frame)
{
    if (frame.type == PnlFrame::Type::Delta) {
        for (const auto &[id, figures] : frame.updates) {
            if (const auto number = numericId(id))
                m_byNumber.insert(*number, figures);
            else
                m_byText.insert(QString::fromUtf8(id.data(), qsizetype(id.size())), figures);
        }
        // The frame's own timestamp is recorded, not the local receive time.
        m_lastUpdateTime = frame.timestamp;
        ++m_updateCount;
        // Only deltas emit updated; pings just update the health counters.
        Q_EMIT updated();
    } else if (frame.type == PnlFrame::Type::Ping) {
        m_lastPingTime = frame.timestamp;
        ++m_pingCount;
    }
}

} // namespace qb
