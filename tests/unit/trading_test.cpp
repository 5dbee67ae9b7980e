/*
 * Exercises the client's trading screens and services: value formatting and position valuation,
 * the order ticket and the one-click bar, the positions, orders and history panels, multi-chart
 * panels, the trading desk, lost-answer reconciliation and reconnection sync. TradingWindow builds
 * a logged-in context whose REST goes through a GatedTransport over a FakeTransport. Requests are
 * keyed "METHOD path", answered from a scripted map (404 when unscripted), and their bodies
 * recorded per key; notifications are kept as "summary | detail". The gated transport can hold
 * chosen keys until release, which lets an answer land after an account switch. Quotes go straight
 * into QuoteStore and pushes through the fake socket.
 */
#include "FakeTransport.h"
#include "FakeWsSocket.h"
#include "GatedTransport.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <client/api/ApiRequest.h>
#include <client/api/RequestError.h>
#include <client/charts/MultiChartPanel.h>
#include <client/charts/SingleChart.h>
#include <chartkit/views/ChartWidget.h>
#include <client/app/ConfirmDialogHost.h>
#include <client/app/NotificationService.h>
#include <client/trading/OrderOutcomes.h>
#include <client/app/SettingsStore.h>
#include <client/app/Theme.h>
#include <client/app/ThemeStore.h>
#include <client/records/AccountScope.h>
#include <client/records/RecordReaders.h>
#include <client/records/TradingEvents.h>
#include <client/realtime/QuoteStore.h>
#include <client/realtime/SymbolsStore.h>
#include <client/realtime/TradingStream.h>
#include <client/realtime/WsConnection.h>
#include <client/session/AuthStore.h>
#include <client/session/BrokerStore.h>
#include <client/session/RestBinding.h>
#include <client/trading/DisplayFormat.h>
#include <client/trading/EditSlTpDialog.h>
#include <client/trading/HistoryPanel.h>
#include <client/trading/OneClickTrading.h>
#include <client/trading/OrderDialogs.h>
#include <client/trading/OrderStore.h>
#include <client/trading/OrdersPanel.h>
#include <client/trading/PendingOrders.h>
#include <client/trading/OrderTicket.h>
#include <client/trading/PositionsModel.h>
#include <client/trading/PositionsPanel.h>
#include <client/trading/SymbolBookPanel.h>
#include <client/trading/SymbolSelectWithPrices.h>
#include <client/trading/TradingSync.h>
#include <client/trading/desk/TradingDesk.h>
#include <client/records/RecordWriters.h>
#include <client/workspace/LayoutManager.h>
#include <client/workspace/SystemMenu.h>
#include <client/workspace/PanelCatalog.h>

#include <QCheckBox>
#include <QDialog>
#include <QJsonArray>
#include <QMenu>
#include <QTreeWidget>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QToolButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMenu>

#include <gtest/gtest.h>

#include <cmath>

using namespace qb;
using qb::test::LogCapture;

namespace {

// The broker the window is logged in to; its server host is what the orders tests compare against,
// and switchAccount puts it in the published account tag.
const QJsonObject kBroker { { "uuid", "b-a" }, { "name", "Alpha Markets" }, { "server", "https://alpha.example" } };

/// A logged-in window whose REST answers the test scripts; quotes are fed straight into the quote store.
struct TradingWindow
{
    // Order matters: the gated transport is installed and the REST layer configured before
    // anything can send, and the socket factory is set before any store dials. That way every
    // request and socket in the test goes through the fakes.
    TradingWindow()
    {
        ctx().store<ApiLayer>().setTransport(gated);
        configureRestLayer(ctx());
        WsConnection::use(ctx()).setSocketFactory(sockets.factory());
        transport->handler = [this](const HttpRequest &r) {
            // Keyed by method and catalog path (the base adds "/app").
            const QString key = QString::fromLatin1(r.method) + QLatin1Char(' ') + r.url.path().mid(4);
            if (r.body)
                bodies[key] = QJsonDocument::fromJson(*r.body).object();
            const auto it = answers.find(key);
            // An unscripted key answers 404 with a message naming the key, so a missing script
            // shows up as an error toast naming that key.
            return it == answers.end() ? test::FakeTransport::json(404, { { "message", "not scripted: " + key } }) : it->second(r);
        };
        ctx().store<BrokerStore>().setBroker(kBroker);
        // Account id 77 goes into REST paths such as "/te/accounts/77/positions"; login 5001 is
        // what the orders list is asked for.
        ctx().store<AuthStore>().patch({ { "loggedUser", QJsonObject { { "id", 77 }, { "login", "5001" } } }, { "token", "tok" } });
        ctx().notifications().attachToastHost(&toastHost);
        // Every posted notification is kept as "summary | detail", the form the toast expectations
        // use.
        QObject::connect(&ctx().notifications(), &NotificationService::notificationPosted,
            [this](const Notification &n) { toasts << n.summary + " | " + n.detail; });
    }

    AppContext &ctx() { return *window.ctx; }
    /// Opens the live connection (the quote store's broker binding dials the fake socket).
    void connect()
    {
        // Getting the store is enough to create it and, with it, the connection.
        ctx().store<QuoteStore>();
        // Opens the last fake socket; tests that need a live connection call this before pushing
        // or quoting.
        sockets.last().serverOpens();
    }
    /// A push of the trading server on `topic`.
    void push(const QString &topic, const QJsonObject &data)
    {
        sockets.last().serverSends(QJsonObject { { "op", "push" }, { "topic", topic }, { "data", data } });
    }
    /// Another account's session in this window, as a completed login leaves it.
    void switchAccount(int id)
    {
        const QString login = QString::number(id);
        ctx().bus().publish(AccountSwitched { ctx().store<AuthStore>().currentAccount(),
            AccountTag { kBroker.value("server").toString(), login, login }, kBroker.value("uuid").toString() });
        ctx().store<AuthStore>().patch({ { "loggedUser", QJsonObject { { "id", id }, { "login", QString::number(id) } } },
            { "token", QString("tok-%1").arg(id) } });
    }
    void quote(const QString &symbol, double bid, double ask)
    {
        SpreadCalculator::Tick tick;
        tick.bid = bid;
        tick.ask = ask;
        // Mid is the plain average: 1.09995 and 1.10005 give 1.10000, the current price the ticket
        // suggests from.
        tick.mid = (bid + ask) / 2;
        ctx().store<QuoteStore>().applyTick(symbol, tick);
        // Moves the fake clock 300 ms so timed work the tick queued has run before the test reads
        // the views.
        window.scheduler->advance(300);
    }
    void answer(const QString &key, int status, const QJsonObject &body)
    {
        // Answers every request of `key` with the same status and body until replaced.
        answers[key] = [status, body](const HttpRequest &) { return test::FakeTransport::json(status, body); };
    }
    /// Loads this account's symbol catalogue.
    void loadCatalog(const QJsonArray &symbols)
    {
        answer("GET /md/symbols", 200,
            { { "statusCode", 200 }, { "data", QJsonObject { { "data", symbols }, { "meta", QJsonObject {} } } } });
        // Waits for the load, so the catalogue is known when the call returns.
        test::await(ctx().store<SymbolsStore>().getTradeableSymbols());
    }

    test::Window window { nullptr };
    // The fake that answers; `gated` wraps it and can hold chosen keys until release(), and its
    // `sent` lists every request that went out.
    std::shared_ptr<test::FakeTransport> transport = std::make_shared<test::FakeTransport>();
    std::shared_ptr<test::GatedTransport> gated = std::make_shared<test::GatedTransport>(transport);
    test::FakeWsFactory sockets;
    // Scripts keyed "METHOD /catalog/path"; a handler may read and change test state each time it
    // is called.
    std::map<QString, std::function<HttpResponse(const HttpRequest &)>> answers;
    // The last request body sent per key.
    std::map<QString, QJsonObject> bodies;
    QObject toastHost;
    QStringList toasts;
};

// The server's success envelope around `data`.
QJsonObject ok(const QJsonValue &data)
{
    return { { "statusCode", 200 }, { "data", data } };
}

/// A catalogue with the symbols the position tests hold.
const QJsonArray kPositionSymbols {
    QJsonObject { { "id", 3 }, { "code", "EURUSD" }, { "displayName", "EUR/USD" }, { "description", "Euro" } },
    QJsonObject { { "id", 5 }, { "code", "GBPUSD" }, { "displayName", "GBP/USD" }, { "description", "Pound" } },
    QJsonObject { { "id", 9 }, { "code", "USDJPY" }, { "displayName", "USD/JPY" }, { "description", "Yen" } },
};

} // namespace

TEST(DisplayFormat, MoneyAndLocalTime)
{
    // Text is trimmed and parsed; null or unparsable values read as 0, and thousands get commas at
    // any decimal count.
    struct Case { QJsonValue value; int decimals; QString text; };
    const Case cases[] = {
        { 1234567.891, 2, "1,234,567.89" },
        { "12.3", 2, "12.30" },
        { " -1500.5 ", 1, "-1,500.5" },
        { QJsonValue(), 2, "0.00" },
        { "abc", 2, "0.00" },
        { -0.001, 2, "0.00" }, // never "-0.00"
        { 1.0999, 5, "1.09990" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatMoney(c.value, c.decimals), c.text) << c.text.toStdString();

    // Built in local time, so the expected text holds in any time zone.
    const qint64 ms = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)).toMSecsSinceEpoch(); // local time
    EXPECT_EQ(formatLocalDateTime(double(ms)), "2026-03-04 05:06:07");
    // The millisecond count is accepted as a number or as its decimal text; text that is no number
    // gives "-".
    EXPECT_EQ(formatLocalDateTime(QString::number(ms)), "2026-03-04 05:06:07");
    EXPECT_EQ(formatLocalDateTime("not a time"), "-");
}

TEST(PositionValuation, PreferenceAndClientFormula)
{
    // A sell of 2 at 1.1 with point value 10 and contract size 1; the last price 1.099 is below
    // entry, so the sell gains.
    Position sell;
    sell.id = "9";
    sell.symbol = SymbolRef { 1, "EURUSD" };
    sell.side = Side::Sell;
    sell.volume = 2;
    sell.entryPrice = 1.1;
    sell.pointValue = 10;
    sell.contractSize = 1;
    FeedPrice last;
    last.current = 1.099;

    // Server figures win; net profit only when it is not zero.
    Position served = sell;
    served.currentPrice = 1.2;
    served.pnl = 0;
    served.netPnl = 5;
    // The server's net 5 beats both the last-price formula and the server's gross 0.
    EXPECT_EQ(valuePosition(served, std::nullopt, 0, last).profit, 5.0);
    served.netPnl = 0;
    // Net and gross both 0: the server's 0 is shown, not the formula's 0.02.
    EXPECT_EQ(valuePosition(served, std::nullopt, 0, last).profit, 0.0);
    // The server's current price 1.2 is the mark, though the last price is 1.099.
    EXPECT_EQ(valuePosition(served, std::nullopt, 0, last).mark, 1.2);

    // Then the live tracker, with its update time.
    const QJsonObject tracked { { "mark", 1.0995 }, { "pnl", 3.5 }, { "pnl_pct", 0.1 }, { "change", -0.0002 },
        { "change_pct", -0.02 }, { "spread", 1.2 }, { "exposure", 200000 } };
    // With no server figures on `sell`, the tracker object is taken as it is and its time 4242
    // passes through as updatedAt.
    const ValuedPosition t = valuePosition(sell, tracked, 4242, last);
    EXPECT_EQ(t.mark, 1.0995);
    EXPECT_EQ(t.profit, 3.5);
    EXPECT_EQ(t.change, -0.0002);
    EXPECT_EQ(t.updatedAt, 4242);

    // Then the last price: D = 0.001, profit 0.02, percentage about 0.0909.
    const ValuedPosition f = valuePosition(sell, std::nullopt, 0, last);
    ASSERT_TRUE(f.profit && f.profitPct);
    // 0.001 × volume 2 × point value 10 = 0.02; 0.001 / entry 1.1 × 100 ≈ 0.0909 %.
    EXPECT_NEAR(*f.profit, 0.02, 1e-9);
    EXPECT_NEAR(*f.profitPct, 0.0909, 1e-4);
    EXPECT_EQ(f.mark, 1.099);
    // The last-price formula gives no change figure; only the tracker supplies one.
    EXPECT_FALSE(f.change.has_value());

    // A buy gains as the price rises: D = +0.0015, profit 0.03, about 0.1364 %; below its
    // entry it loses.
    Position buy = sell;
    buy.side = Side::Buy;
    // 1.1015 − 1.1 = 0.0015, × 2 × 10 = 0.03 and / 1.1 × 100 ≈ 0.13636; at 1.0990 the difference
    // is −0.001, giving −0.02 and ≈ −0.09091.
    for (const auto &[price, profit, pct] : { std::tuple { 1.1015, 0.03, 0.13636 }, std::tuple { 1.0990, -0.02, -0.09091 } }) {
        FeedPrice at;
        at.current = price;
        const ValuedPosition b = valuePosition(buy, std::nullopt, 0, at);
        ASSERT_TRUE(b.profit && b.profitPct) << price;
        EXPECT_NEAR(*b.profit, profit, 1e-9) << price;
        EXPECT_NEAR(*b.profitPct, pct, 1e-4) << price;
    }
    // A server net profit of 0 with a gross one that is not: the gross one is shown.
    Position grossOnly = buy;
    grossOnly.currentPrice = 1.1015;
    grossOnly.pnl = 7.25;
    grossOnly.pnlPct = 0.14;
    grossOnly.netPnl = 0;
    grossOnly.netPnlPct = 0;
    // Valued against the 1.099 last price, which the formula would turn into a loss; the server's
    // gross 7.25 and 0.14 win instead.
    const ValuedPosition g = valuePosition(grossOnly, std::nullopt, 0, last);
    EXPECT_EQ(g.profit, 7.25);
    EXPECT_EQ(g.profitPct, 0.14);

    // Without any price the position stays unvalued.
    FeedPrice none;
    // A FeedPrice with no current price, and no feed price at all, both leave mark and profit
    // empty.
    EXPECT_FALSE(valuePosition(sell, std::nullopt, 0, none).mark.has_value());
    EXPECT_FALSE(valuePosition(sell, std::nullopt, 0, std::nullopt).profit.has_value());

    // Side codes: 1 reads as BUY, and both 0 and 2 read as SELL.
    for (auto [side, label] : { std::pair { 1, "BUY" }, std::pair { 0, "SELL" }, std::pair { 2, "SELL" } }) {
        const std::optional<Side> read = readPositionSide(side);
        ASSERT_TRUE(read) << side;
        EXPECT_EQ(sideLabel(*read), label) << side;
    }
}

TEST(OrderTicket, FormRules)
{
    TradingWindow w;
    w.connect();
    // The ticket listens on the context's bus; the ChartSelected below picks its symbol.
    OrderTicket ticket(w.ctx());
    using F = OrderTicket::Field;

    // Without a quote both buttons are off and the suggestions read "0.00".
    w.ctx().bus().publish(ChartSelected { { 1, SymbolRef { 12, "EURUSD" }, "1m" } });
    EXPECT_EQ(ticket.symbolId(), 12);
    EXPECT_TRUE(w.ctx().store<QuoteStore>().subscriptions().contains("EURUSD"));
    EXPECT_FALSE(ticket.buyButton()->isEnabled());
    EXPECT_EQ(ticket.suggestion(F::StopLoss), "0.00");
    EXPECT_TRUE(ticket.sellButton()->text().endsWith("---"));

    w.quote("EURUSD", 1.09995, 1.10005); // current 1.10000
    EXPECT_TRUE(ticket.buyButton()->isEnabled());
    // Suggestions sit 0.00220 either side of the current 1.10000: 1.09780 for the stop loss and
    // 1.10220 for the take profit.
    EXPECT_EQ(ticket.suggestion(F::StopLoss), "1.09780");
    EXPECT_EQ(ticket.suggestion(F::TakeProfit), "1.10220");
    // An empty limit price shows the current price as its placeholder.
    EXPECT_EQ(ticket.field(F::LimitPrice)->placeholderText(), "1.10000");
    w.quote("EURUSD", 1.09990, 1.10000); // half a point down: shown at the symbol's digits
    // The mid moved from 1.10000 to 1.09995, a change of −0.00005.
    EXPECT_EQ(ticket.changeLabel()->text(), "-0.00005");
    // Back to the first quote, so the suggestions below are again 1.09780 and 1.10220.
    w.quote("EURUSD", 1.09995, 1.10005);

    // + fills an empty field with its suggestion, then steps; − never goes below zero.
    ticket.step(F::StopLoss, 1);
    EXPECT_EQ(ticket.field(F::StopLoss)->text(), "1.09780");
    ticket.step(F::StopLoss, 1);
    // The second press adds one point, 0.00001.
    EXPECT_EQ(ticket.field(F::StopLoss)->text(), "1.09781");
    ticket.field(F::Volume)->setText("0.00");
    ticket.step(F::Volume, -1);
    // At 0.00 a minus press stays at 0.00.
    EXPECT_EQ(ticket.field(F::Volume)->text(), "0.00");
    ticket.field(F::Volume)->setText("abc");
    ticket.step(F::Volume, 1);
    // Text that is no number counts as 0, so one plus press gives the 0.01 volume step.
    EXPECT_EQ(ticket.field(F::Volume)->text(), "0.01");

    // Type switches empty only the fields that disappear.
    ticket.setOrderType(OrderType::StopLimit);
    // The first line of a button's text is its label; the second holds the price.
    EXPECT_EQ(ticket.sellButton()->text().section('\n', 0, 0), "SELL STOP LIMIT");
    ticket.field(F::LimitPrice)->setText("1.2");
    ticket.field(F::StopPrice)->setText("1.3");
    ticket.setOrderType(OrderType::Limit);
    EXPECT_EQ(ticket.field(F::LimitPrice)->text(), "1.2");
    // Limit keeps the limit price but has no stop field, so the stop price is emptied.
    EXPECT_TRUE(ticket.field(F::StopPrice)->text().isEmpty());
    ticket.field(F::StopPrice)->setText("1.3");
    ticket.setOrderType(OrderType::StopLimit);
    ticket.setOrderType(OrderType::Market);
    // Going through stop-limit to market empties both price fields.
    EXPECT_TRUE(ticket.field(F::LimitPrice)->text().isEmpty());
    EXPECT_TRUE(ticket.field(F::StopPrice)->text().isEmpty());
    EXPECT_EQ(ticket.buyButton()->text().section('\n', 0, 0), "BUY");

    // The order: empty fields ask for nothing; one that holds no number stops it, never guessed.
    ticket.field(F::Volume)->setText("0.50");
    // Volume 0.5 and the stepped stop loss 1.09781 go in; the empty limit and take profit are left
    // out.
    const std::optional<OrderRequest> order = ticket.orderFor(Side::Sell);
    ASSERT_TRUE(order);
    EXPECT_EQ(order->side, Side::Sell);
    EXPECT_EQ(order->volume, 0.5);
    EXPECT_FALSE(order->limitPrice);
    EXPECT_EQ(order->stopLoss, 1.09781);
    EXPECT_FALSE(order->takeProfit);
    ticket.field(F::TakeProfit)->setText("1.1x");
    QString problem;
    // Malformed text blocks the order, and the problem quotes the text.
    EXPECT_FALSE(ticket.orderFor(Side::Sell, &problem));
    EXPECT_EQ(problem, "\"1.1x\" is not a price or a volume");
    ticket.field(F::TakeProfit)->clear();

    // Only non-market placements announce a pending order.
    w.answer("POST /te/trading/orders", 200, ok(QJsonObject { { "order_id", 1 } }));
    QList<OrderPendingCreated> pending;
    QObject listener;
    w.ctx().bus().subscribe<OrderPendingCreated>(&listener, [&](const OrderPendingCreated &e) { pending << e; });
    ticket.submit(Side::Buy);
    // A market buy publishes no pending-order event.
    EXPECT_TRUE(pending.isEmpty());
    ticket.setOrderType(OrderType::Limit);
    ticket.submit(Side::Sell);
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].symbol.code, "EURUSD");
    EXPECT_EQ(pending[0].symbol.id, 12);
    EXPECT_EQ(pending[0].side, Side::Sell);
    EXPECT_EQ(pending[0].orderType, OrderType::Limit);
    // The recorded body of the limit placement carries type 1.
    EXPECT_EQ(w.bodies["POST /te/trading/orders"].value("type").toInt(), 1);

    w.ctx().setWindow(&ticket);
    w.ctx().store<ThemeStore>().setTheme("dark");
    ticket.resize(320, 640);
    // Saves a dark-theme picture of the ticket under the test artifacts; the save must succeed.
    ASSERT_TRUE(ticket.grab().save(test::artifactPath("order-ticket-dark.png")));
}

