/*
 * Runs one live WebSocket per context, from dialing to reading frames. `connect` makes a socket
 * through the factory (a `QtWsSocket` unless `setSocketFactory` replaced it) and wires its
 * signals. `onOpened` sends every held topic again and starts the ping and message-rate timers;
 * `onClosed`, a failed address, an oversized message and a missed pong all lead through
 * `scheduleReconnect` or `connect` back to a new socket. Text goes through the size check in
 * `handleText` to `FrameReader`, which answers the control ops itself and hands push frames to the
 * handlers registered per topic. Topics live in `m_subscriptions` so they outlast a drop, and each
 * topic's handler list is a shared vector replaced on change, so handlers may subscribe or
 * unsubscribe while a frame is being dispatched.
 */
#include "WsConnection.h"

#include <client/api/SessionRefused.h>
#include <client/app/AppContext.h>
#include <client/app/EventBus.h>
#include <client/app/DeploymentConfig.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkInformation>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QWebSocket>

#include <simdjson.h>

#include <cctype>
#include <charconv>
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
        // Both caps equal `kMaxMessageBytes`, so the socket itself refuses larger input;
        // `handleText` checks the size again for sockets from other factories.
        m_socket.setMaxAllowedIncomingMessageSize(quint64(WsConnection::kMaxMessageBytes));
        m_socket.setMaxAllowedIncomingFrameSize(quint64(WsConnection::kMaxMessageBytes));
        QObject::connect(&m_socket, &QWebSocket::connected, this, &WsSocket::opened);
        QObject::connect(&m_socket, &QWebSocket::disconnected, this, &WsSocket::closed);
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, this, &WsSocket::textReceived);
        // `error` needs `qOverload` to pick the signal; the code is dropped and only the socket's
        // error text is passed on.
        QObject::connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                         [this](QAbstractSocket::SocketError) { Q_EMIT errorOccurred(m_socket.errorString()); });
        // Nothing here calls `ignoreSslErrors`, so any such error ends the handshake; only the
        // first error's text is reported.
        QObject::connect(&m_socket, &QWebSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
            if (!errors.isEmpty())
                Q_EMIT errorOccurred(errors.first().errorString());
        });
    }
    void open(const QUrl &url) override { m_socket.open(url); }
    // `sendTextMessage` returns the bytes written, so an empty text, which writes zero bytes,
    // still counts as sent.
    bool sendText(const QString &text) override { return m_socket.sendTextMessage(text) > 0 || text.isEmpty(); }
    void close() override { m_socket.close(); }
    [[nodiscard]] bool isActive() const override
    {
        // Dialing states count as active so that `connect` and `reconnectNow` do not open a second
        // socket while one is still being set up.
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

/// The frame path: UTF-8 into one reused, padded buffer, simdjson's DOM parser (which checks
/// the whole text, as Qt's parser does) reused frame after frame, and the frequent topics read
/// into plain structs. Nothing is allocated per frame once the buffers have grown.
class WsConnection::FrameReader
{
public:
    // A stateless encoder keeps nothing from one frame to the next, so each frame is encoded on
    // its own.
    explicit FrameReader(WsConnection &ws)
        : m_ws(ws)
        , m_encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless)
    {
    }

    void handle(const QString &text)
    {
        // `requiredSpace` is an upper bound for the UTF-8 size; the buffer only grows, and the
        // padding is the tail simdjson needs readable past the text.
        const qsizetype room = m_encoder.requiredSpace(text.size());
        if (m_buffer.size() < size_t(room) + simdjson::SIMDJSON_PADDING)
            m_buffer.resize(size_t(room) + simdjson::SIMDJSON_PADDING);
        // `appendToBuffer` returns the end of what it wrote, so `length` is the real byte count,
        // not the reserved room.
        char *end = m_encoder.appendToBuffer(m_buffer.data(), QStringView(text));
        const size_t length = size_t(end - m_buffer.data());

        simdjson::dom::element document;
        simdjson::dom::object message;
        // The buffer is already padded, so the parser is told not to copy it; invalid JSON and a
        // top level that is not an object are both logged and dropped, and neither is counted as a
        // message.
        if (m_parser.parse(m_buffer.data(), length, false).get(document) || document.get_object().get(message)) {
            qCWarning(lcWs).noquote() << "❌ Failed to parse WebSocket message:" << text.left(200);
            return;
        }
        ++m_ws.m_messageCount;
        m_ws.m_lastMessageTime = m_ws.m_scheduler.now();
        std::string_view op;
        // A missing or non-string op becomes empty and ends at the closing warning.
        if (message["op"].get_string().get(op))
            op = {};
        if (op == "ack")
            return;
        if (op == "pong") {
            m_ws.onPong();
            return;
        }
        // An error with any other code is not handled here and ends at the closing warning.
        if (op == "error") {
            std::string_view code;
            if (message["code"].get_string().get(code))
                code = {};
            // A token the server refuses is the end of the session: no reconnection brings it back.
            if (code == "UNAUTHORIZED" || code == "TOKEN_EXPIRED") {
                qCWarning(lcWs).noquote() << "🔒 The live connection refused the session:" << QString::fromUtf8(code.data(), qsizetype(code.size()));
                // The pointer is kept for the queued call, which runs on the event loop after this
                // handler has returned.
                WsConnection *ws = &m_ws;
                ws->m_ctx.bus().publish(SessionRefused{QStringLiteral("the live connection answered ") + QString::fromUtf8(code.data(), qsizetype(code.size()))});
                // Not from inside the socket's own handler: the socket goes with the disconnection.
                QMetaObject::invokeMethod(ws, [ws] { ws->disconnect(); }, Qt::QueuedConnection);
                return;
            }
        }
        if (op == "push") {
            std::string_view topic;
            // A push without a string topic is dropped without a log line.
            if (message["topic"].get_string().get(topic))
                return;
            // The raw text goes along so that JSON handlers can build the full object only if one
            // of them asks for it.
            dispatch(text, topic, message["data"]);
            return;
        }
        qCWarning(lcWs).noquote() << "⚠️ Unknown message op:" << QString::fromUtf8(op.data(), qsizetype(op.size()));
    }

private:
    // Handlers run in order of registration. Each one gets the first form it asks for that this
    // frame can be read as: a bar, then a tick, then a P&L frame, then the whole object. When a
    // typed read does not fit, that handler falls through to its next form.
    void dispatch(const QString &text, std::string_view topic, simdjson::simdjson_result<simdjson::dom::element> data)
    {
        auto it = m_ws.m_handlers.find(topic);
        if (it == m_ws.m_handlers.end())
            return;
        const QString symbol = it->second.symbol; // shared, no copy of the text
        const std::shared_ptr<const std::vector<WsHandler>> handlers = it->second.list; // may change while they run
        // Cleared so that `messageOf` parses this frame's text at most once, however many JSON
        // handlers there are.
        m_ws.m_messageBuilt = false;
        // Each typed form is read at most once per frame and the outcome is cached for the other
        // handlers; `Unfit` sends them on to their next form.
        enum class Read { NotYet, Done, Unfit } tick = Read::NotYet, pnl = Read::NotYet, bar = Read::NotYet;
        // `substr` clamps to the topic's length, so short topics compare false rather than fail.
        const bool finalBar = topic.substr(0, 11) == "ohlc-final:";
        const bool barTopic = finalBar || topic.substr(0, 5) == "ohlc:";
        for (const WsHandler &handler : *handlers) {
            try {
                // `symbol` is set only for topics that begin with "tick:", "ohlc:" or
                // "ohlc-final:", so the bar and tick forms apply to those topics alone.
                if (handler->bar && barTopic && !symbol.isEmpty()) {
                    if (bar == Read::NotYet)
                        bar = readBar(data) ? Read::Done : Read::Unfit;
                    if (bar == Read::Done) {
                        handler->bar(symbol, finalBar, m_bar);
                        continue;
                    }
                }
                if (handler->tick && !symbol.isEmpty()) {
                    if (tick == Read::NotYet)
                        tick = readTick(data) ? Read::Done : Read::Unfit;
                    if (tick == Read::Done) {
                        handler->tick(symbol, m_tick);
                        continue;
                    }
                }
                // Only topics that begin with "positions:pnl:" are read as P&L frames.
                if (handler->pnl && topic.substr(0, 14) == "positions:pnl:") {
                    if (pnl == Read::NotYet)
                        pnl = readPnl(data) ? Read::Done : Read::Unfit;
                    if (pnl == Read::Done) {
                        handler->pnl(m_pnl);
                        continue;
                    }
                }
                if (handler->json)
                    handler->json(m_ws.messageOf(text));
            } catch (const std::exception &e) {
                qCWarning(lcWs).noquote() << "❌ Error in message handler:" << e.what();
            } catch (...) {
                qCWarning(lcWs).noquote() << "❌ Error in message handler: unknown error";
            }
        }
    }

    /// A JSON number as Qt reads it (any number is a double); nothing for anything else.
    static std::optional<double> number(simdjson::simdjson_result<simdjson::dom::element> value)
    {
        // Tries each simdjson numeric form in turn and takes the first that succeeds; strings,
        // booleans, null and missing fields give nothing.
        double d = 0;
        if (value.get_double().get(d) == simdjson::SUCCESS)
            return d;
        int64_t i = 0;
        if (value.get_int64().get(i) == simdjson::SUCCESS)
            return double(i);
        uint64_t u = 0;
        if (value.get_uint64().get(u) == simdjson::SUCCESS)
            return double(u);
        return std::nullopt;
    }

    /// A number, or a number sent as text, as the P&L figures are read.
    static std::optional<double> figure(simdjson::simdjson_result<simdjson::dom::element> value)
    {
        // Text is trimmed of surrounding whitespace and one leading plus sign, and must then parse
        // whole: " +12.5 " gives 12.5, while "12.5x" and "  " give nothing.
        if (auto n = number(value))
            return n;
        std::string_view text;
        if (value.get_string().get(text))
            return std::nullopt;
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
            text.remove_prefix(1);
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
            text.remove_suffix(1);
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1); // from_chars takes no plus sign; Qt's reader does
        double d = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), d);
        if (text.empty() || error != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return d;
    }

    // Fails only when data is not an object. Missing fields become 0, except `spreadBalance`,
    // which becomes 0.5. A missing or zero mid takes the price, so p=1.2 with no mid gives mid
    // 1.2.
    bool readTick(simdjson::simdjson_result<simdjson::dom::element> data)
    {
        simdjson::dom::object fields;
        if (data.get_object().get(fields))
            return false;
        SpreadCalculator::Tick &t = m_tick;
        t.bid = number(fields["bid"]).value_or(0);
        t.ask = number(fields["ask"]).value_or(0);
        t.price = number(fields["p"]).value_or(0);
        const double mid = number(fields["mid"]).value_or(0);
        t.mid = mid != 0 ? mid : t.price;
        t.spread = number(fields["spread"]).value_or(0);
        t.spreadBalance = number(fields["spreadBalance"]).value_or(0.5);
        t.volume = number(fields["v"]).value_or(0);
        t.timestamp = number(fields["ts"]).value_or(0);
        return true;
    }

    /// Numbers only: a bar sent any other way is read by the general form, as leniently as ever.
    bool readBar(simdjson::simdjson_result<simdjson::dom::element> data)
    {
        simdjson::dom::object fields;
        if (data.get_object().get(fields))
            return false;
        const auto ts = number(fields["ts"]);
        const auto o = number(fields["o"]);
        const auto h = number(fields["h"]);
        const auto l = number(fields["l"]);
        const auto c = number(fields["c"]);
        // 2^53: beyond it a double cannot hold every whole millisecond, so such timestamps are
        // refused.
        constexpr double kLimit = 9'007'199'254'740'992.0; // whole milliseconds in a double
        // All five core fields must be finite numbers, or the bar is Unfit and handlers fall
        // through to their other forms.
        if (!ts || !o || !h || !l || !c || !std::isfinite(*ts) || std::abs(*ts) > kLimit || !std::isfinite(*o)
            || !std::isfinite(*h) || !std::isfinite(*l) || !std::isfinite(*c))
            return false;
        // A volume or state sent as text is the general form's to read.
        for (const char *optional : {"v", "ver"}) {
            const auto field = fields[optional];
            if (field.error() == simdjson::SUCCESS && !field.is_null() && !number(field))
                return false;
        }
        const auto v = number(fields["v"]);
        const auto ver = number(fields["ver"]);
        // The timestamp is floored to whole milliseconds, a missing or non-finite volume becomes
        // 0, and the last value is true only when "ver" is exactly 1.
        m_bar = BarFrame{qint64(std::floor(*ts)), *o, *h, *l, *c, v && std::isfinite(*v) ? *v : 0, ver && *ver == 1};
        return true;
    }

    // Needs an object with a string "type", or the frame is Unfit. The timestamp defaults to 0.
    // "ping" and any type other than "delta" carry no updates.
    bool readPnl(simdjson::simdjson_result<simdjson::dom::element> data)
    {
        simdjson::dom::object fields;
        std::string_view type;
        if (data.get_object().get(fields) || fields["type"].get_string().get(type))
            return false;
        m_pnl.updates.clear(); // keeps its capacity
        m_pnl.timestamp = qint64(number(fields["ts"]).value_or(0));
        if (type == "ping") {
            m_pnl.type = PnlFrame::Type::Ping;
            return true;
        }
        if (type != "delta") {
            m_pnl.type = PnlFrame::Type::Other;
            return true;
        }
        m_pnl.type = PnlFrame::Type::Delta;
        simdjson::dom::object updates;
        if (fields["updates"].get_object().get(updates))
            return true; // no figures, still an update
        // Each member's key is paired with its figures. Members that are not objects are skipped,
        // and each figure is empty when it is missing or cannot be read by `figure`.
        for (auto [id, value] : updates) {
            simdjson::dom::object f;
            if (value.get_object().get(f))
                continue;
            PnlFigures figures;
            figures.mark = figure(f["mark"]);
            figures.spread = figure(f["spread"]);
            figures.change = figure(f["change"]);
            figures.changePct = figure(f["change_pct"]);
            figures.pnl = figure(f["pnl"]);
            figures.pnlPct = figure(f["pnl_pct"]);
            figures.exposure = figure(f["exposure"]);
            m_pnl.updates.emplace_back(id, figures);
        }
        return true;
    }

    WsConnection &m_ws;
    QStringEncoder m_encoder;
    std::string m_buffer;
    simdjson::dom::parser m_parser;
    SpreadCalculator::Tick m_tick;
    PnlFrame m_pnl;
    BarFrame m_bar;
};

