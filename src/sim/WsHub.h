#pragma once

#include "sim/MarketFeed.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <memory>

class QWebSocket;
class SymbolCatalog;
class TradingEngine;

/// The broker's WebSocket side: topic subscriptions, fan-out of pushes, heartbeats.
class WsHub final : public QObject
{
    Q_OBJECT
public:
    WsHub(const SymbolCatalog &catalog, MarketFeed &feed, TradingEngine &engine, QObject *parent = nullptr);
    ~WsHub() override;

    /// Takes over an authenticated socket of an account; refuses it past the per-session cap.
    void adopt(std::unique_ptr<QWebSocket> socket, qint64 accountId, const QString &tokenDigest);

    /// A connection without a socket whose outgoing messages collect in outbox (fuzzing, tests).
    struct Probe
    {
        qint64 accountId = 0;
        QStringList outbox;
        int topicCount = 0;
    };
    /// Handles one client message on a socket-less connection of the account.
    void handleProbeText(Probe &probe, const QString &text);

    [[nodiscard]] int connectionCount() const { return int(m_connections.size()); }
    /// Frames written to all sockets since the start.
    [[nodiscard]] quint64 framesSent() const { return m_framesSent; }

    // Fault injection.
    int dropAll();
    void setAnswerPings(bool answer) { m_answerPings = answer; }
    [[nodiscard]] bool answersPings() const { return m_answerPings; }
    int sendMalformed();

    static constexpr qint64 kMaxFrameBytes = 64 * 1024;
    /// Above every symbol on every timeframe plus the account topics.
    static constexpr int kMaxTopicsPerConnection = 4096;
    static constexpr int kMaxSocketsPerSession = 20;
    /// Unsent bytes a connection may hold; past it ticks are skipped, anything else closes it.
    static constexpr qint64 kMaxBufferedBytes = 4 * 1024 * 1024;

private:
    quint64 m_framesSent = 0;
    struct Connection
    {
        QWebSocket *socket = nullptr;
        qint64 accountId = 0;
        QString tokenDigest;
        QSet<QString> topics;
        quint64 dropped = 0;
        bool closed = false;
        QStringList *outbox = nullptr; ///< set on socket-less probes instead of socket
    };

    void onText(Connection *c, const QString &text);
    void onClosed(Connection *c);
    void onSessionRevoked(const QString &tokenDigest);
    void handleSub(Connection *c, const QJsonObject &msg, bool subscribe);
    QString topicProblem(const Connection *c, const QString &topic) const;
    /// Sends unless the connection's buffer is full; then a droppable push is skipped and
    /// anything else closes the reader that fell behind. Returns whether it was sent.
    bool send(Connection *c, const QString &text, bool droppable = false);
    void sendJson(Connection *c, const QJsonObject &msg);
    void publish(const QString &topic, const QString &text);
    void publish(const QString &topic, const QJsonObject &data);

    [[nodiscard]] QString tickMessage(const Tick &tick) const;
    QJsonObject barJson(int symbol, const Bar &bar, int ver);
    void sendCurrent(Connection *c, const QString &topic);
    void onTick(const Tick &tick);
    void onMinuteClosed(qint64 closedMinute);
    void pushMetrics();
    void pushPnl();
    void pushPnlPing();

    const SymbolCatalog &m_catalog;
    MarketFeed &m_feed;
    TradingEngine &m_engine;
    QHash<QWebSocket *, Connection *> m_connections;
    QHash<QString, QSet<Connection *>> m_subscribers;
    QHash<qint64, QJsonObject> m_lastPnl; ///< per account, what the last delta carried
    QTimer m_metricsTimer;
    QTimer m_pnlTimer;
    QTimer m_pnlPingTimer;
    bool m_answerPings = true;
};
