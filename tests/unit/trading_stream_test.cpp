/*
 * Drives TradingStream and PositionPnl through a fake websocket and checks what they subscribe to,
 * hold, publish and play. StreamFixture logs in account 7, points WsConnection at FakeWsFactory
 * and opens the fake socket. It also swaps the sound backend for one that records each played file
 * name in `played`. Server pushes go in through the last fake socket's serverSends, wrapped as
 * {op, topic, data}. The tests then read the stream's lists, the bus, the connection's
 * subscriptions and handler counts, and the fake clock. The stream sends no account subscriptions
 * until loadInitialPositions runs, so nearly every test calls it before pushing.
 */
#include "FakeWsSocket.h"
#include "TestSupport.h"

#include <client/app/FirstFrame.h>
#include <client/app/SoundCache.h>
#include <client/records/RecordReaders.h>
#include <client/records/TradingEvents.h>
#include <client/realtime/PositionPnl.h>
#include <client/realtime/TradingStream.h>
#include <client/realtime/WsConnection.h>
#include <client/session/AuthStore.h>

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace qb;

namespace {

// A sound clip that plays nothing: each play appends the clip's file name to the shared log, so
// tests can compare which sounds went off and in what order.
class CountingClip final : public SoundClip
{
public:
    CountingClip(QStringList &log, QString path)
        : m_log(log)
        , m_path(std::move(path))
    {
    }
    bool play(double, double, QString *) override
    {
        // section('/', -1) keeps the text after the last slash, so a path ending in "/error.wav"
        // is logged as "error.wav", the form the expectations compare against.
        m_log << m_path.section('/', -1);
        return true;
    }

private:
    // A reference to the test's list: the list must outlive every clip the backend hands out.
    QStringList &m_log;
    QString m_path;
};

// A backend that never opens a file: each load succeeds with a CountingClip for the given path, so
// every registered sound can be cached and its plays recorded.
class CountingBackend final : public SoundBackend
{
public:
    explicit CountingBackend(QStringList &log)
        : m_log(log)
    {
    }
    std::unique_ptr<SoundClip> load(const QString &path, QString *) override { return std::make_unique<CountingClip>(m_log, path); }

private:
    QStringList &m_log;
};

// Each test gets a window whose account 7 is logged in and whose live connection is already open
// on a fake socket.
struct StreamFixture : ::testing::Test
{
    test::Window window{nullptr};
    test::FakeWsFactory sockets;
    QStringList played;
    WsConnection *ws = nullptr;

    // The backend is swapped right after the default sounds are registered and before the stream
    // exists, so any sound the stream plays lands in `played`. The socket factory is set before
    // connect, so the dial reaches a fake socket that sockets.last() returns.
    void SetUp() override
    {
        window.ctx->sounds().registerDefaultSounds();
        window.ctx->sounds().setBackend(std::make_unique<CountingBackend>(played));
        login(7);
        ws = &WsConnection::use(*window.ctx);
        ws->setSocketFactory(sockets.factory());
        ws->connect("wss://srv.example/app/ws?token=x");
        // Completes the fake handshake, so the subscribe messages sent later are recorded on this
        // socket's `sent` list.
        sockets.last().serverOpens();
    }
    void login(int accountId)
    {
        // The user id becomes the account part of every topic ("position:7", "order:7", ...);
        // calling it again with another id is how the switch test changes account.
        window.ctx->store<AuthStore>().patch({{"loggedUser", QJsonObject{{"id", accountId}}}, {"token", QString("tok-%1").arg(accountId)}});
    }
    TradingStream &stream() { return TradingStream::use(*window.ctx); }
    void push(const QString &topic, const QJsonObject &data)
    {
        // Wraps `data` in the push envelope the connection reads and hands on to the handlers
        // registered for `topic`.
        sockets.last().serverSends(QJsonObject{{"op", "push"}, {"topic", topic}, {"data", data}});
    }
    // A position record as the server sends it; side 1 reads as a buy, and the open default is
    // what puts its symbol's tick topic on the subscription list.
    static QJsonObject position(int id, const QString &symbol, const QString &status = "open")
    {
        return {{"position_id", id}, {"symbol", symbol}, {"status", status}, {"side", 1}, {"qty", 0.1}};
    }
    // Always on topic "position:7", so it only reaches the stream while account 7 is logged in.
    void positionEvent(const QString &type, const QJsonObject &p) { push("position:7", {{"type", type}, {"position", p}}); }
    /// The server's positions list, as the positions panel reads it.
    static QList<Position> snapshot(const QJsonArray &list) { return readPositions(list); }
};

} // namespace