// The TLS configuration is copied into the factory, so every socket it makes uses the same
// settings; the last-message time starts at construction.
WsConnection::WsConnection(AppContext &ctx)
    : m_ctx(ctx)
    , m_scheduler(ctx.scheduler())
    , m_lastMessageTime(ctx.scheduler().now())
{
    const QSslConfiguration ssl = ctx.config().sslConfiguration();
    m_factory = [ssl] { return std::make_unique<QtWsSocket>(ssl); };
    m_reader = std::make_unique<FrameReader>(*this);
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
                         // Acts only while a back-off wait is pending; a connected or
                         // never-dropped manager ignores reachability changes.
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

// Only the call that creates the stored instance applies its options; later calls get the same
// instance and their options are ignored.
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

// The mean is rounded half up: samples 100 and 101 average 100.5, which gives 101.
int WsConnection::averageLatency() const
{
    if (m_samples.isEmpty())
        return 0;
    double sum = 0;
    for (int s : m_samples)
        sum += s;
    return int(std::floor(sum / m_samples.size() + 0.5));
}

// The thresholds are in milliseconds of average ping round trip: under 100 is excellent, under 200
// good, under 300 fair, and anything more poor.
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
    // `stateChanged` is emitted only on a real change, so repeated calls with the same state stay
    // silent.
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
    // Signals are cut before `close`, so this socket's `closed` never reaches `onClosed`;
    // `deleteLater` covers calls made from inside the socket's own signal.
    QObject::disconnect(socket.get(), nullptr, this, nullptr);
    socket->close();
    socket.release()->deleteLater();
}