TEST(OneClickTrading, ReadinessTypesAndHold)
{
    TradingWindow w;
    w.connect();
    int sent = 0;
    // Counts placement requests; each succeeds with an empty payload.
    w.answers["POST /te/trading/orders"] = [&](const HttpRequest &) {
        ++sent;
        return test::FakeTransport::json(200, ok(QJsonObject {}));
    };
    OneClickTrading bar(w.ctx());
    // Sets the bar's symbol directly, with a display name.
    bar.setSymbol(SymbolRef { 12, "EURUSD" }, "Euro");
    EXPECT_FALSE(bar.isReady()); // no quote yet
    // With no quote the price reads as a dash placeholder and the buttons are off.
    EXPECT_TRUE(bar.sellButton()->text().endsWith("-.-----"));
    EXPECT_FALSE(bar.sellButton()->isEnabled());
    w.quote("EURUSD", 0, 1.1); // a bid of 0 still counts as no price
    EXPECT_FALSE(bar.buyButton()->isEnabled());
    w.quote("EURUSD", 1.09995, 1.10005);
    EXPECT_TRUE(bar.isReady());
    // A buy is at the ask, 1.10005.
    EXPECT_EQ(bar.buyButton()->toolTip(), "Buy EURUSD at 1.10005");
    // Preset 0.01 starts checked, as the bar's first volume.
    EXPECT_TRUE(bar.presetButton(0.01)->isChecked());

    bar.volumeField()->clear();
    // An empty volume alone makes the bar not ready, even with a live quote.
    EXPECT_FALSE(bar.isReady());
    EXPECT_FALSE(bar.buyButton()->isEnabled());
    bar.presetButton(0.5)->click();
    EXPECT_EQ(bar.volume(), 0.5);
    // Presets are exclusive: checking 0.5 unchecks 0.01.
    EXPECT_TRUE(bar.presetButton(0.5)->isChecked());
    EXPECT_FALSE(bar.presetButton(0.01)->isChecked());

    bar.setOrderType(OrderType::StopLimit);
    EXPECT_FALSE(bar.limitField()->isHidden());
    EXPECT_FALSE(bar.stopField()->isHidden());
    // In the bar the stop-limit sell reads "SELL S/L".
    EXPECT_EQ(bar.sellButton()->text().section('\n', 0, 0), "SELL S/L");
    bar.limitField()->setText("1.1");
    bar.stopField()->setText("1.2");
    bar.setOrderType(OrderType::Market);
    // Going back to market empties both price fields.
    EXPECT_TRUE(bar.limitField()->text().isEmpty() && bar.stopField()->text().isEmpty());

    // A double press sends one order; the bar is held 500 ms after the answer.
    QList<QStringList> trades;
    QObject::connect(&bar, &OneClickTrading::trade, [&](const SymbolRef &symbol, Side side, double volume, double price, OrderType code) {
        trades << QStringList { symbol.code, sideLabel(side), QString::number(volume), QString::number(price, 'f', 5),
            QString::number(int(code)) };
    });
    // The fake answers at once; the second press falls in the hold and is ignored.
    bar.press(Side::Buy);
    bar.press(Side::Buy);
    EXPECT_EQ(sent, 1);
    ASSERT_EQ(trades.size(), 1);
    // The trade signal carries the ask 1.10005 and the market order's type code 0.
    EXPECT_EQ(trades[0], (QStringList { "EURUSD", "BUY", "0.5", "1.10005", "0" }));
    const QJsonObject body = w.bodies["POST /te/trading/orders"];
    // The request notes its one-click origin and side; qty is sent as text, and the unused prices
    // as null.
    EXPECT_EQ(body.value("comment").toString(), "1-Click BUY");
    EXPECT_EQ(body.value("qty").toString(), "0.5");
    EXPECT_TRUE(body.value("limit_price").isNull());
    EXPECT_TRUE(body.value("stop_loss").isNull());
    // 200 ms into the 500 ms hold a press sends nothing.
    w.window.scheduler->advance(200);
    bar.press(Side::Sell);
    EXPECT_EQ(sent, 1);
    // At 600 ms the hold is over, and the sell goes out.
    w.window.scheduler->advance(400);
    EXPECT_TRUE(bar.sellButton()->isEnabled());
    bar.press(Side::Sell);
    EXPECT_EQ(sent, 2);
    EXPECT_EQ(trades.last()[1], "SELL");

    // A failed placement logs and still releases after the hold.
    w.answer("POST /te/trading/orders", 500, { { "message", "down" } });
    // Clears any hold left from the last press before the failing one.
    w.window.scheduler->advance(600);
    LogCapture logs;
    bar.press(Side::Buy);
    // The failure is logged under its fixed error prefix.
    EXPECT_TRUE(LogCapture::text().contains("❌ Error ejecutando trade:"));
    // The bar stays busy for the 500 ms hold even though the placement failed.
    EXPECT_TRUE(bar.isExecuting());
    w.window.scheduler->advance(500);
    EXPECT_FALSE(bar.isExecuting());
    // A failed placement emits no trade signal, so the count is still the two from before.
    EXPECT_EQ(trades.size(), 2);

    w.ctx().setWindow(&bar);
    w.ctx().store<ThemeStore>().setTheme("dark");
    bar.setOrderType(OrderType::Limit);
    bar.adjustSize();
    ASSERT_TRUE(bar.grab().save(test::artifactPath("one-click-dark.png")));
}

TEST(PositionsPanel, RowsActionsAndFooter)
{
    TradingWindow w;
    // 901 is a buy with a stop loss, no take profit, negative financing and fees. 902 is a sell
    // that carries the server's own price and profit figures.
    const QJsonArray positions {
        QJsonObject { { "position_id", 901 }, { "symbol", "EURUSD" }, { "side", 1 }, { "qty", 1.5 }, { "entry_avg", 1.1 },
            { "opened_at", 1700000000000.0 }, { "sl", 1.09 }, { "tp", QJsonValue() }, { "financing_accrued", -1.2 },
            { "fees_accrued", 3 }, { "status", "open" }, { "point_value", 10 }, { "contract_size", 1 } },
        QJsonObject { { "position_id", 902 }, { "symbol", "GBPUSD" }, { "side", 0 }, { "qty", 1 }, { "entry_avg", 1.3 },
            { "opened_at", 1700000100000.0 }, { "status", "open" }, { "current_price", 1.29 }, { "pnl", 10 },
            { "pnl_pct", 0.77 }, { "net_pnl", 8 }, { "net_pnl_pct", 0.6 } },
    };
    w.answer("GET /te/accounts/77/positions", 200, ok(QJsonObject { { "positions", positions } }));
    PositionsPanel panel(w.ctx());
    auto *model = panel.model();
    ASSERT_EQ(model->rowCount(), 2);
    const auto cell = [&](int row, int column, int role = Qt::DisplayRole) { return model->index(row, column).data(role).toString(); };
    EXPECT_EQ(cell(0, PositionsModel::Type), "BUY");
    // Buys carry tone "up"; 901's negative financing gives its swap tone "down".
    EXPECT_EQ(cell(0, PositionsModel::Type, PositionsModel::ToneRole), "up");
    EXPECT_EQ(cell(1, PositionsModel::Type), "SELL");
    EXPECT_EQ(cell(0, PositionsModel::TakeProfit), "-");
    EXPECT_EQ(cell(0, PositionsModel::StopLoss), "1.09000");
    EXPECT_EQ(cell(0, PositionsModel::Swap, PositionsModel::ToneRole), "down");
    EXPECT_EQ(cell(0, PositionsModel::Current), "-"); // no price yet
    // Net 8 is shown instead of gross 10, with its percent signed.
    EXPECT_EQ(cell(1, PositionsModel::Profit), "8.00");
    EXPECT_EQ(cell(1, PositionsModel::Profit, PositionsModel::SubtextRole), "+0.60%");
    EXPECT_EQ(cell(0, PositionsModel::Close, Qt::ToolTipRole), "Close Position");
    EXPECT_EQ(panel.footerValue("Open Positions:"), "2");
    // No metrics push yet, so the balance reads 0.00.
    EXPECT_EQ(panel.footerValue("Balance:"), "0.00");
    // connect() was not called, so the panel shows the disconnected banner.
    EXPECT_EQ(panel.bannerTitles(), QStringList { "⚠️ Disconnected" });

    // A SL/TP update from anywhere lands in its row; an unknown one is logged.
    LogCapture logs;
    // TP set and SL unchanged: the row's TP changes and its SL stays.
    w.ctx().bus().publish(PositionSlTpUpdated { "901", LevelChange::unchanged(), LevelChange::set(1.25) });
    EXPECT_EQ(cell(0, PositionsModel::TakeProfit), "1.25000");
    EXPECT_EQ(cell(0, PositionsModel::StopLoss), "1.09000");
    // An update for a position not in the table is only logged.
    w.ctx().bus().publish(PositionSlTpUpdated { "5", LevelChange::set(1), LevelChange::unchanged() });
    EXPECT_TRUE(LogCapture::text().contains("⚠️ Position 5 not found in table"));

    // The dialog: a cleared stop loss is left out of the body.
    panel.editSlTp("901");
    EditSlTpDialog *dialog = panel.slTpDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->stopLossField()->text(), "1.09000");
    w.ctx().setWindow(&panel);
    w.ctx().store<ThemeStore>().setTheme("dark");
    ASSERT_TRUE(dialog->grab().save(test::artifactPath("edit-sltp-dark.png")));
    dialog->stopLossField()->clear();
    dialog->takeProfitField()->setText("1.26");
    w.answer("POST /te/accounts/77/positions/901/sltp", 200, ok(true));
    QList<PositionSlTpUpdated> announced;
    QObject listener;
    w.ctx().bus().subscribe<PositionSlTpUpdated>(&listener, [&](const PositionSlTpUpdated &e) { announced << e; });
    dialog->updateButton()->click();
    // The body holds only the take profit, at the symbol's 5 digits.
    EXPECT_EQ(w.bodies["POST /te/accounts/77/positions/901/sltp"], (QJsonObject { { "take_profit", "1.26000" } }));
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced[0].positionId, "901");
    EXPECT_EQ(announced[0].stopLoss, LevelChange::unchanged()); // left out of the body, so not changed
    EXPECT_EQ(announced[0].takeProfit, LevelChange::set(1.26));
    // The toast names the level and its new value.
    EXPECT_TRUE(w.toasts.contains("Updated | Take Profit updated to 1.26000"));

    // A failed close keeps the row and shows the server's message.
    w.answer("POST /te/trading/positions/902/close", 409, { { "message", "Market closed" } });
    panel.requestClose("902");
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_TRUE(w.toasts.contains("Error | Market closed"));

    // Show on chart refuses a symbol this account's catalogue lacks: no other symbol stands in.
    QList<PositionShowOnChart> shown;
    w.ctx().bus().subscribe<PositionShowOnChart>(&listener, [&](const PositionShowOnChart &e) { shown << e; });
    // Without a catalogue loaded, GBPUSD is unknown to this account.
    panel.showOnChart("902");
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(model->highlighted().isEmpty());
    EXPECT_TRUE(w.toasts.contains("Warning | GBPUSD is not available on this account"));
    // A known one is announced for this account, with the catalogue's symbol, and its row highlighted.
    w.loadCatalog(kPositionSymbols);
    panel.showOnChart("902");
    ASSERT_EQ(shown.size(), 1);
    // The event names the logged-in account: id 77 and login 5001.
    EXPECT_EQ(shown[0].account.accountId, "77");
    EXPECT_EQ(shown[0].account.login, "5001");
    EXPECT_EQ(shown[0].position.id, "902");
    EXPECT_EQ(shown[0].position.side, Side::Sell);
    EXPECT_EQ(shown[0].position.symbol.code, "GBPUSD");
    EXPECT_EQ(shown[0].position.symbol.id, 5);
    EXPECT_EQ(model->highlighted(), "902");
    // Clearing 902's chart lines drops the highlight.
    w.ctx().bus().publish(PositionLinesCleared { "902" });
    EXPECT_TRUE(model->highlighted().isEmpty());
    // Enter on a row does the same as a double click.
    panel.table()->setCurrentIndex(model->index(0, PositionsModel::Symbol));
    // Enter on row 0 shows 901, as a double click would.
    QTest::keyClick(panel.table(), Qt::Key_Return);
    EXPECT_EQ(model->highlighted(), "901");

    panel.resize(1300, 360);
    // Pictures in both themes; the theme change restyles the panel before the second grab.
    ASSERT_TRUE(panel.grab().save(test::artifactPath("positions-dark.png")));
    w.ctx().store<ThemeStore>().setTheme("light");
    ASSERT_TRUE(panel.grab().save(test::artifactPath("positions-light.png")));
}

TEST(PositionsModel, AQuoteRepaintsOnlyTheRowsOfItsSymbol)
{
    QHash<QString, double> last { { "EURUSD", 1.1 }, { "GBPUSD", 1.3 } };
    // The model asks this function for each row's valuation; here it only reads the `last` map's
    // price.
    PositionsModel model([&](const Position &p) {
        FeedPrice price;
        price.current = last.value(p.symbol.code);
        return valuePosition(p, std::nullopt, 0, price);
    });
    model.setPositions(readPositions({ QJsonObject { { "position_id", 1 }, { "symbol", "EURUSD" }, { "side", 1 }, { "qty", 1 }, { "entry_avg", 1.0 } },
        QJsonObject { { "position_id", 2 }, { "symbol", "GBPUSD" }, { "side", 1 }, { "qty", 1 }, { "entry_avg", 1.2 } },
        QJsonObject { { "position_id", 3 }, { "symbol", "EURUSD" }, { "side", 0 }, { "qty", 1 }, { "entry_avg", 1.2 } } }));
    QList<std::pair<int, int>> repainted; // row, column
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex &from, const QModelIndex &to) {
        for (int r = from.row(); r <= to.row(); ++r)
            for (int c = from.column(); c <= to.column(); ++c)
                repainted.append({ r, c });
    });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });

    // Rows 0 and 2 hold EURUSD; only they, and only their Current and Profit columns, are reported
    // changed.
    last["EURUSD"] = 1.11;
    model.refreshSymbol("EURUSD");
    const QList<std::pair<int, int>> expected { { 0, PositionsModel::Current }, { 0, PositionsModel::Profit },
        { 2, PositionsModel::Current }, { 2, PositionsModel::Profit } };
    EXPECT_EQ(repainted, expected);
    repainted.clear();
    model.refreshSymbol("EURUSD"); // the same price again: nothing to repaint
    // No row holds USDJPY.
    model.refreshSymbol("USDJPY");
    EXPECT_TRUE(repainted.isEmpty());

    // The same positions again keep the rows (and the selection): no reset.
    model.setPositions({ model.valued(0).position, model.valued(1).position, model.valued(2).position });
    EXPECT_EQ(resets, 0);
    EXPECT_TRUE(repainted.isEmpty());
}

TEST(PositionsPanel, EmptyAndLoadingStates)
{
    TradingWindow w;
    // No answer yet: the snapshot banner; an empty list without a connection reads "Connecting...".
    PositionsPanel waiting(w.ctx());
    // Before the list arrives the panel shows the loading banner.
    EXPECT_EQ(waiting.bannerTitles(), QStringList { "⏳ Loading Positions" });
    w.answer("GET /te/accounts/77/positions", 200, ok(QJsonObject { { "positions", QJsonArray {} } }));
    waiting.loadPositions();
    // An empty list with no connection swaps to the disconnected banner; the empty text says it is
    // connecting, and the status line is blank.
    EXPECT_EQ(waiting.bannerTitles(), QStringList { "⚠️ Disconnected" });
    EXPECT_EQ(waiting.emptyText()->text(), "Connecting...");
    EXPECT_TRUE(waiting.statusLine().isEmpty());

    // Logged out: nothing is requested and the reload says why.
    w.ctx().store<AuthStore>().patch({ { "loggedUser", QJsonValue() } });
    const qsizetype requests = w.transport->requests.size();
    waiting.reloadPositions();
    EXPECT_EQ(w.transport->requests.size(), requests);
    EXPECT_TRUE(w.toasts.contains("Warning | User not authenticated"));
}

TEST(MultiChartPanel, ATradeTabRestoresItsStateAndReportsEveryChange)
{
    TradingWindow w;
    w.answer("GET /md/symbols", 200, ok(QJsonObject { { "data", QJsonArray {} }, { "meta", QJsonObject {} } }));
    // A panel restored with a saved workspace comes back as it was saved.
    QList<QJsonObject> reported;
    HostedViewInput input;
    // A saved grid with only the first chart's symbol and timeframe.
    input.tabState = QJsonObject { { "layout", "grid" },
        { "charts", QJsonArray { QJsonObject { { "symbolId", 9 }, { "timeframe", "1h" } } } } };
    input.onUpdateState = [&](const QJsonObject &state) { reported << state; };
    // The "trade" panel id builds a MultiChartPanel; the view is owned here.
    std::unique_ptr<QWidget> view(PanelCatalog::create(w.ctx(), "trade", input));
    auto *panel = qobject_cast<MultiChartPanel *>(view.get());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->layoutId(), "grid");
    ASSERT_NE(panel->chart(3), nullptr);
    EXPECT_EQ(panel->chart(0)->symbolId(), 9);
    EXPECT_EQ(panel->chart(0)->timeframe(), "1h");
    // Chart 1, left out of the state, gets symbol 2.
    EXPECT_EQ(panel->chart(1)->symbolId(), 2); // what the state leaves out takes the defaults
    // Restoring reports nothing; only later changes call onUpdateState.
    EXPECT_TRUE(reported.isEmpty());
    panel->chart(2)->selectTimeframe("5m");
    ASSERT_FALSE(reported.isEmpty());
    // Each report carries the whole state, here with chart 2's new timeframe.
    EXPECT_EQ(reported.last()["charts"].toArray()[2].toObject()["timeframe"].toString(), "5m");
    panel->setLayout("single");
    EXPECT_EQ(reported.last()["layout"].toString(), "single");
}

namespace {

// EURUSD (id 3) and USDJPY (id 9) only; symbol 1 and GBPUSD are not in it, which later tests rely
// on.
const QJsonArray kCatalog {
    QJsonObject { { "id", 3 }, { "code", "EURUSD" }, { "displayName", "EUR/USD" }, { "description", "Euro" } },
    QJsonObject { { "id", 9 }, { "code", "USDJPY" }, { "displayName", "USD/JPY" }, { "description", "Yen" } },
};

// An open buy of 1 at 1.1; stop loss and take profit are null unless given.
QJsonObject openPosition(int id, const QString &symbol, const QJsonValue &sl = QJsonValue(), const QJsonValue &tp = QJsonValue())
{
    return { { "position_id", id }, { "symbol", symbol }, { "side", 1 }, { "qty", 1 }, { "entry_avg", 1.1 },
        { "opened_at", 1700000000000.0 }, { "sl", sl }, { "tp", tp }, { "status", "open" } };
}

} // namespace

TEST(TradingPrices, TradeButtonsOnlyOnALivePrice)
{
    TradingWindow w;
    w.connect();
    auto &quotes = w.ctx().store<QuoteStore>();
    OrderTicket ticket(w.ctx());
    OneClickTrading bar(w.ctx());
    const auto show = [&](int id, const QString &code) {
        w.ctx().bus().publish(ChartSelected { { 0, SymbolRef { id, code }, "1m" } });
        bar.setSymbol(SymbolRef { id, code }, code);
    };
    // Another view held USDJPY and let it go: its last quote stays readable but is not live.
    quotes.subscribeTicks({ "USDJPY" });
    w.quote("USDJPY", 150, 150.02);
    quotes.unsubscribeTicks({ "USDJPY" });
    ASSERT_TRUE(quotes.getPrice("USDJPY"));

    // Each step acts, then checks that ticket and bar agree on whether the price is live, and that
    // the ticket's note says why not.
    struct Step { const char *what; std::function<void()> act; bool live; QString note; };
    const Step steps[] = {
        { "subscribed, no tick yet", [&] { show(3, "EURUSD"); }, false, "⏸ Price not live: waiting for the next tick" },
        { "first tick", [&] { w.quote("EURUSD", 1.09995, 1.10005); }, true, {} },
        { "the connection drops", [&] { w.sockets.last().serverCloses(); }, false, "⏸ Price not live: connection lost" },
        { "a tick computed before the drop", [&] { w.quote("EURUSD", 1.1, 1.2); }, false, "⏸ Price not live: connection lost" },
        { "reconnected, no tick yet", [&] { w.window.scheduler->advance(3000); w.sockets.last().serverOpens(); }, false,
            "⏸ Price not live: waiting for the next tick" },
        { "a new tick", [&] { w.quote("EURUSD", 1.09995, 1.10005); }, true, {} },
        { "a symbol whose held quote predates its subscription", [&] { show(9, "USDJPY"); }, false,
            "⏸ Price not live: waiting for the next tick" },
        { "its first tick", [&] { w.quote("USDJPY", 150.01, 150.03); }, true, {} },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(ticket.isPriceLive(), step.live);
        EXPECT_EQ(ticket.buyButton()->isEnabled(), step.live);
        EXPECT_EQ(ticket.sellButton()->isEnabled(), step.live);
        EXPECT_EQ(bar.buyButton()->isEnabled(), step.live);
        EXPECT_EQ(bar.sellButton()->isEnabled(), step.live);
        // The ticket's note is shown exactly when trading is off.
        EXPECT_EQ(!ticket.liveNote()->isHidden(), !step.live);
        if (!step.live) {
            EXPECT_EQ(ticket.liveNote()->text(), step.note);
        }
        EXPECT_EQ(!bar.liveNote()->isHidden(), !step.live);
    }

    // Not live, nothing is sent whatever is pressed.
    w.sockets.last().serverCloses();
    const qsizetype before = w.gated->sent.size();
    ticket.submit(Side::Buy);
    bar.press(Side::Buy);
    EXPECT_EQ(w.gated->sent.size(), before);

    w.ctx().setWindow(&ticket);
    w.ctx().store<ThemeStore>().setTheme("dark");
    ticket.resize(320, 640);
    ASSERT_TRUE(ticket.grab().save(test::artifactPath("order-ticket-not-live-dark.png")));
    w.ctx().setWindow(&bar);
    w.ctx().store<ThemeStore>().setTheme("light");
    bar.adjustSize();
    ASSERT_TRUE(bar.grab().save(test::artifactPath("one-click-not-live-light.png")));
}

