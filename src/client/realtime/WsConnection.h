#pragma once

#include "PnlFrame.h"
#include "SpreadCalculator.h"
#include "WsSocket.h"

#include <client/app/Scheduler.h>

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qb {

class AppContext;

/// What a topic handler does with a pushed message. `json` receives the whole message
/// (`op`, `topic`, `data`) as Qt's JSON types; the frequent topics are also read straight into
/// plain structs, and a handler that takes those is called with them instead, without any
/// JSON value built for the frame. A frame whose `data` does not fit the struct goes to `json`.
/// A pushed bar ("ohlc:" and "ohlc-final:" topics) read straight from the frame.
struct BarFrame
{
    qint64 time = 0; // open time, epoch ms
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    double volume = 0;
    bool closes = false; // `ver` 1: the bar's final prices
};

struct WsFrameHandler
{
    std::function<void(const QJsonObject &message)> json;
    /// "tick:<symbol>"; `symbol` is the subscription's own text, shared, never copied per frame.
    std::function<void(const QString &symbol, const SpreadCalculator::Tick &tick)> tick;
    /// "positions:pnl:<account>".
    std::function<void(const PnlFrame &frame)> pnl;
    /// "ohlc:<symbol>:<timeframe>" and "ohlc-final:…": `key` is "<symbol>:<timeframe>", shared.
    std::function<void(const QString &key, bool finalTopic, const BarFrame &bar)> bar = {};

    /// The general form: the whole message.
    void operator()(const QJsonObject &message) const
    {
        if (json)
            json(message);
    }
};

/// A topic handler. Identity is the pointer: subscribing the same handler twice keeps one.
using WsHandler = std::shared_ptr<const WsFrameHandler>;
[[nodiscard]] inline WsHandler makeWsHandler(std::function<void(const QJsonObject &)> fn)
{
    return std::make_shared<const WsFrameHandler>(WsFrameHandler{std::move(fn), {}, {}});
}
[[nodiscard]] inline WsHandler makeWsHandler(WsFrameHandler handler)
{
    return std::make_shared<const WsFrameHandler>(std::move(handler));
}

struct WsOptions
{
    QString url;
    bool autoConnect = false;
    std::function<void()> onConnected;
    std::function<void()> onDisconnected;
    std::function<void(const QString &)> onError;
};

/// The window's one WebSocket connection manager (`useWsConnection`): topics and their
/// handlers, re-subscription after every open, back-off reconnection, heartbeat and the
/// latency and rate figures of the status bar.
class WsConnection final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kReconnectInterval = 2000;
    static constexpr int kMaxReconnectAttempts = 5;
    static constexpr int kMaxReconnectDelay = 30000;
    static constexpr int kPingInterval = 30000;
    static constexpr int kPongTimeout = 5000;
    static constexpr int kMessageThrottle = 100;
    static constexpr int kLatencySamples = 10;
    /// A bigger message closes the connection (which then reconnects).
    static constexpr qint64 kMaxMessageBytes = 1024 * 1024;

    explicit WsConnection(AppContext &ctx);
    ~WsConnection() override;

    /// The window's manager; options count only for the call that creates it.
    static WsConnection &use(AppContext &ctx, const WsOptions &options = {});

    /// Replaces how sockets are made (tests); the default is a verified-TLS QWebSocket.
    void setSocketFactory(WsSocketFactory factory);

    void connect(const QString &url = {});
    void disconnect();
    /// Dials at once, dropping any back-off wait (the user's "Reconnect", the network back).
    void reconnectNow();
    void subscribe(const QStringList &topics, const WsHandler &handler = {});
    void unsubscribe(const QStringList &topics, const WsHandler &handler = {});
    void unsubscribeAll();
    bool send(const QJsonObject &message);
    /// Direct access to the handler map: a handler for a topic the server pushes without "sub".
    void addHandler(const QString &topic, const WsHandler &handler);
    void removeHandler(const QString &topic, const WsHandler &handler);
    [[nodiscard]] int handlerCount(const QString &topic) const;

    [[nodiscard]] const QString &state() const { return m_state; }
    [[nodiscard]] bool isConnected() const { return m_state == QLatin1String("connected"); }
    [[nodiscard]] bool isConnecting() const;
    [[nodiscard]] const QString &currentUrl() const { return m_url; }
    [[nodiscard]] QStringList subscriptions() const { return m_subscriptions; }
    [[nodiscard]] int latency() const { return m_latency; }
    [[nodiscard]] int averageLatency() const;
    [[nodiscard]] int messagesPerSecond() const { return m_messagesPerSecond; }
    [[nodiscard]] int reconnectCount() const { return m_reconnectCount; }
    [[nodiscard]] QString connectionQuality() const;
    [[nodiscard]] qint64 lastMessageTime() const { return m_lastMessageTime; }
    [[nodiscard]] int attemptCount() const { return m_attempts; }

    /// Parses and dispatches one frame (the socket's text messages come here).
    void handleText(const QString &text);

    /// "wss://" + server without its scheme + "/app/ws", then "?token=" + token when given.
    [[nodiscard]] static QString buildWsUrl(const QString &server, const QString &token);
    /// The URL as it may be logged: without its token.
    [[nodiscard]] static QString redactedUrl(const QString &url);

Q_SIGNALS:
    void stateChanged(const QString &state);
    /// Latency, rate or counters changed.
    void statsChanged();

private:
    void setState(const QString &state);
    void onOpened();
    void onClosed();
    void scheduleReconnect();
    void watchNetwork();
    void stopTimers();
    void sendPing();
    void onPong();
    void detachSocket();
    /// The message as Qt's JSON types, for handlers that take them; built once per frame.
    const QJsonObject &messageOf(const QString &text);

    struct TopicHandlers
    {
        QString topic;
        QString symbol; // of a "tick:" topic; "<symbol>:<timeframe>" of a bar topic
        // Replaced, never changed in place: a dispatch holds the list it started with while
        // handlers subscribe and unsubscribe.
        std::shared_ptr<const std::vector<WsHandler>> list;
    };
    struct TopicHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view topic) const noexcept { return std::hash<std::string_view>{}(topic); }
    };
    /// Reads frames with simdjson and dispatches them (kept out of this header: it is large).
    class FrameReader;
    friend class FrameReader;

    AppContext &m_ctx;
    Scheduler &m_scheduler;
    WsSocketFactory m_factory;
    std::unique_ptr<WsSocket> m_socket;
    QString m_url;
    QString m_state = QStringLiteral("disconnected");
    int m_attempts = 0;
    QStringList m_subscriptions;
    std::unordered_map<std::string, TopicHandlers, TopicHash, std::equal_to<>> m_handlers;
    std::unique_ptr<FrameReader> m_reader;
    QJsonObject m_message; // the frame's message as Qt JSON, when a handler asked for it
    bool m_messageBuilt = false;
    int m_latency = 0;
    QList<int> m_samples;
    quint64 m_messageCount = 0;
    quint64 m_countAtLastTick = 0;
    int m_messagesPerSecond = 0;
    int m_reconnectCount = 0;
    qint64 m_lastMessageTime = 0;
    qint64 m_lastPingTime = 0;
    Scheduler::TimerId m_reconnectTimer = 0, m_pingTimer = 0, m_pongTimer = 0, m_rateTimer = 0;
    WsOptions m_options;
    bool m_watchingNetwork = false;
};

} // namespace qb