void WsConnection::stopTimers()
{
    // Each id is zeroed as well, since `watchNetwork`'s reachability handler reads a non-zero
    // `m_reconnectTimer` as a pending wait.
    for (Scheduler::TimerId *timer : {&m_reconnectTimer, &m_pingTimer, &m_pongTimer, &m_rateTimer}) {
        m_scheduler.cancel(*timer);
        *timer = 0;
    }
}

void WsConnection::connect(const QString &url)
{
    // A new address resets everything, including the attempt count, so the new address starts with
    // the shortest wait.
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
    // A socket still dialing or open is kept; only an idle one is replaced below.
    if (m_socket && m_socket->isActive())
        return;
    detachSocket();
    setState(m_attempts > 0 ? QStringLiteral("reconnecting") : QStringLiteral("connecting"));
    const QUrl target(m_url, QUrl::StrictMode);
    // A malformed address, or one whose scheme is not ws or wss, is treated as a drop: it waits
    // out the back-off and is tried again.
    if (!target.isValid() || (target.scheme() != QLatin1String("wss") && target.scheme() != QLatin1String("ws"))) {
        qCWarning(lcWs).noquote() << "❌ WebSocket connection error:" << "invalid address" << redactedUrl(m_url);
        setState(QStringLiteral("disconnected"));
        scheduleReconnect();
        return;
    }
    // Signals are wired before `open`, so an early `opened` or error is not missed.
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
    // A full stop: no reconnection is scheduled, and the reset attempt count makes the next
    // `connect` report "connecting" and start the back-off from its first step.
    stopTimers();
    detachSocket();
    setState(QStringLiteral("disconnected"));
    m_attempts = 0;
}