TEST(TradingPrices, TheTicketAndTheBarKeepTheirSymbolWhenTheListsLetItGo)
{
    TradingWindow w;
    w.connect();
    auto &quotes = w.ctx().store<QuoteStore>();
    {
        QObject book; // a symbol list scrolled over EURUSD
        // The book holds both symbols through its own QObject, one holder among others.
        quotes.subscribeTicks({ "EURUSD", "GBPUSD" }, &book);
        OrderTicket ticket(w.ctx());
        OneClickTrading bar(w.ctx());
        w.ctx().bus().publish(ChartSelected { { 0, SymbolRef { 3, "EURUSD" }, "1m" } });
        bar.setSymbol(SymbolRef { 3, "EURUSD" }, "Euro");
        // Three holders of EURUSD: the book, the ticket and the bar.
        EXPECT_EQ(quotes.holderCount("EURUSD"), 3);

        const qsizetype mark = w.sockets.last().sent.size();
        // The book lets go of both; only GBPUSD, held by no one else, is unsubscribed.
        quotes.unsubscribeTicks({ "EURUSD", "GBPUSD" }, &book); // scrolled away
        EXPECT_EQ(w.sockets.last().topicsOf("unsub"), (QList<QStringList> { { "tick:GBPUSD" } }));
        EXPECT_TRUE(quotes.subscriptions().contains("EURUSD"));
        // The ticks keep coming to both, and they trade on them.
        w.push("tick:EURUSD", QJsonObject { { "bid", 1.2 }, { "ask", 1.3 } });
        w.window.scheduler->advance(300);
        EXPECT_TRUE(ticket.buyButton()->isEnabled());
        // The bar's buy button shows the pushed ask, 1.30000 at 5 digits.
        EXPECT_TRUE(bar.buyButton()->text().endsWith("1.30000"));
        // Only the one unsubscribe went out since `mark`; nothing was subscribed again.
        EXPECT_EQ(w.sockets.last().sent.size(), mark + 1);
    }
    // Gone with their views: the last holder out ends the server subscription.
    EXPECT_EQ(quotes.holderCount("EURUSD"), 0);
    EXPECT_FALSE(quotes.subscriptions().contains("EURUSD"));
    EXPECT_EQ(w.sockets.last().topicsOf("unsub").last(), QStringList { "tick:EURUSD" });
}

TEST(MultiChartPanel, EachPanelTradesWhatItsOwnChartsShow)
{
    TradingWindow w;
    w.connect();
    w.answer("GET /md/symbols", 200, ok(QJsonObject { { "data", kCatalog }, { "meta", QJsonObject {} } }));
    MultiChartPanel first(w.ctx(), "single", { { 3, "1m", {} } });
    MultiChartPanel second(w.ctx(), "single", { { 9, "1m", {} } });
    // Panels take chart ids in blocks: the first panel's first chart is 0, the second panel's is
    // kMaxCharts.
    EXPECT_EQ(first.chartIdOf(0), 0);
    EXPECT_EQ(second.chartIdOf(0), MultiChartPanel::kMaxCharts);
    first.setTicketOpen(true);
    second.setTicketOpen(true);
    EXPECT_EQ(first.ticket()->symbolId(), 3);
    EXPECT_EQ(second.ticket()->symbolId(), 9); // the second panel did not move the first one's ticket

    // A symbol book row goes to the chart used last, and only there.
    SymbolBookPanel book(w.ctx());
    // A book row click publishes a symbol change aimed at the book's target chart.
    const auto clickRow = [&](int id, const QString &code) {
        w.ctx().bus().publish(ChartSymbolChanged { { book.targetChartId(), SymbolRef { id, code }, "1m" } });
    };
    // Activating a panel makes its chart the book's target.
    first.activate();
    EXPECT_EQ(book.targetChartId(), first.chartIdOf(0));
    clickRow(9, "USDJPY");
    EXPECT_EQ(first.chart(0)->symbolId(), 9);
    EXPECT_EQ(first.ticket()->symbolId(), 9);
    // The second panel's ticket was already on 9 from its own chart, not moved by this click.
    EXPECT_EQ(second.ticket()->symbolId(), 9);
    second.activate();
    clickRow(3, "EURUSD");
    EXPECT_EQ(second.chart(0)->symbolId(), 3);
    EXPECT_EQ(second.ticket()->symbolId(), 3);
    // The first panel is no longer the target and keeps USDJPY.
    EXPECT_EQ(first.chart(0)->symbolId(), 9);
    EXPECT_EQ(first.ticket()->symbolId(), 9);

    // Among four charts, a click on the third makes it the target; the ticket follows it.
    first.setLayout("grid");
    // A click inside the third chart of the grid selects it.
    QTest::mouseClick(first.chart(2)->chart(), Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_EQ(book.targetChartId(), first.chartIdOf(2));
    EXPECT_EQ(first.slots().size(), 4);
    // Slots added for the grid start on symbol 1, which this catalogue lacks: the ticket
    // trades nothing rather than the symbol of another chart.
    EXPECT_EQ(first.ticket()->symbolId(), 0);
    EXPECT_EQ(second.ticket()->symbolId(), 3);
    // Back to one chart before the tab-stack part.
    first.setLayout("single");

    // Shown in a tab stack, the panel in front is the target; one built behind it never takes it.
    {
        QStackedWidget stack;
        // The stack owns the panels and deletes them when it leaves scope.
        auto *front = new MultiChartPanel(w.ctx(), "single", { { 3, "1m", {} } });
        stack.addWidget(front);
        stack.show();
        // Shown in front, the new panel's chart becomes the target.
        EXPECT_EQ(book.targetChartId(), front->chartIdOf(0));
        auto *behind = new MultiChartPanel(w.ctx(), "single", { { 9, "1m", {} } });
        stack.addWidget(behind);
        // A panel added behind does not take the target.
        EXPECT_EQ(book.targetChartId(), front->chartIdOf(0));
        stack.setCurrentWidget(behind);
        // Bringing it to the front does.
        EXPECT_EQ(book.targetChartId(), behind->chartIdOf(0));
    }

    // A closed panel frees its chart ids for the next one; when it was the one in use, the chart
    // used before it is the target again.
    first.activate();
    const int freed = second.chartIdOf(0);
    {
        MultiChartPanel third(w.ctx());
        // The new panel's ids differ from the first panel's and from the second's, which is still
        // alive.
        EXPECT_NE(third.chartIdOf(0), first.chartIdOf(0));
        EXPECT_NE(third.chartIdOf(0), freed);
        third.activate();
        EXPECT_EQ(book.targetChartId(), third.chartIdOf(0));
    }
    // With the third gone, the target goes back to the first panel, active before it.
    EXPECT_EQ(book.targetChartId(), first.chartIdOf(0));
    MultiChartPanel fourth(w.ctx());
    // A later panel still never shares ids with the first.
    EXPECT_NE(fourth.chartIdOf(0), first.chartIdOf(0));
}

TEST(MultiChartPanel, TheTicketFollowsTheSelectedChartOnly)
{
    TradingWindow w;
    w.connect();
    w.answer("GET /md/symbols", 200, ok(QJsonObject { { "data", kCatalog }, { "meta", QJsonObject {} } }));
    // Two charts, both on EURUSD, stacked vertically.
    MultiChartPanel panel(w.ctx(), "vertical", { { 3, "1m", {} }, { 3, "1m", {} } });
    // Waits for the catalogue so that symbol 3 resolves to EURUSD.
    test::await(w.ctx().store<SymbolsStore>().getTradeableSymbols());
    panel.chart(0)->select();
    panel.setTicketOpen(true);
    OrderTicket *ticket = panel.ticket();
    ASSERT_EQ(ticket->symbolId(), 3);
    // Finds the ticket's label that names which chart it follows.
    const auto chip = [&] {
        for (QLabel *l : ticket->findChildren<QLabel *>())
            if (l->text().startsWith("Chart #"))
                return l->text();
        return QString();
    };
    EXPECT_EQ(chip(), "Chart #1");

    // The second chart changes its symbol while the first stays selected: the ticket stays.
    w.ctx().bus().publish(ChartSymbolChanged { { panel.chartIdOf(1), SymbolRef { 9, "USDJPY" }, "1m" } });
    EXPECT_EQ(panel.chart(1)->symbolId(), 9);
    // Chart #2's change does not reach the ticket while chart #1 is selected.
    EXPECT_EQ(ticket->symbolId(), 3);
    EXPECT_EQ(ticket->symbol().code, "EURUSD");
    EXPECT_EQ(chip(), "Chart #1");
    // The selected chart's own change is followed, and selecting the other chart moves the ticket there.
    w.ctx().bus().publish(ChartSymbolChanged { { panel.chartIdOf(0), SymbolRef { 9, "USDJPY" }, "1m" } });
    EXPECT_EQ(ticket->symbolId(), 9);
    w.ctx().bus().publish(ChartSymbolChanged { { panel.chartIdOf(1), SymbolRef { 3, "EURUSD" }, "1m" } });
    // A change on the unselected chart is ignored again.
    EXPECT_EQ(ticket->symbolId(), 9);
    panel.chart(1)->select();
    // Selecting chart #2 moves the ticket to that chart's current symbol, EURUSD.
    EXPECT_EQ(ticket->symbolId(), 3);
    EXPECT_EQ(chip(), "Chart #2");
}

TEST(OrderTicket, PricesTypedForOneSymbolOrAccountAreClearedOnAChange)
{
    TradingWindow w;
    w.connect();
    OrderTicket ticket(w.ctx());
    // Quotes for both symbols, so prices are live after each switch.
    w.ctx().bus().publish(ChartSelected { { 0, SymbolRef { 3, "EURUSD" }, "1m" } });
    w.quote("EURUSD", 1.0849, 1.0851);
    w.quote("GBPUSD", 1.2669, 1.2671);
    using F = OrderTicket::Field;
    // Fills every price for a limit order with volume 0.30.
    const auto fill = [&] {
        ticket.setOrderType(OrderType::Limit);
        ticket.field(F::Volume)->setText("0.30");
        ticket.field(F::LimitPrice)->setText("1.06500");
        ticket.field(F::StopPrice)->setText("1.06600");
        ticket.field(F::StopLoss)->setText("1.06300");
        ticket.field(F::TakeProfit)->setText("1.07000");
        ticket.step(F::Volume, 0); // a refresh, as typing makes
    };
    // After a clear, all four prices are empty, the volume 0.30 is kept, and the buy button no
    // longer shows the typed limit.
    const auto expectCleared = [&](const char *what) {
        SCOPED_TRACE(what);
        for (F f : { F::LimitPrice, F::StopPrice, F::StopLoss, F::TakeProfit })
            EXPECT_EQ(ticket.field(f)->text(), "") << int(f);
        EXPECT_EQ(ticket.field(F::Volume)->text(), "0.30");
        EXPECT_FALSE(ticket.buyButton()->text().contains("1.06500")) << ticket.buyButton()->text().toStdString();
    };

    fill();
    // Before the change the buy button shows the typed limit price.
    ASSERT_TRUE(ticket.buyButton()->text().endsWith("1.06500")) << ticket.buyButton()->text().toStdString();
    // Chart 0 switches to GBPUSD, so the prices typed for EURUSD are cleared.
    w.ctx().bus().publish(ChartSymbolChanged { { 0, SymbolRef { 5, "GBPUSD" }, "1m" } });
    expectCleared("another symbol");
    // The same symbol again (another timeframe or a reselect) keeps what was typed.
    fill();
    w.ctx().bus().publish(ChartSelected { { 0, SymbolRef { 5, "GBPUSD" }, "5m" } });
    EXPECT_EQ(ticket.field(F::LimitPrice)->text(), "1.06500");
    // Another account clears them too, even on the same symbol.
    w.switchAccount(88);
    expectCleared("another account");
}

TEST(MultiChartPanel, OneClickPendingOrderNamesTheSymbolCode)
{
    TradingWindow w;
    w.connect();
    w.answer("GET /md/symbols", 200, ok(QJsonObject { { "data", kCatalog }, { "meta", QJsonObject {} } }));
    w.answer("POST /te/trading/orders", 200, ok(QJsonObject { { "order_id", 5 }, { "status", "pending" } }));
    MultiChartPanel panel(w.ctx(), "single", { { 3, "1m", {} } });
    test::await(w.ctx().store<SymbolsStore>().getTradeableSymbols());
    // The chart's toggle shows its one-click bar.
    panel.chart(0)->oneClickToggle()->setChecked(true);
    OneClickTrading *bar = panel.chart(0)->oneClick();
    ASSERT_NE(bar, nullptr);
    w.quote("EURUSD", 1.09995, 1.10005);
    QList<OrderPendingCreated> pending;
    QObject listener;
    w.ctx().bus().subscribe<OrderPendingCreated>(&listener, [&](const OrderPendingCreated &e) { pending << e; });
    bar->setOrderType(OrderType::Limit);
    // A limit order at 1.09 pressed as a buy; the placement answer reports it pending.
    bar->limitField()->setText("1.09");
    bar->press(Side::Buy);
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].symbol.code, "EURUSD");
    // The event carries the catalogue id and the code, not the display name.
    EXPECT_EQ(pending[0].symbol.id, 3);
    EXPECT_EQ(pending[0].side, Side::Buy);
    EXPECT_EQ(pending[0].orderType, OrderType::Limit);
}

TEST(TradingDesk, ARejectedOrFailedOrderIsShownWithTheServersReason)
{
    OrderRequest buy;
    // The third field gives 5 price digits.
    buy.symbol = SymbolRef { 3, "EURUSD", 5 };
    buy.volume = 1;
    struct Case { const char *what; int status; QJsonObject answer; QString toast; };
    const Case cases[] = {
        { "the request fails", 422, { { "message", "Not enough margin" } }, "Order Failed | Not enough margin" },
        { "the order is refused", 200, ok(QJsonObject { { "order_id", 41 }, { "status", "rejected" }, { "reason", "Market closed" } }),
            "Order Rejected | Market closed" },
    };
    // Runs an open for the window's current account through the desk and waits for its result.
    const auto open = [&](TradingWindow &w) {
        DeskAction a;
        a.kind = DeskAction::Kind::Open;
        a.account = AccountScope::use(w.ctx()).account();
        a.order = buy;
        return test::await(TradingDesk::use(w.ctx()).run(a));
    };
    // A fresh window per case, so toasts and scripts do not carry over.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TradingWindow w;
        w.connect();
        w.answer("POST /te/trading/orders", c.status, c.answer);
        EXPECT_EQ(open(w).kind, ActionResult::Kind::Refused);
        // Only toasts starting with "Order " are compared: exactly one each time.
        EXPECT_EQ(w.toasts.filter(QRegularExpression("^Order ")), QStringList { c.toast });
    }

    // A rejection that comes as a push says it once, with its reason; its placement answer
    // does not repeat it.
    TradingWindow w;
    w.connect();
    // The empty snapshot starts the stream's subscriptions, so order:77 is heard.
    TradingStream::use(w.ctx()).loadInitialPositions(QList<Position> {});
    w.push("order:77", { { "order_id", 42 }, { "status", "rejected" }, { "reason", "Not enough free margin" } });
    // The push alone makes the one rejection toast.
    EXPECT_EQ(w.toasts, QStringList { "Order Rejected | Not enough free margin" });
    w.answer("POST /te/trading/orders", 200, ok(QJsonObject { { "order_id", 42 }, { "status", "rejected" }, { "reason", "Not enough free margin" } }));
    EXPECT_EQ(open(w).kind, ActionResult::Kind::Refused);
    // The answer refusing the same order id 42 adds no toast.
    EXPECT_EQ(w.toasts.size(), 1);
}

TEST(PositionsPanel, AnswersForAnotherAccountAreDropped)
{
    TradingWindow w;
    w.answer("GET /te/accounts/77/positions", 200, ok(QJsonObject { { "positions", QJsonArray { openPosition(901, "EURUSD") } } }));
    w.answer("GET /te/accounts/88/positions", 200, ok(QJsonObject { { "positions", QJsonArray { openPosition(1201, "USDJPY") } } }));
    // Set before the panel exists, so its first load of 77 is held too.
    w.gated->held = { "GET /te/accounts/77/positions" };
    PositionsPanel panel(w.ctx());
    // The reload of account 77 is still on its way when the window switches to 88.
    panel.reloadPositions();
    // 88's list is not held, so it lands at once.
    w.switchAccount(88);
    ASSERT_EQ(panel.model()->rowCount(), 1);
    EXPECT_EQ(panel.model()->index(0, PositionsModel::Ticket).data().toString(), "1201");
    // 77's answers arrive now and are dropped: neither the table nor the stream takes 901.
    w.gated->release();
    EXPECT_EQ(panel.model()->rowCount(), 1);
    EXPECT_EQ(panel.model()->index(0, PositionsModel::Ticket).data().toString(), "1201");
    EXPECT_FALSE(TradingStream::use(w.ctx()).getPositionById("901").has_value());
    EXPECT_FALSE(w.toasts.contains("Reloaded | 1 positions loaded")); // not for 77's answer
}

TEST(PositionsPanel, RowActionsFollowThePositionNotTheRow)
{
    TradingWindow w;
    w.answer("GET /te/accounts/77/positions", 200,
        ok(QJsonObject { { "positions", QJsonArray { openPosition(901, "EURUSD", 1.05), openPosition(902, "GBPUSD", 1.25) } } }));
    w.loadCatalog(kPositionSymbols);
    PositionsPanel panel(w.ctx());
    auto *model = panel.model();
    // The menu is built for 902's row while 902 is still row 1.
    QMenu *menu = panel.contextMenuFor(model->index(model->rowOf("902"), PositionsModel::Symbol));
    const auto action = [menu](const QString &text) {
        for (QAction *a : menu->actions())
            if (a->text() == text)
                return a;
        return static_cast<QAction *>(nullptr);
    };
    // While the menu is open a new position takes the first row.
    TradingStream::use(w.ctx()).loadInitialPositions(readPositions(
        { openPosition(1000, "USDJPY"), openPosition(901, "EURUSD", 1.05), openPosition(902, "GBPUSD", 1.25) }));
    ASSERT_EQ(model->rowOf("1000"), 0);

    QStringList shown;
    QObject listener;
    w.ctx().bus().subscribe<PositionShowOnChart>(&listener, [&](const PositionShowOnChart &e) { shown << e.position.id; });
    // Menu texts are matched exactly as the panel writes them.
    ASSERT_TRUE(action("Mostrar en Gráfico"));
    action("Mostrar en Gráfico")->trigger();
    EXPECT_EQ(shown, QStringList { "902" });
    action("Editar SL/TP")->trigger();
    ASSERT_TRUE(panel.slTpDialog());
    // The dialog opens on 902 with its own stop loss, not on the row now at the menu's old index.
    EXPECT_EQ(panel.slTpDialog()->position().id, "902");
    EXPECT_EQ(panel.slTpDialog()->stopLossField()->text(), "1.25000");
    w.answer("POST /te/trading/positions/902/close", 200, ok(true));
    action("Cerrar Posición")->trigger();
    // Only 902's close is sent.
    EXPECT_EQ(w.gated->sent.filter("/close"), QStringList { "POST /te/trading/positions/902/close" });
    // The test owns the returned menu and deletes it.
    delete menu;
}

TEST(PositionsPanel, ReloadReplacesTheListWithTheServers)
{
    TradingWindow w;
    w.answer("GET /te/accounts/77/positions", 200,
        ok(QJsonObject { { "positions", QJsonArray { openPosition(901, "EURUSD"), openPosition(902, "GBPUSD") } } }));
    PositionsPanel panel(w.ctx());
    ASSERT_EQ(panel.model()->rowCount(), 2);
    QStringList closed;
    QObject listener;
    w.ctx().bus().subscribe<PositionClosed>(&listener, [&](const PositionClosed &e) { closed << e.positionId; });
    // 902 was closed while the connection was down: its push never came.
    w.answer("GET /te/accounts/77/positions", 200, ok(QJsonObject { { "positions", QJsonArray { openPosition(901, "EURUSD") } } }));
    panel.reloadPositions();
    EXPECT_EQ(panel.model()->rowCount(), 1);
    EXPECT_EQ(panel.model()->rowOf("902"), -1);
    EXPECT_FALSE(TradingStream::use(w.ctx()).getPositionById("902").has_value());
    EXPECT_EQ(closed, QStringList { "902" }); // its chart lines go too
    EXPECT_EQ(panel.footerValue("Open Positions:"), "1");
    // The toast counts the positions now listed.
    EXPECT_TRUE(w.toasts.contains("Reloaded | 1 positions loaded"));
}