// Sound files must not load while the window is still on its way to the screen. Creating the
// stream and running the event loop leave them uncached; only showing the top-level widget lets
// the cache fill, and loading plays nothing.
TEST(TradingStreamSounds, LoadOnlyOnceTheWindowHasPaintedItsFirstFrame)
{
    test::Window window{nullptr};
    QWidget top;
    top.resize(320, 200);
    window.ctx->setWindow(&top);
    QStringList played;
    window.ctx->sounds().registerDefaultSounds();
    window.ctx->sounds().setBackend(std::make_unique<CountingBackend>(played));
    TradingStream::use(*window.ctx);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.ctx->sounds().isCached("success")) << "the audio stack is not on the first frame's path";
    top.show();
    // Waits up to 10 s of real time, because the load follows the shown widget's first frame
    // rather than the fake scheduler.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.ctx->sounds().isCached("success"); }, 10000));
    EXPECT_TRUE(window.ctx->sounds().isCached("error"));
    EXPECT_TRUE(played.isEmpty());
}

TEST_F(StreamFixture, SubscribesAfterTheSnapshotWithTheTrackerOnTheSide)
{
    EXPECT_FALSE(stream().isSubscribed()); // waits for the snapshot
    // Position 2 is closed, so only position 1's symbol gets a tick subscription.
    stream().loadInitialPositions(snapshot({position(1, "EURUSD"), position(2, "XAUUSD", "closed")}));
    EXPECT_TRUE(stream().isSubscribed());
    const auto subs = sockets.last().topicsOf("sub");
    // One tick subscription plus the four account topics; anything after them is not checked.
    ASSERT_GE(subs.size(), 5);
    EXPECT_EQ(subs[0], QStringList{"tick:EURUSD"}); // quotes of open positions only
    // The account topics go out one per message, in this order, after the tick topic.
    EXPECT_EQ(subs.mid(1, 4), (QList<QStringList>{{"position:7"}, {"order:7"}, {"trade:7"}, {"account:metrics:7"}}));
    EXPECT_FALSE(ws->subscriptions().contains("positions:pnl:7")); // pushed without a "sub"
    EXPECT_EQ(ws->handlerCount("positions:pnl:7"), 1);
    EXPECT_EQ(stream().openPositions().size(), 1);
    EXPECT_FALSE(stream().hasMetrics());
    // Before any metrics push the figures are zero and hasMetrics is false, so a zero equity here
    // does not mean an empty account.
    EXPECT_EQ(stream().accountMetrics().equity, 0.0);
    EXPECT_FALSE(stream().accountMetrics().marginLevel); // no margin in use before the first figures
}

TEST_F(StreamFixture, PositionEventsSoundsAndQuotes)
{
    QStringList names; // every event, so an unexpected one shows
    QList<PositionSlTpUpdated> updates;
    QStringList closed;
    QObject listener;
    auto &bus = window.ctx->bus();
    bus.subscribeNames(&listener, [&](const QString &name) { names << name; });
    bus.subscribe<PositionSlTpUpdated>(&listener, [&](const PositionSlTpUpdated &e) { updates << e; });
    bus.subscribe<PositionClosed>(&listener, [&](const PositionClosed &e) { closed << e.positionId; });
    // An empty snapshot still starts the subscriptions, so the pushes below are heard.
    stream().loadInitialPositions(QList<Position>{});
    positionEvent("position.opened", position(10, "EURUSD"));
    positionEvent("position.opened", position(11, "EURUSD"));
    // Each open plays the success clip, one per event.
    EXPECT_EQ(played, (QStringList{"success.mp3", "success.mp3"}));
    EXPECT_TRUE(ws->subscriptions().contains("tick:EURUSD"));

    QJsonObject updated = position(10, "EURUSD");
    updated.insert("sl", 1.05);
    // Only the stop loss changes. `names` holding nothing but the SL/TP event shows that no other
    // event fired.
    positionEvent("position.updated", updated);
    ASSERT_EQ(names, QStringList{"position:sl-tp-updated"});
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates[0].positionId, "10");
    EXPECT_EQ(updates[0].stopLoss, LevelChange::set(1.05));
    EXPECT_EQ(updates[0].takeProfit, LevelChange::removed()); // the record holds none

    // A loss of one cent plays the error sound; no tracker figure counts as no loss.
    push("positions:pnl:7", {{"type", "delta"}, {"ts", double(window.scheduler->now())},
                             {"updates", QJsonObject{{"10", QJsonObject{{"pnl", -0.01}}}}}});
    positionEvent("position.closed", position(10, "EURUSD", "closed"));
    // The tracked loss picks the error clip for position 10's close.
    EXPECT_EQ(played.last(), "error.wav");
    EXPECT_EQ(names.last(), "position:closed");
    EXPECT_EQ(closed, QStringList{"10"});
    EXPECT_TRUE(ws->subscriptions().contains("tick:EURUSD")); // position 11 still trades it
    positionEvent("position.closed", position(11, "EURUSD", "closed"));
    EXPECT_EQ(played.last(), "success.mp3");
    // The last open position on EURUSD is gone, so its tick topic is unsubscribed.
    EXPECT_FALSE(ws->subscriptions().contains("tick:EURUSD"));
    EXPECT_TRUE(stream().positions().isEmpty());
    // An event type the stream does not know changes nothing: position 12 is not added.
    positionEvent("position.mystery", position(12, "GBPUSD"));
    EXPECT_TRUE(stream().positions().isEmpty());
}

