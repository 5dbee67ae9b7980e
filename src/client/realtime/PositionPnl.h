#pragma once

#include "WsConnection.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>

#include <optional>

namespace qb {

class AppContext;

/// The live P&L tracker of one account (`usePositionPnl`): figures per position from the
/// positions:pnl topic, which the server pushes without a "sub".
class PositionPnl final : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kPingFreshMs = 5000;
    static constexpr qint64 kDeltaFreshMs = 2000;

    PositionPnl(AppContext &ctx, QString accountId);
    ~PositionPnl() override;

    /// The account's tracker: the existing one when it belongs to `accountId`, else a new
    /// one replacing it; nothing for an empty id.
    static PositionPnl *use(AppContext &ctx, const QString &accountId);

    [[nodiscard]] const QString &accountId() const { return m_accountId; }
    [[nodiscard]] QString topic() const { return QStringLiteral("positions:pnl:") + m_accountId; }
    void subscribe();
    void unsubscribe();
    [[nodiscard]] bool isSubscribed() const { return m_subscribed; }

    [[nodiscard]] std::optional<QJsonObject> getPnL(const QString &positionId) const;
    [[nodiscard]] bool hasPnL(const QString &positionId) const { return m_pnl.contains(positionId); }
    void clearPnL(const QString &positionId) { m_pnl.remove(positionId); }
    void clearAllPnL();
    [[nodiscard]] QJsonObject getStats() const;
    [[nodiscard]] bool isHealthy() const;
    [[nodiscard]] qint64 dataLatency() const;
    [[nodiscard]] qint64 lastUpdateTime() const { return m_lastUpdateTime; }

    /// One message of the topic (the whole push).
    void handleMessage(const QJsonObject &message);

Q_SIGNALS:
    void updated();

private:
    AppContext &m_ctx;
    QString m_accountId;
    WsHandler m_handler;
    QHash<QString, QJsonObject> m_pnl;
    qint64 m_lastUpdateTime = 0;
    qint64 m_lastPingTime = 0;
    int m_updateCount = 0;
    int m_pingCount = 0;
    bool m_subscribed = false;
};

} // namespace qb