TEST(PositionsPanel, CloseOnceAndSlTpThatStays)
{
    TradingWindow w;
    w.connect();
    w.answer("GET /te/accounts/77/positions", 200,
        ok(QJsonObject { { "positions", QJsonArray { openPosition(901, "EURUSD", 1.05, 1.2), openPosition(902, "GBPUSD") } } }));
    PositionsPanel panel(w.ctx());
    auto *model = panel.model();
    const auto cell = [&](const QString &id, int column) { return model->index(model->rowOf(id), column).data().toString(); };

    // A double click on close sends one request and shows no error.
    w.answer("POST /te/trading/positions/902/close", 200, ok(true));
    // The close is held, so both clicks happen while it is on its way.
    w.gated->held = { "POST /te/trading/positions/902/close" };
    panel.requestClose("902");
    panel.requestClose("902");
    // The second click is ignored, and the row's accessible text says it is closing.
    EXPECT_TRUE(panel.isClosing("902"));
    EXPECT_EQ(model->index(model->rowOf("902"), PositionsModel::Close).data(Qt::AccessibleTextRole).toString(), "Closing…");
    w.ctx().setWindow(&panel);
    panel.resize(1300, 300);
    ASSERT_TRUE(panel.grab().save(test::artifactPath("positions-closing-light.png")));
    w.gated->release();
    EXPECT_EQ(w.gated->sent.filter("/close").size(), 1);
    // Releasing the one answer ends the closing state.
    EXPECT_FALSE(panel.isClosing("902"));
    EXPECT_TRUE(w.toasts.filter("Error |").isEmpty());
    EXPECT_TRUE(w.toasts.contains("Position Closed | Position #902 closed successfully"));

    // A level changed here stays while unrelated pushes arrive, until the server's own update.
    w.ctx().bus().publish(PositionSlTpUpdated { "901", LevelChange::unchanged(), LevelChange::set(1.25) });
    EXPECT_EQ(cell("901", PositionsModel::TakeProfit), "1.25000");
    w.push("position:77", { { "type", "position.opened" }, { "position", openPosition(903, "USDJPY") } });
    ASSERT_GE(model->rowOf("903"), 0);
    // An unrelated open must not put back the old TP.
    EXPECT_EQ(cell("901", PositionsModel::TakeProfit), "1.25000");
    EXPECT_EQ(cell("901", PositionsModel::StopLoss), "1.05000");
    // The server's update agrees with the local 1.25.
    w.push("position:77", { { "type", "position.updated" }, { "position", openPosition(901, "EURUSD", 1.05, 1.25) } });
    EXPECT_EQ(cell("901", PositionsModel::TakeProfit), "1.25000");
    // From then on the server's levels are what the row shows.
    w.push("position:77", { { "type", "position.updated" }, { "position", openPosition(901, "EURUSD", 1.04, 1.3) } });
    EXPECT_EQ(cell("901", PositionsModel::TakeProfit), "1.30000");
    EXPECT_EQ(cell("901", PositionsModel::StopLoss), "1.04000");
}

TEST(PositionsPanel, TheTablesCloseAsksFirstUntilToldNotTo)
{
    TradingWindow w;
    w.connect();
    w.answer("GET /te/accounts/77/positions", 200,
        ok(QJsonObject { { "positions",
            QJsonArray { openPosition(901, "EURUSD"), openPosition(902, "GBPUSD"), openPosition(903, "USDJPY") } } }));
    // All three closes are scripted to succeed.
    for (const char *id : { "901", "902", "903" })
        w.answer(QString("POST /te/trading/positions/%1/close").arg(id), 200, ok(true));
    QWidget host;
    // Confirmation dialogs are made as children of `host`, where `question` looks for a visible
    // one.
    ConfirmDialogHost confirmations(w.ctx(), &host);
    PositionsPanel panel(w.ctx());
    auto &settings = w.ctx().store<SettingsStore>();
    ASSERT_TRUE(settings.confirmClosePosition()); // on for a new profile
    const auto question = [&]() -> QDialog * {
        for (auto *d : host.findChildren<QDialog *>())
            if (d->isVisible())
                return d;
        return nullptr;
    };
    // Counts the close requests that went out.
    const auto closes = [&] { return w.gated->sent.filter("/close").size(); };

    // Escape cancels and Enter confirms; nothing is sent before the answer.
    struct Case { Qt::Key key; qsizetype sent; };
    // Escape sends nothing and Return sends one; the setting stays on.
    for (const Case c : { Case { Qt::Key_Escape, 0 }, Case { Qt::Key_Return, 1 } }) {
        panel.requestClose("901");
        QDialog *dialog = question();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(closes(), 0);
        QStringList texts;
        for (auto *l : dialog->findChildren<QLabel *>())
            texts << l->text();
        // The question shows the volume at two decimals, the symbol, the side and the id.
        EXPECT_TRUE(texts.contains("Close 1.00 EURUSD BUY #901?")) << texts.join(" | ").toStdString();
        QTest::keyClick(dialog, c.key);
        // Waits up to 10 s for the dialog to go and for the count to reach the expected value.
        EXPECT_TRUE(QTest::qWaitFor([&] { return question() == nullptr && closes() == c.sent; }, 10000)) << c.key;
        EXPECT_EQ(question(), nullptr);
        EXPECT_EQ(closes(), c.sent) << c.key;
    }
    EXPECT_TRUE(settings.confirmClosePosition());

    // "Don't ask again" turns the setting off; the next close goes without a question.
    panel.requestClose("902");
    QDialog *dialog = question();
    ASSERT_NE(dialog, nullptr);
    auto *dontAsk = dialog->findChild<QCheckBox *>();
    ASSERT_NE(dontAsk, nullptr);
    EXPECT_EQ(dontAsk->text(), "Don't ask again");
    // Checked before confirming, so Return both closes 902 and turns the setting off.
    dontAsk->setChecked(true);
    applyThemeToWidget(&host, *findTheme("dark"));
    ASSERT_TRUE(dialog->grab().save(test::artifactPath("close-confirmation-dark.png")));
    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closes() == 2; }, 10000));
    EXPECT_EQ(closes(), 2);
    EXPECT_FALSE(settings.confirmClosePosition());
    // With the setting off, 903 closes without a dialog.
    panel.requestClose("903");
    EXPECT_EQ(question(), nullptr);
    EXPECT_EQ(closes(), 3);

    // The setting is edited with the other settings, in the status bar's layout and theme menu.
    LayoutManager manager(w.ctx());
    manager.rebuildMenu();
    QAction *setting = nullptr;
    for (QAction *a : manager.menu()->actions())
        if (a->text() == "Confirm before closing a position")
            setting = a;
    ASSERT_NE(setting, nullptr);
    EXPECT_TRUE(setting->isCheckable());
    EXPECT_FALSE(setting->isChecked());
    // Checking the menu item turns the setting back on.
    setting->setChecked(true);
    EXPECT_TRUE(settings.confirmClosePosition());
}

TEST(SystemMenu, TheConnectedAccountShowsTheBalanceItsFiguresReport)
{
    TradingWindow w;
    w.connect();
    auto &brokers = w.ctx().store<BrokerStore>();
    LoggedUser account;
    account.demo = true;
    account.balance = 25000;
    account.currency = "USD";
    // Two saved accounts at the same broker with balance 25000; only login 5001 is the one logged
    // in.
    brokers.addOrUpdateActiveBroker(kBroker, "5001", "pw", "tok", account);
    brokers.addOrUpdateActiveBroker(kBroker, "5002", "pw", "tok-other", account);
    // The workspace's positions panel loads the account and with it the figures' stream.
    w.answer("GET /te/accounts/77/positions", 200, ok(QJsonObject { { "positions", QJsonArray {} } }));
    PositionsPanel positions(w.ctx());
    SystemMenu menu(w.ctx());
    // Account rows sit under the first broker's first child in the tree.
    const auto label = [&](int row) { return menu.tree()->topLevelItem(0)->child(0)->child(row)->text(0); };
    // The label is the login, Demo, the balance with commas and two decimals, then the currency.
    EXPECT_EQ(label(0), "5001 · Demo · 25,000.00 USD");

    w.push("account:metrics:77", { { "type", "account_metrics" }, { "metrics", QJsonObject { { "balance", 24998.4 }, { "equity", 24990 } } } });
    // The pushed balance replaces the saved one, for the connected account only.
    EXPECT_EQ(label(0), "5001 · Demo · 24,998.40 USD");
    EXPECT_EQ(label(1), "5002 · Demo · 25,000.00 USD"); // not the connected one
}

TEST(EditSlTpDialog, OnlyWholePricesAreSent)
{
    // At most the symbol's digits after the point: 5 for EURUSD, 3 for USDJPY, none for an index.
    struct Case { QString text; bool price; int digits = 5; };
    // Rejected: a point with no digit before it or after it, two points, letters, zero, negatives,
    // more decimals than the symbol has, and any point at 0 digits. Accepted: plain integers, up
    // to `digits` decimals, and surrounding spaces.
    const Case cases[] = {
        { "1.", false }, { ".", false }, { ".5", false }, { "1.2.3", false }, { "abc", false }, { "0", false },
        { "0.00000", false }, { "1.123456", false }, { "-1.2", false }, { "157.3108", false, 3 }, { "18250.5", false, 0 },
        { "1", true }, { "1.2", true }, { " 1.23456 ", true }, { "0.5", true }, { "150.25", true }, { "157.311", true, 3 },
        { "18250", true, 0 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(EditSlTpDialog::isPrice(c.text, c.digits), c.price) << c.text.toStdString();

    TradingWindow w;
    w.answer("GET /te/accounts/77/positions", 200, ok(QJsonObject { { "positions", QJsonArray { openPosition(901, "EURUSD", 1.05) } } }));
    w.answer("POST /te/accounts/77/positions/901/sltp", 200, ok(true));
    PositionsPanel panel(w.ctx());
    panel.editSlTp("901");
    EditSlTpDialog *dialog = panel.slTpDialog();
    ASSERT_TRUE(dialog);
    // "1." fails the check, so the update sends nothing and the dialog names the field and the
    // text.
    dialog->takeProfitField()->setText("1.");
    dialog->updateButton()->click();
    EXPECT_TRUE(w.gated->sent.filter("/sltp").isEmpty());
    EXPECT_EQ(dialog->errorText(), "Take Profit: \"1.\" is not a valid price");
    w.ctx().setWindow(&panel);
    w.ctx().store<ThemeStore>().setTheme("dark");
    dialog->show();
    QTest::qWait(10);
    ASSERT_TRUE(dialog->grab().save(test::artifactPath("edit-sltp-invalid-dark.png")));
    dialog->takeProfitField()->setText("1.2");
    dialog->updateButton()->click();
    // The stop loss field was not cleared, so its 1.05000 is sent again with the new TP.
    EXPECT_EQ(w.bodies["POST /te/accounts/77/positions/901/sltp"], (QJsonObject { { "stop_loss", "1.05000" }, { "take_profit", "1.20000" } }));
}

TEST(PositionsPanel, StatusLineAndFooterReadAsPeopleDo)
{
    TradingWindow w;
    w.connect();
    w.answer("GET /te/accounts/77/positions", 200, ok(QJsonObject { { "positions", QJsonArray { openPosition(901, "EURUSD") } } }));
    PositionsPanel panel(w.ctx());
    // Today at 17:04:58.350 local time, used as the P&L delta's timestamp.
    const qint64 at = QDateTime(QDate::currentDate(), QTime(17, 4, 58, 350)).toMSecsSinceEpoch();
    w.push("positions:pnl:77", { { "type", "delta" }, { "ts", double(at) }, { "updates", QJsonObject { { "901", QJsonObject { { "pnl", 1 } } } } } });
    w.push("account:metrics:77", { { "type", "account_metrics" },
                                     { "metrics", QJsonObject { { "balance", 10000 }, { "equity", 10250.5 }, { "margin_level", 350 } } } });
    // The status line shows the last P&L update to the millisecond.
    EXPECT_TRUE(panel.statusLine().contains(" Last update: 17:04:58.350")) << panel.statusLine().toStdString();

    // Each footer figure is read with its caption and its value.
    QStringList names;
    // Collects each label's accessible name, which for the footer joins caption and value.
    for (QLabel *label : panel.findChildren<QLabel *>())
        if (QAccessibleInterface *a = QAccessible::queryAccessibleInterface(label))
            names << a->text(QAccessible::Name);
    // margin_level 350 reads "350.00%".
    for (const QString &expected : { QString("Balance: 10,000.00"), QString("Equity: 10,250.50"), QString("Margin Level: 350.00%"),
             QString("Open Positions: 1") })
        EXPECT_TRUE(names.contains(expected)) << expected.toStdString();
}

TEST(TradingAccessibility, TypeAndPresetButtonsActThroughTheirAccessibleAction)
{
    TradingWindow w;
    OrderTicket ticket(w.ctx());
    OneClickTrading bar(w.ctx());
    // Invokes the first action a screen reader would offer for the button.
    const auto toggle = [](QWidget *button) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(button);
        ASSERT_TRUE(a && a->actionInterface());
        // What a screen reader offers for the button is what it calls.
        const QStringList actions = a->actionInterface()->actionNames();
        ASSERT_FALSE(actions.isEmpty());
        a->actionInterface()->doAction(actions.first());
    };
    for (OrderType type : { OrderType::Limit, OrderType::StopLimit, OrderType::Stop, OrderType::Market }) {
        SCOPED_TRACE(int(type));
        toggle(ticket.typeButton(type));
        EXPECT_EQ(ticket.orderType(), type);
        // The limit field's container hides for types that need no limit price.
        EXPECT_EQ(ticket.field(OrderTicket::Field::LimitPrice)->parentWidget()->isHidden(), !needsLimitPrice(type));
        toggle(bar.typeButton(type));
        EXPECT_EQ(bar.orderType(), type);
        EXPECT_EQ(bar.limitField()->isHidden(), !needsLimitPrice(type));
    }
    // Each preset, pressed through accessibility, becomes the volume and the checked one.
    for (double preset : { 0.5, 1.0, 0.1, 0.01 }) {
        SCOPED_TRACE(preset);
        toggle(bar.presetButton(preset));
        EXPECT_EQ(bar.volume(), preset);
        EXPECT_TRUE(bar.presetButton(preset)->isChecked());
    }
    // Toggling the chosen preset again leaves it chosen: its volume is still the volume.
    toggle(bar.presetButton(0.01));
    EXPECT_EQ(bar.volume(), 0.01);
    EXPECT_TRUE(bar.presetButton(0.01)->isChecked());
}

// ---- Pending orders and history ----

// How sides and types are read from the server is tested with the records' readers.
TEST(PendingOrders, TypesAndNumbersAsTheListShowsThem)
{
    struct TypeCase { OrderType type; const char *label; QColor color; };
    // Each type has a label and a list colour; Unknown has an invalid QColor.
    const TypeCase types[] = { { OrderType::Market, "Market", QColor(0x3b, 0x82, 0xf6) },
        { OrderType::Limit, "Limit", QColor(0x22, 0xc5, 0x5e) }, { OrderType::Stop, "Stop", QColor(0xf5, 0x9e, 0x0b) },
        { OrderType::StopLimit, "Stop Limit", QColor(0xa8, 0x55, 0xf7) }, { OrderType::Unknown, "Unknown", QColor() } };
    for (const TypeCase &t : types) {
        EXPECT_EQ(orderTypeLabel(t.type), t.label);
        EXPECT_EQ(pending::typeColor(t.type), t.color) << t.label;
    }

    // Prices at the symbol's digits, volumes in lots with two decimals.
    struct NumberCase { std::optional<double> value; int digits; const char *text; };
    // Prices at the given digits; an empty or NaN price shows "-".
    const NumberCase numbers[] = { { 1.085, 5, "1.08500" }, { 157.1, 3, "157.100" }, { 2650.5, 2, "2650.50" }, { 18250, 0, "18250" },
        { 0.5, 5, "0.50000" }, { std::nullopt, 5, "-" }, { std::nan(""), 3, "-" } };
    for (const NumberCase &n : numbers)
        EXPECT_EQ(pending::formatPrice(n.value, n.digits), n.text) << n.value.value_or(-1);
    // Numbers sent as text are read where the list arrives; what is no number is no price.
    const auto order = readPendingOrder(QJsonObject { { "id", 7 }, { "side", "sell" }, { "qty", "1.00000000" },
        { "limit_price", "157.1" }, { "stop_price", "abc" } });
    ASSERT_TRUE(order);
    EXPECT_EQ(pending::formatVolume(order->volume), "1.00");
    EXPECT_EQ(pending::formatPrice(order->limitPrice, 3), "157.100");
    EXPECT_EQ(pending::formatPrice(order->stopPrice, 3), "-");
}

TEST(PendingOrders, ModifyValidationAgainstBidAndAskAndThePriceSteps)
{
    using pending::PriceKind;
    // `buy` picks the side, bid and ask are the current quote, and an empty error means valid.
    struct Case { PriceKind kind; const char *text; bool buy; double bid, ask; const char *error; int digits = 5; };
    // A buy limit must be below the ask and a sell limit above the bid; a buy stop must be above
    // the ask and a sell stop below the bid. A price equal to the quote fails, and messages print
    // the quote at the symbol's digits.
    const Case cases[] = {
        { PriceKind::Limit, "157.5", true, 157.3, 157.311, "Limit price must be below current Ask (157.311)", 3 },
        { PriceKind::Limit, "1.10000", true, 1.0999, 1.1, "Limit price must be below current Ask (1.10000)" },
        { PriceKind::Limit, "1.09990", true, 1.0999, 1.1, "" },
        { PriceKind::Limit, "1.0999", false, 1.0999, 1.1, "Limit price must be above current Bid (1.09990)" },
        { PriceKind::Stop, "1.1", true, 1.0999, 1.1, "Stop price must be above current Ask (1.10000)" },
        { PriceKind::Stop, "1.2", true, 1.0999, 1.1, "" },
        { PriceKind::Stop, "1.0999", false, 1.0999, 1.1, "Stop price must be below current Bid (1.09990)" },
        // Without a quote the bid and ask are 0.
        { PriceKind::Limit, "5", false, 0, 0, "" },
        { PriceKind::Limit, "5", true, 0, 0, "Limit price must be below current Ask (0.00000)" },
        { PriceKind::Limit, "abc", true, 1, 2, "Invalid price format" },
        { PriceKind::Stop, "0", true, 1, 2, "Invalid price format" },
        { PriceKind::Limit, "-1", false, 1, 2, "Invalid price format" },
        { PriceKind::Limit, "", true, 1, 2, "" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(pending::validatePrice(c.kind, c.text, c.buy, c.bid, c.ask, c.digits), c.error) << c.text;

    // One point of the symbol per press, whatever the price's size: EURUSD at 1.085 moves
    // 0.00001, not 0.01 (a hundred points).
    struct Step { double value; int direction, digits; double moved; };
    // One point is 10^-digits. 1.0800049 + 0.00001 = 1.0800149, which lands on 1.08001 at 5
    // digits.
    const Step steps[] = { { 1.085, -1, 5, 1.08499 }, { 0.98765, 1, 5, 0.98766 }, { 157.3, 1, 3, 157.301 },
        { 2650.1, -1, 2, 2650.09 }, { 18250, 1, 0, 18251 }, { 1.0800049, 1, 5, 1.08001 } };
    for (const Step &st : steps)
        EXPECT_DOUBLE_EQ(pending::stepPrice(st.value, st.direction, st.digits), st.moved) << st.value;
}

TEST(PendingOrders, TheModifyDialogSendsOnlyThePricesTheOrderHas)
{
    TradingWindow w;
    // A sell stop order with no limit price.
    PendingOrder stopOnly;
    stopOnly.id = "12";
    stopOnly.symbol = SymbolRef { 3, "EURUSD" };
    stopOnly.symbolName = "EUR/USD";
    stopOnly.side = Side::Sell;
    stopOnly.type = OrderType::Stop;
    stopOnly.volume = 0.5;
    stopOnly.stopPrice = 1.085;
    // Bid 1.1000 and ask 1.1002.
    ModifyOrderDialog dialog(stopOnly, 1.1000, 1.1002);
    // A stop order has no limit field at all.
    EXPECT_EQ(dialog.limitField(), nullptr);
    ASSERT_NE(dialog.stopField(), nullptr);
    EXPECT_EQ(dialog.stopField()->text(), "1.08500");
    EXPECT_FALSE(dialog.isChanged());
    // Unchanged, so there is nothing to save.
    EXPECT_FALSE(dialog.saveButton()->isEnabled());
    // A press moves one point; nothing is sent for a price the order does not have.
    dialog.stepButton(false, 1)->click();
    EXPECT_EQ(dialog.stopField()->text(), "1.08501");
    EXPECT_TRUE(dialog.saveButton()->isEnabled());
    // The change names only the stop price.
    EXPECT_EQ(dialog.change(), (PendingChange { std::nullopt, 1.08501 }));
    dialog.stopField()->setText("1.1050"); // a sell stop above the bid
    // 1.1050 is above the 1.1000 bid for a sell stop, so saving is off.
    EXPECT_EQ(dialog.stopError()->text(), "Stop price must be below current Bid (1.10000)");
    EXPECT_FALSE(dialog.saveButton()->isEnabled());

    PendingOrder both;
    both.id = "13";
    both.symbol = SymbolRef { 7, "USDJPY", 3 };
    both.symbolName = "USD/JPY";
    both.type = OrderType::StopLimit;
    both.volume = 1;
    both.limitPrice = 99.99;
    both.stopPrice = 101;
    // Bid and ask 0: no quote to check against.
    ModifyOrderDialog stopLimit(both, 0, 0);
    ASSERT_NE(stopLimit.limitField(), nullptr);
    // true picks the limit field: 99.99 steps to 99.991 at 3 digits.
    stopLimit.stepButton(true, 1)->click();
    EXPECT_EQ(stopLimit.limitField()->text(), "99.991");
    stopLimit.stepButton(true, 1)->click();
    EXPECT_EQ(stopLimit.limitField()->text(), "99.992");
    // Both prices are sent for a stop-limit: the stepped limit and the untouched stop 101.
    EXPECT_EQ(stopLimit.change(), (PendingChange { 99.992, 101.0 }));
    stopLimit.limitField()->clear();
    // With the limit field empty there is nothing to step from, so its button is off.
    EXPECT_FALSE(stopLimit.stepButton(true, 1)->isEnabled());
}

namespace {

// A pending order as the server lists it; side and type are passed raw, so callers can try both
// strings and numbers.
QJsonObject pendingOrder(int id, const QJsonValue &side, const QJsonValue &type, double limit)
{
    return { { "id", id }, { "symbol", "EUR/USD" }, { "symbol_code", "EURUSD" }, { "created_at", "2026-12-01T10:00:00Z" },
        { "type", type }, { "side", side }, { "qty", 0.1 }, { "limit_price", limit }, { "stop_price", QJsonValue() } };
}

/// Login 5001 at another broker: another account, whose server lists other orders.
const QJsonObject kOtherBroker { { "uuid", "b-b" }, { "name", "Beta Markets" }, { "server", "https://beta.example" } };

/// Each server answers its own orders; `asked` collects "host account_id" of every list request.
void listByServer(TradingWindow &w, QStringList &asked)
{
    // The first broker's host answers orders 41 and 42, any other host order 51; every request
    // logs its host and account_id.
    w.answers["GET /te/orders/pending"] = [&asked](const HttpRequest &r) {
        asked << r.url.host() + " " + QUrlQuery(r.url).queryItemValue("account_id");
        const QJsonArray orders = r.url.host() == "alpha.example"
            ? QJsonArray { pendingOrder(41, "sell", "limit", 1.05), pendingOrder(42, "buy", "limit", 1.02) }
            : QJsonArray { pendingOrder(51, "buy", "stop", 1.3) };
        return test::FakeTransport::json(200, ok(QJsonObject { { "orders", orders } }));
    };
}

/// A completed login to 5001 at the other broker, as the account menu makes it.
void switchToOtherBroker(TradingWindow &w)
{
    // The other broker logs in login 5001 as account 91.
    w.answer("POST /auth/login", 200, ok(QJsonObject { { "account", QJsonObject { { "id", 91 }, { "login", "5001" } } }, { "token", "tok-b" } }));
    // Logs in through AuthStore and waits, which switches the window to that account.
    test::await(w.ctx().store<AuthStore>().login(QJsonObject { { "login", "5001" }, { "password", "pw-b" } }, kOtherBroker));
}

} // namespace

TEST(TradingAccessibility, RowButtonsPressAsAClickDoes)
{
    TradingWindow w;
    w.connect();
    w.answer("GET /te/accounts/77/positions", 200,
        ok(QJsonObject { { "positions", QJsonArray { openPosition(901, "EURUSD"), openPosition(902, "GBPUSD") } } }));
    w.answers["GET /te/orders/pending"] = [](const HttpRequest &) {
        return test::FakeTransport::json(200,
            ok(QJsonObject { { "orders", QJsonArray { pendingOrder(41, "buy", "limit", 1.05), pendingOrder(42, "sell", "limit", 1.2) } } }));
    };
    w.answer("POST /te/trading/positions/902/close", 200, ok(true));
    // Confirmation is off, so pressing close sends at once.
    w.ctx().store<SettingsStore>().setConfirmClosePosition(false);
    PositionsPanel positions(w.ctx());
    OrdersPanel orders(w.ctx());
    // Waits for both panels' lists.
    ASSERT_TRUE(QTest::qWaitFor([&] { return positions.model()->rowOf("902") >= 0 && orders.model()->rowOf("41") >= 0 && orders.model()->rowOf("42") >= 0; }, 10000));
    // The cell a screen reader finds at (row, column), as the table's own interface gives it.
    const auto cell = [](QTableView *table, int row, int column) {
        QAccessibleInterface *t = QAccessible::queryAccessibleInterface(table);
        return t && t->tableInterface() ? t->tableInterface()->cellAt(row, column) : nullptr;
    };
    const auto press = [](QAccessibleInterface *c, const QString &action) {
        ASSERT_TRUE(c && c->actionInterface());
        EXPECT_TRUE(c->actionInterface()->actionNames().contains(action)) << c->actionInterface()->actionNames().join(",").toStdString();
        c->actionInterface()->doAction(action);
    };

    QAccessibleInterface *close = cell(positions.table(), positions.model()->rowOf("902"), PositionsModel::Close);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(QAccessible::Name), "Close Position");
    // The accessible press sends 902's close.
    press(close, QAccessibleActionInterface::pressAction());
    EXPECT_EQ(w.gated->sent.filter("/close"), QStringList { "POST /te/trading/positions/902/close" });

    // The orders' cell presses "Modify Order" and offers "Cancel Order", each for its own row.
    QAccessibleInterface *actions = cell(orders.table(), orders.model()->rowOf("42"), OrdersModel::Actions);
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->text(QAccessible::Name), "Modify or cancel");
    // Pressing the actions cell opens the modify dialog for that row.
    press(actions, QAccessibleActionInterface::pressAction());
    ASSERT_NE(orders.modifyDialog(), nullptr);
    EXPECT_EQ(orders.modifyDialog()->order().id, "42");
    orders.modifyDialog()->close();
    QAccessibleInterface *other = cell(orders.table(), orders.model()->rowOf("41"), OrdersModel::Actions);
    ASSERT_TRUE(other && other->actionInterface());
    const QStringList names = other->actionInterface()->actionNames();
    // Cancel is found by its localized action name, not by its internal one.
    const auto cancel = std::find_if(names.begin(), names.end(),
        [&](const QString &n) { return other->actionInterface()->localizedActionName(n) == "Cancel Order"; });
    ASSERT_NE(cancel, names.end()) << names.join(",").toStdString();
    press(other, *cancel);
    ASSERT_NE(orders.cancelDialog(), nullptr);
    // The cancel dialog opens and waits for confirmation.
    EXPECT_TRUE(orders.cancelDialog()->isVisible());
}

TEST(OrdersPanel, ListsCancelsAndModifiesAndFollowsTheTradingStream)
{
    TradingWindow w;
    w.connect();
    // Starts the stream's subscriptions so order:77 pushes are heard.
    TradingStream::use(w.ctx()).loadInitialPositions(QList<Position> {});
    // Side and type given both as text and as numbers; both are read.
    QJsonArray orders { pendingOrder(41, "BUY", "limit", 1.05), pendingOrder(42, 1, 1, 1.2) };
    int listed = 0;
    QString accountAsked;
    // Counts list loads and keeps the account_id each one asks for.
    w.answers["GET /te/orders/pending"] = [&](const HttpRequest &r) {
        ++listed;
        accountAsked = QUrlQuery(r.url).queryItemValue("account_id");
        return test::FakeTransport::json(200, ok(QJsonObject { { "orders", orders } }));
    };
    OrdersPanel panel(w.ctx());
    panel.resize(1200, 400);
    panel.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.model()->rowCount() == 2; }, 10000));
    EXPECT_EQ(accountAsked, "5001"); // the login, not the id 77
    ASSERT_EQ(panel.model()->rowCount(), 2);
    EXPECT_EQ(panel.model()->index(0, OrdersModel::Side).data().toString(), "BUY");
    EXPECT_EQ(panel.model()->index(1, OrdersModel::Type).data().toString(), "Limit");
    EXPECT_EQ(panel.model()->index(1, OrdersModel::LimitPrice).data().toString(), "1.20000");
    // The footer counts orders by side.
    EXPECT_EQ(panel.footerValue("Total Orders:"), "2");
    EXPECT_EQ(panel.footerValue("Buy Orders:"), "1");
    EXPECT_EQ(panel.footerValue("Sell Orders:"), "1");

    // A pending order placed in this window reloads the list.
    orders.append(pendingOrder(43, 0, 2, 1.3));
    // A pending order placed here announces itself on the bus, and the panel reloads.
    w.ctx().bus().publish(OrderPendingCreated { SymbolRef { 3, "EURUSD" }, Side::Buy, OrderType::Stop });
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.model()->rowCount() == 3; }, 10000));
    EXPECT_EQ(panel.model()->rowCount(), 3);

    // The server reports one filled: it leaves at once, and the list is loaded again.
    const int before = listed;
    orders.removeAt(0);
    // The filled push removes 41 at once; the reload comes after 1000 ms of fake time.
    w.push("order:77", { { "order_id", 41 }, { "status", "filled" } });
    EXPECT_EQ(panel.model()->rowOf("41"), -1);
    w.window.scheduler->advance(1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed > before && panel.model()->rowCount() == 2; }, 10000));
    EXPECT_GT(listed, before);
    EXPECT_EQ(panel.model()->rowCount(), 2);

    // Delete on a row asks first; a refused cancel keeps the dialog open.
    panel.table()->setFocus();
    panel.table()->selectRow(panel.model()->rowOf("42"));
    // The first cancel is refused with 422.
    w.answer("DELETE /te/orders/pending/42", 422, { { "message", "Order already triggered" } });
    QTest::keyClick(panel.table(), Qt::Key_Delete);
    ASSERT_NE(panel.cancelDialog(), nullptr);
    // The refused cancel toasts the server's message and keeps the dialog.
    panel.cancelDialog()->confirmButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.toasts.contains("Error | Order already triggered"); }, 10000));
    EXPECT_TRUE(w.toasts.contains("Error | Order already triggered"));
    ASSERT_NE(panel.cancelDialog(), nullptr);
    EXPECT_TRUE(panel.cancelDialog()->isVisible());
    // Then accepted; the next list no longer has 42.
    w.answer("DELETE /te/orders/pending/42", 200, ok(QJsonObject { { "id", 42 }, { "status", "cancelled" } }));
    orders.removeAt(0);
    panel.cancelDialog()->confirmButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return w.toasts.contains("Order Cancelled | Order #42 has been cancelled") && panel.cancelDialog() == nullptr
            && panel.model()->rowCount() == 1;
    }, 10000));
    EXPECT_TRUE(w.toasts.contains("Order Cancelled | Order #42 has been cancelled"));
    EXPECT_EQ(panel.cancelDialog(), nullptr);
    EXPECT_EQ(panel.model()->rowCount(), 1);

    // Enter modifies, with the live bid and ask.
    w.quote("EURUSD", 1.2000, 1.2002);
    panel.table()->selectRow(0);
    QTest::keyClick(panel.table(), Qt::Key_Return);
    ASSERT_NE(panel.modifyDialog(), nullptr);
    ModifyOrderDialog *dialog = panel.modifyDialog();
    EXPECT_EQ(dialog->stopField(), nullptr);
    // 1.25 is above the ask 1.20020, so the dialog flags it.
    dialog->limitField()->setText("1.25");
    EXPECT_EQ(dialog->limitError()->text(), "Limit price must be below current Ask (1.20020)");
    dialog->limitField()->setText("1.15");
    w.answer("PUT /te/orders/pending/43", 200, ok(QJsonObject { { "id", 43 } }));
    dialog->saveButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.modifyDialog() == nullptr; }, 10000));
    // Only the limit price is sent, at 5 digits.
    EXPECT_EQ(w.bodies["PUT /te/orders/pending/43"], (QJsonObject { { "limit_price", "1.15000" } }));
    EXPECT_TRUE(w.toasts.contains("Order Modified | Order #43 has been updated"));
    EXPECT_EQ(panel.modifyDialog(), nullptr);

    // A failed load, or an answer without a list, keeps the list and says why.
    struct Failure { int status; QJsonObject answer; QString message; };
    // Two failures: a 200 without an orders field, and a 500 with a message.
    const Failure failures[] = { { 200, ok(QJsonObject { { "rows", QJsonArray {} } }), "The server's answer has no list of orders" },
        { 500, { { "message", "Database busy" } }, "Database busy" } };
    for (const Failure &f : failures) {
        SCOPED_TRACE(f.message.toStdString());
        w.answer("GET /te/orders/pending", f.status, f.answer);
        panel.refresh();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.toasts.contains("Error | " + f.message); }, 10000));
        // The earlier row stays, and the banner turns to error.
        EXPECT_EQ(panel.model()->rowCount(), 1);
        EXPECT_EQ(panel.bannerTitles(), QStringList { "❌ Error" });
        EXPECT_TRUE(w.toasts.contains("Error | " + f.message));
    }
    w.ctx().setWindow(&panel); // the theme's look, banner included
    for (const char *theme : { "light", "dark" }) {
        w.ctx().store<ThemeStore>().setTheme(theme);
        QTest::qWait(10);
        // Pictures in both themes, after 10 ms for restyling.
        ASSERT_TRUE(panel.grab().save(test::artifactPath(QString("orders-panel-%1.png").arg(theme))));
    }
}

