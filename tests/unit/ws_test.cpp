/*
 * Tests the realtime WebSocket connection against a socket factory the test controls and a
 * scheduler whose clock moves only when the test advances it. The fixture obtains one connection
 * per test from the window's context and installs the factory before any connect, so every socket
 * the connection opens lands in `sockets` and can be opened, closed or fed frames by hand. The
 * tests cover URL building and token redaction, batching of pending subscriptions, per-topic
 * handler counting, back-off and reconnect timing, heartbeat latency and pong timeouts, survival
 * of bad frames and throwing handlers, and the typed readers for ticks, bars and P&L.
 */
#include "FakeWsSocket.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <client/realtime/WsConnection.h>

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace qb;

namespace {

// Per-test state: the connection, the sockets it has opened and counts of its connect and
// disconnect callbacks.
struct WsFixture : ::testing::Test
{
    test::Window window{nullptr};
    test::FakeWsFactory sockets;
    // Points at the connection returned by reference from `WsConnection::use`; the fixture never
    // deletes it.
    WsConnection *ws = nullptr;
    // Raised by the option callbacks set in SetUp, so tests can check how many times each fired.
    int connectedCalls = 0, disconnectedCalls = 0;

    void SetUp() override
    {
        WsOptions options;
        options.url = "wss://srv.example/app/ws?token=t0k3n-abc";
        options.onConnected = [this] { ++connectedCalls; };
        options.onDisconnected = [this] { ++disconnectedCalls; };
        ws = &WsConnection::use(*window.ctx, options);
        // The factory has to be in place before any `connect`, otherwise the first socket would
        // not be one of the test's sockets.
        ws->setSocketFactory(sockets.factory());
    }
    // Moves the scheduler clock by `ms` milliseconds.
    void advance(qint64 ms) { window.scheduler->advance(ms); }
    // Dials and has the server accept at once, leaving the connection open on `sockets.last()`.
    void openFirst()
    {
        ws->connect();
        sockets.last().serverOpens();
    }
};

// `log` is captured by reference, so the list must outlive the handler; each push appends
// "name:x", where x is `data.x` read as text, e.g. `{"data":{"x":"1"}}` under "a" gives "a:1".
WsHandler recorder(QStringList &log, const QString &name)
{
    return makeWsHandler([&log, name](const QJsonObject &m) { log << name + ":" + m.value("data").toObject().value("x").toString(); });
}

} // namespace

TEST(WsUrl, BuiltFromServerAndToken)
{
    // An https scheme or a bare host:port both become wss; a trailing slash on the server is kept,
    // giving a double slash; an empty token drops the query; the token is inserted without
    // percent-encoding.
    const std::tuple<const char *, const char *, const char *> cases[] = {
        {"https://trade.example", "T", "wss://trade.example/app/ws?token=T"},
        {"trade.example:9443", "T", "wss://trade.example:9443/app/ws?token=T"},
        {"wss://trade.example/", "", "wss://trade.example//app/ws"},
        {"http://h", "a+b/c", "wss://h/app/ws?token=a+b/c"},
    };
    for (const auto &[server, token, url] : cases)
        EXPECT_EQ(WsConnection::buildWsUrl(server, token), url) << server;
    // Only the token's value is masked; the other query parameters stay as they were.
    EXPECT_EQ(WsConnection::redactedUrl("wss://h/app/ws?token=secret&x=1"), "wss://h/app/ws?token=***&x=1");
}