void WsConnection::reconnectNow()
{
    // Skips only the waiting: an active socket or an empty address leaves things as they are.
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
    // The whole held list goes out in one "sub" message, so topics added before or during a drop
    // are sent on every new connection.
    if (!m_subscriptions.isEmpty()) {
        qCInfo(lcWs).noquote() << "🔄 [WS] Re-suscribiendo a topics:" << m_subscriptions.join(QLatin1String(", "));
        send(QJsonObject{{QStringLiteral("op"), QStringLiteral("sub")}, {QStringLiteral("topics"), QJsonArray::fromStringList(m_subscriptions)}});
    }
    // Cancelled first so that a second open does not leave extra timers running.
    m_scheduler.cancel(m_pingTimer);
    m_scheduler.cancel(m_rateTimer);
    m_pingTimer = m_scheduler.repeating(kPingInterval, this, [this] { sendPing(); });
    m_countAtLastTick = m_messageCount;
    // Each second, messages per second are the count since the last tick: 1500 then 1620 gives
    // 120.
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
    // Released and deleted later because this runs inside the socket's own `closed` signal.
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
    // The wait doubles per attempt from `kReconnectInterval` up to `kMaxReconnectDelay`; the shift
    // stops at 16 so it cannot overflow. Attempt 0 waits one interval, attempt 2 four intervals.
    const qint64 delay = std::min<qint64>(qint64(kReconnectInterval) << std::min(m_attempts, 16), kMaxReconnectDelay);
    qCInfo(lcWs).noquote() << "🔄 [WS] Reconectando en" << delay << "ms (intento" << (m_attempts + 1) << ")";
    m_scheduler.cancel(m_reconnectTimer);
    m_reconnectTimer = m_scheduler.singleShot(delay, this, [this] {
        m_reconnectTimer = 0;
        // The attempt count grows when the wait ends and is reset by `onOpened`, so each failed
        // dial lengthens the next wait.
        ++m_attempts;
        connect();
    });
}