TEST(OrdersPanel, TheSameLoginAtAnotherBrokerStartsEmptyAndListsItsOwnOrders)
{
    TradingWindow w;
    QStringList asked;
    listByServer(w, asked);
    OrdersPanel panel(w.ctx());
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.model()->rowCount() == 2; }, 10000));
    // A failed refresh leaves A's error shown; both dialogs are open on A's orders.
    const auto lister = w.answers["GET /te/orders/pending"];
    w.answer("GET /te/orders/pending", 500, { { "message", "Database busy" } });
    panel.refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.bannerTitles() == QStringList { "❌ Error" }; }, 10000));
    w.answers["GET /te/orders/pending"] = lister;
    panel.modifyOrder("41");
    panel.cancelOrder("42");
    // A QPointer turns null if its dialog is deleted, so the checks below work either way.
    const QPointer<QDialog> modify = panel.modifyDialog(), cancel = panel.cancelDialog();
    ASSERT_TRUE(modify && cancel);

    // B's list is held, to look at the panel between the switch and the answer.
    w.gated->held = { "GET /te/orders/pending" };
    switchToOtherBroker(w);
    // At once, before B's list arrives: nothing of A's is left to see or act on.
    EXPECT_EQ(panel.model()->rowCount(), 0);
    EXPECT_EQ(panel.footerValue("Total Orders:"), "0");
    EXPECT_EQ(panel.bannerTitles(), QStringList { "⏳ Loading Orders" });
    EXPECT_EQ(panel.modifyDialog(), nullptr);
    EXPECT_EQ(panel.cancelDialog(), nullptr);
    // Whether deleted or only hidden, neither dialog is still visible.
    EXPECT_FALSE(modify && modify->isVisible());
    EXPECT_FALSE(cancel && cancel->isVisible());

    w.gated->release();
    ASSERT_EQ(panel.model()->rowCount(), 1);
    EXPECT_EQ(panel.model()->index(0, OrdersModel::OrderId).data().toString(), "#51");
    // B's server was asked with the login, not with the account id 91.
    EXPECT_EQ(asked.last(), "beta.example 5001"); // B's server, asked with the login
    EXPECT_TRUE(panel.bannerTitles().isEmpty());
}

TEST(OrdersPanel, ALateListForTheAccountLeftIsDropped)
{
    TradingWindow w;
    QStringList asked;
    listByServer(w, asked);
    LogCapture log;
    // Held before the panel is built, so both its first load and the refresh wait.
    w.gated->held = { "GET /te/orders/pending" };
    OrdersPanel panel(w.ctx());
    panel.refresh(); // two of A's lists on their way
    // Clears the hold list so B's request goes through; A's two stay waiting until release.
    w.gated->held.clear();
    switchToOtherBroker(w);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.model()->rowCount() == 1; }, 10000));
    ASSERT_EQ(panel.model()->order(0).id, "51");

    w.gated->release(); // A's answers arrive now
    // Both of A's requests were sent to A's host.
    EXPECT_EQ(asked.filter("alpha.example").size(), 2);
    ASSERT_EQ(panel.model()->rowCount(), 1);
    EXPECT_EQ(panel.model()->order(0).id, "51");
    EXPECT_EQ(panel.footerValue("Total Orders:"), "1");
    // The orders store still belongs to B.
    EXPECT_EQ(w.ctx().store<OrderStore>().pendingAccount(), AccountScope::use(w.ctx()).account());
    EXPECT_TRUE(w.toasts.filter("Refreshed").isEmpty()); // A's refresh says nothing about B's list
    // The drop is logged with the account it was for.
    EXPECT_TRUE(log.contains("Dropping the pending orders answer of https://alpha.example/5001")) << log.text().toStdString();
}

TEST(OrdersPanel, CancelAndModifyNeverReachAnotherAccount)
{
    // Each action sends one request for order 41; its success toast must not appear.
    struct Action { const char *name; QString request; std::function<void(OrdersPanel &)> send; QString toast; };
    const Action actions[] = {
        { "cancel", "DELETE /te/orders/pending/41",
            [](OrdersPanel &p) {
                p.cancelOrder("41");
                p.cancelDialog()->confirmButton()->click();
            },
            "Order Cancelled | Order #41 has been cancelled" },
        { "modify", "PUT /te/orders/pending/41",
            [](OrdersPanel &p) {
                p.modifyOrder("41");
                p.modifyDialog()->limitField()->setText("1.06");
                p.modifyDialog()->saveButton()->click();
            },
            "Order Modified | Order #41 has been updated" },
    };
    for (const Action &a : actions) {
        SCOPED_TRACE(a.name);
        TradingWindow w;
        QStringList asked, reached;
        listByServer(w, asked);
        // Both requests are scripted to record which host they reached.
        for (const Action &scripted : actions)
            w.answers[scripted.request] = [&reached](const HttpRequest &r) {
                reached << r.url.host();
                return test::FakeTransport::json(200, ok(QJsonObject { { "id", 41 } }));
            };
        LogCapture log;
        OrdersPanel panel(w.ctx());
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel.model()->rowCount() == 2; }, 10000));
        // A's account tag, kept to try acting on it after the switch.
        const AccountTag alpha = w.ctx().store<OrderStore>().pendingAccount();
        ASSERT_EQ(alpha.server, "https://alpha.example");

        // Sent for A; its answer arrives after the switch to B.
        w.gated->held = { a.request };
        a.send(panel);
        switchToOtherBroker(w);
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel.model()->rowCount() == 1; }, 10000));
        const qsizetype listed = asked.size();
        w.gated->release();
        // The request reached A's server, but its answer was then ignored.
        EXPECT_EQ(reached, QStringList { "alpha.example" });
        EXPECT_FALSE(w.toasts.contains(a.toast));
        // No list reload was asked for the account left.
        EXPECT_EQ(asked.size(), listed); // no reload for the account left
        EXPECT_EQ(panel.model()->order(0).id, "51");
        EXPECT_TRUE(log.contains("of https://alpha.example/5001 answered after an account change")) << log.text().toStdString();

        // A's order is gone from the list, and one listed under A is refused, never sent.
        panel.cancelOrder("41");
        panel.modifyOrder("41");
        EXPECT_EQ(panel.cancelDialog(), nullptr);
        EXPECT_EQ(panel.modifyDialog(), nullptr);
        auto &desk = TradingDesk::use(w.ctx());
        for (const DeskAction::Kind kind : { DeskAction::Kind::Cancel, DeskAction::Kind::Modify }) {
            DeskAction action;
            action.kind = kind;
            action.account = alpha;
            action.targetId = "41";
            action.change.limitPrice = 1.06;
            // The desk refuses actions tagged for A without sending them.
            EXPECT_EQ(test::await(desk.run(action)).kind, ActionResult::Kind::Dropped);
        }
        // Still only the one request from before the switch.
        EXPECT_EQ(w.gated->sent.filter("/te/orders/pending/41"), QStringList { a.request });
    }
}

namespace {

/// An order event as the server pushes it for an order placed anywhere: the whole order.
QJsonObject placedOrderEvent(int id, int account, double limit)
{
    // Carries account_id and every field a listed order has, as the push for an order placed
    // elsewhere does.
    return { { "id", id }, { "order_id", id }, { "account_id", account }, { "symbol", "EUR/USD" }, { "symbol_code", "EURUSD" },
        { "symbol_id", 3 }, { "side", "sell" }, { "type", "limit" }, { "qty", 0.3 }, { "limit_price", limit }, { "status", "pending" },
        { "created_at", "2026-12-01T11:00:00.000Z" } };
}

/// The orders panel over a list the test changes, counting the list requests.
struct LiveOrders
{
    // connect and an empty snapshot start the stream. The script reads `orders` when it is called,
    // so changes to the array show in later loads. The panel is built last, once the script
    // exists.
    explicit LiveOrders(TradingWindow &window)
        : w(window)
    {
        w.connect();
        TradingStream::use(w.ctx()).loadInitialPositions(QList<Position> {});
        w.answers["GET /te/orders/pending"] = [this](const HttpRequest &) {
            ++listed;
            return test::FakeTransport::json(200, ok(QJsonObject { { "orders", orders } }));
        };
        panel = std::make_unique<OrdersPanel>(w.ctx());
    }
    /// Lets any reload that was asked for run and land.
    void settle()
    {
        // 1000 ms of fake time for the panel's deferred reload, then 30 ms of real time for its
        // answer to land.
        w.window.scheduler->advance(1000);
        QTest::qWait(30);
    }
    // The listed order with this id, or nothing.
    [[nodiscard]] std::optional<PendingOrder> row(const QString &id) const
    {
        const int r = panel->model()->rowOf(id);
        return r < 0 ? std::nullopt : std::optional(panel->model()->order(r));
    }

