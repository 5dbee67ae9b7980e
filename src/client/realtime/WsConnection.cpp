#include "WsConnection.h"

#include <client/app/AppContext.h>
#include <client/app/DeploymentConfig.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkInformation>
#include <QRegularExpression>
#include <QWebSocket>

#include <cmath>

Q_LOGGING_CATEGORY(lcWs, "qb.ws")

namespace qb {
namespace {

/// QWebSocket with the window's TLS settings; peers are always verified.
class QtWsSocket final : public WsSocket
{
public:
    explicit QtWsSocket(const QSslConfiguration &ssl)
    {
        m_socket.setSslConfiguration(ssl);
        m_socket.setMaxAllowedIncomingMessageSize(quint64(WsConnection::kMaxMessageBytes));
        m_socket.setMaxAllowedIncomingFrameSize(quint64(WsConnection::kMaxMessageBytes));
        QObject::connect(&m_socket, &QWebSocket::connected, this, &WsSocket::opened);
        QObject::connect(&m_socket, &QWebSocket::disconnected, this, &WsSocket::closed);
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, this, &WsSocket::textReceived);
        QObject::connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                         [this](QAbstractSocket::SocketError) { Q_EMIT errorOccurred(m_socket.errorString()); });
        QObject::connect(&m_socket, &QWebSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
            if (!errors.isEmpty())
                Q_EMIT errorOccurred(errors.first().errorString());
        });
    }
    void open(const QUrl &url) override { m_socket.open(url); }
    bool sendText(const QString &text) override { return m_socket.sendTextMessage(text) > 0 || text.isEmpty(); }
    void close() override { m_socket.close(); }
    [[nodiscard]] bool isActive() const override
    {
        return m_socket.state() == QAbstractSocket::ConnectedState || m_socket.state() == QAbstractSocket::ConnectingState ||
               m_socket.state() == QAbstractSocket::HostLookupState;
    }
    [[nodiscard]] bool isOpen() const override { return m_socket.state() == QAbstractSocket::ConnectedState; }

private:
    QWebSocket m_socket;
};

QString json(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

WsConnection::WsConnection(AppContext &ctx)
    : m_ctx(ctx)
    , m_scheduler(ctx.scheduler())
    , m_lastMessageTime(ctx.scheduler().now())
{
    const QSslConfiguration ssl = ctx.config().sslConfiguration();
    m_factory = [ssl] { return std::make_unique<QtWsSocket>(ssl); };
}

void WsConnection::watchNetwork()
{
    if (m_watchingNetwork)
        return;
    m_watchingNetwork = true;
    // Loaded on the first drop, not at start: the backend is looked up once per process.
    static const bool available = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    if (!available)
        return;
    // When the system says the network is back, a back-off wait is not worth waiting out.
    QObject::connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                     [this](QNetworkInformation::Reachability reachability) {
                         if (reachability == QNetworkInformation::Reachability::Online && m_reconnectTimer != 0) {
                             qCInfo(lcWs).noquote() << "🌐 [WS] Red disponible, reconectando";
                             reconnectNow();
                         }
                     });
}

WsConnection::~WsConnection()
{
    stopTimers();
    detachSocket();
}

WsConnection &WsConnection::use(AppContext &ctx, const WsOptions &options)
{
    const bool creating = !ctx.hasStore<WsConnection>();
    WsConnection &manager = ctx.store<WsConnection>();
    if (creating) {
        manager.m_options = options;
        manager.m_url = options.url;
        if (options.autoConnect)
            manager.connect();
    }
    return manager;
}

void WsConnection::setSocketFactory(WsSocketFactory factory)
{
    m_factory = std::move(factory);
}

bool WsConnection::isConnecting() const
{
    return m_state == QLatin1String("connecting") || m_state == QLatin1String("reconnecting");
}

int WsConnection::averageLatency() const
{
    if (m_samples.isEmpty())
        return 0;
    double sum = 0;
    for (int s : m_samples)
        sum += s;
    return int(std::floor(sum / m_samples.size() + 0.5));
}