TEST_F(WsFixture, PendingTopicsGoOutInOneSubOnOpenAndHandlersAreHeldOnce)
{
    test::LogCapture capture;
    QStringList log;
    const WsHandler a = recorder(log, "a");
    ws->subscribe({"tick:EURUSD"}, a);
    // Waiting for the connection is normal: a debug line, not a warning.
    EXPECT_EQ(test::LogCapture::levelOf("suscripción pendiente"), QtDebugMsg);
    // Adding the same handler again for a topic it already holds does not add it a second time,
    // which is why `handlerCount` stays at 1.
    ws->subscribe({"tick:EURUSD", "tick:USDJPY"}, a);
    ws->subscribe({"position:7"});
    EXPECT_EQ(ws->handlerCount("tick:EURUSD"), 1);
    openFirst();
    EXPECT_EQ(connectedCalls, 1);
    // All three pending topics go out in one frame, in first-subscribed order, with the repeated
    // topic listed once.
    EXPECT_EQ(sockets.last().topicsOf("sub"), (QList<QStringList>{{"tick:EURUSD", "tick:USDJPY", "position:7"}}));

    ws->subscribe({"tick:EURUSD"}, a); // already there: still its own "sub"
    // Two "sub" frames now: the batch sent on open plus the one for the repeated topic.
    EXPECT_EQ(sockets.last().topicsOf("sub").size(), 2);

    sockets.last().serverSends(QJsonObject{{"op", "push"}, {"topic", "tick:EURUSD"}, {"data", QJsonObject{{"x", "1"}}}});
    // Exactly one entry, so a handler that was subscribed twice to a topic is called only once per
    // push.
    EXPECT_EQ(log, QStringList{"a:1"});
}

TEST_F(WsFixture, HandlersCountedPerTopic)
{
    QStringList log;
    const WsHandler a = recorder(log, "a"), b = recorder(log, "b");
    openFirst();
    ws->subscribe({"tick:EURUSD"}, a);
    ws->subscribe({"tick:EURUSD"}, b);
    ws->unsubscribe({"tick:EURUSD"}, a);
    // Removing one of two handlers keeps the topic on the server; no "unsub" is sent yet.
    EXPECT_TRUE(sockets.last().topicsOf("unsub").isEmpty());
    EXPECT_EQ(ws->subscriptions(), QStringList{"tick:EURUSD"});
    ws->unsubscribe({"tick:EURUSD"}, b);
    // The last handler leaving the topic is what sends the "unsub".
    EXPECT_EQ(sockets.last().topicsOf("unsub"), (QList<QStringList>{{"tick:EURUSD"}}));
    EXPECT_TRUE(ws->subscriptions().isEmpty());

    ws->subscribe({"x", "y"}, a);
    // Both topics leave in one "unsub" frame.
    ws->unsubscribe({"x", "y"}); // no handler: released at once with all handlers
    EXPECT_EQ(sockets.last().topicsOf("unsub").last(), (QStringList{"x", "y"}));
    EXPECT_EQ(ws->handlerCount("x"), 0);
}

TEST_F(WsFixture, BackOffThenKeepTryingAndResubscribeAfterReconnect)
{
    ws->subscribe({"tick:EURUSD", "order:7"});
    openFirst();
    sockets.failOnOpen = true;
    // From here every socket the factory opens fails straight away, so each retry shows up only as
    // one more entry in `sockets.sockets`.
    sockets.last().serverCloses();
    EXPECT_EQ(ws->state(), "disconnected");
    EXPECT_EQ(ws->reconnectCount(), 1);
    EXPECT_EQ(disconnectedCalls, 1);

    // Each failed attempt closes at once; the waits double up to the cap.
    for (const qint64 delay : {2000, 4000, 8000, 16000, 30000}) {
        // For each wait, one millisecond short of it must not dial, and the exact wait must dial
        // once.
        const size_t before = sockets.sockets.size();
        advance(delay - 1);
        EXPECT_EQ(sockets.sockets.size(), before) << delay;
        advance(1);
        EXPECT_EQ(sockets.sockets.size(), before + 1) << delay;
    }
    EXPECT_EQ(ws->attemptCount(), 5);
    // An outage longer than the back-off: it keeps trying at the longest wait.
    advance(10 * 60 * 1000);
    // One first socket, five back-off attempts and then 600000 / 30000 = 20 attempts at the 30000
    // ms cap.
    EXPECT_EQ(sockets.sockets.size(), 6u + 20u);
    EXPECT_EQ(ws->state(), "disconnected");

    // The user's "Reconnect" (or the network coming back) dials at once, and the open sends
    // every topic again in one "sub".
    sockets.failOnOpen = false;
    ws->reconnectNow();
    // `reconnectNow` dials without waiting for the pending back-off timer.
    EXPECT_EQ(sockets.sockets.size(), 27u);
    EXPECT_EQ(ws->state(), "reconnecting"); // the counter still shows the failed attempts
    sockets.last().serverOpens();
    // A successful open resets the failed-attempt count.
    EXPECT_EQ(ws->attemptCount(), 0);
    EXPECT_EQ(sockets.last().topicsOf("sub"), (QList<QStringList>{{"tick:EURUSD", "order:7"}}));
}