    TradingWindow &w;
    // 41 is a sell and 42 a buy, both limits.
    QJsonArray orders { pendingOrder(41, "sell", "limit", 1.05), pendingOrder(42, "buy", "limit", 1.02) };
    int listed = 0;
    std::unique_ptr<OrdersPanel> panel;
};

} // namespace

TEST(OrdersPanel, OrdersPlacedElsewhereArriveLiveForTheirOwnAccount)
{
    TradingWindow w;
    LiveOrders live(w);
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.panel->model()->rowCount() == 2; }, 10000));
    live.settle();
    // Loads so far; the pushes below must not add any.
    const int loads = live.listed;

    // Placed at another terminal: listed at once, from the push alone.
    live.orders.append(placedOrderEvent(43, 77, 1.3));
    w.push("order:77", placedOrderEvent(43, 77, 1.3));
    auto placed = live.row("43");
    ASSERT_TRUE(placed) << "the stream announced the order, the list does not show it";
    EXPECT_EQ(placed->side, Side::Sell);
    EXPECT_DOUBLE_EQ(placed->volume, 0.3);
    EXPECT_EQ(placed->type, OrderType::Limit);
    EXPECT_EQ(placed->limitPrice, 1.3);
    // 41 and 43 are the sells.
    EXPECT_EQ(live.panel->footerValue("Sell Orders:"), "2");

    // Modified there too: the listed order follows.
    live.orders.replace(live.orders.size() - 1, placedOrderEvent(43, 77, 1.31));
    // The same order with limit 1.31 updates the row; no row is added.
    w.push("order:77", placedOrderEvent(43, 77, 1.31));
    ASSERT_TRUE(live.row("43"));
    EXPECT_EQ(live.row("43")->limitPrice, 1.31);
    EXPECT_EQ(live.panel->model()->rowCount(), 3);

    // Another account's order never joins this account's list.
    w.push("order:77", placedOrderEvent(44, 91, 1.3));
    EXPECT_FALSE(live.row("44"));
    // Applied to the store directly for account 91: still not listed for 77.
    w.ctx().store<OrderStore>().applyOrderEvent("91", readOrderUpdate(placedOrderEvent(44, 91, 1.3)));
    EXPECT_FALSE(live.row("44"));
    live.settle();
    EXPECT_EQ(live.listed, loads) << "the pushes alone kept the list";

    // Placed while a load is on its way whose answer does not have it yet: it stays listed.
    w.gated->held = { "GET /te/orders/pending" };
    live.panel->refresh();
    w.push("order:77", placedOrderEvent(45, 77, 1.4));
    w.gated->release();
    // One load, for the refresh.
    EXPECT_EQ(live.listed, loads + 1);
    EXPECT_TRUE(live.row("45")) << "the older answer dropped the order the stream announced";
    ASSERT_TRUE(live.row("43"));
    EXPECT_EQ(live.row("43")->limitPrice, 1.31);

    // Filled: it leaves as before.
    w.push("order:77", { { "order_id", 43 }, { "status", "filled" } });
    EXPECT_FALSE(live.row("43"));
}

TEST(OrdersPanel, AnOrderEventWithoutItsFieldsNeverBecomesARow)
{
    TradingWindow w;
    LiveOrders live(w);
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.panel->model()->rowCount() == 2; }, 10000));
    live.settle();
    const int loads = live.listed;
    const std::optional<PendingOrder> before = live.row("42");
    ASSERT_TRUE(before);

    // A state change of a listed order touches that order alone and guesses nothing.
    w.push("order:77", { { "order_id", 42 }, { "status", "pending" } });
    ASSERT_TRUE(live.row("42"));
    EXPECT_EQ(live.row("42")->side, before->side);
    EXPECT_EQ(live.row("42")->volume, before->volume);
    EXPECT_EQ(live.row("42")->type, before->type);
    EXPECT_EQ(live.panel->model()->rowCount(), 2);

    // One about an order the list lacks: no row made up; the list is asked for once instead.
    live.orders.append(pendingOrder(46, "buy", "stop", 1.2));
    LogCapture log;
    // 46 is in the server's list but unknown to the panel; the push alone lists nothing.
    w.push("order:77", { { "order_id", 46 }, { "status", "pending" } });
    EXPECT_FALSE(live.row("46"));
    // A burst of unreadable ones asks for that one load too, not one each.
    for (const QJsonValue &side : { QJsonValue("long"), QJsonValue(7), QJsonValue("?") })
        w.push("order:77", { { "order_id", 47 }, { "status", "pending" }, { "side", side }, { "symbol", "EURUSD" }, { "qty", 1 } });
    EXPECT_FALSE(live.row("47"));
    EXPECT_TRUE(log.contains("Unreadable order event record skipped: 47: unreadable side \"long\"")) << log.text().toStdString();
    live.settle();
    // One reload covers 46 and the three unreadable pushes.
    EXPECT_EQ(live.listed, loads + 1);
    ASSERT_TRUE(live.row("46"));
    EXPECT_EQ(live.row("46")->type, OrderType::Stop); // the server's own record
    live.settle();
    EXPECT_EQ(live.listed, loads + 1) << "one burst, one load";

    // A list with a row it cannot read is asked for once more (the row may have been caught
    // mid-change), and no more while it stays unreadable.
    live.orders.append(QJsonObject { { "id", 48 }, { "symbol_code", "EURUSD" }, { "side", "long" }, { "qty", 1 } });
    live.panel->refresh();
    live.settle();
    live.settle();
    // The refresh plus one retry: loads + 1 before, plus 2 here.
    EXPECT_EQ(live.listed, loads + 3);
    EXPECT_FALSE(live.row("48"));
    // The readable rows of the same list are kept.
    EXPECT_TRUE(live.row("46"));
}

TEST(TradingStream, AnUnreadablePositionEventReloadsThePositionsOncePerBurst)
{
    TradingWindow w;
    w.connect();
    QJsonArray positions { QJsonObject { { "position_id", 501 }, { "symbol", "EURUSD" }, { "side", 1 }, { "qty", 1 }, { "entry_avg", 1.1 } } };
    int listed = 0;
    w.answers["GET /te/accounts/77/positions"] = [&](const HttpRequest &) {
        ++listed;
        return test::FakeTransport::json(200, ok(QJsonObject { { "positions", positions } }));
    };
    // The stream starts with 501 only; the script reads `positions` when called.
    auto &stream = TradingStream::use(w.ctx());
    stream.loadInitialPositions(readPositions(positions));
    ASSERT_TRUE(stream.isSubscribed());

    // The server opened 502 and moved 501, but both pushes came unreadable.
    positions.append(QJsonObject { { "position_id", 502 }, { "symbol", "GBPUSD" }, { "side", 2 }, { "qty", 0.5 }, { "entry_avg", 1.3 } });
    LogCapture log;
    w.push("position:77", { { "type", "position.opened" },
                              { "position", QJsonObject { { "position_id", 502 }, { "symbol", "GBPUSD" }, { "side", "short" }, { "qty", 0.5 } } } });
    // The update for 501 has no qty or entry.
    w.push("position:77", { { "type", "position.updated" },
                              { "position", QJsonObject { { "position_id", 501 }, { "symbol", "EURUSD" }, { "side", 1 } } } });
    EXPECT_FALSE(stream.getPositionById("502")) << "a side nobody sent was made up";
    EXPECT_TRUE(log.contains("Unreadable position record skipped: 502: unreadable side \"short\"")) << log.text().toStdString();
    // After 1000 ms of fake time the stream reloads the positions.
    w.window.scheduler->advance(1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stream.getPositionById("502").has_value(); }, 10000)) << "the positions were not reloaded";
    // Side 2 from the server reads as Sell.
    EXPECT_EQ(stream.getPositionById("502")->side, Side::Sell);
    // 501 keeps the server's volume 1.
    EXPECT_DOUBLE_EQ(stream.getPositionById("501")->volume, 1);
    w.window.scheduler->advance(1000);
    QTest::qWait(30); // time for a second load that must not come
    EXPECT_EQ(listed, 1) << "one burst, one load";
}

TEST(HistoryPanel, QueryPagingFiltersAndTotals)
{
    TradingWindow w;
    const QJsonArray catalog { QJsonObject { { "id", 3 }, { "code", "EURUSD" }, { "displayName", "EUR/USD" } } };
    w.answer("GET /md/symbols", 200, ok(QJsonObject { { "data", catalog }, { "meta", QJsonObject {} } }));
    QList<QUrlQuery> asked;
    int totalItems = 120;
    // Builds two rows per page, and the pagination from the query and `totalItems`.
    w.answers["GET /te/accounts/77/positions/history"] = [&](const HttpRequest &r) {
        const QUrlQuery q(r.url);
        asked << q;
        const int size = q.queryItemValue("page_size").toInt();
        QJsonArray rows;
        // A row without a ticket: its position id 9001 is shown.
        rows.append(QJsonObject { { "position_id", 9001 }, { "symbol", "EURUSD" }, { "side", 1 }, { "volume", 0.1 },
            { "fees_accrued", -1.5 }, { "financing_accrued", 0.25 }, { "realized_pnl", 10 }, { "entry_avg", 1.08 } });
        // A row with ticket 9002, shown instead of position id 1; its volume is text and its P&L
        // null.
        rows.append(QJsonObject { { "ticket", 9002 }, { "position_id", 1 }, { "symbol", "EURUSD" }, { "side", 2 },
            { "volume", "0.2" }, { "fees_accrued", -2 }, { "realized_pnl", QJsonValue() } });
        // total_pages = ceil(total / size): 120 at 50 gives (120 + 49) / 50 = 3.
        return test::FakeTransport::json(200, ok(QJsonObject { { "positions", rows },
            { "pagination", QJsonObject { { "page", q.queryItemValue("page").toInt() }, { "page_size", size },
                                { "total_items", totalItems }, { "total_pages", (totalItems + size - 1) / size } } } }));
    };
    HistoryPanel panel(w.ctx());
    // A load asked for after `before` requests has been answered.
    const auto loadedAfter = [&](qsizetype before) {
        return QTest::qWaitFor([&] { return asked.size() > before && !panel.isLoading(); }, 10000);
    };
    panel.resize(1400, 600);
    panel.show();
    ASSERT_TRUE(loadedAfter(0));
    ASSERT_EQ(asked.size(), 1);
    const QUrlQuery first = asked.last();
    EXPECT_EQ(first.queryItemValue("page"), "1");
    // The default query: first page of 50, newest first by open time, no filters.
    EXPECT_EQ(first.queryItemValue("page_size"), "50");
    EXPECT_EQ(first.queryItemValue("sort_by"), "opened_at");
    EXPECT_EQ(first.queryItemValue("sort_order"), "desc");
    EXPECT_FALSE(first.hasQueryItem("symbol_id"));
    EXPECT_FALSE(first.hasQueryItem("from_date"));

    // Rows: a missing ticket shows the position id; positions code 1 as buy.
    EXPECT_EQ(panel.model()->index(0, HistoryModel::Ticket).data().toString(), "9001");
    EXPECT_EQ(panel.model()->index(0, HistoryModel::Type).data().toString(), "BUY");
    EXPECT_EQ(panel.model()->index(1, HistoryModel::Ticket).data().toString(), "9002");
    EXPECT_EQ(panel.model()->index(1, HistoryModel::Type).data().toString(), "SELL");
    // Page totals, a missing value counting as 0.
    EXPECT_EQ(panel.footerValue("Page Fees:"), "-3.50");
    EXPECT_EQ(panel.footerValue("Page Swap:"), "0.25");
    EXPECT_EQ(panel.footerValue("Page Volume:"), "0.30");
    EXPECT_EQ(panel.footerValue("Page P&L:"), "10.00");
    EXPECT_EQ(panel.footerValue("Page:"), "1 / 3");
    EXPECT_EQ(panel.totalText(), "120 trades ");

    // 120 items of 50: three pages; page 3, then a new size goes back to page 1.
    EXPECT_TRUE(panel.pager()->isVisible());
    // Page 3 of 3.
    panel.setPage(3);
    ASSERT_TRUE(loadedAfter(1));
    EXPECT_EQ(asked.last().queryItemValue("page"), "3");
    HistoryQuery q = panel.query();
    q.pageSize = 25;
    qsizetype before = asked.size();
    // A new page size restarts at page 1.
    panel.setQuery(q);
    ASSERT_TRUE(loadedAfter(before));
    EXPECT_EQ(asked.last().queryItemValue("page"), "1");
    EXPECT_EQ(asked.last().queryItemValue("page_size"), "25");

    // Only the filters that are set go out; dates are local days. A symbol not in the catalog
    // gets a chip of its own.
    q = panel.query();
    // A from date and a symbol not in the catalog; no to date.
    q.fromDate = QDate(2025, 1, 5);
    q.symbolId = 99;
    before = asked.size();
    panel.setQuery(q);
    ASSERT_TRUE(loadedAfter(before));
    EXPECT_EQ(asked.last().queryItemValue("from_date"), "2025-01-05");
    EXPECT_FALSE(asked.last().hasQueryItem("to_date"));
    EXPECT_EQ(asked.last().queryItemValue("symbol_id"), "99");
    // Chips list the symbol first, then the date in words.
    EXPECT_EQ(panel.chipTexts(), (QStringList { "Symbol #99", "From: Jan 5, 2025" }));
    q = panel.query();
    q.symbolId = 3;
    // Symbol 3 is in the catalog, so its chip shows the code.
    panel.setQuery(q);
    EXPECT_EQ(panel.chipTexts().first(), "EURUSD");

    // One page of results: no pager.
    totalItems = 20;
    before = asked.size();
    // Reset clears every filter and goes back to the default query.
    panel.resetFilters();
    ASSERT_TRUE(loadedAfter(before));
    EXPECT_TRUE(panel.chipTexts().isEmpty());
    // 20 items fit one page, so the pager hides.
    EXPECT_FALSE(panel.pager()->isVisible());
    EXPECT_EQ(panel.query(), HistoryQuery {});

    // A failed load empties the table and says so; the query stays.
    w.answer("GET /te/accounts/77/positions/history", 500, { { "message", "boom" } });
    panel.setPage(1);
    // A failed load clears the rows and shows an error toast.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.toasts.contains("Error | Failed to load history") && !panel.isLoading(); }, 10000));
    EXPECT_EQ(panel.model()->rowCount(), 0);
    EXPECT_TRUE(w.toasts.contains("Error | Failed to load history"));
}

TEST(HistoryPanel, AnotherAccountStartsOnPageOneAndACloseReloads)
{
    TradingWindow w;
    w.connect();
    // Account 77 has 320 trades, account 88 none.
    QMap<QString, int> trades { { "77", 320 }, { "88", 0 } };
    QStringList asked; // account, page and whether a filter went out
    for (const QString account : { "77", "88" }) {
        // One script per account; each logs the account, the page and whether a from date went
        // out.
        w.answers["GET /te/accounts/" + account + "/positions/history"] = [&, account](const HttpRequest &r) {
            const QUrlQuery q(r.url);
            asked << account + " p" + q.queryItemValue("page") + (q.hasQueryItem("from_date") ? " filtered" : "");
            const int total = trades.value(account);
            QJsonArray rows;
            if (total > 0)
                rows.append(QJsonObject { { "position_id", 9000 + total }, { "symbol", "EURUSD" }, { "side", 1 }, { "volume", 0.1 } });
            return test::FakeTransport::json(200, ok(QJsonObject { { "positions", rows },
                { "pagination", QJsonObject { { "page", q.queryItemValue("page").toInt() }, { "page_size", 50 },
                                    { "total_items", total }, { "total_pages", (total + 49) / 50 } } } }));
        };
    }
    HistoryPanel panel(w.ctx());
    panel.resize(1400, 600);
    const auto loaded = [&](const QString &last) {
        return QTest::qWaitFor([&] { return !asked.isEmpty() && asked.last() == last && !panel.isLoading(); }, 10000);
    };
    panel.show();
    ASSERT_TRUE(loaded("77 p1"));
    HistoryQuery filtered = panel.query();
    filtered.fromDate = QDate(2026, 1, 5);
    panel.setQuery(filtered);
    panel.setPage(7);
    // The filtered query, at page 7.
    ASSERT_TRUE(loaded("77 p7 filtered")) << asked.join(", ").toStdString();
    EXPECT_EQ(asked.last(), "77 p7 filtered");
    EXPECT_EQ(panel.totalText(), "320 trades ");

    // Closing a position: the history has one more trade and says so without a manual reload.
    w.answer("POST /te/trading/positions/901/close", 200, ok(true));
    w.answer("GET /te/accounts/77/positions", 200, ok(QJsonObject { { "positions", QJsonArray {} } }));
    PositionsPanel positions(w.ctx());
    trades["77"] = 321;
    // A close through the desk, for 77.
    const TradingDesk::ActionId closing = TradingDesk::use(w.ctx()).close(AccountScope::use(w.ctx()).account(), "901");
    ASSERT_NE(closing, 0u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return TradingDesk::use(w.ctx()).recent(closing).has_value(); }, 10000));
    const qsizetype beforeRefresh = asked.size();
    // The refresh after a close waits kRefreshDelayMs of fake time.
    w.window.scheduler->advance(HistoryPanel::kRefreshDelayMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() > beforeRefresh && !panel.isLoading(); }, 10000));
    // The same page and filter are reloaded, now with 321 trades.
    EXPECT_EQ(asked.last(), "77 p7 filtered");
    EXPECT_EQ(panel.totalText(), "321 trades ");

    // A's page 2 answers late, after the switch to 88: it is dropped.
    w.gated->held = { "GET /te/accounts/77/positions/history", "GET /te/accounts/88/positions/history" };
    panel.setPage(2);
    w.switchAccount(88);
    // At once: no row, page or filter of 77 is left.
    EXPECT_EQ(panel.model()->rowCount(), 0);
    EXPECT_EQ(panel.query(), HistoryQuery {});
    EXPECT_TRUE(panel.chipTexts().isEmpty());
    EXPECT_EQ(panel.totalText(), "0 trades ");
    w.gated->release();
    // 77's page 2 was sent first, then 88's page 1; 77's answer is dropped.
    EXPECT_EQ(asked.mid(asked.size() - 2), (QStringList { "77 p2 filtered", "88 p1" }));
    EXPECT_EQ(panel.model()->rowCount(), 0);
    EXPECT_EQ(panel.totalText(), "0 trades ");
    // 88 starts on page 1.
    EXPECT_EQ(panel.pagination().page, 1);

    // Back on 77: its trades from page 1.
    w.switchAccount(77);
    // 77 comes back unfiltered, on page 1, with its 321 trades.
    EXPECT_TRUE(loaded("77 p1")) << asked.join(", ").toStdString();
    EXPECT_EQ(asked.last(), "77 p1");
    EXPECT_EQ(panel.totalText(), "321 trades ");
    EXPECT_EQ(panel.model()->rowCount(), 1);
}

// ---- Prices at each symbol's digits ----

