// WebSocket protocol: authentication, sub/unsub/ping, ticks and the account topics.
#include "SimFixture.h"

namespace {

// Empty subclass that only gives these fixture tests their own suite name.
class SimWsTest : public SimFixture
{
};

// True when the message's "op" field equals the given name; a missing field reads as an empty
// string.
bool isOp(const QJsonObject &m, const char *op)
{
    return m.value(QStringLiteral("op")).toString() == QLatin1String(op);
}

TEST_F(SimWsTest, SubscribeAckPingPongAndTicks)
{
    SimWs ws(sim(), tokenOf(loginSeed(0)));
    ASSERT_TRUE(ws.isOpen());
    // An unknown symbol and a topic with no known prefix are both expected in the rejected list,
    // not as errors.
    const QJsonObject ack = ws.subscribe({QStringLiteral("tick:EURUSD"), QStringLiteral("tick:USDJPY"), QStringLiteral("tick:NOPE"), QStringLiteral("weird")});
    ASSERT_TRUE(isOp(ack, "ack"));
    // Only the two valid tick topics are acknowledged, in the order they were requested.
    EXPECT_EQ(ack.value(QStringLiteral("topics")).toArray(), (QJsonArray{QStringLiteral("tick:EURUSD"), QStringLiteral("tick:USDJPY")}));
    EXPECT_EQ(ack.value(QStringLiteral("rejected")).toArray().size(), 2);

    // The ping id is free text and must come back unchanged in the pong.
    ws.send(QJsonObject{{QStringLiteral("op"), QStringLiteral("ping")}, {QStringLiteral("id"), QStringLiteral("ping-1765000000000")}});
    const QJsonObject pong = ws.waitFor([](const QJsonObject &m) { return isOp(m, "pong"); });
    EXPECT_EQ(pong.value(QStringLiteral("id")).toString(), QStringLiteral("ping-1765000000000"));

    for (const char *code : {"EURUSD", "USDJPY"}) {
        const QJsonObject push = ws.waitForPush(QStringLiteral("tick:") + QLatin1String(code));
        ASSERT_FALSE(push.isEmpty()) << code;
        const QJsonObject t = push.value(QStringLiteral("data")).toObject();
        const double bid = t.value(QStringLiteral("bid")).toDouble();
        const double ask = t.value(QStringLiteral("ask")).toDouble();
        const double mid = t.value(QStringLiteral("mid")).toDouble();
        EXPECT_GT(bid, 0) << code;
        EXPECT_LT(bid, ask) << code;
        EXPECT_TRUE(mid >= bid && mid <= ask) << code;
        EXPECT_EQ(t.value(QStringLiteral("p")).toDouble(), mid);
        // The spread is in the terminal's points: raw spread divided by the pip size.
        const double pip = QLatin1String(code).contains(QLatin1String("JPY")) ? 0.01 : 0.0001;
        EXPECT_NEAR(t.value(QStringLiteral("spread")).toDouble(), (ask - bid) / pip, 0.06) << code;
        EXPECT_DOUBLE_EQ(t.value(QStringLiteral("spreadBalance")).toDouble(), 0.5);
        EXPECT_GT(t.value(QStringLiteral("v")).toDouble(), 0);
        EXPECT_GT(t.value(QStringLiteral("ts")).toInteger(), 1'700'000'000'000LL);
    }

    // Unsubscribed topics stop: after the unsub ack, a fresh sub/ack round trip proves the
    // server processed it, and no later EURUSD tick arrives while USDJPY keeps ticking.
    ws.send(QJsonObject{{QStringLiteral("op"), QStringLiteral("unsub")}, {QStringLiteral("id"), QStringLiteral("u1")}, {QStringLiteral("topics"), QJsonArray{QStringLiteral("tick:EURUSD")}}});
    const QJsonObject unack = ws.waitFor([](const QJsonObject &m) { return isOp(m, "ack") && m.value(QStringLiteral("id")).toString() == QLatin1String("u1"); });
    ASSERT_FALSE(unack.isEmpty());
    // Index of the first frame received after the unsubscribe ack; only frames from here on are
    // scanned for EURUSD.
    const qsizetype cut = ws.rawFrames().size();
    // Three more USDJPY ticks show the feed kept running long enough for a stray EURUSD tick to
    // have arrived.
    for (int i = 0; i < 3; ++i)
        ASSERT_FALSE(ws.waitForPush(QStringLiteral("tick:USDJPY")).isEmpty());
    for (qsizetype i = cut; i < ws.rawFrames().size(); ++i)
        EXPECT_FALSE(ws.rawFrames().at(i).contains(QLatin1String("tick:EURUSD")));
}

TEST_F(SimWsTest, SubscribersGetTheCurrentPriceAtOnce)
{
    // With the feed stopped, only the snapshot sent on subscription can arrive.
    ASSERT_EQ(http->admin("POST", QStringLiteral("/admin/market/rate"), QJsonObject{{QStringLiteral("ticks_per_second"), 0}}).status, 200);
    SimWs ws(sim(), tokenOf(loginSeed(0)));
    ws.subscribe({QStringLiteral("tick:XAUUSD"), QStringLiteral("ohlc:XAUUSD:15m")});
    const QJsonObject tick = ws.waitForPush(QStringLiteral("tick:XAUUSD"));
    const QJsonObject bar = ws.waitForPush(QStringLiteral("ohlc:XAUUSD:15m"));
    ASSERT_FALSE(tick.isEmpty());
    ASSERT_FALSE(bar.isEmpty());
    const double mid = tick.value(QStringLiteral("data")).toObject().value(QStringLiteral("mid")).toDouble();
    const QJsonObject b = bar.value(QStringLiteral("data")).toObject();
    // A 15-minute bar starts on a multiple of 900,000 ms.
    EXPECT_EQ(b.value(QStringLiteral("ts")).toInteger() % 900'000, 0);
    // The snapshot bar must contain the snapshot tick's mid price, so both come from the same
    // moment.
    EXPECT_LE(b.value(QStringLiteral("l")).toDouble(), mid);
    EXPECT_GE(b.value(QStringLiteral("h")).toDouble(), mid);
}

TEST_F(SimWsTest, BadFramesGetAnErrorAndTheConnectionSurvives)
{
    SimWs ws(sim(), tokenOf(loginSeed(0)));
    ASSERT_TRUE(ws.isOpen());
    // Invalid JSON, a JSON array, an unknown op, a missing op, and topics given as a string
    // instead of an array; each must give an error reply.
    const QString frames[] = {QStringLiteral("{not json"), QStringLiteral("[1,2]"), QStringLiteral("{\"op\":\"dance\"}"), QStringLiteral("{\"topics\":[]}"),
                              QStringLiteral("{\"op\":\"sub\",\"topics\":\"tick:EURUSD\"}")};
    for (const QString &f : frames) {
        ws.sendText(f);
        const QJsonObject err = ws.waitFor([](const QJsonObject &m) { return isOp(m, "error"); });
        EXPECT_FALSE(err.value(QStringLiteral("error")).toString().isEmpty()) << f.toStdString();
    }
    // A pong after all the bad frames shows the connection stayed open.
    ws.send(QJsonObject{{QStringLiteral("op"), QStringLiteral("ping")}, {QStringLiteral("id"), QStringLiteral("still-there")}});
    EXPECT_FALSE(ws.waitFor([](const QJsonObject &m) { return isOp(m, "pong"); }).isEmpty());

    // An oversized frame ends this connection only.
    ws.sendText(QStringLiteral("{\"op\":\"sub\",\"topics\":[\"") + QString(100 * 1024, QLatin1Char('x')) + QStringLiteral("\"]}"));
    ASSERT_TRUE(ws.waitClosed());
    EXPECT_EQ(ws.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    // A new connection opening at once shows that only the offending socket was closed, not the
    // server.
    SimWs next(sim(), tokenOf(loginSeed(0)));
    EXPECT_TRUE(next.isOpen());
}

TEST_F(SimWsTest, TokenIsCheckedOnConnect)
{
    const QString token = tokenOf(loginSeed(0));
    // An empty token, a short one and 64 zeros must each be refused with a policy-violation close.
    for (const QString &bad : {QString(), QStringLiteral("abc"), QString(64, QLatin1Char('0'))}) {
        SimWs ws(sim(), bad);
        EXPECT_TRUE(ws.waitClosed()) << bad.toStdString();
        EXPECT_EQ(ws.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    }
    // Logging out ends the session's open connections too, and no new one is accepted.
    SimWs open(sim(), token);
    ASSERT_TRUE(open.isOpen());
    // A second login of the same account gives a separate session and token that logout must not
    // affect.
    SimWs otherSession(sim(), tokenOf(loginSeed(0)));
    ASSERT_EQ(http->post(QStringLiteral("/app/acc/auth/logout"), QJsonValue::Undefined, token).status, 200);
    EXPECT_TRUE(open.waitClosed());
    EXPECT_EQ(open.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    // The logged-out token is refused on any later connect.
    SimWs revoked(sim(), token);
    EXPECT_TRUE(revoked.waitClosed());
    otherSession.send(QJsonObject{{QStringLiteral("op"), QStringLiteral("ping")}, {QStringLiteral("id"), QStringLiteral("p")}});
    EXPECT_FALSE(otherSession.waitFor([](const QJsonObject &m) { return m.value(QStringLiteral("op")).toString() == QLatin1String("pong"); }).isEmpty())
        << "another session of the same account stays connected";
}

TEST_F(SimWsTest, AccountTopicsOnlyForTheOwnAccount)
{
    const QJsonObject a = loginSeed(0);
    const QJsonObject b = loginSeed(1);
    const qint64 idA = accountIdOf(a);
    const qint64 idB = accountIdOf(b);
    SimWs ws(sim(), tokenOf(a));
    const QStringList own = {QStringLiteral("position:%1").arg(idA), QStringLiteral("order:%1").arg(idA), QStringLiteral("trade:%1").arg(idA),
                             QStringLiteral("account:metrics:%1").arg(idA)};
    // The other account's topics, including its pnl topic, must all be refused.
    const QStringList other = {QStringLiteral("position:%1").arg(idB), QStringLiteral("account:metrics:%1").arg(idB), QStringLiteral("positions:pnl:%1").arg(idB)};
    const QJsonObject ack = ws.subscribe(own + other);
    // Only the own account's topics are acknowledged, in request order.
    EXPECT_EQ(ack.value(QStringLiteral("topics")).toArray(), QJsonArray::fromStringList(own));
    const QJsonArray rejected = ack.value(QStringLiteral("rejected")).toArray();
    ASSERT_EQ(rejected.size(), other.size());
    for (const QJsonValue &r : rejected)
        EXPECT_EQ(r.toObject().value(QStringLiteral("reason")).toString(), QStringLiteral("not your account"));

    // Metrics arrive every second with the figures the positions footer reads.
    const QJsonObject metrics = ws.waitForPush(QStringLiteral("account:metrics:%1").arg(idA));
    const QJsonObject data = metrics.value(QStringLiteral("data")).toObject();
    EXPECT_EQ(data.value(QStringLiteral("type")).toString(), QStringLiteral("account_metrics"));
    const QJsonObject m = data.value(QStringLiteral("metrics")).toObject();
    // The metrics object must carry every one of these keys; their values are not checked here.
    for (const char *key : {"balance", "equity", "margin", "free_margin", "margin_level", "total_pnl", "leverage", "currency", "timestamp"})
        EXPECT_TRUE(m.contains(QLatin1String(key))) << key;
}

TEST_F(SimWsTest, PnlIsPushedWithoutSubscription)
{
    const QJsonObject a = loginSeed(2);
    const qint64 id = accountIdOf(a);
    SimWs ws(sim(), tokenOf(a));
    ASSERT_TRUE(ws.isOpen());
    const QString topic = QStringLiteral("positions:pnl:%1").arg(id);
    // The pnl topic of the own account is pushed with no subscribe at all; a "ping" payload on it
    // is enough to show it arrives.
    EXPECT_FALSE(ws.waitForPush(topic, [](const QJsonObject &d) { return d.value(QStringLiteral("type")).toString() == QLatin1String("ping"); }).isEmpty());

    const HttpResult placed = http->post(QStringLiteral("/app/te/trading/orders"),
                                         QJsonObject{{QStringLiteral("account_id"), id}, {QStringLiteral("symbol_id"), 1}, {QStringLiteral("side"), 1},
                                                     {QStringLiteral("type"), 0}, {QStringLiteral("qty"), QStringLiteral("0.20")}},
                                         tokenOf(a));
    // The response's numeric position_id is turned into a string because the delta's "updates"
    // object is keyed by position id.
    const QString positionId = QString::number(placed.data().toObject().value(QStringLiteral("position_id")).toInteger());
    // Waits for a delta that mentions the new position; earlier deltas for other positions are
    // skipped.
    const QJsonObject delta = ws.waitForPush(topic, [&](const QJsonObject &d) {
        return d.value(QStringLiteral("type")).toString() == QLatin1String("delta") && d.value(QStringLiteral("updates")).toObject().contains(positionId);
    });
    ASSERT_FALSE(delta.isEmpty());
    const QJsonObject pnl = delta.value(QStringLiteral("data")).toObject().value(QStringLiteral("updates")).toObject().value(positionId).toObject();
    // Each figure for the position must be a JSON number, not a string or null.
    for (const char *key : {"mark", "spread", "change", "change_pct", "pnl", "pnl_pct", "exposure"})
        EXPECT_TRUE(pnl.value(QLatin1String(key)).isDouble()) << key;
    EXPECT_GT(delta.value(QStringLiteral("data")).toObject().value(QStringLiteral("ts")).toInteger(), 0);
}

} // namespace
