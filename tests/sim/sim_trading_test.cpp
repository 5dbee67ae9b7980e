// Orders, positions, pending orders, triggers and history of the trading server.
#include "SimFixture.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSet>

namespace {

// Each test logs in seed account 0 during setup and keeps its token and account id for the helpers
// below.
class SimTrading : public SimFixture
{
protected:
    void SetUp() override
    {
        // Base setup runs before loginSeed is called.
        SimFixture::SetUp();
        const QJsonObject login = loginSeed(0);
        token = tokenOf(login);
        accountId = accountIdOf(login);
    }

    // Builds a full order body with tif 0 and every optional price field set explicitly to null.
    // It then overlays `extra`, whose insert replaces a null with the value a case tests. HTTP 200
    // is expected even for refusals, which come back as status "rejected" in the data.
    QJsonObject order(int symbolId, int side, int type, const QString &qty, const QJsonObject &extra = {})
    {
        QJsonObject body{{QStringLiteral("account_id"), accountId}, {QStringLiteral("symbol_id"), symbolId}, {QStringLiteral("side"), side},
                         {QStringLiteral("type"), type},           {QStringLiteral("tif"), 0},              {QStringLiteral("qty"), qty},
                         {QStringLiteral("limit_price"), QJsonValue()}, {QStringLiteral("stop_price"), QJsonValue()},
                         {QStringLiteral("stop_loss"), QJsonValue()},   {QStringLiteral("take_profit"), QJsonValue()}};
        for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
            body.insert(it.key(), it.value());
        const HttpResult r = http->post(QStringLiteral("/app/te/trading/orders"), body, token);
        EXPECT_EQ(r.status, 200) << r.raw.constData();
        return r.data().toObject();
    }

    // The account's open positions from the positions endpoint.
    QJsonArray positions()
    {
        return http->get(QStringLiteral("/app/te/accounts/%1/positions").arg(accountId), token).data().toObject().value(QStringLiteral("positions")).toArray();
    }

    // Admin call that fixes a symbol's mid price. Sending a null mid, as the trigger test does at
    // its end, releases the pin.
    QJsonObject pin(const QString &symbol, double mid)
    {
        const HttpResult r = http->admin("POST", QStringLiteral("/admin/market/pin"), QJsonObject{{QStringLiteral("symbol"), symbol}, {QStringLiteral("mid"), mid}});
        EXPECT_EQ(r.status, 200) << r.raw.constData();
        return r.object();
    }

    // The four per-account topics the tests subscribe to: positions, orders, trades and account
    // metrics.
    QStringList topics() const
    {
        return {QStringLiteral("position:%1").arg(accountId), QStringLiteral("order:%1").arg(accountId), QStringLiteral("trade:%1").arg(accountId),
                QStringLiteral("account:metrics:%1").arg(accountId)};
    }

