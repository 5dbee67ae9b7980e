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

    [[nodiscard]] std::optional<PnlFigures> getPnL(const QString &positionId) const;
    [[nodiscard]] bool hasPnL(const QString &positionId) const { return getPnL(positionId).has_value(); }
    void clearPnL(const QString &positionId);
    void clearAllPnL();
    [[nodiscard]] QJsonObject getStats() const;
    [[nodiscard]] bool isHealthy() const;
    [[nodiscard]] qint64 dataLatency() const;
    [[nodiscard]] qint64 lastUpdateTime() const { return m_lastUpdateTime; }

    /// One message of the topic that did not read as a P&L push (the whole message, logged).
    void handleMessage(const QJsonObject &message);
    /// One push of the topic, read without JSON values.
    void handleFrame(const PnlFrame &frame);

Q_SIGNALS:
    void updated();

private:
    AppContext &m_ctx;
    QString m_accountId;
    WsHandler m_handler;
    // Ids are numbers on the wire: kept by number, so a push stores its figures without
    // building a text key; any other id is kept by its text.
    QHash<qint64, PnlFigures> m_byNumber;
    QHash<QString, PnlFigures> m_byText;
    qint64 m_lastUpdateTime = 0;
    qint64 m_lastPingTime = 0;
    int m_updateCount = 0;
    int m_pingCount = 0;
    bool m_subscribed = false;
};

} // namespace qb