TEST_F(WsFixture, OwnClosesNeverReconnect)
{
    openFirst();
    ws->disconnect();
    // A close the client asks for is marked as such and is not counted as a reconnect.
    EXPECT_TRUE(sockets.sockets.front()->closedByClient);
    advance(120000);
    EXPECT_EQ(sockets.sockets.size(), 1u);
    EXPECT_EQ(ws->reconnectCount(), 0);

    // A new address while connected: the old socket goes quietly, the new one gets the topics.
    ws->subscribe({"tick:GBPUSD"});
    ws->connect("wss://other.example/app/ws?token=x");
    sockets.last().serverOpens();
    // Dialling a new address while connected replaces the socket without touching the reconnect
    // count.
    ws->connect("wss://third.example/app/ws?token=y");
    EXPECT_EQ(ws->state(), "connecting");
    EXPECT_EQ(ws->reconnectCount(), 0);
    sockets.last().serverOpens();
    EXPECT_EQ(sockets.last().openedUrl.host(), "third.example");
    EXPECT_EQ(sockets.last().topicsOf("sub"), (QList<QStringList>{{"tick:GBPUSD"}}));
    // 20000 ms is short of the 30000 ms ping interval, so no ping or timeout can add a socket
    // before the count is checked.
    advance(20000); // before the first heartbeat
    EXPECT_EQ(sockets.sockets.size(), 3u);
}

TEST_F(WsFixture, HeartbeatLatencyAndPongTimeout)
{
    openFirst();
    // With no latency samples the quality reads as the best level.
    EXPECT_EQ(ws->connectionQuality(), "excellent"); // no samples yet
    // A pong is only measured against a ping that was sent, so this one leaves the average at 0.
    sockets.last().serverSends(QJsonObject{{"op", "pong"}}); // no ping sent yet: no sample
    EXPECT_EQ(ws->averageLatency(), 0);

    advance(30000);
    ASSERT_EQ(sockets.last().sent.last().value("op").toString(), "ping");
    // The ping id is "ping-" followed by the scheduler time at which it was sent.
    EXPECT_EQ(sockets.last().sent.last().value("id").toString(), "ping-" + QString::number(window.scheduler->now()));
    advance(150);
    // The pong's id is not matched against the ping's; any pong after a ping gives a sample.
    sockets.last().serverSends(QJsonObject{{"op", "pong"}, {"id", "whatever"}});
    EXPECT_EQ(ws->latency(), 150);
    // 150 ms reads as "good", one step down from the level shown with no samples.
    EXPECT_EQ(ws->connectionQuality(), "good");
    // 30000 + 150 + 29850 = 60000 ms after the open, when the second ping goes out; the pong comes
    // 51 ms later.
    advance(29850);
    advance(51);
    sockets.last().serverSends(QJsonObject{{"op", "pong"}});
    EXPECT_EQ(ws->averageLatency(), 101); // (150 + 51) / 2 rounded half up
    advance(5000);
    // Now at 65051 ms, past the 5000 ms timeout of the second ping, which was answered.
    EXPECT_EQ(sockets.sockets.size(), 1u); // answered pings keep the connection

    // An unanswered ping rebuilds the connection on the same address after 5000 ms.
    advance(90000 - 65051); // the third ping, at 90000 ms after the open
    ASSERT_EQ(sockets.last().sent.last().value("id").toString(), "ping-" + QString::number(window.scheduler->now()));
    // No pong: one millisecond short of 5000 ms keeps the socket, and the full 5000 ms replaces
    // it.
    advance(4999);
    EXPECT_EQ(sockets.sockets.size(), 1u);
    advance(1);
    ASSERT_EQ(sockets.sockets.size(), 2u);
    EXPECT_TRUE(sockets.sockets.front()->closedByClient);
    EXPECT_EQ(ws->state(), "connecting");
    // The timeout rebuilds the connection on the same URL with a client close, and the reconnect
    // count stays at 0.
    EXPECT_EQ(ws->reconnectCount(), 0);
    EXPECT_EQ(sockets.last().openedUrl, sockets.sockets.front()->openedUrl);
}