TEST_F(StreamFixture, OrdersTradesAndMetrics)
{
    stream().loadInitialPositions(QList<Position>{});
    push("order:7", {{"order_id", 99}, {"status", "rejected"}, {"reason", "Not enough free margin"}});
    push("order:7", {{"order_id", 100}, {"status", "working"}});
    // Only the rejection plays a sound; the working order is silent.
    EXPECT_EQ(played, QStringList{"error.wav"});
    EXPECT_EQ(stream().orders().size(), 2);
    // 29999 ms after the rejection both orders are still held; one more millisecond, 30000 ms in
    // all, drops the rejected one.
    window.scheduler->advance(29999);
    EXPECT_EQ(stream().orders().size(), 2);
    window.scheduler->advance(1);
    EXPECT_EQ(stream().orders().size(), 1); // the working order stays
    EXPECT_EQ(stream().getOrdersByStatus(OrderStatus::Unknown).size(), 1); // "working" is no state the client knows

    // 101 trades pushed: the list keeps 100, newest first, so trade 101 leads and trade 1 is the
    // one dropped, leaving 2 last.
    for (int i = 1; i <= 101; ++i)
        push("trade:7", {{"trade_id", i}});
    EXPECT_EQ(stream().trades().size(), 100);
    EXPECT_EQ(stream().trades().first().toObject().value("trade_id").toInt(), 101);
    EXPECT_EQ(stream().trades().last().toObject().value("trade_id").toInt(), 2);

    // A metrics push of another type is ignored: its equity 1 is not taken and the update time
    // stays 0.
    push("account:metrics:7", {{"type", "something_else"}, {"metrics", QJsonObject{{"equity", 1}}}});
    EXPECT_EQ(stream().metricsLastUpdate(), 0);
    push("account:metrics:7", {{"type", "account_metrics"}, {"metrics", QJsonObject{{"equity", 10250.5}, {"currency", "USD"}}}});
    EXPECT_EQ(stream().accountMetrics().equity, 10250.5);
    // The update time is the fake scheduler's clock at the push.
    EXPECT_EQ(stream().metricsLastUpdate(), window.scheduler->now());
}

TEST_F(StreamFixture, OrderEventsAreHeldAsSentAndPassedOnForTheirAccountOnly)
{
    QList<OrderEventArrived> heard;
    QObject listener;
    window.ctx->bus().subscribe<OrderEventArrived>(&listener, [&](const OrderEventArrived &e) { heard << e; });
    stream().loadInitialPositions(QList<Position>{});
    // A full order record; it becomes the held order for id 5.
    push("order:7", {{"order_id", 5}, {"symbol", "EURUSD"}, {"side", "sell"}, {"qty", 0.2}, {"type", "limit"},
                     {"limit_price", 1.2}, {"status", "pending"}});
    push("order:7", {{"order_id", 5}, {"status", "triggered"}}); // a state change keeps what the order was
    push("order:7", {{"order_id", 6}, {"status", "pending"}});   // nothing is made up for an order never seen
    push("order:7", {{"order_id", 8}, {"account_id", 12}, {"status", "pending"}}); // not this topic's account
    push("order:7", {{"order_id", 9}, {"status", "pending"}, {"qty", "lots"}});   // unreadable

    // Held are order 5, updated in place to triggered, and order 6 with no record; orders 8 and 9
    // are not held.
    const QList<OrderUpdate> held = stream().orders();
    ASSERT_EQ(held.size(), 2);
    ASSERT_TRUE(held[0].order);
    EXPECT_EQ(held[0].status, OrderStatus::Triggered);
    EXPECT_EQ(held[0].order->status, OrderStatus::Triggered);
    EXPECT_EQ(held[0].order->side, Side::Sell);
    EXPECT_DOUBLE_EQ(held[0].order->volume, 0.2);
    EXPECT_FALSE(held[1].order);

    // The holders of the account's orders hear each one as it came, and of the one that was lost.
    ASSERT_EQ(heard.size(), 4);
    for (const OrderEventArrived &e : heard)
        EXPECT_EQ(e.accountId, "7");
    // Unlike held[0], the event keeps the bare status change; the merge happens only in what the
    // stream holds.
    EXPECT_FALSE(heard[1].update->order) << "the status change is passed on as it came";
    EXPECT_EQ(heard[2].update->id, "6");
    // The unreadable event arrives with no update, so listeners learn one was lost without being
    // handed guessed fields.
    EXPECT_FALSE(heard[3].update);
}