QString WsConnection::connectionQuality() const
{
    if (!isConnected())
        return QStringLiteral("disconnected");
    const int avg = averageLatency();
    if (avg < 100)
        return QStringLiteral("excellent");
    if (avg < 200)
        return QStringLiteral("good");
    if (avg < 300)
        return QStringLiteral("fair");
    return QStringLiteral("poor");
}

QString WsConnection::buildWsUrl(const QString &server, const QString &token)
{
    QString rest = server;
    for (const char *scheme : {"http://", "https://", "ws://", "wss://"}) {
        if (rest.startsWith(QLatin1String(scheme))) {
            rest = rest.mid(qsizetype(qstrlen(scheme)));
            break;
        }
    }
    QString url = QStringLiteral("wss://") + rest + QStringLiteral("/app/ws");
    if (!token.isEmpty())
        url += QStringLiteral("?token=") + token;
    return url;
}

QString WsConnection::redactedUrl(const QString &url)
{
    static const QRegularExpression token(QStringLiteral("([?&]token=)[^&]*"));
    QString out = url;
    return out.replace(token, QStringLiteral("\\1***"));
}

void WsConnection::setState(const QString &state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void WsConnection::detachSocket()
{
    if (!m_socket)
        return;
    // A socket closed by the manager itself must not count as a drop or trigger a reconnection.
    std::unique_ptr<WsSocket> socket = std::move(m_socket);
    QObject::disconnect(socket.get(), nullptr, this, nullptr);
    socket->close();
    socket.release()->deleteLater();
}

void WsConnection::stopTimers()
{
    for (Scheduler::TimerId *timer : {&m_reconnectTimer, &m_pingTimer, &m_pongTimer, &m_rateTimer}) {
        m_scheduler.cancel(*timer);
        *timer = 0;
    }
}

void WsConnection::connect(const QString &url)
{
    if (!url.isEmpty() && url != m_url) {
        qCInfo(lcWs).noquote() << "🔄 [WS] URL cambiada:" << redactedUrl(m_url) << "→" << redactedUrl(url);
        m_url = url;
        // Also a back-off wait for the old address: its timer and attempt count go with it.
        disconnect();
    }
    if (m_url.isEmpty()) {
        qCWarning(lcWs).noquote() << "⚠️ No se puede conectar: URL no definida";
        return;
    }
    if (m_socket && m_socket->isActive())
        return;
    detachSocket();
    setState(m_attempts > 0 ? QStringLiteral("reconnecting") : QStringLiteral("connecting"));
    const QUrl target(m_url, QUrl::StrictMode);
    if (!target.isValid() || (target.scheme() != QLatin1String("wss") && target.scheme() != QLatin1String("ws"))) {
        qCWarning(lcWs).noquote() << "❌ WebSocket connection error:" << "invalid address" << redactedUrl(m_url);
        setState(QStringLiteral("disconnected"));
        scheduleReconnect();
        return;
    }
    m_socket = m_factory();
    WsSocket *socket = m_socket.get();
    QObject::connect(socket, &WsSocket::opened, this, &WsConnection::onOpened);
    QObject::connect(socket, &WsSocket::closed, this, &WsConnection::onClosed);
    QObject::connect(socket, &WsSocket::textReceived, this, &WsConnection::handleText);
    QObject::connect(socket, &WsSocket::errorOccurred, this, [this](const QString &message) {
        qCWarning(lcWs).noquote() << "❌ WebSocket error:" << message;
        if (m_options.onError)
            m_options.onError(message);
    });
    qCInfo(lcWs).noquote() << "🔌 [WS] Conectando a" << redactedUrl(m_url);
    socket->open(target);
}

void WsConnection::disconnect()
{
    stopTimers();
    detachSocket();
    setState(QStringLiteral("disconnected"));
    m_attempts = 0;
}

void WsConnection::reconnectNow()
{
    if (m_url.isEmpty() || isConnected())
        return;
    m_scheduler.cancel(m_reconnectTimer);
    m_reconnectTimer = 0;
    if (m_socket && m_socket->isActive())
        return; // already dialing
    connect();
}

void WsConnection::onOpened()
{
    setState(QStringLiteral("connected"));
    m_attempts = 0;
    qCInfo(lcWs).noquote() << "✅ [WS] Conectado";
    if (!m_subscriptions.isEmpty()) {
        qCInfo(lcWs).noquote() << "🔄 [WS] Re-suscribiendo a topics:" << m_subscriptions.join(QLatin1String(", "));
        send(QJsonObject{{QStringLiteral("op"), QStringLiteral("sub")}, {QStringLiteral("topics"), QJsonArray::fromStringList(m_subscriptions)}});
    }
    m_scheduler.cancel(m_pingTimer);
    m_scheduler.cancel(m_rateTimer);
    m_pingTimer = m_scheduler.repeating(kPingInterval, this, [this] { sendPing(); });
    m_countAtLastTick = m_messageCount;
    m_rateTimer = m_scheduler.repeating(1000, this, [this] {
        m_messagesPerSecond = int(m_messageCount - m_countAtLastTick);
        m_countAtLastTick = m_messageCount;
        Q_EMIT statsChanged();
    });
    if (m_options.onConnected)
        m_options.onConnected();
}

void WsConnection::onClosed()
{
    // Only the current socket reports here: sockets the manager closed were detached first.
    if (!m_socket || sender() != m_socket.get())
        return;
    m_socket.release()->deleteLater();
    setState(QStringLiteral("disconnected"));
    ++m_reconnectCount;
    stopTimers();
    Q_EMIT statsChanged();
    if (m_options.onDisconnected)
        m_options.onDisconnected();
    scheduleReconnect();
}

void WsConnection::scheduleReconnect()
{
    // An outage can outlast the back-off: past the last step, keep trying at the longest wait.
    watchNetwork();
    if (m_attempts == kMaxReconnectAttempts)
        qCWarning(lcWs).noquote() << "❌ Max reconnection attempts reached";
    const qint64 delay = std::min<qint64>(qint64(kReconnectInterval) << std::min(m_attempts, 16), kMaxReconnectDelay);
    qCInfo(lcWs).noquote() << "🔄 [WS] Reconectando en" << delay << "ms (intento" << (m_attempts + 1) << ")";
    m_scheduler.cancel(m_reconnectTimer);
    m_reconnectTimer = m_scheduler.singleShot(delay, this, [this] {
        m_reconnectTimer = 0;
        ++m_attempts;
        connect();
    });
}

void WsConnection::sendPing()
{
    m_lastPingTime = m_scheduler.now();
    const QJsonObject ping{{QStringLiteral("op"), QStringLiteral("ping")},
                           {QStringLiteral("id"), QStringLiteral("ping-") + QString::number(m_lastPingTime)}};
    if (!send(ping))
        return;
    m_scheduler.cancel(m_pongTimer);
    m_pongTimer = m_scheduler.singleShot(kPongTimeout, this, [this] {
        m_pongTimer = 0;
        qCWarning(lcWs).noquote() << "⚠️ Pong timeout, reconnecting...";
        const QString url = m_url;
        disconnect();
        connect(url);
    });
}

bool WsConnection::send(const QJsonObject &message)
{
    if (!m_socket || !m_socket->isOpen()) {
        qCWarning(lcWs).noquote() << "⚠️ Cannot send message, WebSocket not connected";
        return false;
    }
    if (!m_socket->sendText(json(message))) {
        qCWarning(lcWs).noquote() << "❌ Failed to send message:" << message.value(QStringLiteral("op")).toString();
        return false;
    }
    return true;
}

void WsConnection::subscribe(const QStringList &topics, const WsHandler &handler)
{
    for (const QString &topic : topics) {
        if (!m_subscriptions.contains(topic))
            m_subscriptions.append(topic);
        if (handler)
            addHandler(topic, handler);
    }
    if (topics.isEmpty())
        return;
    if (isConnected())
        send(QJsonObject{{QStringLiteral("op"), QStringLiteral("sub")}, {QStringLiteral("topics"), QJsonArray::fromStringList(topics)}});
    else
        qCWarning(lcWs).noquote() << "⚠️ [WS] No conectado, suscripción pendiente:" << topics.join(QLatin1String(", "));
}

void WsConnection::unsubscribe(const QStringList &topics, const WsHandler &handler)
{
    QStringList released;
    for (const QString &topic : topics) {
        auto it = m_handlers.find(topic);
        if (handler) {
            if (it != m_handlers.end()) {
                auto &list = it->second;
                list.erase(std::remove(list.begin(), list.end(), handler), list.end());
                if (!list.empty())
                    continue;
                m_handlers.erase(it);
            } else if (!m_subscriptions.contains(topic)) {
                continue;
            }
        } else if (it != m_handlers.end()) {
            m_handlers.erase(it);
        }
        if (m_subscriptions.removeAll(topic) > 0)
            released.append(topic);
    }
    if (!released.isEmpty() && isConnected())
        send(QJsonObject{{QStringLiteral("op"), QStringLiteral("unsub")}, {QStringLiteral("topics"), QJsonArray::fromStringList(released)}});
}

void WsConnection::unsubscribeAll()
{
    if (isConnected() && !m_subscriptions.isEmpty())
        send(QJsonObject{{QStringLiteral("op"), QStringLiteral("unsub")}, {QStringLiteral("topics"), QJsonArray::fromStringList(m_subscriptions)}});
    m_subscriptions.clear();
    m_handlers.clear();
}

void WsConnection::addHandler(const QString &topic, const WsHandler &handler)
{
    if (!handler)
        return;
    auto &list = m_handlers[topic];
    if (std::find(list.begin(), list.end(), handler) == list.end())
        list.push_back(handler);
}

void WsConnection::removeHandler(const QString &topic, const WsHandler &handler)
{
    auto it = m_handlers.find(topic);
    if (it == m_handlers.end())
        return;
    auto &list = it->second;
    list.erase(std::remove(list.begin(), list.end(), handler), list.end());
    if (list.empty())
        m_handlers.erase(it);
}

int WsConnection::handlerCount(const QString &topic) const
{
    auto it = m_handlers.find(topic);
    return it == m_handlers.end() ? 0 : int(it->second.size());
}

void WsConnection::handleText(const QString &text)
{
    if (qint64(text.size()) > kMaxMessageBytes) {
        // A server may not make this window hold any amount it likes: drop the connection.
        qCWarning(lcWs).noquote() << "❌ WebSocket message too large:" << text.size() << "characters; reconnecting";
        if (m_socket) {
            detachSocket();
            setState(QStringLiteral("disconnected"));
            stopTimers();
            scheduleReconnect();
        }
        return;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qCWarning(lcWs).noquote() << "❌ Failed to parse WebSocket message:" << text.left(200);
        return;
    }
    ++m_messageCount;
    m_lastMessageTime = m_scheduler.now();
    const QJsonObject message = doc.object();
    const QString op = message.value(QStringLiteral("op")).toString();
    if (op == QLatin1String("ack"))
        return;
    if (op == QLatin1String("pong")) {
        if (m_lastPingTime > 0) {
            m_latency = int(m_scheduler.now() - m_lastPingTime);
            m_samples.append(m_latency);
            while (m_samples.size() > kLatencySamples)
                m_samples.removeFirst();
            Q_EMIT statsChanged();
        }
        m_scheduler.cancel(m_pongTimer);
        m_pongTimer = 0;
        return;
    }
    if (op == QLatin1String("push")) {
        const QJsonValue topic = message.value(QStringLiteral("topic"));
        if (!topic.isString())
            return;
        auto it = m_handlers.find(topic.toString());
        if (it == m_handlers.end())
            return;
        const std::vector<WsHandler> handlers = it->second; // handlers may unsubscribe while running
        for (const WsHandler &handler : handlers) {
            try {
                (*handler)(message);
            } catch (const std::exception &e) {
                qCWarning(lcWs).noquote() << "❌ Error in message handler:" << e.what();
            } catch (...) {
                qCWarning(lcWs).noquote() << "❌ Error in message handler: unknown error";
            }
        }
        return;
    }
    qCWarning(lcWs).noquote() << "⚠️ Unknown message op:" << op;
}

} // namespace qb