TEST(SymbolDigits, EveryScreenWritesPricesAtTheSymbolsDigits)
{
    TradingWindow w;
    // EURUSD 5, USDJPY 3 and XAUUSD 2 digits from the server; IDX30 sends none and takes the
    // decimals of its quotes.
    w.loadCatalog(QJsonArray {
        QJsonObject { { "id", 1 }, { "code", "EURUSD" }, { "digits", 5 } },
        QJsonObject { { "id", 2 }, { "code", "USDJPY" }, { "digits", 3 } },
        QJsonObject { { "id", 3 }, { "code", "XAUUSD" }, { "digits", 2 } },
        QJsonObject { { "id", 4 }, { "code", "IDX30" } },
    });
    w.connect();
    auto &symbols = w.ctx().store<SymbolsStore>();
    // IDX30 has no digits from the catalog and no quote yet: 5 by default.
    EXPECT_EQ(symbols.priceDigits("IDX30"), 5); // nothing known yet
    QStringList grew;
    QObject::connect(&symbols, &SymbolsStore::digitsChanged, [&](const QString &code) { grew << code; });
    w.quote("EURUSD", 1.04973, 1.04983);
    w.quote("USDJPY", 157.3108, 157.3208);
    w.quote("XAUUSD", 2650.1, 2650.5);
    w.quote("IDX30", 18250.5, 18251);
    // 18250.5 has one decimal, so IDX30 takes 1 digit.
    EXPECT_EQ(symbols.priceDigits("IDX30"), 1);
    w.quote("IDX30", 18250.25, 18251);
    EXPECT_EQ(symbols.priceDigits("IDX30"), 2);
    w.quote("IDX30", 18250, 18251); // fewer decimals never take any back
    EXPECT_EQ(symbols.priceDigits("IDX30"), 2);
    // The digits grew twice, each change signalled once.
    EXPECT_EQ(grew, (QStringList { "IDX30", "IDX30" }));

    // The ticket: quote, bid and ask, and the placeholder a pending price starts from.
    OrderTicket ticket(w.ctx());
    struct TicketCase { int id; const char *code; const char *bid; const char *suggestion; };
    // Sell buttons show the bid at the symbol's digits, and the placeholder is the mid. For
    // example, (1.04973 + 1.04983) / 2 = 1.04978 and (157.3108 + 157.3208) / 2 = 157.3158 →
    // 157.316.
    const TicketCase tickets[] = { { 1, "EURUSD", "1.04973", "1.04978" }, { 2, "USDJPY", "157.311", "157.316" },
        { 3, "XAUUSD", "2650.10", "2650.30" }, { 4, "IDX30", "18250.00", "18250.50" } };
    for (const TicketCase &t : tickets) {
        w.ctx().bus().publish(ChartSelected { { 1, SymbolRef { t.id, t.code }, "1m" } });
        EXPECT_TRUE(ticket.sellButton()->text().endsWith(t.bid)) << t.code << " " << ticket.sellButton()->text().toStdString();
        EXPECT_EQ(ticket.field(OrderTicket::Field::LimitPrice)->placeholderText(), t.suggestion) << t.code;
    }

    // Positions, pending orders and history: each row at its own symbol's digits.
    const QJsonArray positions {
        QJsonObject { { "position_id", 1 }, { "symbol", "USDJPY" }, { "side", 1 }, { "qty", 1 }, { "entry_avg", 157.3 },
            { "opened_at", 1700000000000.0 }, { "sl", 156.9 }, { "status", "open" } },
        QJsonObject { { "position_id", 2 }, { "symbol", "XAUUSD" }, { "side", 1 }, { "qty", 1 }, { "entry_avg", 2650 },
            { "opened_at", 1700000000000.0 }, { "status", "open" } },
    };
    w.answer("GET /te/accounts/77/positions", 200, ok(QJsonObject { { "positions", positions } }));
    PositionsPanel positionsPanel(w.ctx());
    ASSERT_TRUE(QTest::qWaitFor([&] { return positionsPanel.model()->rowCount() == 2; }, 10000));
    auto *rows = positionsPanel.model();
    ASSERT_EQ(rows->rowCount(), 2);
    const auto cell = [](QAbstractItemModel *m, int row, int column) { return m->index(row, column).data().toString(); };
    // USDJPY entry and stop loss at 3 digits; XAUUSD at 2 with a thousands separator.
    EXPECT_EQ(cell(rows, rows->rowOf("1"), PositionsModel::Entry), "157.300");
    EXPECT_EQ(cell(rows, rows->rowOf("1"), PositionsModel::StopLoss), "156.900");
    EXPECT_EQ(cell(rows, rows->rowOf("2"), PositionsModel::Entry), "2,650.00");
    EXPECT_EQ(cell(rows, rows->rowOf("2"), PositionsModel::Volume), "1.00");

    QJsonObject yen = pendingOrder(41, "BUY", "limit", 157.1);
    yen["symbol_code"] = "USDJPY";
    // The volume is sent as text and shown as 1.00 lots.
    yen["qty"] = "1.00000000";
    w.answer("GET /te/orders/pending", 200, ok(QJsonObject { { "orders", QJsonArray { yen } } }));
    OrdersPanel ordersPanel(w.ctx());
    ordersPanel.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ordersPanel.model()->rowCount() == 1; }, 10000));
    ASSERT_EQ(ordersPanel.model()->rowCount(), 1);
    EXPECT_EQ(cell(ordersPanel.model(), 0, OrdersModel::LimitPrice), "157.100");
    EXPECT_EQ(cell(ordersPanel.model(), 0, OrdersModel::Volume), "1.00");

    const QJsonArray closed {
        QJsonObject { { "ticket", 9001 }, { "position_id", 1 }, { "symbol", "XAUUSD" }, { "side", 1 }, { "volume", "1" },
            { "entry_avg", 2650.1 }, { "exit_avg", 2655 }, { "realized_pnl", 0 } },
        QJsonObject { { "ticket", 9002 }, { "position_id", 2 }, { "symbol", "EURUSD" }, { "side", 2 }, { "volume", "1" },
            { "entry_avg", 1.0497 }, { "exit_avg", 1.05 }, { "realized_pnl", 0 } },
    };
    w.answer("GET /te/accounts/77/positions/history", 200, ok(QJsonObject { { "positions", closed },
        { "pagination", QJsonObject { { "page", 1 }, { "page_size", 50 }, { "total_items", 2 }, { "total_pages", 1 } } } }));
    HistoryPanel history(w.ctx());
    history.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return history.model()->rowCount() == 2 && !history.isLoading(); }, 10000));
    ASSERT_EQ(history.model()->rowCount(), 2);
    // History rows too: the XAUUSD entry at 2 digits, the EURUSD exit at 5.
    EXPECT_EQ(cell(history.model(), 0, HistoryModel::Entry), "2,650.10");
    EXPECT_EQ(cell(history.model(), 1, HistoryModel::Exit), "1.05000");
    // A zero P&L is neither gain nor loss.
    EXPECT_EQ(history.footerValue("Page P&L:"), "0.00");

    // Pictures of the three at their symbols' digits, in both themes.
    w.ctx().bus().publish(ChartSelected { { 1, SymbolRef { 2, "USDJPY" }, "1m" } });
    ticket.resize(320, 640);
    positionsPanel.resize(1400, 300);
    history.resize(1400, 360);
    for (const char *theme : { "light", "dark" }) {
        w.ctx().setWindow(&history);
        w.ctx().store<ThemeStore>().setTheme(QString::fromLatin1(theme));
        QTest::qWait(10);
        ASSERT_TRUE(ticket.grab().save(test::artifactPath(QStringLiteral("digits-ticket-%1.png").arg(theme))));
        ASSERT_TRUE(positionsPanel.grab().save(test::artifactPath(QStringLiteral("digits-positions-%1.png").arg(theme))));
        ASSERT_TRUE(history.grab().save(test::artifactPath(QStringLiteral("digits-history-%1.png").arg(theme))));
    }
}

TEST(OrderTicket, PendingButtonsShowTheOrdersPriceAndFilledOrdersSaySo)
{
    TradingWindow w;
    w.loadCatalog(QJsonArray { QJsonObject { { "id", 1 }, { "code", "EURUSD" }, { "digits", 5 } } });
    w.connect();
    OrderTicket ticket(w.ctx());
    w.ctx().bus().publish(ChartSelected { { 1, SymbolRef { 1, "EURUSD" }, "1m" } });
    w.quote("EURUSD", 1.04973, 1.04983);
    // A market buy shows the ask.
    EXPECT_EQ(ticket.buyButton()->text(), "BUY\n1.04983");
    ticket.setOrderType(OrderType::Limit);
    EXPECT_EQ(ticket.buyButton()->text(), "BUY LIMIT\n1.04978"); // the suggestion until a price is typed
    ticket.field(OrderTicket::Field::LimitPrice)->setText("1.045");
    ticket.step(OrderTicket::Field::LimitPrice, 0); // written at the symbol's digits
    EXPECT_EQ(ticket.buyButton()->text(), "BUY LIMIT\n1.04500");
    // Both limit buttons show the typed price.
    EXPECT_EQ(ticket.sellButton()->text(), "SELL LIMIT\n1.04500");

    // What the server did is said in words, not only with a sound.
    w.answer("POST /te/trading/orders", 200, ok(QJsonObject { { "order_id", 6 }, { "status", "pending" }, { "type", "limit" },
        { "side", "sell" }, { "qty", 0.5 }, { "limit_price", 1.045 }, { "symbol_code", "EURUSD" } }));
    ticket.submit(Side::Sell);
    // The toast spells out the order: id, side and type, volume at two decimals, code, and price
    // at 5 digits.
    EXPECT_TRUE(w.toasts.contains("Order Placed | Order #6 placed: SELL LIMIT 0.50 EURUSD at 1.04500")) << w.toasts.join('\n').toStdString();
    ticket.setOrderType(OrderType::Market);
    w.answer("POST /te/trading/orders", 200, ok(QJsonObject { { "order_id", 7 }, { "status", "filled" }, { "type", "market" },
        { "side", "buy" }, { "qty", 1 }, { "fill_price", 1.04983 }, { "symbol_id", 1 } }));
    ticket.submit(Side::Buy);
    EXPECT_TRUE(w.toasts.contains("Order Filled | Bought 1.00 EURUSD at 1.04983")) << w.toasts.join('\n').toStdString();
}

// ---- Orders whose answer is lost ----

namespace {

// An order to open whose answer was lost: its key is also its client order id, and knownBefore
// lists the positions open when it was sent.
UnknownOrder unknownOpen(const QString &key, const QString &symbol, Side side, double volume, qint64 sentAt,
                         OrderType type = OrderType::Market, QStringList before = {})
{
    UnknownOrder u;
    u.key = key;
    u.account = "a";
    u.order.symbol = SymbolRef { 1, symbol };
    u.order.side = side;
    u.order.volume = volume;
    u.order.type = type;
    u.order.clientOrderId = key;
    u.sentAt = sentAt;
    u.knownBefore = std::move(before);
    return u;
}

// An action on a record (close, cancel, modify or levels) whose answer was lost, keyed by kind and
// target.
UnknownOrder unknownOn(UnknownOrder::Kind kind, const QString &target)
{
    UnknownOrder u;
    u.kind = kind;
    u.key = QString::number(int(kind)) + ":" + target;
    u.account = "a";
    u.targetId = target;
    return u;
}

// An open position with the figures reconciliation compares.
Position heldPosition(const QString &id, const QString &symbol, Side side, double volume, qint64 openedAt)
{
    Position p;
    p.id = id;
    p.symbol = SymbolRef { 1, symbol };
    p.side = side;
    p.volume = volume;
    p.openedAt = openedAt;
    return p;
}

// An order as the orders list returns it, with its client order id and the position it filled
// into.
PendingOrder listedOrder(const QString &id, const QString &clientId, OrderStatus status, const QString &positionId = {})
{
    PendingOrder o;
    o.id = id;
    o.symbol = SymbolRef { 1, "EURUSD" };
    o.volume = 1;
    o.type = OrderType::Market;
    o.status = status;
    o.clientOrderId = clientId;
    o.positionId = positionId;
    return o;
}

} // namespace

TEST(OrderOutcomes, ReconciliationByIdThenByFiguresNeverMatchesARecordTwice)
{
    // A base time in ms; positions are placed relative to it.
    const qint64 t = 1'800'000'000'000;
    PendingOrder limit;
    limit.id = "41";
    limit.symbol = SymbolRef { 1, "EURUSD" };
    limit.type = OrderType::Limit;
    limit.volume = 0.5;
    limit.clientOrderId = "order-limit";
    limit.limitPrice = 1.045;
    AccountSnapshot now;
    now.open = { heldPosition("7", "EURUSD", Side::Buy, 1, t - 3'600'000), // there before: not ours
        heldPosition("8", "EURUSD", Side::Buy, 1, t + 200), heldPosition("9", "EURUSD", Side::Buy, 1, t + 900),
        heldPosition("10", "GBPUSD", Side::Sell, 2, t + 100), heldPosition("11", "EURUSD", Side::Buy, 1, t - 600'000) };
    // Position 9 carries stop loss 1.04, the level the change below asks for.
    now.open[2].stopLoss = 1.04;
    now.pending = { limit };
    ClosedPosition bySl;
    bySl.id = "6";
    // 6 was closed by its stop loss and 5 by the client.
    bySl.closeReason = CloseReason::StopLoss;
    ClosedPosition byClient = bySl;
    byClient.id = "5";
    byClient.closeReason = CloseReason::Client;
    now.closed = { bySl, byClient };

    UnknownOrder modifyTo = unknownOn(UnknownOrder::Kind::Modify, "41");
    // Asks order 41 for limit 1.045, the price it already has; modifyOther asks 1.046.
    modifyTo.change.limitPrice = 1.045;
    UnknownOrder modifyOther = modifyTo;
    modifyOther.key = "modify-other";
    modifyOther.change.limitPrice = 1.046;
    UnknownOrder levels = unknownOn(UnknownOrder::Kind::SlTp, "9");
    levels.stopLoss = LevelChange::set(1.04);
    UnknownOrder levelsNot = unknownOn(UnknownOrder::Kind::SlTp, "8");
    levelsNot.stopLoss = LevelChange::set(1.04);
    // A level change on 6, already closed by its stop loss.
    UnknownOrder levelsGone = unknownOn(UnknownOrder::Kind::SlTp, "6");
    levelsGone.stopLoss = LevelChange::set(1.04);

    using R = OrderOutcome::Result;
    struct Case { UnknownOrder order; R result; const char *matched; GoneHow gone = GoneHow::Unknown; };
    // Without client order ids in the lists: the figures decide.
    const Case byFigures[] = {
        // Two identical BUY 1.00 EURUSD in the window take the two new positions, oldest first.
        { unknownOpen("a1", "EURUSD", Side::Buy, 1, t, OrderType::Market, { "7" }), R::Filled, "8" },
        { unknownOpen("a2", "EURUSD", Side::Buy, 1, t + 500, OrderType::Market, { "7" }), R::Filled, "9" },
        // A third finds none left: the one opened ten minutes before it left is outside the window.
        { unknownOpen("a3", "EURUSD", Side::Buy, 1, t + 800, OrderType::Market, { "7" }), R::NotExecuted, "" },
        { unknownOpen("b", "GBPUSD", Side::Sell, 1, t), R::NotExecuted, "" }, // another volume
        { unknownOpen("order-limit", "EURUSD", Side::Buy, 0.5, t, OrderType::Limit), R::Placed, "41" },
        { unknownOn(UnknownOrder::Kind::Close, "5"), R::Closed, "5" }, // closed by a client: the close sent
        { unknownOn(UnknownOrder::Kind::Close, "6"), R::Gone, "6", GoneHow::ClosedByStopLoss }, // the stop loss came first
        { unknownOn(UnknownOrder::Kind::Close, "8"), R::NotClosed, "8" },
        { unknownOn(UnknownOrder::Kind::Cancel, "40"), R::Cancelled, "40" },
        { unknownOn(UnknownOrder::Kind::Cancel, "41"), R::NotCancelled, "41" },
        // A change took effect when the order or position holds the prices asked for.
        { modifyTo, R::Modified, "41" },
        { modifyOther, R::NotExecuted, "41" },
        { levels, R::Updated, "9" },
        { levelsNot, R::NotExecuted, "8" },
        { levelsGone, R::Gone, "6", GoneHow::ClosedByStopLoss },
    };
    // With them: each order is its own, whatever else has the same figures; a cancel that
    // met a fill says so.
    AccountSnapshot listed = now;
    // 60, from another terminal, filled into 8; 61, sent as a1, filled into 9; 40 filled into 12;
    // 62 was rejected with a reason.
    listed.orders = QList<PendingOrder> { listedOrder("60", "another-terminal", OrderStatus::Filled, "8"),
        listedOrder("61", "a1", OrderStatus::Filled, "9"), listedOrder("40", "", OrderStatus::Filled, "12"),
        listedOrder("62", "refused", OrderStatus::Rejected) };
    listed.orders->last().reason = "Not enough margin";
    const Case byIds[] = {
        { unknownOpen("a1", "EURUSD", Side::Buy, 1, t, OrderType::Market, { "7" }), R::Filled, "9" },
        { unknownOpen("a2", "EURUSD", Side::Buy, 1, t + 500, OrderType::Market, { "7" }), R::NotExecuted, "" },
        { unknownOpen("refused", "EURUSD", Side::Buy, 1, t), R::NotExecuted, "" },
        { unknownOn(UnknownOrder::Kind::Cancel, "40"), R::Gone, "12", GoneHow::Filled },
    };
    // Reconciles all cases at once, finds each outcome by key, and compares results and gone
    // reasons as ints.
    const auto check = [](const auto &cases, const AccountSnapshot &snapshot) {
        QList<UnknownOrder> orders;
        for (const Case &c : cases)
            orders << c.order;
        // All orders are reconciled in one call, so two equal orders cannot claim the same record.
        const QList<OrderOutcome> outcomes = reconcileOrders(orders, snapshot, OrderOutcomes::kWindowMs);
        ASSERT_EQ(outcomes.size(), qsizetype(std::size(cases)));
        for (const Case &c : cases) {
            const auto it = std::find_if(outcomes.begin(), outcomes.end(), [&](const OrderOutcome &o) { return o.order.key == c.order.key; });
            ASSERT_NE(it, outcomes.end()) << c.order.key.toStdString();
            EXPECT_EQ(int(it->result), int(c.result)) << c.order.key.toStdString();
            EXPECT_EQ(it->matchedId, c.matched) << c.order.key.toStdString();
            EXPECT_EQ(int(it->gone), int(c.gone)) << c.order.key.toStdString();
        }
    };
    check(byFigures, now);
    check(byIds, listed);
    // The refused order carries the server's reason.
    const auto refused = reconcileOrders({ byIds[2].order }, listed, OrderOutcomes::kWindowMs);
    EXPECT_EQ(refused[0].reason, "Not enough margin");
    EXPECT_FALSE(refused[0].isMiss()); // refused is final; not found is a miss

    // Kept across a restart as it was written: what is unreadable is dropped, not guessed.
    UnknownOrder kept = byFigures[4].order;
    kept.order.limitPrice = 1.045;
    // A round trip through JSON gives the same JSON back.
    const auto back = UnknownOrder::fromJson(kept.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toJson(), kept.toJson());
    EXPECT_EQ(back->order.limitPrice, 1.045);
    const auto levelsBack = UnknownOrder::fromJson(levels.toJson());
    ASSERT_TRUE(levelsBack);
    EXPECT_EQ(levelsBack->stopLoss, LevelChange::set(1.04));
    EXPECT_EQ(levelsBack->takeProfit, LevelChange::unchanged());
    // A missing key, account or side makes fromJson return nothing.
    EXPECT_FALSE(UnknownOrder::fromJson(QJsonObject { { "kind", "open" } }));
    EXPECT_FALSE(UnknownOrder::fromJson(QJsonObject { { "kind", "close" }, { "key", "close:1" }, { "account", "a" } }));
    QJsonObject noSide = kept.toJson();
    noSide.remove("side");
    EXPECT_FALSE(UnknownOrder::fromJson(noSide));
}

TEST(OrderOutcomes, ALostAnswerIsNeverAFailureAndItsOutcomeIsFound)
{
    TradingWindow w;
    w.loadCatalog(QJsonArray { QJsonObject { { "id", 1 }, { "code", "EURUSD" }, { "digits", 5 } } });
    w.connect();
    QJsonArray positions;
    QJsonArray listed; // the server's orders, with the client order ids they were sent with
    // Until this is set the positions request is never sent (notSent), so checks cannot read
    // positions.
    bool reachable = false; // the account's lists cannot be read at first
    w.answers["GET /te/accounts/77/positions"] = [&](const HttpRequest &) {
        return reachable ? test::FakeTransport::json(200, ok(QJsonObject { { "positions", positions } })) : test::FakeTransport::notSent();
    };
    w.answers["GET /te/orders"] = [&](const HttpRequest &) { return test::FakeTransport::json(200, ok(QJsonObject { { "orders", listed } })); };
    w.answer("GET /te/orders/pending", 200, ok(QJsonObject { { "orders", QJsonArray {} } }));
    int sent = 0;
    QStringList ids;
    // Each placement records its client order id, puts the server's lists in the filled state, and
    // loses the answer.
    w.answers["POST /te/trading/orders"] = [&](const HttpRequest &r) {
        ++sent;
        ids << QJsonDocument::fromJson(*r.body).object().value("client_order_id").toString();
        // The server opened the position; its answer never came back.
        positions = QJsonArray { QJsonObject { { "position_id", 501 }, { "symbol", "EURUSD" }, { "side", 1 }, { "qty", 1 },
            { "entry_avg", 1.04983 }, { "opened_at", double(QDateTime::currentMSecsSinceEpoch()) }, { "status", "open" } } };
        listed = QJsonArray { QJsonObject { { "id", 90 }, { "symbol_code", "EURUSD" }, { "side", "buy" }, { "type", "market" }, { "qty", 1 },
            { "status", "filled" }, { "client_order_id", ids.last() }, { "position_id", 501 } } };
        // lost(): the request went out but no answer came.
        return test::FakeTransport::lost();
    };
    QObject confirmHost;
    // A host for confirmations, so the service can ask.
    w.ctx().notifications().attachConfirmHost(&confirmHost);
    QStringList asked;
    QObject::connect(&w.ctx().notifications(), &NotificationService::confirmationRequested, [&](const ConfirmOptions &o) { asked << o.message; });
    auto &outcomes = w.ctx().store<OrderOutcomes>();

    OrderTicket ticket(w.ctx());
    w.ctx().bus().publish(ChartSelected { { 1, SymbolRef { 1, "EURUSD" }, "1m" } });
    w.quote("EURUSD", 1.04973, 1.04983);
    ticket.submit(Side::Buy);
    // The lost answer is reported as unknown and kept for checking, not as a failure.
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes.unknown().size() == 1 && w.toasts.contains("Sent — outcome unknown, checking… | BUY 1.00 EURUSD"); }, 10000));
    EXPECT_TRUE(w.toasts.contains("Sent — outcome unknown, checking… | BUY 1.00 EURUSD")) << w.toasts.join('\n').toStdString();
    EXPECT_FALSE(w.toasts.join('\n').contains("Order Failed"));
    ASSERT_EQ(outcomes.unknown().size(), 1);

    // A second press of the same order asks first and sends nothing.
    ticket.submit(Side::Buy);
    // The same symbol and volume while one is still checked: the service asks and sends nothing.
    EXPECT_EQ(asked, QStringList { "An order for 1.00 EURUSD is still being checked. Send another?" });
    EXPECT_EQ(sent, 1);

    // Once the lists can be read the check finds the order under its own id: filled, once.
    reachable = true;
    // The lists now read: the orders list names the client id, filled into position 501.
    test::await(outcomes.check());
    EXPECT_TRUE(w.toasts.contains("Filled | BUY 1.00 EURUSD (position #501)")) << w.toasts.join('\n').toStdString();
    EXPECT_TRUE(outcomes.unknown().isEmpty());

    // An order the server never lists stays unknown through one check, and is "not executed"
    // only after a second one at least 5 s later.
    w.answers["POST /te/trading/orders"] = [&](const HttpRequest &r) {
        ++sent;
        ids << QJsonDocument::fromJson(*r.body).object().value("client_order_id").toString();
        return test::FakeTransport::lost();
    };
    ticket.submit(Side::Sell);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes.unknown().size() == 1; }, 10000));
    ASSERT_EQ(outcomes.unknown().size(), 1);
    test::await(outcomes.check());
    // Two quick checks do not settle it; the grace time has not passed.
    test::await(outcomes.check());
    EXPECT_EQ(outcomes.unknown().size(), 1) << w.toasts.join('\n').toStdString();
    // After kGraceMs of fake time the next check calls it not executed.
    w.window.scheduler->advance(OrderOutcomes::kGraceMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes.unknown().isEmpty(); }, 10000));
    EXPECT_TRUE(outcomes.unknown().isEmpty());
    EXPECT_TRUE(w.toasts.contains("Not executed | SELL 1.00 EURUSD")) << w.toasts.join('\n').toStdString();

    // An order event naming the client order id settles it at once.
    ticket.submit(Side::Sell);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes.unknown().size() == 1; }, 10000));
    ASSERT_EQ(outcomes.unknown().size(), 1);
    // Starts the stream so order:77 pushes are heard.
    TradingStream::use(w.ctx()).loadInitialPositions(QList<Position> {});
    // The pushed fill names the client order id and settles the unknown order into position 505.
    w.push("order:77", { { "order_id", 95 }, { "status", "filled" }, { "side", "sell" }, { "qty", 1 }, { "symbol_code", "EURUSD" },
                           { "type", "market" }, { "client_order_id", ids.last() }, { "position_id", 505 } });
    EXPECT_TRUE(outcomes.unknown().isEmpty());
    EXPECT_TRUE(w.toasts.contains("Filled | SELL 1.00 EURUSD (position #505)")) << w.toasts.join('\n').toStdString();

    // "Send again" re-sends the same client_order_id; an answer to it settles the order.
    w.answers["POST /te/trading/orders"] = [&](const HttpRequest &r) {
        ++sent;
        ids << QJsonDocument::fromJson(*r.body).object().value("client_order_id").toString();
        // The 4th placement is lost; the 5th, the resend, gets a filled answer.
        return ids.size() == 4 ? test::FakeTransport::lost()
                               : test::FakeTransport::json(200, ok(QJsonObject { { "order_id", 9 }, { "status", "filled" }, { "side", "sell" },
                                     { "qty", 1 }, { "fill_price", 1.04973 }, { "symbol_code", "EURUSD" } }));
    };
    reachable = false;
    ticket.submit(Side::Sell);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes.unknown().size() == 1; }, 10000));
    const auto unknown = outcomes.unknown();
    ASSERT_EQ(unknown.size(), 1);
    // Resends the unknown order by its key.
    TradingDesk::use(w.ctx()).sendAgain(unknown[0].key);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ids.size() == 5 && outcomes.unknown().isEmpty(); }, 10000));
    ASSERT_EQ(ids.size(), 5);
    // The resend reuses the client order id.
    EXPECT_EQ(ids[4], ids[3]);
    EXPECT_TRUE(outcomes.unknown().isEmpty());
    EXPECT_TRUE(w.toasts.contains("Order Filled | Sold 1.00 EURUSD at 1.04973")) << w.toasts.join('\n').toStdString();
    EXPECT_FALSE(w.toasts.join('\n').contains("Order Failed"));

    // A request that never left is a plain failure.
    w.answers["POST /te/trading/orders"] = [](const HttpRequest &) { return test::FakeTransport::notSent(); };
    ticket.submit(Side::Buy);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.toasts.join('\n').contains("Order Failed"); }, 10000));
    EXPECT_TRUE(w.toasts.join('\n').contains("Order Failed"));
    // A request that never left is not kept for checking.
    EXPECT_TRUE(outcomes.unknown().isEmpty());
}

