/*
 * Serves accounts' WebSocket clients. Each adopted socket becomes a Connection. Client JSON goes
 * through onText into ping replies or handleSub, and pushes from feed ticks, closed minutes,
 * engine events and three timers go out through publish and send. m_connections maps sockets to
 * Connections and m_subscribers maps topics to Connection sets; sub, unsub and close must update
 * both together. A closed Connection is freed one event-loop turn later because fan-out loops may
 * still hold it. Probes reuse onText with an outbox instead of a socket and are removed from
 * m_subscribers before they go out of scope.
 */
#include "sim/WsHub.h"

#include "sim/SimLog.h"
#include "sim/SymbolCatalog.h"
#include "sim/TradingEngine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>

namespace {

// Caps the length of one topics array; a longer list is refused as a whole before any topic is
// handled.
constexpr int kMaxTopicsPerMessage = 500;

/// Ids in topics are written one way only: no sign, blank or leading zero aliases.
bool canonicalId(const QString &text, qint64 &id)
{
    // Parses the text and then compares it with the number printed back, so text that does not
    // read back identically, such as "007", fails; zero and negative ids fail too.
    bool ok = false;
    id = text.toLongLong(&ok);
    return ok && id > 0 && text == QString::number(id);
}

QString compact(const QJsonObject &o)
{
    // Compact form keeps pushed frames free of indentation and newlines.
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString num(double v, int digits)
{
    // Fixed-point output with the symbol's digit count, so 1.1 with 5 digits prints as 1.10000.
    return QString::number(v, 'f', digits);
}

} // namespace

WsHub::WsHub(const SymbolCatalog &catalog, MarketFeed &feed, TradingEngine &engine, QObject *parent)
    : QObject(parent)
    , m_catalog(catalog)
    , m_feed(feed)
    , m_engine(engine)
{
    connect(&m_feed, &MarketFeed::ticked, this, &WsHub::onTick);
    connect(&m_feed, &MarketFeed::minuteClosed, this, &WsHub::onMinuteClosed);
    // Engine events are wrapped into per-account topics; a position event carries its type next to
    // the position object.
    connect(&m_engine, &TradingEngine::positionEvent, this, [this](qint64 accountId, const QString &type, const QJsonObject &position) {
        publish(QStringLiteral("position:%1").arg(accountId), QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("position"), position}});
    });
    connect(&m_engine, &TradingEngine::orderEvent, this, [this](qint64 accountId, const QJsonObject &order) {
        publish(QStringLiteral("order:%1").arg(accountId), order);
    });
    connect(&m_engine, &TradingEngine::tradeEvent, this, [this](qint64 accountId, const QJsonObject &trade) {
        publish(QStringLiteral("trade:%1").arg(accountId), trade);
    });
    connect(&m_engine, &TradingEngine::sessionRevoked, this, &WsHub::onSessionRevoked);
    // Metrics go out every second, P&L deltas every 250 ms and P&L pings every second; all three
    // timers run from construction on, even with no connection.
    connect(&m_metricsTimer, &QTimer::timeout, this, &WsHub::pushMetrics);
    connect(&m_pnlTimer, &QTimer::timeout, this, &WsHub::pushPnl);
    connect(&m_pnlPingTimer, &QTimer::timeout, this, &WsHub::pushPnlPing);
    m_metricsTimer.start(1000);
    m_pnlTimer.start(250);
    m_pnlPingTimer.start(1000);
}

WsHub::~WsHub()
{
    // Each socket is first unhooked from this hub, so abort cannot reach onClosed during
    // destruction; the Connection objects are then deleted directly.
    for (Connection *c : std::as_const(m_connections)) {
        c->socket->disconnect(this);
        c->socket->abort();
        c->socket->deleteLater();
        delete c;
    }
}