    QString token;
    qint64 accountId = 0;
};

QString price(double v)
{
    return QString::number(v, 'f', 5);
}

TEST_F(SimTrading, MarketOrderLifecycleIsIdempotentAndPushed)
{
    // Subscribing before the order is placed means the fill's pushes arrive after the
    // subscription.
    SimWs ws(sim(), token);
    ws.subscribe(topics());
    // A fixed client id, sent twice below.
    const QString clientId = QStringLiteral("order-1765000000000-abc123xyz");
    // A market buy of 1 lot of symbol 1, which the push below names EURUSD.
    const QJsonObject first = order(1, 0, 0, QStringLiteral("1.00"), {{QStringLiteral("client_order_id"), clientId}});
    ASSERT_EQ(first.value(QStringLiteral("status")).toString(), QStringLiteral("filled")) << QJsonDocument(first).toJson().constData();
    const qint64 orderId = first.value(QStringLiteral("order_id")).toInteger();
    const qint64 positionId = first.value(QStringLiteral("position_id")).toInteger();

    // A repeated client_order_id answers the same order and opens nothing new.
    const QJsonObject again = order(1, 0, 0, QStringLiteral("1.00"), {{QStringLiteral("client_order_id"), clientId}});
    EXPECT_EQ(again.value(QStringLiteral("order_id")).toInteger(), orderId);
    EXPECT_TRUE(again.value(QStringLiteral("duplicate")).toBool());
    // Still one open position after the repeat.
    EXPECT_EQ(positions().size(), 1);

    // With no predicate, the first push on the order topic must already be the fill.
    const QJsonObject filled = ws.waitForPush(QStringLiteral("order:%1").arg(accountId));
    EXPECT_EQ(filled.value(QStringLiteral("data")).toObject().value(QStringLiteral("order_id")).toInteger(), orderId);
    EXPECT_EQ(filled.value(QStringLiteral("data")).toObject().value(QStringLiteral("status")).toString(), QStringLiteral("filled"));
    const QJsonObject opened = ws.waitForPush(QStringLiteral("position:%1").arg(accountId));
    ASSERT_EQ(opened.value(QStringLiteral("data")).toObject().value(QStringLiteral("type")).toString(), QStringLiteral("position.opened"));
    const QJsonObject pos = opened.value(QStringLiteral("data")).toObject().value(QStringLiteral("position")).toObject();
    EXPECT_EQ(pos.value(QStringLiteral("position_id")).toInteger(), positionId);
    EXPECT_EQ(pos.value(QStringLiteral("side")).toInt(), 1) << "positions code buy as 1";
    EXPECT_EQ(pos.value(QStringLiteral("symbol")).toString(), QStringLiteral("EURUSD"));
    EXPECT_EQ(pos.value(QStringLiteral("status")).toString(), QStringLiteral("open"));
    EXPECT_DOUBLE_EQ(pos.value(QStringLiteral("qty")).toDouble(), 1.0);
    // Each of these fields must come as a JSON number, not a string or null.
    for (const char *key : {"entry_avg", "opened_at", "financing_accrued", "fees_accrued", "point_value", "contract_size"})
        EXPECT_TRUE(pos.value(QLatin1String(key)).isDouble()) << key;
    // Live figures come on the P&L topic; the terminal's own valuation from point_value and
    // contract_size gives the same profit at the same mark.
    const QString idText = QString::number(positionId);
    // Waits for a P&L push whose updates map has this position's id, as a string key, among its
    // entries.
    const QJsonObject delta = ws.waitForPush(QStringLiteral("positions:pnl:%1").arg(accountId), [&](const QJsonObject &d) {
        return d.value(QStringLiteral("updates")).toObject().contains(idText);
    });
    const QJsonObject live = delta.value(QStringLiteral("data")).toObject().value(QStringLiteral("updates")).toObject().value(idText).toObject();
    // P&L is recomputed as (mark − entry) × qty × point_value / contract_size. A difference of
    // 0.0020 with qty 1, point_value 1000 and contract_size 1 gives 2.0. It must match the pushed
    // pnl within 0.01.
    const double diff = live.value(QStringLiteral("mark")).toDouble() - pos.value(QStringLiteral("entry_avg")).toDouble();
    EXPECT_NEAR(diff * pos.value(QStringLiteral("qty")).toDouble() * pos.value(QStringLiteral("point_value")).toDouble() / pos.value(QStringLiteral("contract_size")).toDouble(),
                live.value(QStringLiteral("pnl")).toDouble(), 0.01);
    EXPECT_FALSE(ws.waitForPush(QStringLiteral("trade:%1").arg(accountId)).isEmpty());
    // Skips any metrics push sent before the position's margin was counted.
    const QJsonObject metrics = ws.waitForPush(QStringLiteral("account:metrics:%1").arg(accountId), [](const QJsonObject &d) {
        return d.value(QStringLiteral("metrics")).toObject().value(QStringLiteral("margin")).toDouble() > 0;
    });
    const QJsonObject m = metrics.value(QStringLiteral("data")).toObject().value(QStringLiteral("metrics")).toObject();
    // Free margin must equal equity minus margin, within 0.011.
    EXPECT_NEAR(m.value(QStringLiteral("free_margin")).toDouble(), m.value(QStringLiteral("equity")).toDouble() - m.value(QStringLiteral("margin")).toDouble(), 0.011);
    EXPECT_GT(m.value(QStringLiteral("margin_level")).toDouble(), 100);

    // Partial close, then the rest.
    const HttpResult partial = http->post(QStringLiteral("/app/te/trading/positions/%1/close").arg(positionId), QJsonObject{{QStringLiteral("qty"), 0.4}}, token);
    ASSERT_EQ(partial.status, 200) << partial.raw.constData();
    const QJsonObject partialPush = ws.waitForPush(QStringLiteral("position:%1").arg(accountId), [](const QJsonObject &d) {
        return d.value(QStringLiteral("type")).toString() == QLatin1String("position.partiallyClosed");
    });
    EXPECT_NEAR(partialPush.value(QStringLiteral("data")).toObject().value(QStringLiteral("position")).toObject().value(QStringLiteral("qty")).toDouble(), 0.6, 1e-9);
    // A close with no body closes the remaining 0.6.
    ASSERT_EQ(http->post(QStringLiteral("/app/te/trading/positions/%1/close").arg(positionId), QJsonValue::Undefined, token).status, 200);
    const QJsonObject closed = ws.waitForPush(QStringLiteral("position:%1").arg(accountId), [](const QJsonObject &d) {
        return d.value(QStringLiteral("type")).toString() == QLatin1String("position.closed");
    });
    const QJsonObject closedPos = closed.value(QStringLiteral("data")).toObject().value(QStringLiteral("position")).toObject();
    EXPECT_EQ(closedPos.value(QStringLiteral("position_id")).toInteger(), positionId);
    EXPECT_EQ(closedPos.value(QStringLiteral("status")).toString(), QStringLiteral("closed"));
    EXPECT_TRUE(positions().isEmpty());
    // Closing an already closed position is answered 404.
    EXPECT_EQ(http->post(QStringLiteral("/app/te/trading/positions/%1/close").arg(positionId), QJsonValue::Undefined, token).status, 404);

    // Both closes are in the history, newest first by closing time.
    const HttpResult hist = http->get(QStringLiteral("/app/te/accounts/%1/positions/history?page=1&page_size=2&sort_by=closed_at&sort_order=desc").arg(accountId), token);
    const QJsonArray rows = hist.data().toObject().value(QStringLiteral("positions")).toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_NEAR(rows[0].toObject().value(QStringLiteral("qty")).toDouble() + rows[1].toObject().value(QStringLiteral("qty")).toDouble(), 1.0, 1e-9);
    // rows[0] is the newest close under the desc sort.
    EXPECT_TRUE(rows[0].toObject().value(QStringLiteral("exit_avg")).isDouble());
}

TEST_F(SimTrading, RefusedOrdersAreRejectedWithAReason)
{
    SimWs ws(sim(), token);
    ws.subscribe(topics());
    // Each case has a label for failure messages, the order fields, and the prefix its reason must
    // start with. Prices of 99.0 sit far from the quote, so each lands on the wrong side. The
    // 100-lot case exceeds the free margin.
    const struct
    {
        const char *what;
        int symbolId;
        int side;
        int type;
        QString qty;
        QJsonObject extra;
        QString reason;
    } cases[] = {
        {"margin", 27, 0, 0, QStringLiteral("100"), {}, QStringLiteral("Not enough free margin")},
        {"volume below minimum", 1, 0, 0, QStringLiteral("0.001"), {}, QStringLiteral("Invalid volume")},
        {"volume off step", 1, 0, 0, QStringLiteral("0.015"), {}, QStringLiteral("Invalid volume")},
        {"buy limit above ask", 1, 0, 1, QStringLiteral("0.10"), {{QStringLiteral("limit_price"), QStringLiteral("99.0")}}, QStringLiteral("Invalid price")},
        {"sell stop above bid", 1, 1, 2, QStringLiteral("0.10"), {{QStringLiteral("stop_price"), QStringLiteral("99.0")}}, QStringLiteral("Invalid price")},
        {"buy stop loss above price", 1, 0, 0, QStringLiteral("0.10"), {{QStringLiteral("stop_loss"), QStringLiteral("99.0")}}, QStringLiteral("Invalid stop loss")},
        {"sell take profit above price", 1, 1, 0, QStringLiteral("0.10"), {{QStringLiteral("take_profit"), QStringLiteral("99.0")}}, QStringLiteral("Invalid take profit")},
    };
    // Every case goes through order(), which expects HTTP 200: a refusal is a normal answer with
    // status "rejected", not an HTTP error.
    for (const auto &c : cases) {
        const QJsonObject o = order(c.symbolId, c.side, c.type, c.qty, c.extra);
        EXPECT_EQ(o.value(QStringLiteral("status")).toString(), QStringLiteral("rejected")) << c.what;
        EXPECT_TRUE(o.value(QStringLiteral("reason")).toString().startsWith(c.reason)) << c.what << ": " << o.value(QStringLiteral("reason")).toString().toStdString();
        // Matches the order-topic push carrying this case's order_id, so pushes from earlier cases
        // are skipped.
        const QJsonObject push = ws.waitForPush(QStringLiteral("order:%1").arg(accountId), [&](const QJsonObject &d) {
            return d.value(QStringLiteral("order_id")) == o.value(QStringLiteral("order_id"));
        });
        EXPECT_EQ(push.value(QStringLiteral("data")).toObject().value(QStringLiteral("status")).toString(), QStringLiteral("rejected")) << c.what;
    }
    // No refused case may leave a position behind.
    EXPECT_TRUE(positions().isEmpty());
    // A limit order without its price is malformed, not rejected.
    const HttpResult missing = http->post(QStringLiteral("/app/te/trading/orders"),
                                          QJsonObject{{QStringLiteral("account_id"), accountId}, {QStringLiteral("symbol_id"), 1}, {QStringLiteral("side"), 0},
                                                      {QStringLiteral("type"), 1}, {QStringLiteral("qty"), QStringLiteral("0.10")}},
                                          token);
    EXPECT_EQ(missing.status, 422);
}

TEST_F(SimTrading, PendingOrdersCanBeModifiedAndCancelled)
{
    SimWs ws(sim(), token);
    ws.subscribe(topics());
    // If subscribing to the tick topic answers nothing, tick stays empty, ask reads 0, and the
    // ASSERT below stops the test.
    const QJsonObject tick = ws.subscribe({QStringLiteral("tick:EURUSD")}).isEmpty() ? QJsonObject() : ws.waitForPush(QStringLiteral("tick:EURUSD"));
    const double ask = tick.value(QStringLiteral("data")).toObject().value(QStringLiteral("ask")).toDouble();
    ASSERT_GT(ask, 0);
    // A buy limit 0.0100 below the ask cannot fill at once, so it rests as pending.
    const QJsonObject placed = order(1, 0, 1, QStringLiteral("0.50"), {{QStringLiteral("limit_price"), price(ask - 0.0100)}});
    ASSERT_EQ(placed.value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
    // A pending order is identified by `id` here, and the cancel push is matched against it as
    // order_id.
    const qint64 id = placed.value(QStringLiteral("id")).toInteger();

    const QString login = seedAccounts().at(0).login;
    // The pending list is queried with the seed login as account_id, not the numeric account id.
    const HttpResult list = http->get(QStringLiteral("/app/te/orders/pending?account_id=") + login, token);
    ASSERT_EQ(list.status, 200);
    const QJsonArray orders = list.data().toObject().value(QStringLiteral("orders")).toArray();
    ASSERT_EQ(orders.size(), 1);
    const QJsonObject o = orders.first().toObject();
    EXPECT_EQ(o.value(QStringLiteral("id")).toInteger(), id);
    // The list reports side and type as text, while requests send them as numbers.
    EXPECT_EQ(o.value(QStringLiteral("symbol_code")).toString(), QStringLiteral("EURUSD"));
    EXPECT_EQ(o.value(QStringLiteral("side")).toString(), QStringLiteral("buy"));
    EXPECT_EQ(o.value(QStringLiteral("type")).toString(), QStringLiteral("limit"));
    EXPECT_FALSE(o.value(QStringLiteral("created_at")).toString().isEmpty());
    EXPECT_DOUBLE_EQ(o.value(QStringLiteral("limit_price")).toDouble(), price(ask - 0.0100).toDouble());

    // Moving the limit further below the ask is accepted, and the answer echoes the new price.
    const HttpResult modified = http->request("PUT", QStringLiteral("/app/te/orders/pending/%1").arg(id), QJsonObject{{QStringLiteral("limit_price"), price(ask - 0.0200)}}, token);
    ASSERT_EQ(modified.status, 200) << modified.raw.constData();
    EXPECT_DOUBLE_EQ(modified.data().toObject().value(QStringLiteral("limit_price")).toDouble(), price(ask - 0.0200).toDouble());
    // A buy limit above the ask is refused with 422 and an "Invalid price" error.
    const HttpResult invalid = http->request("PUT", QStringLiteral("/app/te/orders/pending/%1").arg(id), QJsonObject{{QStringLiteral("limit_price"), price(ask + 0.0200)}}, token);
    EXPECT_EQ(invalid.status, 422);
    EXPECT_TRUE(invalid.object().value(QStringLiteral("error")).toString().startsWith(QStringLiteral("Invalid price")));
    // Setting a stop_price on a plain limit order is refused with 422.
    const HttpResult noStop = http->request("PUT", QStringLiteral("/app/te/orders/pending/%1").arg(id), QJsonObject{{QStringLiteral("stop_price"), price(ask)}}, token);
    EXPECT_EQ(noStop.status, 422);

    // Cancelling answers 200, then an order push with status "cancelled" follows.
    ASSERT_EQ(http->request("DELETE", QStringLiteral("/app/te/orders/pending/%1").arg(id), QJsonValue::Undefined, token).status, 200);
    const QJsonObject cancelled = ws.waitForPush(QStringLiteral("order:%1").arg(accountId), [](const QJsonObject &d) {
        return d.value(QStringLiteral("status")).toString() == QLatin1String("cancelled");
    });
    EXPECT_EQ(cancelled.value(QStringLiteral("data")).toObject().value(QStringLiteral("order_id")).toInteger(), id);
    EXPECT_TRUE(http->get(QStringLiteral("/app/te/orders/pending?account_id=") + login, token).data().toObject().value(QStringLiteral("orders")).toArray().isEmpty());
    // A second cancel of the same order is answered 404.
    EXPECT_EQ(http->request("DELETE", QStringLiteral("/app/te/orders/pending/%1").arg(id), QJsonValue::Undefined, token).status, 404);
}

TEST_F(SimTrading, PriceMovesTriggerStopsTargetsAndPendingOrders)
{
    SimWs ws(sim(), token);
    ws.subscribe(topics());
    const QString positionTopic = QStringLiteral("position:%1").arg(accountId);
    // Waits for the position.closed push of the given position and returns its close_comment, for
    // example "tp" or "sl".
    auto closedWith = [&](qint64 id) {
        const QJsonObject push = ws.waitForPush(positionTopic, [id](const QJsonObject &d) {
            return d.value(QStringLiteral("type")).toString() == QLatin1String("position.closed")
                && d.value(QStringLiteral("position")).toObject().value(QStringLiteral("position_id")).toInteger() == id;
        });
        return push.value(QStringLiteral("data")).toObject().value(QStringLiteral("position")).toObject().value(QStringLiteral("close_comment")).toString();
    };

    // GBPUSD is fixed at 1.25, so entries and the price moves below are chosen by the test, not by
    // the feed.
    pin(QStringLiteral("GBPUSD"), 1.25);
    // Take profit of a buy, set after entry.
    const QJsonObject buy = order(2, 0, 0, QStringLiteral("0.10"));
    const qint64 buyId = buy.value(QStringLiteral("position_id")).toInteger();
    const double entry = buy.value(QStringLiteral("fill_price")).toDouble();
    // Stop loss 0.0030 below entry, take profit 0.0020 above.
    const HttpResult sltp = http->post(QStringLiteral("/app/te/accounts/%1/positions/%2/sltp").arg(accountId).arg(buyId),
                                       QJsonObject{{QStringLiteral("stop_loss"), price(entry - 0.0030)}, {QStringLiteral("take_profit"), price(entry + 0.0020)}}, token);
    ASSERT_EQ(sltp.status, 200) << sltp.raw.constData();
    const QJsonObject updated = ws.waitForPush(positionTopic, [](const QJsonObject &d) { return d.value(QStringLiteral("type")).toString() == QLatin1String("position.updated"); });
    EXPECT_DOUBLE_EQ(updated.value(QStringLiteral("data")).toObject().value(QStringLiteral("position")).toObject().value(QStringLiteral("tp")).toDouble(), price(entry + 0.0020).toDouble());
    // A stop on the wrong side is refused with a readable error.
    const HttpResult wrong = http->post(QStringLiteral("/app/te/accounts/%1/positions/%2/sltp").arg(accountId).arg(buyId),
                                        QJsonObject{{QStringLiteral("stop_loss"), price(entry + 0.0050)}}, token);
    EXPECT_EQ(wrong.status, 422);
    EXPECT_TRUE(wrong.object().value(QStringLiteral("error")).toString().startsWith(QStringLiteral("Invalid stop loss")));

    // Stop loss of a sell, set on entry.
    const QJsonObject sell = order(2, 1, 0, QStringLiteral("0.10"), {{QStringLiteral("stop_loss"), QStringLiteral("1.25600")}});
    ASSERT_EQ(sell.value(QStringLiteral("status")).toString(), QStringLiteral("filled")) << sell.value(QStringLiteral("reason")).toString().toStdString();
    const qint64 sellId = sell.value(QStringLiteral("position_id")).toInteger();

    // 1.2530 reaches the buy's take profit near entry + 0.0020 while staying below the sell's stop
    // at 1.256.
    pin(QStringLiteral("GBPUSD"), 1.2530);
    EXPECT_EQ(closedWith(buyId), QStringLiteral("tp"));
    // 1.2580 passes the sell's stop at 1.256. The buy was already closed.
    pin(QStringLiteral("GBPUSD"), 1.2580);
    EXPECT_EQ(closedWith(sellId), QStringLiteral("sl"));

    // A buy limit fills when the ask comes down to it; a buy stop-limit arms at its stop.
    const QJsonObject limit = order(2, 0, 1, QStringLiteral("0.20"), {{QStringLiteral("limit_price"), QStringLiteral("1.25000")}});
    const QJsonObject stopLimit = order(2, 0, 3, QStringLiteral("0.30"), {{QStringLiteral("stop_price"), QStringLiteral("1.26500")}, {QStringLiteral("limit_price"), QStringLiteral("1.26600")}});
    ASSERT_EQ(limit.value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
    ASSERT_EQ(stopLimit.value(QStringLiteral("status")).toString(), QStringLiteral("pending")) << stopLimit.value(QStringLiteral("reason")).toString().toStdString();
    // Dropping to 1.2490 brings the ask down to the limit, so it fills at or below 1.25.
    pin(QStringLiteral("GBPUSD"), 1.2490);
    const QString orderTopic = QStringLiteral("order:%1").arg(accountId);
    const QJsonObject limitFill = ws.waitForPush(orderTopic, [&](const QJsonObject &d) {
        return d.value(QStringLiteral("order_id")) == limit.value(QStringLiteral("order_id")) && d.value(QStringLiteral("status")).toString() == QLatin1String("filled");
    });
    ASSERT_FALSE(limitFill.isEmpty());
    EXPECT_LE(limitFill.value(QStringLiteral("data")).toObject().value(QStringLiteral("fill_price")).toDouble(), 1.25);
    // 1.2655 passes the 1.265 stop, and the fill must respect the 1.266 limit.
    pin(QStringLiteral("GBPUSD"), 1.2655);
    const QJsonObject stopFill = ws.waitForPush(orderTopic, [&](const QJsonObject &d) {
        return d.value(QStringLiteral("order_id")) == stopLimit.value(QStringLiteral("order_id")) && d.value(QStringLiteral("status")).toString() == QLatin1String("filled");
    });
    ASSERT_FALSE(stopFill.isEmpty());
    EXPECT_LE(stopFill.value(QStringLiteral("data")).toObject().value(QStringLiteral("fill_price")).toDouble(), 1.266);
    // The two pending fills are the only open positions; the earlier buy and sell are closed.
    EXPECT_EQ(positions().size(), 2);
    // A null mid releases the GBPUSD pin.
    EXPECT_EQ(http->admin("POST", QStringLiteral("/admin/market/pin"), QJsonObject{{QStringLiteral("symbol"), QStringLiteral("GBPUSD")}, {QStringLiteral("mid"), QJsonValue()}}).status, 200);
}

TEST(SimStopOut, LosingAccountIsStoppedOut)
{
    SimProcess sim;
    ASSERT_TRUE(sim.isReady()) << sim.startError().toStdString();
    SimHttp http(sim);
    // Seed account 2, the account this stop-out test trades on.
    const QJsonObject login = http.login(seedAccounts().at(2).login, seedAccounts().at(2).password);
    const qint64 id = accountIdOf(login);
    SimWs ws(sim, tokenOf(login));
    ws.subscribe({QStringLiteral("position:%1").arg(id)});
    // EURUSD is fixed at 1.1 so the entry is known.
    const HttpResult pinned = http.admin("POST", QStringLiteral("/admin/market/pin"), QJsonObject{{QStringLiteral("symbol"), QStringLiteral("EURUSD")}, {QStringLiteral("mid"), 1.1}});
    ASSERT_EQ(pinned.status, 200);
    // 10 lots at 1:500 on a 5,000 balance: a 45-pip drop leaves the margin level far below 50 %.
    const HttpResult placed = http.post(QStringLiteral("/app/te/trading/orders"),
                                        QJsonObject{{QStringLiteral("account_id"), id}, {QStringLiteral("symbol_id"), 1}, {QStringLiteral("side"), 0},
                                                    {QStringLiteral("type"), 0}, {QStringLiteral("qty"), QStringLiteral("10")}},
                                        tokenOf(login));
    // The 10-lot buy must fill before the price is moved.
    ASSERT_EQ(placed.data().toObject().value(QStringLiteral("status")).toString(), QStringLiteral("filled")) << placed.raw.constData();
    // 1.0955 is 0.0045 below 1.1, the 45-pip drop.
    ASSERT_EQ(http.admin("POST", QStringLiteral("/admin/market/pin"), QJsonObject{{QStringLiteral("symbol"), QStringLiteral("EURUSD")}, {QStringLiteral("mid"), 1.0955}}).status, 200);
    const QJsonObject closed = ws.waitForPush(QStringLiteral("position:%1").arg(id), [](const QJsonObject &d) {
        return d.value(QStringLiteral("type")).toString() == QLatin1String("position.closed");
    });
    ASSERT_FALSE(closed.isEmpty());
    const QJsonObject p = closed.value(QStringLiteral("data")).toObject().value(QStringLiteral("position")).toObject();
    // The forced close is labelled "stop out".
    EXPECT_EQ(p.value(QStringLiteral("close_comment")).toString(), QStringLiteral("stop out"));
    // The realized loss must be beyond −4000.
    EXPECT_LT(p.value(QStringLiteral("realized_pnl")).toDouble(), -4000);
    // The balance stays above 0 but under 1000 after the loss.
    const double balance = http.get(QStringLiteral("/app/acc/account/%1").arg(id), tokenOf(login)).data().toObject().value(QStringLiteral("balance")).toDouble();
    EXPECT_GT(balance, 0);
    EXPECT_LT(balance, 1000);
}

TEST_F(SimTrading, HistoryPagesSortsAndFilters)
{
    // The seed account must hold at least 300 closed positions for the paging checks to mean
    // anything.
    const int seeded = seedAccounts().at(0).historyPositions;
    ASSERT_GE(seeded, 300);
    const QString base = QStringLiteral("/app/te/accounts/%1/positions/history").arg(accountId);
    QSet<qint64> seen;
    QSet<QString> symbols;
    QSet<QString> months;
    // Pages 1 to 4 of 100 rows each read up to 400 rows.
    for (int page = 1; page <= 4; ++page) {
        const HttpResult r = http->get(base + QStringLiteral("?id=%1&page=%2&page_size=100&sort_by=opened_at&sort_order=desc").arg(accountId).arg(page), token);
        ASSERT_EQ(r.status, 200);
        const QJsonObject pagination = r.data().toObject().value(QStringLiteral("pagination")).toObject();
        EXPECT_EQ(pagination.value(QStringLiteral("total_items")).toInt(), seeded);
        // Rounds up: 312 items over pages of 100 give (312 + 99) / 100 = 4 pages.
        EXPECT_EQ(pagination.value(QStringLiteral("total_pages")).toInt(), (seeded + 99) / 100);
        EXPECT_EQ(pagination.value(QStringLiteral("page")).toInt(), page);
        // Starts at the maximum so a page's first row always passes. opened_at must then not
        // increase within the page.
        qint64 previous = std::numeric_limits<qint64>::max();
        for (const QJsonValue &v : r.data().toObject().value(QStringLiteral("positions")).toArray()) {
            const QJsonObject p = v.toObject();
            // A position id seen on an earlier page means pages overlap.
            EXPECT_FALSE(seen.contains(p.value(QStringLiteral("position_id")).toInteger())) << "pages never overlap";
            seen.insert(p.value(QStringLiteral("position_id")).toInteger());
            symbols.insert(p.value(QStringLiteral("symbol")).toString());
            // Closing months are bucketed in UTC as yyyy-MM.
            months.insert(QDateTime::fromMSecsSinceEpoch(p.value(QStringLiteral("closed_at")).toInteger(), Qt::UTC).toString(QStringLiteral("yyyy-MM")));
            EXPECT_LE(p.value(QStringLiteral("opened_at")).toInteger(), previous);
            // Each position must close strictly after it opened.
            EXPECT_LT(p.value(QStringLiteral("opened_at")).toInteger(), p.value(QStringLiteral("closed_at")).toInteger());
            previous = p.value(QStringLiteral("opened_at")).toInteger();
            for (const char *key : {"ticket", "entry_avg", "exit_avg", "realized_pnl", "financing_accrued", "fees_accrued", "close_comment", "volume"})
                EXPECT_TRUE(p.contains(QLatin1String(key))) << key;
        }
    }
    // Every seeded position is seen exactly once, across at least 20 symbols and 10 closing
    // months.
    EXPECT_EQ(seen.size(), seeded);
    EXPECT_GE(symbols.size(), 20);
    EXPECT_GE(months.size(), 10);

    // Sorting by profit and filtering by symbol and closing day.
    const HttpResult byPnl = http->get(base + QStringLiteral("?page=1&page_size=200&sort_by=realized_pnl&sort_order=asc"), token);
    // Starts below any realistic pnl, so the first row passes.
    double last = -1e18;
    for (const QJsonValue &v : byPnl.data().toObject().value(QStringLiteral("positions")).toArray()) {
        EXPECT_GE(v.toObject().value(QStringLiteral("realized_pnl")).toDouble(), last);
        last = v.toObject().value(QStringLiteral("realized_pnl")).toDouble();
    }
    // With symbol_id=1, every row returned must carry symbol_id 1.
    const HttpResult eur = http->get(base + QStringLiteral("?page=1&page_size=200&symbol_id=1"), token);
    for (const QJsonValue &v : eur.data().toObject().value(QStringLiteral("positions")).toArray())
        EXPECT_EQ(v.toObject().value(QStringLiteral("symbol_id")).toInt(), 1);
    // The window runs from three months ago to one month ago, as UTC yyyy-MM-dd strings.
    const QString from = QDateTime::currentDateTimeUtc().addMonths(-3).toString(QStringLiteral("yyyy-MM-dd"));
    const QString to = QDateTime::currentDateTimeUtc().addMonths(-1).toString(QStringLiteral("yyyy-MM-dd"));
    const HttpResult range = http->get(base + QStringLiteral("?page=1&page_size=200&from_date=%1&to_date=%2").arg(from, to), token);
    const QJsonArray inRange = range.data().toObject().value(QStringLiteral("positions")).toArray();
    // The window must hold some rows but not all of them.
    EXPECT_FALSE(inRange.isEmpty());
    EXPECT_LT(inRange.size(), seeded);
    for (const QJsonValue &v : inRange) {
        const QString day = QDateTime::fromMSecsSinceEpoch(v.toObject().value(QStringLiteral("closed_at")).toInteger(), Qt::UTC).toString(QStringLiteral("yyyy-MM-dd"));
        // Zero-padded yyyy-MM-dd strings sort like dates, so comparing the strings compares the
        // days, with both ends included.
        EXPECT_TRUE(day >= from && day <= to) << day.toStdString();
    }
    // Each bad parameter alone must give 422: an unknown sort field, an unknown order, page 0,
    // page_size 1000 and month 13.
    for (const QString &bad : {QStringLiteral("sort_by=price"), QStringLiteral("sort_order=up"), QStringLiteral("page=0"), QStringLiteral("page_size=1000"), QStringLiteral("from_date=2026-13-01")})
        EXPECT_EQ(http->get(base + QLatin1Char('?') + bad, token).status, 422) << bad.toStdString();
}

} // namespace