TEST_F(WsFixture, BadFramesAndFailingHandlersAreSurvived)
{
    QStringList log;
    openFirst();
    // The first handler throws on every push; the second must still receive the frame.
    ws->subscribe({"t"}, makeWsHandler([](const QJsonObject &) { throw std::runtime_error("boom"); }));
    ws->subscribe({"t"}, recorder(log, "second"));
    // Empty text, broken JSON, a JSON array, a null, a push without a topic, an unknown op and a
    // non-text topic must all be dropped without closing the connection.
    for (const char *bad : {"", "{", "[1,2]", "null", "{\"op\":\"push\"}", "{\"op\":\"mystery\"}", "{\"op\":\"push\",\"topic\":5}"})
        sockets.last().serverSends(QString::fromLatin1(bad));
    sockets.last().serverSends(QJsonObject{{"op", "push"}, {"topic", "t"}, {"data", QJsonObject{{"x", "ok"}}}});
    EXPECT_EQ(log, QStringList{"second:ok"});
    EXPECT_TRUE(ws->isConnected());

    advance(1000);
    // Four frames parsed as JSON objects: the three object frames among the bad ones plus the good
    // push; the empty, broken, array and null frames are not counted.
    EXPECT_EQ(ws->messagesPerSecond(), 4); // only frames that parsed as records count
    // The last message time is when the good push arrived, one second before now.
    EXPECT_EQ(ws->lastMessageTime(), window.scheduler->now() - 1000);
}

TEST_F(WsFixture, NewAddressDuringBackOffStartsOverAndOversizedMessagesReconnect)
{
    openFirst();
    sockets.failOnOpen = true;
    sockets.last().serverCloses();
    advance(2000);
    // Attempts at 2000 and 4000 ms failed; the next back-off wait would be 8000 ms.
    advance(4000); // two failed attempts; the third waits 8 s
    EXPECT_EQ(ws->attemptCount(), 2);

    // Another server: the old wait and its count go, the new address is dialled at once.
    sockets.failOnOpen = false;
    const size_t before = sockets.sockets.size();
    ws->connect("wss://other.example/app/ws?token=t2");
    // A new address is dialled at once rather than waiting out the back-off.
    EXPECT_EQ(sockets.sockets.size(), before + 1);
    EXPECT_EQ(sockets.last().openedUrl.toString(), "wss://other.example/app/ws?token=t2");
    EXPECT_EQ(ws->attemptCount(), 0);
    sockets.last().serverOpens();
    advance(20000); // past the old 8 s wait, before the first ping
    // 20000 ms covers the cancelled 8000 ms wait yet is short of the first ping, so any extra
    // socket could only come from a stale back-off timer.
    EXPECT_EQ(sockets.sockets.size(), before + 1); // no stale timer dials again

    // A message over 1 MiB drops the connection, which comes back after the first wait.
    ws->subscribe({"tick:EURUSD"});
    // One character over `kMaxMessageBytes`, enough to make the client close the socket itself.
    sockets.last().serverSends(QString(int(WsConnection::kMaxMessageBytes) + 1, QLatin1Char(' ')));
    EXPECT_TRUE(sockets.last().closedByClient);
    EXPECT_EQ(ws->state(), "disconnected");
    // The attempt count was reset by the successful open, so the retry comes after the first 2000
    // ms wait.
    advance(2000);
    EXPECT_EQ(sockets.sockets.size(), before + 2);
    sockets.last().serverOpens();
    EXPECT_TRUE(ws->isConnected());
}