void WsHub::adopt(std::unique_ptr<QWebSocket> socket, qint64 accountId, const QString &tokenDigest)
{
    // Counts the still-open connections that share this token digest; with 20 already open, the
    // 21st is refused with an error frame and a close.
    int open = 0;
    for (const Connection *c : std::as_const(m_connections))
        open += c->tokenDigest == tokenDigest && !c->closed ? 1 : 0;
    if (open >= kMaxSocketsPerSession) {
        socket->sendTextMessage(QStringLiteral("{\"op\":\"error\",\"code\":\"TOO_MANY_CONNECTIONS\",\"error\":\"At most %1 WebSockets per session\"}").arg(kMaxSocketsPerSession));
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("too many WebSockets for this session"));
        // Ownership leaves the unique_ptr so the socket is deleted later rather than at the end of
        // this scope.
        socket.release()->deleteLater();
        qCInfo(lcSim) << "WebSocket refused for account" << accountId << ": session already has" << open;
        return;
    }
    QWebSocket *ws = socket.release();
    ws->setParent(this);
    // Both limits are 64 KiB; larger client messages are handled by QWebSocket itself and never
    // reach onText.
    ws->setMaxAllowedIncomingMessageSize(quint64(kMaxFrameBytes));
    ws->setMaxAllowedIncomingFrameSize(quint64(kMaxFrameBytes));
    auto *c = new Connection{ws, accountId, tokenDigest, {}, 0, false, nullptr};
    m_connections.insert(ws, c);
    // The lambdas capture the raw Connection pointer, which is freed only after onClosed has
    // scheduled the socket for deletion.
    connect(ws, &QWebSocket::textMessageReceived, this, [this, c](const QString &text) { onText(c, text); });
    connect(ws, &QWebSocket::binaryMessageReceived, this, [this, c](const QByteArray &) {
        sendJson(c, QJsonObject{{QStringLiteral("op"), QStringLiteral("error")},
                                {QStringLiteral("code"), QStringLiteral("INVALID_FORMAT")},
                                {QStringLiteral("error"), QStringLiteral("Binary frames are not supported; send JSON text")}});
    });
    connect(ws, &QWebSocket::disconnected, this, [this, c]() { onClosed(c); });
    qCInfo(lcSim) << "WebSocket connected for account" << accountId << "(" << m_connections.size() << "open )";
}

void WsHub::onClosed(Connection *c)
{
    // Returns early on a second disconnected signal, or for a connection that has already been
    // removed.
    if (!m_connections.contains(c->socket))
        return;
    for (const QString &t : std::as_const(c->topics)) {
        auto it = m_subscribers.find(t);
        if (it != m_subscribers.end()) {
            it->remove(c);
            if (it->isEmpty())
                m_subscribers.erase(it);
        }
    }
    m_connections.remove(c->socket);
    c->closed = true;
    c->socket->deleteLater();
    qCInfo(lcSim) << "WebSocket closed for account" << c->accountId << "(" << m_connections.size() << "open )";
    // A close can happen inside a fan-out loop that still holds this pointer; free it later.
    QTimer::singleShot(0, this, [c]() { delete c; });
}

void WsHub::onSessionRevoked(const QString &tokenDigest)
{
    // Walks a copy, so that onClosed removing entries during the loop cannot disturb the
    // iteration.
    const QList<Connection *> all = m_connections.values();
    for (Connection *c : all) {
        if (c->tokenDigest == tokenDigest && !c->closed)
            c->socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("session ended"));
    }
}

bool WsHub::send(Connection *c, const QString &text, bool droppable)
{
    if (c->closed)
        return false;
    // Probes collect their text here; the buffer limit and the frame count do not apply.
    if (c->outbox) {
        c->outbox->append(text);
        return true;
    }
    // With more than 4 MiB already queued, a tick or bar push is counted in dropped and skipped,
    // and any other message aborts the socket.
    if (c->socket->bytesToWrite() > kMaxBufferedBytes) {
        if (droppable) {
            ++c->dropped;
            return false;
        }
        // A reader this far behind would only grow the server: let it reconnect and resync.
        qCInfo(lcSim) << "Closing a WebSocket of account" << c->accountId << "that stopped reading (" << c->socket->bytesToWrite() << "bytes waiting )";
        c->socket->abort();
        return false;
    }
    c->socket->sendTextMessage(text);
    // Counts only frames handed to real sockets.
    ++m_framesSent;
    return true;
}