TEST_F(StreamFixture, AccountSwitchLetsGoOfTheOldAccountFirst)
{
    stream().loadInitialPositions(snapshot({position(1, "EURUSD")}));
    // A trade on the old account, so that clearing the trade list on the switch can be seen.
    push("trade:7", {{"trade_id", 1}});
    // Messages sent before the switch are skipped when the order of sends is read below.
    const int sentBefore = int(sockets.last().sent.size());

    // Logging in account 12 is the switch: the stream drops account 7's positions and trades and
    // waits for a new snapshot.
    login(12);
    EXPECT_TRUE(stream().positions().isEmpty());
    EXPECT_TRUE(stream().trades().isEmpty());
    EXPECT_FALSE(stream().isSubscribed()); // waits for the new snapshot
    stream().loadInitialPositions(snapshot({position(5, "GBPUSD")}));

    QStringList order;
    // Flattens every message sent since the switch into "op topic" strings, one per topic, in
    // sending order.
    for (int i = sentBefore; i < sockets.last().sent.size(); ++i) {
        const QJsonObject m = sockets.last().sent[i];
        for (const auto &t : m.value("topics").toArray())
            order << m.value("op").toString() + " " + t.toString();
    }
    const auto firstSub12 = order.indexOf("sub position:12");
    ASSERT_GE(firstSub12, 0);
    // Each of account 7's topics must be unsubscribed, and before account 12's first subscription.
    for (const char *old : {"unsub position:7", "unsub order:7", "unsub trade:7", "unsub account:metrics:7"}) {
        const auto at = order.indexOf(old);
        EXPECT_GE(at, 0) << old;
        EXPECT_LT(at, firstSub12) << old;
    }
    // The tracker's handler moves from account 7's topic to account 12's.
    EXPECT_EQ(ws->handlerCount("positions:pnl:7"), 0);
    EXPECT_EQ(ws->handlerCount("positions:pnl:12"), 1);
    // A late push of the old account reaches nobody.
    push("trade:7", {{"trade_id", 2}});
    EXPECT_TRUE(stream().trades().isEmpty());
}

TEST_F(StreamFixture, TrackerHealthAndBadMessages)
{
    // The tracker for account 7, made by use() if it does not exist yet.
    PositionPnl *tracker = PositionPnl::use(*window.ctx, "7");
    ASSERT_NE(tracker, nullptr);
    EXPECT_FALSE(tracker->isHealthy()); // not subscribed
    tracker->subscribe();
    EXPECT_TRUE(tracker->isHealthy()); // nothing arrived yet
    // A second use() for the same account returns the same tracker.
    EXPECT_EQ(PositionPnl::use(*window.ctx, "7"), tracker);

    const qint64 now = window.scheduler->now();
    struct Case
    {
        qint64 deltaAge, pingAge;
        bool healthy;
    };
    // Each case pushes a delta and a ping stamped so many ms in the past. A 1.5 s old delta is
    // healthy even with a 6 s old ping, and a 2.5 s old delta with that ping is not. A 4 s old
    // ping keeps a 9 s old delta healthy.
    for (const Case c : {Case{1500, 6000, true}, Case{2500, 6000, false}, Case{9000, 4000, true}}) {
        // Clears the figures first, so each case is judged on its own two pushes.
        tracker->clearAllPnL();
        push("positions:pnl:7", {{"type", "delta"}, {"ts", double(now - c.deltaAge)}, {"updates", QJsonObject{}}});
        push("positions:pnl:7", {{"type", "ping"}, {"ts", double(now - c.pingAge)}});
        EXPECT_EQ(tracker->isHealthy(), c.healthy) << c.deltaAge << "/" << c.pingAge;
        // The latency reported is the age of the last delta, not of the ping.
        EXPECT_EQ(tracker->dataLatency(), c.deltaAge);
    }
    const QJsonObject before = tracker->getStats();
    // A push whose data is a string, then one without a type: neither may change the tracker's
    // statistics.
    sockets.last().serverSends(QJsonObject{{"op", "push"}, {"topic", "positions:pnl:7"}, {"data", "nonsense"}});
    push("positions:pnl:7", {{"no_type", true}});
    EXPECT_EQ(tracker->getStats(), before);

    // Another account gets its own tracker, named by its account id.
    PositionPnl *other = PositionPnl::use(*window.ctx, "12");
    EXPECT_NE(other, nullptr);
    EXPECT_EQ(other->accountId(), "12");
}