TEST_F(WsFixture, FrequentTopicsReadAsStructsMatchTheJsonReading)
{
    openFirst();
    // A handler that takes structs gets exactly what Qt's reading of the same frame gives.
    QList<std::pair<QString, SpreadCalculator::Tick>> ticks;
    QList<QJsonObject> general;
    // Three parts: a JSON callback, a tick callback given the symbol and the parsed tick, and an
    // empty third part.
    ws->subscribe({"tick:USDJPY"}, makeWsHandler(WsFrameHandler{[&](const QJsonObject &m) { general << m; },
                                                                [&](const QString &symbol, const SpreadCalculator::Tick &t) {
                                                                    ticks.append({symbol, t});
                                                                },
                                                                {}}));
    // Reordered keys, extra members, a price sent as text, nulls, a boolean, an integer too large
    // for 64-bit signed and empty data must each still read as a tick identical to `readTick`.
    const char *frames[] = {
        R"({"op":"push","topic":"tick:USDJPY","data":{"bid":151.204,"ask":151.216,"mid":151.21,"p":151.21,"spread":1.2,"spreadBalance":0.5,"v":7,"ts":1765800000013}})",
        R"({"data":{"ts":1765800000014,"bid":151,"ask":"151.3","p":151.2},"topic":"tick:USDJPY","op":"push","extra":[1,{"a":null}]})",
        R"({"op":"push","topic":"tick:USDJPY","data":{"mid":0,"p":-1.5e2,"spread":null,"spreadBalance":true,"v":18446744073709551615}})",
        R"({"op":"push","topic":"tick:USDJPY","data":{}})",
    };
    for (const char *frame : frames) {
        sockets.last().serverSends(QString::fromUtf8(frame));
        ASSERT_FALSE(ticks.isEmpty()) << frame;
        const auto [symbol, fast] = ticks.takeLast();
        const SpreadCalculator::Tick qt = SpreadCalculator::readTick(
            QJsonDocument::fromJson(frame).object().value("data").toObject());
        EXPECT_EQ(symbol, "USDJPY");
        // All fields are compared as doubles so one loop can check them with `EXPECT_DOUBLE_EQ`.
        const double got[] = {fast.bid, fast.ask, fast.mid, fast.price, fast.spread, fast.spreadBalance, fast.volume, fast.timestamp};
        const double want[] = {qt.bid, qt.ask, qt.mid, qt.price, qt.spread, qt.spreadBalance, qt.volume, qt.timestamp};
        for (size_t i = 0; i < std::size(got); ++i)
            EXPECT_DOUBLE_EQ(got[i], want[i]) << frame << " field " << i;
    }
    // Every one of the frames above went to the tick callback, none to the JSON callback.
    EXPECT_TRUE(general.isEmpty()); // no JSON handed out for frames that read as ticks

    // A frame whose data is not a tick record goes to the general form, whole.
    sockets.last().serverSends(QString::fromUtf8(R"({"op":"push","topic":"tick:USDJPY","data":[1,2]})"));
    ASSERT_EQ(general.size(), 1);
    EXPECT_EQ(general[0].value("data").toArray().size(), 2);
    EXPECT_TRUE(ticks.isEmpty());

    // Bars: plain numbers are read straight into a bar with its key; anything else (text,
    // a price missing) goes whole to the general form, which reads it as leniently as ever.
    QList<std::tuple<QString, bool, BarFrame>> bars;
    general.clear();
    WsFrameHandler barHandler;
    barHandler.json = [&](const QJsonObject &m) { general << m; };
    barHandler.bar = [&](const QString &key, bool finalTopic, const BarFrame &b) { bars.append({key, finalTopic, b}); };
    const WsHandler candles = makeWsHandler(std::move(barHandler));
    ws->subscribe({"ohlc:EURUSD:1m", "ohlc-final:EURUSD:1m"}, candles);
    sockets.last().serverSends(QString::fromUtf8(
        R"({"op":"push","topic":"ohlc:EURUSD:1m","data":{"ts":1765800000000.7,"o":1.1,"h":1.2,"l":1.0,"c":1.15,"v":3,"ver":0}})"));
    sockets.last().serverSends(QString::fromUtf8(
        R"({"op":"push","topic":"ohlc-final:EURUSD:1m","data":{"ts":1765800000000,"o":1.1,"h":1.25,"l":1.0,"c":1.2,"ver":1}})"));
    ASSERT_EQ(bars.size(), 2);
    EXPECT_EQ(std::get<0>(bars[0]), "EURUSD:1m");
    EXPECT_FALSE(std::get<1>(bars[0]));
    EXPECT_EQ(std::get<2>(bars[0]).time, 1765800000000);
    EXPECT_DOUBLE_EQ(std::get<2>(bars[0]).close, 1.15);
    EXPECT_DOUBLE_EQ(std::get<2>(bars[0]).volume, 3);
    EXPECT_FALSE(std::get<2>(bars[0]).closes);
    EXPECT_TRUE(std::get<1>(bars[1]));
    EXPECT_TRUE(std::get<2>(bars[1]).closes);
    // A bar without "v" reads with a volume of 0.
    EXPECT_DOUBLE_EQ(std::get<2>(bars[1]).volume, 0);
    EXPECT_TRUE(general.isEmpty());
    // A timestamp as text, a missing close and a version as text each prevent the direct reading,
    // so all three frames go to the JSON callback.
    for (const char *frame : {R"({"op":"push","topic":"ohlc:EURUSD:1m","data":{"ts":"1765800000000","o":1,"h":1,"l":1,"c":1}})",
                              R"({"op":"push","topic":"ohlc:EURUSD:1m","data":{"ts":1765800000000,"o":1,"h":1,"l":1}})",
                              R"({"op":"push","topic":"ohlc:EURUSD:1m","data":{"ts":1765800000000,"o":1,"h":1,"l":1,"c":1,"ver":"1"}})"})
        sockets.last().serverSends(QString::fromUtf8(frame));
    EXPECT_EQ(bars.size(), 2);
    EXPECT_EQ(general.size(), 3);
    ws->unsubscribe({"ohlc:EURUSD:1m", "ohlc-final:EURUSD:1m"}, candles);

    // Live P&L: figures as numbers or numeric text, entries that are not records skipped.
    QList<PnlFrame> pnl;
    QList<QMap<QString, PnlFigures>> figures;
    // Only the third part, the P&L callback, is set; the update ids arrive as byte views and are
    // copied into QStrings.
    ws->addHandler("positions:pnl:7", makeWsHandler(WsFrameHandler{{}, {}, [&](const PnlFrame &f) {
        pnl << f;
        QMap<QString, PnlFigures> byId;
        for (const auto &[id, values] : f.updates)
            byId.insert(QString::fromUtf8(id.data(), qsizetype(id.size())), values);
        figures << byId;
    }}));
    const char *delta =
        R"({"op":"push","topic":"positions:pnl:7","data":{"type":"delta","ts":1765800000100,"updates":{"91":{"mark":1.0831,"pnl":"-12.5","pnl_pct":" 0.25 ","exposure":"n/a","spread":1.4},"92":7,"93":{"change":-0.0002,"change_pct":"+1e-2"}}}})";
    sockets.last().serverSends(QString::fromUtf8(delta));
    ASSERT_EQ(pnl.size(), 1);
    EXPECT_EQ(pnl[0].type, PnlFrame::Type::Delta);
    EXPECT_EQ(pnl[0].timestamp, 1765800000100);
    // The map sorts its keys, so this checks that exactly "91" and "93" survived.
    ASSERT_EQ(figures[0].keys(), (QList<QString>{"91", "93"}));
    const QJsonObject updates = QJsonDocument::fromJson(delta).object().value("data").toObject().value("updates").toObject();
    for (const QString &id : {QString("91"), QString("93")}) {
        // Each figure read from the frame must equal what `PnlFigures` reads from Qt's parse of
        // the same entry.
        const PnlFigures want(updates.value(id).toObject());
        const PnlFigures &got = figures[0][id];
        EXPECT_EQ(got.mark, want.mark) << id.toStdString();
        EXPECT_EQ(got.spread, want.spread);
        EXPECT_EQ(got.change, want.change);
        EXPECT_EQ(got.changePct, want.changePct);
        EXPECT_EQ(got.pnl, want.pnl);
        EXPECT_EQ(got.pnlPct, want.pnlPct);
        EXPECT_EQ(got.exposure, want.exposure);
    }
    EXPECT_EQ(figures[0]["91"].pnl, -12.5);
    // "n/a" is not numeric, so exposure comes out empty rather than zero.
    EXPECT_FALSE(figures[0]["91"].exposure.has_value());
    // A "ping" frame still reaches the callback, carrying its type and timestamp.
    sockets.last().serverSends(QString::fromUtf8(R"({"op":"push","topic":"positions:pnl:7","data":{"type":"ping","ts":5}})"));
    ASSERT_EQ(pnl.size(), 2);
    EXPECT_EQ(pnl[1].type, PnlFrame::Type::Ping);
    EXPECT_EQ(pnl[1].timestamp, 5);
}