void WsHub::handleProbeText(Probe &probe, const QString &text)
{
    // A stack Connection with no socket and no token; onText replies into probe.outbox through
    // send.
    Connection c{nullptr, probe.accountId, QString(), {}, 0, false, &probe.outbox};
    onText(&c, text);
    probe.topicCount = int(c.topics.size());
    // A probe lives for one message: leave no pointer to it behind.
    for (const QString &t : std::as_const(c.topics)) {
        auto it = m_subscribers.find(t);
        if (it != m_subscribers.end()) {
            it->remove(&c);
            if (it->isEmpty())
                m_subscribers.erase(it);
        }
    }
}

void WsHub::sendJson(Connection *c, const QJsonObject &msg)
{
    // Replies are never droppable, so a full buffer closes the socket instead of silently losing
    // the reply.
    send(c, compact(msg));
}

void WsHub::onText(Connection *c, const QString &text)
{
    QJsonParseError pe;
    // Any JSON that is not an object, such as an array or a number, is answered as malformed.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        sendJson(c, QJsonObject{{QStringLiteral("op"), QStringLiteral("error")},
                                {QStringLiteral("code"), QStringLiteral("INVALID_FORMAT")},
                                {QStringLiteral("error"), QStringLiteral("Malformed message: expected a JSON object")}});
        return;
    }
    const QJsonObject msg = doc.object();
    const QString op = msg.value(QStringLiteral("op")).toString();
    if (op == QLatin1String("ping")) {
        // With pings switched off by fault injection, a ping gets no reply at all, so the client
        // sees only silence.
        if (!m_answerPings)
            return;
        QJsonObject pong{{QStringLiteral("op"), QStringLiteral("pong")}, {QStringLiteral("ts"), MarketFeed::nowMs()}};
        // The client's id is echoed back unchanged so the client can match the pong to its ping.
        if (msg.contains(QStringLiteral("id")))
            pong.insert(QStringLiteral("id"), msg.value(QStringLiteral("id")));
        sendJson(c, pong);
    } else if (op == QLatin1String("sub") || op == QLatin1String("unsub")) {
        handleSub(c, msg, op == QLatin1String("sub"));
    } else if (op == QLatin1String("pong") || op == QLatin1String("ack")) {
        // Answers to our own messages need nothing.
    } else {
        sendJson(c, QJsonObject{{QStringLiteral("op"), QStringLiteral("error")},
                                {QStringLiteral("code"), QStringLiteral("VALIDATION_ERROR")},
                                {QStringLiteral("error"), op.isEmpty() ? QStringLiteral("Missing op") : QStringLiteral("Unknown op: %1").arg(op.left(40))}});
    }
}

QString WsHub::topicProblem(const Connection *c, const QString &topic) const
{
    // Returns an empty string when the topic is allowed, otherwise the reason. tick:<symbol> and
    // ohlc or ohlc-final:<symbol>:<timeframe> are open to any account, while order:42 or
    // account:metrics:42 pass only for account 42.
    const QStringList parts = topic.split(QLatin1Char(':'));
    const QString kind = parts.value(0);
    if (kind == QLatin1String("tick") && parts.size() == 2)
        return m_catalog.indexOfCode(parts[1]) >= 0 ? QString() : QStringLiteral("unknown symbol");
    if ((kind == QLatin1String("ohlc") || kind == QLatin1String("ohlc-final")) && parts.size() == 3) {
        Timeframe tf;
        if (m_catalog.indexOfCode(parts[1]) < 0)
            return QStringLiteral("unknown symbol");
        return parseTimeframe(parts[2], tf) ? QString() : QStringLiteral("unknown timeframe");
    }
    QString idText;
    if ((kind == QLatin1String("position") || kind == QLatin1String("order") || kind == QLatin1String("trade")) && parts.size() == 2)
        idText = parts[1];
    else if (parts.size() == 3 && ((kind == QLatin1String("account") && parts[1] == QLatin1String("metrics"))
                                   || (kind == QLatin1String("positions") && parts[1] == QLatin1String("pnl"))))
        idText = parts[2];
    else
        return QStringLiteral("unknown topic");
    qint64 id = 0;
    // A non-canonical id such as 042 is reported as an unknown topic rather than as another
    // account's.
    if (!canonicalId(idText, id))
        return QStringLiteral("unknown topic");
    return id == c->accountId ? QString() : QStringLiteral("not your account");
}