void WsConnection::sendPing()
{
    // The ping id carries its send time; latency is measured from `m_lastPingTime` when the pong
    // arrives.
    m_lastPingTime = m_scheduler.now();
    const QJsonObject ping{{QStringLiteral("op"), QStringLiteral("ping")},
                           {QStringLiteral("id"), QStringLiteral("ping-") + QString::number(m_lastPingTime)}};
    // The pong timer is armed only for a ping that was really sent.
    if (!send(ping))
        return;
    m_scheduler.cancel(m_pongTimer);
    m_pongTimer = m_scheduler.singleShot(kPongTimeout, this, [this] {
        m_pongTimer = 0;
        qCWarning(lcWs).noquote() << "⚠️ Pong timeout, reconnecting...";
        // The address is kept for `connect`; the full `disconnect` also resets the attempt count.
        const QString url = m_url;
        disconnect();
        connect(url);
    });
}

bool WsConnection::send(const QJsonObject &message)
{
    // Callers that ignore a false result rely on `onOpened` sending every held topic again.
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
        // A topic is held once, even with no handler, and the "sub" sent below lists every
        // requested topic, including ones already held.
        if (!m_subscriptions.contains(topic))
            m_subscriptions.append(topic);
        if (handler)
            addHandler(topic, handler);
    }
    if (topics.isEmpty())
        return;
    if (isConnected())
        send(QJsonObject{{QStringLiteral("op"), QStringLiteral("sub")}, {QStringLiteral("topics"), QJsonArray::fromStringList(topics)}});
    else // normal while connecting: every topic is sent once the connection is up
        qCDebug(lcWs).noquote() << "⚠️ [WS] No conectado, suscripción pendiente:" << topics.join(QLatin1String(", "));
}