// ---- The trading desk ----

TEST(TradingDesk, EveryActionEndsInOneResultToldOnce)
{
    // Each case runs one action against one server behaviour in a fresh window. HasNoRecord runs
    // only for actions with a `gone` toast, so the open action skips it.
    enum class Server { Accepts, Refuses, LosesTheAnswer, HasNoRecord, AnswersAfterASwitch };
    struct Action
    {
        const char *name;
        QString request;
        std::function<quint64(TradingDesk &, const AccountTag &)> start;
        QJsonObject accepted; // the answer's payload
        QString done; // the toast when accepted
        QString gone; // the toast when the record was already gone (empty: not asked)
    };
    // The accepted answer of a market buy, filled into position 501.
    const QJsonObject filled { { "order_id", 9 }, { "status", "filled" }, { "side", "buy" }, { "qty", 1 }, { "fill_price", 1.04983 },
        { "symbol_code", "EURUSD" }, { "position_id", 501 } };
    const Action actions[] = {
        { "open", "POST /te/trading/orders",
            [](TradingDesk &d, const AccountTag &a) {
                OrderRequest buy;
                buy.symbol = SymbolRef { 3, "EURUSD", 5 };
                buy.volume = 1;
                return d.open(a, buy);
            },
            filled, "Order Filled | Bought 1.00 EURUSD at 1.04983", {} },
        { "close", "POST /te/trading/positions/901/close", [](TradingDesk &d, const AccountTag &a) { return d.close(a, "901"); },
            QJsonObject {}, "Position Closed | Position #901 closed successfully",
            "Position Already Closed | Position #901 was closed by its stop loss first" },
        { "levels", "POST /te/accounts/77/positions/901/sltp",
            [](TradingDesk &d, const AccountTag &a) { return d.changeLevels(a, "901", LevelChange::set(1.04), LevelChange::unchanged()); },
            QJsonObject {}, "Updated | Stop Loss updated to 1.04000",
            "Position Already Closed | Position #901 was closed by its stop loss first" },
        { "modify", "PUT /te/orders/pending/41",
            [](TradingDesk &d, const AccountTag &a) { return d.modify(a, "41", PendingChange { 1.046, std::nullopt }); },
            QJsonObject {}, "Order Modified | Order #41 has been updated", "Order Filled | Order #41 was filled first: position #601 is open" },
        { "cancel", "DELETE /te/orders/pending/41", [](TradingDesk &d, const AccountTag &a) { return d.cancel(a, "41"); },
            QJsonObject {}, "Order Cancelled | Order #41 has been cancelled",
            "Order Filled | Order #41 was filled first: position #601 is open" },
    };
    struct Outcome { Server server; ActionResult::Kind result; };
    const Outcome outcomes[] = { { Server::Accepts, ActionResult::Kind::Done }, { Server::Refuses, ActionResult::Kind::Refused },
        { Server::LosesTheAnswer, ActionResult::Kind::Unknown }, { Server::HasNoRecord, ActionResult::Kind::AlreadyGone },
        { Server::AnswersAfterASwitch, ActionResult::Kind::Dropped } };
    for (const Action &action : actions)
        for (const Outcome &outcome : outcomes) {
            if (outcome.server == Server::HasNoRecord && action.gone.isEmpty())
                continue;
            SCOPED_TRACE(std::string(action.name) + " / " + std::to_string(int(outcome.server)));
            TradingWindow w;
            w.loadCatalog(kPositionSymbols);
            w.connect();
            // 901 is open and 41 pending. History says 901 closed by its stop loss, and the orders
            // list has 41 filled into 601; HasNoRecord reports these.
            w.answer("GET /te/accounts/77/positions", 200, ok(QJsonObject { { "positions", QJsonArray { openPosition(901, "EURUSD") } } }));
            w.answer("GET /te/orders/pending", 200, ok(QJsonObject { { "orders", QJsonArray { pendingOrder(41, "buy", "limit", 1.045) } } }));
            w.answer("GET /te/accounts/77/positions/history", 200,
                ok(QJsonObject { { "positions", QJsonArray { QJsonObject { { "position_id", 901 }, { "symbol", "EURUSD" }, { "side", 1 },
                                                    { "qty", 1 }, { "close_comment", "sl" }, { "status", "closed" } } } } }));
            w.answer("GET /te/orders", 200,
                ok(QJsonObject { { "orders", QJsonArray { QJsonObject { { "id", 41 }, { "symbol_code", "EURUSD" }, { "side", "buy" },
                                                 { "type", "limit" }, { "qty", 1 }, { "status", "filled" }, { "position_id", 601 } } } } }));
            // The stream holds 901, so the close and the level change find it.
            TradingStream::use(w.ctx()).loadInitialPositions(readPositions(QJsonArray { openPosition(901, "EURUSD") }));
            // Loads 41 into the store before any action.
            ASSERT_TRUE(test::await(w.ctx().store<OrderStore>().loadPendingOrders()));
            switch (outcome.server) {
            case Server::Accepts:
            // Accepted either way; AnswersAfterASwitch also holds the answer below.
            case Server::AnswersAfterASwitch: w.answer(action.request, 200, ok(action.accepted)); break;
            case Server::Refuses: w.answer(action.request, 422, { { "message", "Market closed" } }); break;
            // The request goes out but its answer is lost.
            case Server::LosesTheAnswer: w.answers[action.request] = [](const HttpRequest &) { return test::FakeTransport::lost(); }; break;
            // 404: the record is gone, and the history or the orders list says why.
            case Server::HasNoRecord: w.answer(action.request, 404, { { "message", "Not found" } }); break;
            }
            if (outcome.server == Server::AnswersAfterASwitch)
                w.gated->held = { action.request };
            QList<QString> events;
            QObject listener;
            w.ctx().bus().subscribe<PositionClosed>(&listener, [&](const PositionClosed &e) { events << "closed " + e.positionId; });
            w.ctx().bus().subscribe<PositionSlTpUpdated>(&listener, [&](const PositionSlTpUpdated &e) { events << "levels " + e.positionId; });
            QList<ActionResult> finished;
            TradingDesk &desk = TradingDesk::use(w.ctx());
            // Collects each finished result.
            QObject::connect(&desk, &TradingDesk::finished, &listener, [&](const DeskAction &, const ActionResult &r) { finished << r; });
            const AccountTag owner = AccountScope::use(w.ctx()).account();
            // Toasts from setup are cleared, so only the action's own are checked.
            w.toasts.clear();

            const quint64 id = action.start(desk, owner);
            EXPECT_NE(id, 0u);
            // Switches while the request is held, then lets its answer in.
            if (outcome.server == Server::AnswersAfterASwitch) {
                EXPECT_FALSE(desk.running().isEmpty());
                w.switchAccount(88);
                w.gated->release();
            }
            ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 10000));
            // 5 ms of real time to catch a second result.
            QTest::qWait(5); // a second result would follow at once
            ASSERT_EQ(finished.size(), 1); // one result, told once
            EXPECT_EQ(int(finished[0].kind), int(outcome.result));
            EXPECT_TRUE(desk.running().isEmpty()); // busy cleared
            // Exactly one request went out for the action.
            EXPECT_EQ(w.gated->sent.filter(action.request.section(' ', 1)).size(), 1) << w.gated->sent.join('\n').toStdString();

            const QString toasts = w.toasts.join('\n');
            switch (outcome.server) {
            case Server::Accepts:
                EXPECT_TRUE(w.toasts.contains(action.done)) << toasts.toStdString();
                if (QString(action.name) == "close") {
                    EXPECT_EQ(events, QStringList { "closed 901" });
                } else if (QString(action.name) == "levels") {
                    EXPECT_EQ(events, QStringList { "levels 901" });
                }
                break;
            case Server::Refuses:
                EXPECT_TRUE(toasts.contains("| Market closed")) << toasts.toStdString();
                EXPECT_TRUE(events.isEmpty());
                break;
            case Server::LosesTheAnswer:
                // A lost answer opens with the unknown-outcome toast and stores one unknown order;
                // no failure or error is toasted.
                EXPECT_TRUE(toasts.startsWith("Sent — outcome unknown, checking…")) << toasts.toStdString();
                EXPECT_EQ(w.ctx().store<OrderOutcomes>().unknown().size(), 1);
                EXPECT_FALSE(toasts.contains("Failed") || toasts.contains("Error"));
                break;
            case Server::HasNoRecord:
                // Never the trader's success: what the market did instead.
                EXPECT_TRUE(w.toasts.contains(action.gone)) << toasts.toStdString();
                EXPECT_FALSE(w.toasts.contains(action.done));
                break;
            case Server::AnswersAfterASwitch:
                EXPECT_FALSE(w.toasts.contains(action.done)) << toasts.toStdString();
                EXPECT_TRUE(events.isEmpty());
                // And nothing more goes out for the account left.
                finished.clear();
                // The same action for the old account is dropped without a second request.
                action.start(desk, owner);
                ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 10000));
                EXPECT_EQ(finished[0].kind, ActionResult::Kind::Dropped);
                EXPECT_EQ(w.gated->sent.filter(action.request.section(' ', 1)).size(), 1);
                break;
            }
        }
}

TEST(TradingDesk, RequestsAreWrittenInOnePlace)
{
    // Volume text has no trailing zeros.
    EXPECT_EQ(requestVolumeText(0.5), "0.5");
    EXPECT_EQ(requestVolumeText(2), "2");
    OrderRequest limit;
    limit.symbol = SymbolRef { 9, "USDJPY", 3 };
    limit.side = Side::Sell;
    limit.type = OrderType::Limit;
    limit.volume = 0.25;
    limit.limitPrice = 151.2;
    limit.stopPrice = 150.0; // a limit order has no stop price: never sent
    limit.takeProfit = 149.5;
    limit.clientOrderId = "order-1-abc";
    // Account and symbol as numbers; side 1 for the sell and type 1 for the limit; qty as text;
    // prices at the symbol's 3 digits. stop_loss is null because it is unset, stop_price null
    // because a limit has none.
    EXPECT_EQ(writeOrderRequest(limit, "77"),
        (QJsonObject { { "account_id", 77 }, { "symbol_id", 9 }, { "side", 1 }, { "type", 1 }, { "tif", 0 }, { "qty", "0.25" },
            { "limit_price", "151.200" }, { "stop_price", QJsonValue() }, { "stop_loss", QJsonValue() }, { "take_profit", "149.500" },
            { "client_order_id", "order-1-abc" } }));
    // A removed level is sent as an explicit null; an unchanged one is left out.
    EXPECT_EQ(writeLevelChange(LevelChange::removed(), LevelChange::set(1.2), 5),
        (QJsonObject { { "stop_loss", QJsonValue::Null }, { "take_profit", "1.20000" } }));
    EXPECT_EQ(writeLevelChange(LevelChange::unchanged(), LevelChange::set(1.2), 5), (QJsonObject { { "take_profit", "1.20000" } }));
    // Only the stop price is written; the missing limit is left out.
    EXPECT_EQ(writePendingChange(PendingChange { std::nullopt, 1.085 }, 5), (QJsonObject { { "stop_price", "1.08500" } }));

    static const QRegularExpression shape(QStringLiteral("^order-1700000000000-[0-9a-z]{9}$"));
    QSet<QString> ids;
    for (int i = 0; i < 200; ++i) {
        // 200 ids for the same millisecond: each matches the shape, and all differ.
        const QString id = TradingDesk::newClientOrderId(1700000000000); // all in one millisecond
        EXPECT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 200);
}

TEST(TradingDesk, TheSlTpDialogOfAnAccountLeftClosesAndSendsNothing)
{
    TradingWindow w;
    w.connect();
    w.answer("GET /te/accounts/77/positions", 200, ok(QJsonObject { { "positions", QJsonArray { openPosition(901, "EURUSD", 1.05) } } }));
    w.answer("GET /te/accounts/88/positions", 200, ok(QJsonObject { { "positions", QJsonArray {} } }));
    PositionsPanel panel(w.ctx());
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.model()->rowOf("901") >= 0; }, 10000));
    panel.editSlTp("901");
    // A QPointer, since the switch may delete the dialog.
    const QPointer<EditSlTpDialog> dialog = panel.slTpDialog();
    ASSERT_TRUE(dialog);
    // Switching away closes the dialog, which sends nothing.
    w.switchAccount(88);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(dialog && dialog->isVisible()) && panel.slTpDialog() == nullptr; }, 10000));
    EXPECT_FALSE(dialog && dialog->isVisible());
    EXPECT_EQ(panel.slTpDialog(), nullptr);
    EXPECT_TRUE(w.gated->sent.filter("/sltp").isEmpty());
}

TEST(TradingSync, AReconnectionCatchesUpTellsWhatChangedAndSaysSoMeanwhile)
{
    TradingWindow w;
    w.loadCatalog(kPositionSymbols);
    w.connect();
    // The script reads `held` when called, so changing it changes later answers.
    QJsonArray held { openPosition(901, "EURUSD", 1.05), openPosition(902, "GBPUSD") };
    w.answers["GET /te/accounts/77/positions"] = [&](const HttpRequest &) {
        return test::FakeTransport::json(200, ok(QJsonObject { { "positions", held } }));
    };
    w.answer("GET /te/orders/pending", 200, ok(QJsonObject { { "orders", QJsonArray {} } }));
    // History has 902 closed with comment "tp" at 1.2512.
    w.answer("GET /te/accounts/77/positions/history", 200,
        ok(QJsonObject { { "positions", QJsonArray { QJsonObject { { "position_id", 902 }, { "symbol", "GBPUSD" }, { "side", 1 }, { "qty", 1 },
                                            { "exit_avg", 1.2512 }, { "close_comment", "tp" }, { "status", "closed" } } } } }));
    PositionsPanel panel(w.ctx());
    OrdersPanel orders(w.ctx());
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.model()->rowCount() == 2; }, 10000));
    // The per-context sync that runs on reconnection.
    TradingSync &sync = TradingSync::use(w.ctx());

    // While the connection was down, 902 met its take profit, 903 opened and 901 got a new stop.
    w.sockets.last().serverCloses();
    held = QJsonArray { openPosition(901, "EURUSD", 1.04), openPosition(903, "USDJPY") };
    // The positions reload is held so the synchronising banners can be seen.
    w.gated->held = { "GET /te/accounts/77/positions" };
    // A minute of fake time before the socket opens again.
    w.window.scheduler->advance(60'000);
    w.sockets.last().serverOpens();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sync.isSynchronising() && panel.bannerTitles().contains("🔄 Synchronising…") && orders.bannerTitles().contains("🔄 Synchronising…"); }, 10000));
    EXPECT_TRUE(sync.isSynchronising());
    EXPECT_TRUE(panel.bannerTitles().contains("🔄 Synchronising…")) << panel.bannerTitles().join(", ").toStdString();
    EXPECT_TRUE(orders.bannerTitles().contains("🔄 Synchronising…")) << orders.bannerTitles().join(", ").toStdString();
    // Toasts from the drop are cleared first, so only the catch-up's are counted.
    w.toasts.clear();
    w.gated->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sync.isSynchronising(); }, 10000));
    EXPECT_FALSE(panel.bannerTitles().contains("🔄 Synchronising…"));
    EXPECT_EQ(panel.model()->rowOf("902"), -1);
    EXPECT_GE(panel.model()->rowOf("903"), 0);
    // One toast per change: the open, the change and the close.
    EXPECT_EQ(w.toasts.filter("While disconnected").size(), 3) << w.toasts.join('\n').toStdString();
    for (const QString &told : { QString("Synchronised | While disconnected: position #903 USDJPY opened"),
             QString("Synchronised | While disconnected: position #901 EURUSD changed"),
             QString("Synchronised | While disconnected: position #902 GBPUSD closed by take profit at 1.25120") })
        EXPECT_TRUE(w.toasts.contains(told)) << told.toStdString() << "\n" << w.toasts.join('\n').toStdString();

    // A catch-up that finds nothing changed in the lists still reads the history again: a
    // position may have opened and closed while the connection was down.
    HistoryPanel history(w.ctx());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !history.isLoading(); }, 10000));
    const auto historyReads = [&] { return w.gated->sent.filter("/positions/history").size(); };
    const qsizetype read = historyReads();
    // A second drop and reconnection, with nothing changed.
    w.sockets.last().serverCloses();
    w.window.scheduler->advance(60'000);
    w.sockets.last().serverOpens();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sync.isSynchronising(); }, 10000));
    // The history refresh is deferred by kRefreshDelayMs.
    w.window.scheduler->advance(HistoryPanel::kRefreshDelayMs);
    EXPECT_TRUE(QTest::qWaitFor([&] { return historyReads() > read; }, 10000));

    // A late update of a position the stream saw close never brings it back.
    w.push("position:77", { { "type", "position.closed" }, { "position", openPosition(903, "USDJPY") } });
    w.push("position:77", { { "type", "position.updated" }, { "position", openPosition(903, "USDJPY", 150.0) } });
    EXPECT_EQ(panel.model()->rowOf("903"), -1);
}