void WsHub::handleSub(Connection *c, const QJsonObject &msg, bool subscribe)
{
    const QJsonValue topicsValue = msg.value(QStringLiteral("topics"));
    // A missing or non-array topics field, or one with more than 500 entries, rejects the whole
    // message and leaves subscriptions unchanged.
    if (!topicsValue.isArray() || topicsValue.toArray().size() > kMaxTopicsPerMessage) {
        sendJson(c, QJsonObject{{QStringLiteral("op"), QStringLiteral("error")},
                                {QStringLiteral("code"), QStringLiteral("VALIDATION_ERROR")},
                                {QStringLiteral("error"), QStringLiteral("topics must be a list of at most %1 texts").arg(kMaxTopicsPerMessage)}});
        return;
    }
    QJsonArray accepted;
    QJsonArray rejected;
    for (const QJsonValue &v : topicsValue.toArray()) {
        const QString topic = v.toString();
        // Non-strings and texts longer than 80 characters are rejected without being parsed.
        const QString problem = v.isString() && topic.size() <= 80 ? topicProblem(c, topic) : QStringLiteral("not a topic");
        if (!problem.isEmpty()) {
            rejected.append(QJsonObject{{QStringLiteral("topic"), v}, {QStringLiteral("reason"), problem}});
            continue;
        }
        // The cap blocks only new topics: at 4096 topics, re-subscribing one the connection
        // already has still passes.
        if (subscribe && !c->topics.contains(topic) && c->topics.size() >= kMaxTopicsPerConnection) {
            rejected.append(QJsonObject{{QStringLiteral("topic"), v}, {QStringLiteral("reason"), QStringLiteral("at most %1 topics per connection").arg(kMaxTopicsPerConnection)}});
            continue;
        }
        accepted.append(topic);
        if (subscribe) {
            // A repeated "sub" is harmless: the set holds each topic once.
            c->topics.insert(topic);
            m_subscribers[topic].insert(c);
        } else {
            // Unsubscribing a valid topic the connection never had is still acknowledged as
            // accepted.
            c->topics.remove(topic);
            auto it = m_subscribers.find(topic);
            if (it != m_subscribers.end()) {
                it->remove(c);
                // Empty sets are erased, so publish's lookup fails fast and the timers' scans see
                // only topics that have listeners.
                if (it->isEmpty())
                    m_subscribers.erase(it);
            }
        }
    }
    QJsonObject ack{{QStringLiteral("op"), QStringLiteral("ack")},
                    {QStringLiteral("for"), subscribe ? QStringLiteral("sub") : QStringLiteral("unsub")},
                    {QStringLiteral("topics"), accepted}};
    if (!rejected.isEmpty())
        ack.insert(QStringLiteral("rejected"), rejected);
    if (msg.contains(QStringLiteral("id")))
        ack.insert(QStringLiteral("id"), msg.value(QStringLiteral("id")));
    // The ack goes out before the snapshots below, so the client receives its ack first.
    sendJson(c, ack);
    if (subscribe) {
        // Snapshots are sent only for accepted topics.
        for (const QJsonValue &t : std::as_const(accepted))
            sendCurrent(c, t.toString());
    }
}

void WsHub::publish(const QString &topic, const QString &text)
{
    auto it = m_subscribers.constFind(topic);
    if (it == m_subscribers.constEnd())
        return;
    // Iterates a copy because send can abort a socket, and onClosed can then change this set.
    const QSet<Connection *> targets = *it;
    // Market data can be skipped for a slow reader; account events cannot.
    const bool droppable = topic.startsWith(QLatin1String("tick:")) || topic.startsWith(QLatin1String("ohlc"));
    for (Connection *c : targets)
        send(c, text, droppable);
}

void WsHub::publish(const QString &topic, const QJsonObject &data)
{
    // Skips building the JSON when no one listens on the topic.
    if (!m_subscribers.contains(topic))
        return;
    publish(topic, compact(QJsonObject{{QStringLiteral("op"), QStringLiteral("push")}, {QStringLiteral("topic"), topic}, {QStringLiteral("data"), data}}));
}