// With a handler, only that handler is removed, and the topic stays held while other handlers
// remain; without one, all of the topic's handlers go. "unsub" names only the topics that left the
// held list. For example, two handlers on "tick:X" with one removed sends nothing.
void WsConnection::unsubscribe(const QStringList &topics, const WsHandler &handler)
{
    QStringList released;
    for (const QString &topic : topics) {
        auto it = m_handlers.find(std::string_view(topic.toStdString()));
        if (handler) {
            if (it != m_handlers.end()) {
                removeHandler(topic, handler);
                if (handlerCount(topic) > 0)
                    continue;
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
    // "unsub" is sent only on a live connection; the held topics and handlers are cleared either
    // way.
    if (isConnected() && !m_subscriptions.isEmpty())
        send(QJsonObject{{QStringLiteral("op"), QStringLiteral("unsub")}, {QStringLiteral("topics"), QJsonArray::fromStringList(m_subscriptions)}});
    m_subscriptions.clear();
    m_handlers.clear();
}

void WsConnection::addHandler(const QString &topic, const WsHandler &handler)
{
    if (!handler)
        return;
    const std::string key = topic.toStdString();
    auto it = m_handlers.find(std::string_view(key));
    if (it == m_handlers.end()) {
        TopicHandlers entry{topic, {}, std::make_shared<const std::vector<WsHandler>>()};
        // The symbol is the text after the prefix: "ohlc-final:BTC" gives "BTC"; any other topic
        // keeps an empty symbol and gets no tick or bar reads.
        if (topic.startsWith(QLatin1String("tick:")))
            entry.symbol = topic.mid(5);
        else if (topic.startsWith(QLatin1String("ohlc:")))
            entry.symbol = topic.mid(5);
        else if (topic.startsWith(QLatin1String("ohlc-final:")))
            entry.symbol = topic.mid(11);
        it = m_handlers.emplace(key, std::move(entry)).first;
    }
    const std::vector<WsHandler> &list = *it->second.list;
    // A handler already on the list is not added again.
    if (std::find(list.begin(), list.end(), handler) != list.end())
        return;
    // The list is copied and replaced rather than changed in place, so a dispatch holding the old
    // list keeps walking it unchanged.
    auto grown = std::make_shared<std::vector<WsHandler>>(list);
    grown->push_back(handler);
    it->second.list = std::move(grown);
}

void WsConnection::removeHandler(const QString &topic, const WsHandler &handler)
{
    auto it = m_handlers.find(std::string_view(topic.toStdString()));
    if (it == m_handlers.end())
        return;
    // Copy-on-write as in `addHandler`; a topic left with no handlers loses its entry, so
    // `handlerCount` then gives 0.
    auto kept = std::make_shared<std::vector<WsHandler>>(*it->second.list);
    kept->erase(std::remove(kept->begin(), kept->end(), handler), kept->end());
    if (kept->empty())
        m_handlers.erase(it);
    else
        it->second.list = std::move(kept);
}

int WsConnection::handlerCount(const QString &topic) const
{
    auto it = m_handlers.find(std::string_view(topic.toStdString()));
    return it == m_handlers.end() ? 0 : int(it->second.list->size());
}

const QJsonObject &WsConnection::messageOf(const QString &text)
{
    // Parsed with Qt's reader on the first request of each frame; text that is not an object
    // yields an empty object.
    if (!m_messageBuilt) {
        m_message = QJsonDocument::fromJson(text.toUtf8()).object();
        m_messageBuilt = true;
    }
    return m_message;
}

void WsConnection::onPong()
{
    // Before the first ping, `m_lastPingTime` is 0, so a pong then only clears the pong timer; the
    // oldest samples go first once `kLatencySamples` is exceeded.
    if (m_lastPingTime > 0) {
        m_latency = int(m_scheduler.now() - m_lastPingTime);
        m_samples.append(m_latency);
        while (m_samples.size() > kLatencySamples)
            m_samples.removeFirst();
        Q_EMIT statsChanged();
    }
    m_scheduler.cancel(m_pongTimer);
    m_pongTimer = 0;
}

void WsConnection::handleText(const QString &text)
{
    // The size is counted in UTF-16 characters against the byte limit; an oversized message drops
    // the socket and goes through the back-off like a lost connection.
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
    m_reader->handle(text);
}

} // namespace qb