QString WsHub::tickMessage(const Tick &tick) const
{
    // Both mid and p carry the mid price; spreadBalance is always 0.5 in this message.
    const SymbolDef &def = m_catalog.at(tick.symbol);
    const int d = def.digits;
    // Hand-built: this is the hot path of the feed.
    return QStringLiteral("{\"op\":\"push\",\"topic\":\"tick:") + def.code + QStringLiteral("\",\"data\":{\"bid\":") + num(tick.bid, d)
        + QStringLiteral(",\"ask\":") + num(tick.ask, d) + QStringLiteral(",\"mid\":") + num(tick.mid, d) + QStringLiteral(",\"p\":") + num(tick.mid, d)
        + QStringLiteral(",\"spread\":") + QString::number(tick.spreadPoints) + QStringLiteral(",\"spreadBalance\":0.5,\"v\":")
        + QString::number(tick.volume) + QStringLiteral(",\"ts\":") + QString::number(tick.ts) + QStringLiteral("}}");
}

QJsonObject WsHub::barJson(int symbol, const Bar &b, int ver)
{
    // Prices are rounded by the symbol's price path. ver 0 marks a live, still-changing bar, and 1
    // a finished bar as onMinuteClosed sends it.
    PricePath &path = m_feed.path(symbol);
    return QJsonObject{{QStringLiteral("ts"), b.ts},
                       {QStringLiteral("o"), path.round(b.o)},
                       {QStringLiteral("h"), path.round(b.h)},
                       {QStringLiteral("l"), path.round(b.l)},
                       {QStringLiteral("c"), path.round(b.c)},
                       {QStringLiteral("v"), b.v},
                       {QStringLiteral("ver"), ver}};
}

void WsHub::sendCurrent(Connection *c, const QString &topic)
{
    // A fresh subscriber sees the current price and bar at once instead of waiting for the
    // next tick of a quiet symbol.
    const QStringList parts = topic.split(QLatin1Char(':'));
    const int idx = m_catalog.indexOfCode(parts.value(1));
    if (idx < 0)
        return;
    Timeframe tf;
    // Only tick and live ohlc topics get a snapshot; ohlc-final and account topics send nothing
    // here.
    if (parts.value(0) == QLatin1String("tick")) {
        send(c, tickMessage(m_feed.quote(idx)));
    } else if (parts.value(0) == QLatin1String("ohlc") && parseTimeframe(parts.value(2), tf)) {
        // The live bar is taken at the time of the last quote, matching what the next tick push
        // would be built from.
        const Tick last = m_feed.quote(idx);
        sendJson(c, QJsonObject{{QStringLiteral("op"), QStringLiteral("push")},
                                {QStringLiteral("topic"), topic},
                                {QStringLiteral("data"), barJson(idx, m_feed.liveBar(idx, tf, last.ts), 0)}});
    }
}

void WsHub::onTick(const Tick &tick)
{
    const SymbolDef &def = m_catalog.at(tick.symbol);
    const QString topic = QStringLiteral("tick:") + def.code;
    // Skips formatting when no one follows this symbol's ticks.
    if (m_subscribers.contains(topic))
        publish(topic, tickMessage(tick));
    // Each tick checks every timeframe, so one tick can produce one tick push plus one bar push
    // per subscribed timeframe.
    for (Timeframe tf : kAllTimeframes) {
        const QString t = QStringLiteral("ohlc:%1:%2").arg(def.code, QLatin1String(timeframeCode(tf)));
        if (m_subscribers.contains(t))
            publish(t, barJson(tick.symbol, m_feed.liveBar(tick.symbol, tf, tick.ts), 0));
    }
}

void WsHub::onMinuteClosed(qint64 closedMinute)
{
    // closedMinute is the start of the minute that just ended, so boundary is its end. For a
    // five-minute step of 300000: when the minute starting at 240000 closes, boundary 300000 is a
    // multiple of the step and the bar starting at 0 is published; at boundary 360000 nothing is
    // sent.
    const qint64 boundary = closedMinute + 60'000;
    QList<QString> topics;
    // Keys are collected first, since publish may change m_subscribers while it runs.
    for (auto it = m_subscribers.constBegin(); it != m_subscribers.constEnd(); ++it) {
        if (it.key().startsWith(QLatin1String("ohlc-final:")))
            topics.append(it.key());
    }
    for (const QString &topic : topics) {
        const QStringList parts = topic.split(QLatin1Char(':'));
        Timeframe tf;
        const int idx = m_catalog.indexOfCode(parts.value(1));
        if (idx < 0 || !parseTimeframe(parts.value(2), tf))
            continue;
        const qint64 step = timeframeMs(tf);
        // Only timeframes whose period ends exactly at this boundary publish a final bar.
        if (boundary % step != 0)
            continue;
        publish(topic, barJson(idx, m_feed.path(idx).bar(tf, boundary - step), 1));
    }
}

void WsHub::pushMetrics()
{
    QSet<qint64> accounts;
    for (auto it = m_subscribers.constBegin(); it != m_subscribers.constEnd(); ++it) {
        // mid(16) cuts off the 16-character "account:metrics:" prefix; only canonical ids were
        // accepted, so the parse yields the account id.
        if (it.key().startsWith(QLatin1String("account:metrics:")))
            accounts.insert(it.key().mid(16).toLongLong());
    }
    for (qint64 id : accounts) {
        publish(QStringLiteral("account:metrics:%1").arg(id),
                QJsonObject{{QStringLiteral("type"), QStringLiteral("account_metrics")}, {QStringLiteral("metrics"), m_engine.metrics(id)}});
    }
}

void WsHub::pushPnl()
{
    // The P&L topic needs no "sub": every connection of the account receives it.
    QHash<qint64, QList<Connection *>> byAccount;
    // Groups connections by account, so each account's P&L is fetched once per 250 ms round.
    for (Connection *c : std::as_const(m_connections))
        byAccount[c->accountId].append(c);
    const qint64 now = MarketFeed::nowMs();
    for (auto it = byAccount.constBegin(); it != byAccount.constEnd(); ++it) {
        const QJsonObject all = m_engine.pnl(it.key());
        const QJsonObject previous = m_lastPnl.value(it.key());
        QJsonObject updates;
        for (auto p = all.constBegin(); p != all.constEnd(); ++p) {
            // Only entries whose value differs from the previous round go out; if one position's
            // value changed, updates holds just that key.
            if (previous.value(p.key()) != p.value())
                updates.insert(p.key(), p.value());
        }
        // Stored even when nothing changed, so the next round compares against this one.
        m_lastPnl.insert(it.key(), all);
        if (updates.isEmpty())
            continue;
        const QString topic = QStringLiteral("positions:pnl:%1").arg(it.key());
        const QString text = compact(QJsonObject{{QStringLiteral("op"), QStringLiteral("push")},
                                                 {QStringLiteral("topic"), topic},
                                                 {QStringLiteral("data"), QJsonObject{{QStringLiteral("type"), QStringLiteral("delta")},
                                                                                      {QStringLiteral("updates"), updates},
                                                                                      {QStringLiteral("ts"), now}}}});
        for (Connection *c : it.value())
            send(c, text);
    }
    // Accounts left with no connection lose their stored snapshot, so after a reconnect every
    // current entry differs and is sent again.
    for (auto it = m_lastPnl.begin(); it != m_lastPnl.end();)
        it = byAccount.contains(it.key()) ? std::next(it) : m_lastPnl.erase(it);
}

void WsHub::pushPnlPing()
{
    // Every connection gets a ping on its account's P&L topic each second, whatever its
    // subscriptions.
    const qint64 now = MarketFeed::nowMs();
    const QList<Connection *> all = m_connections.values();
    for (Connection *c : all) {
        const QString topic = QStringLiteral("positions:pnl:%1").arg(c->accountId);
        send(c, compact(QJsonObject{{QStringLiteral("op"), QStringLiteral("push")},
                                    {QStringLiteral("topic"), topic},
                                    {QStringLiteral("data"), QJsonObject{{QStringLiteral("type"), QStringLiteral("ping")}, {QStringLiteral("ts"), now}}}}));
    }
}

int WsHub::dropAll()
{
    // Walks a copy because each abort can run onClosed, which removes entries; the returned count
    // is the number of connections before the drop.
    const QList<Connection *> all = m_connections.values();
    for (Connection *c : all)
        c->socket->abort();
    return int(all.size());
}

int WsHub::sendMalformed()
{
    // Sends a truncated JSON text to each connection; the returned count includes connections for
    // which send returned false.
    const QList<Connection *> all = m_connections.values();
    for (Connection *c : all)
        send(c, QStringLiteral("{\"op\":\"push\",\"topic\":"));
    return int(all.size());
}
