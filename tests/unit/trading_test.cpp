#include "FakeTransport.h"
#include "FakeWsSocket.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <client/api/ApiRequest.h>
#include <client/app/NotificationService.h>
#include <client/app/ThemeStore.h>
#include <client/realtime/QuoteStore.h>
#include <client/realtime/TradingStream.h>
#include <client/realtime/WsConnection.h>
#include <client/session/AuthStore.h>
#include <client/session/BrokerStore.h>
#include <client/session/RestBinding.h>
#include <client/trading/DisplayFormat.h>
#include <client/trading/EditSlTpDialog.h>
#include <client/trading/OneClickTrading.h>
#include <client/trading/OrderStore.h>
#include <client/trading/OrderTicket.h>
#include <client/trading/PositionsModel.h>
#include <client/trading/PositionsPanel.h>
#include <client/trading/SymbolSelectWithPrices.h>
#include <client/trading/TradeTerminalPanel.h>
#include <client/trading/TradeStore.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace qb;
using qb::test::LogCapture;

namespace {

const QJsonObject kBroker { { "uuid", "b-a" }, { "name", "Alpha Markets" }, { "server", "https://alpha.example" } };

/// A logged-in window whose REST answers the test scripts; quotes are fed straight into the quote store.
struct TradingWindow
{
    TradingWindow()
    {
        ctx().store<ApiLayer>().setTransport(transport);
        configureRestLayer(ctx());
        WsConnection::use(ctx()).setSocketFactory(sockets.factory());
        transport->handler = [this](const HttpRequest &r) {
            // Keyed by method and catalog path (the base adds "/app").
            const QString key = QString::fromLatin1(r.method) + QLatin1Char(' ') + r.url.path().mid(4);
            if (r.body)
                bodies[key] = QJsonDocument::fromJson(*r.body).object();
            const auto it = answers.find(key);
            return it == answers.end() ? test::FakeTransport::json(404, { { "message", "not scripted: " + key } }) : it->second(r);
        };
        ctx().store<BrokerStore>().setBroker(kBroker);
        ctx().store<AuthStore>().patch({ { "loggedUser", QJsonObject { { "id", 77 }, { "login", "5001" } } }, { "token", "tok" } });
        ctx().notifications().attachToastHost(&toastHost);
        QObject::connect(&ctx().notifications(), &NotificationService::notificationPosted,
            [this](const Notification &n) { toasts << n.summary + " | " + n.detail; });
    }

    AppContext &ctx() { return *window.ctx; }
    void quote(const QString &symbol, double bid, double ask)
    {
        SpreadCalculator::Tick tick;
        tick.bid = bid;
        tick.ask = ask;
        tick.mid = (bid + ask) / 2;
        ctx().store<QuoteStore>().applyTick(symbol, tick);
        window.scheduler->advance(300);
    }
    void answer(const QString &key, int status, const QJsonObject &body)
    {
        answers[key] = [status, body](const HttpRequest &) { return test::FakeTransport::json(status, body); };
    }

    test::Window window { nullptr };
    std::shared_ptr<test::FakeTransport> transport = std::make_shared<test::FakeTransport>();
    test::FakeWsFactory sockets;
    std::map<QString, std::function<HttpResponse(const HttpRequest &)>> answers;
    std::map<QString, QJsonObject> bodies;
    QObject toastHost;
    QStringList toasts;
};

QJsonObject ok(const QJsonValue &data)
{
    return { { "statusCode", 200 }, { "data", data } };
}

} // namespace

TEST(DisplayFormat, MoneyAndLocalTime)
{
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

    const qint64 ms = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)).toMSecsSinceEpoch(); // local time
    EXPECT_EQ(formatLocalDateTime(double(ms)), "2026-03-04 05:06:07");
    EXPECT_EQ(formatLocalDateTime(QString::number(ms)), "2026-03-04 05:06:07");
    EXPECT_EQ(formatLocalDateTime("not a time"), "-");
}

TEST(PositionValuation, PreferenceAndClientFormula)
{
    const QJsonObject sell { { "position_id", 9 }, { "symbol", "EURUSD" }, { "side", 2 }, { "qty", 2 },
        { "entry_avg", 1.1 }, { "point_value", 10 }, { "contract_size", 1 } };
    FeedPrice last;
    last.current = 1.099;

    // Server figures win; net profit only when it is not zero.
    QJsonObject served = sell;
    served.insert("current_price", 1.2);
    served.insert("pnl", 0);
    served.insert("net_pnl", 5);
    EXPECT_EQ(valuePosition(served, std::nullopt, 0, last).profit, 5.0);
    served.insert("net_pnl", 0);
    EXPECT_EQ(valuePosition(served, std::nullopt, 0, last).profit, 0.0);
    EXPECT_EQ(valuePosition(served, std::nullopt, 0, last).mark, 1.2);

    // Then the live tracker, with its update time.
    const QJsonObject tracked { { "mark", 1.0995 }, { "pnl", 3.5 }, { "pnl_pct", 0.1 }, { "change", -0.0002 },
        { "change_pct", -0.02 }, { "spread", 1.2 }, { "exposure", 200000 } };
    const ValuedPosition t = valuePosition(sell, tracked, 4242, last);
    EXPECT_EQ(t.mark, 1.0995);
    EXPECT_EQ(t.profit, 3.5);
    EXPECT_EQ(t.change, -0.0002);
    EXPECT_EQ(t.updatedAt, 4242);

    // Then the last price: D = 0.001, profit 0.02, percentage about 0.0909.
    const ValuedPosition f = valuePosition(sell, std::nullopt, 0, last);
    ASSERT_TRUE(f.profit && f.profitPct);
    EXPECT_NEAR(*f.profit, 0.02, 1e-9);
    EXPECT_NEAR(*f.profitPct, 0.0909, 1e-4);
    EXPECT_EQ(f.mark, 1.099);
    EXPECT_FALSE(f.change.has_value());

    // Without any price the position stays unvalued.
    FeedPrice none;
    EXPECT_FALSE(valuePosition(sell, std::nullopt, 0, none).mark.has_value());
    EXPECT_FALSE(valuePosition(sell, std::nullopt, 0, std::nullopt).profit.has_value());

    for (auto [side, label] : { std::pair { 1, "BUY" }, std::pair { 0, "SELL" }, std::pair { 2, "SELL" } })
        EXPECT_EQ(positionSideLabel(QJsonObject { { "side", side } }), label) << side;
}

TEST(TradeStore, ClientOrderIdsAndFailure)
{
    static const QRegularExpression shape(QStringLiteral("^order-1700000000000-[0-9a-z]{9}$"));
    QSet<QString> ids;
    for (int i = 0; i < 200; ++i) {
        const QString id = TradeStore::newClientOrderId(1700000000000); // all in one millisecond
        EXPECT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 200);

    TradingWindow w;
    w.answer("POST /te/trading/orders", 422, { { "message", "Not enough margin" } });
    LogCapture logs;
    auto &trade = w.ctx().store<TradeStore>();
    bool loadingSeen = false;
    QObject::connect(&trade, &Store::changed, [&] { loadingSeen = loadingSeen || trade.isLoading(); });
    EXPECT_THROW(test::await(trade.openTrade(QJsonObject { { "symbol_id", 3 } })), TradeError);
    EXPECT_TRUE(loadingSeen);
    EXPECT_FALSE(trade.isLoading());
    EXPECT_TRUE(LogCapture::text().contains("❌ Failed to open trade (HTTP error): Not enough margin"));
    EXPECT_TRUE(w.bodies["POST /te/trading/orders"].value("client_order_id").toString().startsWith("order-"));
}

TEST(OrderStore, PositionRequests)
{
    TradingWindow w;
    w.answer("GET /te/accounts/77/positions", 200, ok(QJsonObject { { "positions", QJsonArray {} } }));
    w.answer("POST /te/trading/positions/901/close", 200, ok(true));
    w.answer("POST /te/accounts/77/positions/901/sltp", 200, ok(true));
    auto &orders = w.ctx().store<OrderStore>();
    EXPECT_TRUE(test::await(orders.loadOpenOrders("77")).toObject().value("positions").isArray());
    test::await(orders.closeOrder("901"));
    test::await(orders.updateSlTp("77", "901", std::nullopt, QString("1.25")));
    // An absent level is left out of the body entirely.
    EXPECT_EQ(w.bodies["POST /te/accounts/77/positions/901/sltp"], (QJsonObject { { "take_profit", "1.25" } }));
    w.answer("POST /te/trading/positions/902/close", 404, { { "message", "Position not found" } });
    try {
        test::await(orders.closeOrder("902"));
        ADD_FAILURE() << "a failed close must raise";
    } catch (const RequestError &e) {
        EXPECT_EQ(e.message(), "Position not found");
    }
    EXPECT_FALSE(orders.isLoading());
}

TEST(OrderTicket, FormRules)
{
    TradingWindow w;
    OrderTicket ticket(w.ctx());
    using F = OrderTicket::Field;

    // Without a quote both buttons are off and the suggestions read "0.00".
    w.ctx().bus().emit("chart:selected", QJsonObject { { "chartId", 1 }, { "symbolId", 12 }, { "symbolCode", "EURUSD" }, { "timeframe", "1m" } });
    EXPECT_EQ(ticket.symbolId(), 12);
    EXPECT_TRUE(w.ctx().store<QuoteStore>().subscriptions().contains("EURUSD"));
    EXPECT_FALSE(ticket.buyButton()->isEnabled());
    EXPECT_EQ(ticket.suggestion(F::StopLoss), "0.00");
    EXPECT_TRUE(ticket.sellButton()->text().endsWith("---"));

    w.quote("EURUSD", 1.09995, 1.10005); // current 1.10000
    EXPECT_TRUE(ticket.buyButton()->isEnabled());
    EXPECT_EQ(ticket.suggestion(F::StopLoss), "1.09780");
    EXPECT_EQ(ticket.suggestion(F::TakeProfit), "1.10220");
    EXPECT_EQ(ticket.field(F::LimitPrice)->placeholderText(), "1.10000");
    w.quote("EURUSD", 1.09990, 1.10000); // a tick down too small for two decimals
    EXPECT_EQ(ticket.changeLabel()->text(), "+0.00");
    w.quote("EURUSD", 1.09995, 1.10005);

    // + fills an empty field with its suggestion, then steps; − never goes below zero.
    ticket.step(F::StopLoss, 1);
    EXPECT_EQ(ticket.field(F::StopLoss)->text(), "1.09780");
    ticket.step(F::StopLoss, 1);
    EXPECT_EQ(ticket.field(F::StopLoss)->text(), "1.09781");
    ticket.field(F::Volume)->setText("0.00");
    ticket.step(F::Volume, -1);
    EXPECT_EQ(ticket.field(F::Volume)->text(), "0.00");
    ticket.field(F::Volume)->setText("abc");
    ticket.step(F::Volume, 1);
    EXPECT_EQ(ticket.field(F::Volume)->text(), "0.01");

    // Type switches empty only the fields that disappear.
    ticket.setOrderType(OrderType::StopLimit);
    EXPECT_EQ(ticket.sellButton()->text().section('\n', 0, 0), "SELL STOP LIMIT");
    ticket.field(F::LimitPrice)->setText("1.2");
    ticket.field(F::StopPrice)->setText("1.3");
    ticket.setOrderType(OrderType::Limit);
    EXPECT_EQ(ticket.field(F::LimitPrice)->text(), "1.2");
    EXPECT_TRUE(ticket.field(F::StopPrice)->text().isEmpty());
    ticket.field(F::StopPrice)->setText("1.3");
    ticket.setOrderType(OrderType::StopLimit);
    ticket.setOrderType(OrderType::Market);
    EXPECT_TRUE(ticket.field(F::LimitPrice)->text().isEmpty());
    EXPECT_TRUE(ticket.field(F::StopPrice)->text().isEmpty());
    EXPECT_EQ(ticket.buyButton()->text().section('\n', 0, 0), "BUY");

    // The body: empty fields are null, the side is the order coding.
    ticket.field(F::Volume)->setText("0.50");
    const QJsonObject order = ticket.orderFor(OrderSide::Sell);
    EXPECT_EQ(order.value("account_id").toInt(), 77);
    EXPECT_EQ(order.value("side").toInt(), 1);
    EXPECT_EQ(order.value("qty").toString(), "0.50");
    EXPECT_TRUE(order.value("limit_price").isNull());
    EXPECT_EQ(order.value("stop_loss").toString(), "1.09781");
    EXPECT_TRUE(order.value("take_profit").isNull());

    // Only non-market placements announce a pending order.
    w.answer("POST /te/trading/orders", 200, ok(QJsonObject { { "order_id", 1 } }));
    QList<QJsonObject> pending;
    w.ctx().bus().on("order:pending-created", [&](const QJsonValue &p) { pending << p.toObject(); });
    ticket.submit(OrderSide::Buy);
    EXPECT_TRUE(pending.isEmpty());
    ticket.setOrderType(OrderType::Limit);
    ticket.submit(OrderSide::Sell);
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0], (QJsonObject { { "symbol", "EURUSD" }, { "type", "sell" }, { "orderType", 1 } }));
    EXPECT_EQ(w.bodies["POST /te/trading/orders"].value("type").toInt(), 1);

    w.ctx().setWindow(&ticket);
    w.ctx().store<ThemeStore>().setTheme("dark");
    ticket.resize(320, 640);
    ASSERT_TRUE(ticket.grab().save(test::artifactPath("order-ticket-dark.png")));
}

TEST(OneClickTrading, ReadinessTypesAndHold)
{
    TradingWindow w;
    int sent = 0;
    w.answers["POST /te/trading/orders"] = [&](const HttpRequest &) {
        ++sent;
        return test::FakeTransport::json(200, ok(QJsonObject {}));
    };
    OneClickTrading bar(w.ctx());
    bar.setSymbol(12, "EURUSD", "Euro");
    EXPECT_FALSE(bar.isReady()); // no quote yet
    EXPECT_TRUE(bar.sellButton()->text().endsWith("-.-----"));
    EXPECT_FALSE(bar.sellButton()->isEnabled());
    w.quote("EURUSD", 0, 1.1); // a bid of 0 still counts as no price
    EXPECT_FALSE(bar.buyButton()->isEnabled());
    w.quote("EURUSD", 1.09995, 1.10005);
    EXPECT_TRUE(bar.isReady());
    EXPECT_EQ(bar.buyButton()->toolTip(), "Buy EURUSD at 1.10005");
    EXPECT_TRUE(bar.presetButton(0.01)->isChecked());

    bar.volumeField()->clear();
    EXPECT_FALSE(bar.isReady());
    EXPECT_FALSE(bar.buyButton()->isEnabled());
    bar.presetButton(0.5)->click();
    EXPECT_EQ(bar.volume(), 0.5);
    EXPECT_TRUE(bar.presetButton(0.5)->isChecked());
    EXPECT_FALSE(bar.presetButton(0.01)->isChecked());

    bar.setOrderType(OrderType::StopLimit);
    EXPECT_FALSE(bar.limitField()->isHidden());
    EXPECT_FALSE(bar.stopField()->isHidden());
    EXPECT_EQ(bar.sellButton()->text().section('\n', 0, 0), "SELL S/L");
    bar.limitField()->setText("1.1");
    bar.stopField()->setText("1.2");
    bar.setOrderType(OrderType::Market);
    EXPECT_TRUE(bar.limitField()->text().isEmpty() && bar.stopField()->text().isEmpty());

    // A double press sends one order; the bar is held 500 ms after the answer.
    QList<QStringList> trades;
    QObject::connect(&bar, &OneClickTrading::trade, [&](const QString &type, double volume, double price, int code) {
        trades << QStringList { type, QString::number(volume), QString::number(price, 'f', 5), QString::number(code) };
    });
    bar.press(OrderSide::Buy);
    bar.press(OrderSide::Buy);
    EXPECT_EQ(sent, 1);
    ASSERT_EQ(trades.size(), 1);
    EXPECT_EQ(trades[0], (QStringList { "buy", "0.5", "1.10005", "0" }));
    const QJsonObject body = w.bodies["POST /te/trading/orders"];
    EXPECT_EQ(body.value("comment").toString(), "1-Click BUY");
    EXPECT_EQ(body.value("qty").toString(), "0.5");
    EXPECT_TRUE(body.value("limit_price").isNull());
    EXPECT_TRUE(body.value("stop_loss").isNull());
    w.window.scheduler->advance(200);
    bar.press(OrderSide::Sell);
    EXPECT_EQ(sent, 1);
    w.window.scheduler->advance(400);
    EXPECT_TRUE(bar.sellButton()->isEnabled());
    bar.press(OrderSide::Sell);
    EXPECT_EQ(sent, 2);
    EXPECT_EQ(trades.last()[0], "sell");

    // A failed placement logs and still releases after the hold.
    w.answer("POST /te/trading/orders", 500, { { "message", "down" } });
    w.window.scheduler->advance(600);
    LogCapture logs;
    bar.press(OrderSide::Buy);
    EXPECT_TRUE(LogCapture::text().contains("❌ Error ejecutando trade:"));
    EXPECT_TRUE(bar.isExecuting());
    w.window.scheduler->advance(500);
    EXPECT_FALSE(bar.isExecuting());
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
    EXPECT_EQ(cell(0, PositionsModel::Type, PositionsModel::ToneRole), "up");
    EXPECT_EQ(cell(1, PositionsModel::Type), "SELL");
    EXPECT_EQ(cell(0, PositionsModel::TakeProfit), "-");
    EXPECT_EQ(cell(0, PositionsModel::StopLoss), "1.09000");
    EXPECT_EQ(cell(0, PositionsModel::Swap, PositionsModel::ToneRole), "down");
    EXPECT_EQ(cell(0, PositionsModel::Current), "-"); // no price yet
    EXPECT_EQ(cell(1, PositionsModel::Profit), "8.00");
    EXPECT_EQ(cell(1, PositionsModel::Profit, PositionsModel::SubtextRole), "+0.60%");
    EXPECT_EQ(cell(0, PositionsModel::Close, Qt::ToolTipRole), "Close Position");
    EXPECT_EQ(panel.footerValue("Open Positions:"), "2");
    EXPECT_EQ(panel.footerValue("Balance:"), "0.00");
    EXPECT_EQ(panel.bannerTitles(), QStringList { "⚠️ Disconnected" });

    // A SL/TP update from anywhere lands in its row; an unknown one is logged.
    LogCapture logs;
    w.ctx().bus().emit("position:sl-tp-updated", QJsonObject { { "positionId", 901 }, { "takeProfit", "1.25" } });
    EXPECT_EQ(cell(0, PositionsModel::TakeProfit), "1.25000");
    EXPECT_EQ(cell(0, PositionsModel::StopLoss), "1.09000");
    w.ctx().bus().emit("position:sl-tp-updated", QJsonObject { { "positionId", 5 }, { "stopLoss", 1 } });
    EXPECT_TRUE(LogCapture::text().contains("⚠️ Position 5 not found in table"));

    // The dialog: a cleared stop loss is left out of the body.
    panel.editSlTp(0);
    EditSlTpDialog *dialog = panel.slTpDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->stopLossField()->text(), "1.09");
    w.ctx().setWindow(&panel);
    w.ctx().store<ThemeStore>().setTheme("dark");
    ASSERT_TRUE(dialog->grab().save(test::artifactPath("edit-sltp-dark.png")));
    dialog->stopLossField()->clear();
    dialog->takeProfitField()->setText("1.26");
    w.answer("POST /te/accounts/77/positions/901/sltp", 200, ok(true));
    QJsonObject announced;
    w.ctx().bus().on("position:sl-tp-updated", [&](const QJsonValue &p) { announced = p.toObject(); });
    dialog->updateButton()->click();
    EXPECT_EQ(w.bodies["POST /te/accounts/77/positions/901/sltp"], (QJsonObject { { "take_profit", "1.26" } }));
    EXPECT_EQ(announced, (QJsonObject { { "positionId", 901 }, { "takeProfit", "1.26" } }));
    EXPECT_TRUE(w.toasts.contains("Success | SL/TP updated successfully"));

    // A failed close keeps the row and shows the server's message.
    w.answer("POST /te/trading/positions/902/close", 409, { { "message", "Market closed" } });
    panel.closePosition("902");
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_TRUE(w.toasts.contains("Error | Market closed"));

    // Show on chart announces the position and highlights its row.
    QJsonObject shown;
    w.ctx().bus().on("position:show-on-chart", [&](const QJsonValue &p) { shown = p.toObject(); });
    panel.showOnChart(1);
    EXPECT_EQ(shown.value("accountId").toInt(), 77);
    EXPECT_EQ(shown.value("position").toObject().value("type").toString(), "sell");
    EXPECT_EQ(shown.value("position").toObject().value("symbolId").toInt(), 1); // not in the catalog
    EXPECT_EQ(model->highlighted(), "902");
    w.ctx().bus().emit("position:lines-cleared", QJsonObject { { "positionId", 902 } });
    EXPECT_TRUE(model->highlighted().isEmpty());
    // Enter on a row does the same as a double click.
    panel.table()->setCurrentIndex(model->index(0, PositionsModel::Symbol));
    QTest::keyClick(panel.table(), Qt::Key_Return);
    EXPECT_EQ(model->highlighted(), "901");

    panel.resize(1300, 360);
    ASSERT_TRUE(panel.grab().save(test::artifactPath("positions-dark.png")));
    w.ctx().store<ThemeStore>().setTheme("light");
    ASSERT_TRUE(panel.grab().save(test::artifactPath("positions-light.png")));
}

TEST(PositionsModel, AQuoteRepaintsOnlyTheRowsOfItsSymbol)
{
    QHash<QString, double> last { { "EURUSD", 1.1 }, { "GBPUSD", 1.3 } };
    PositionsModel model([&](const QJsonObject &p) {
        FeedPrice price;
        price.current = last.value(p.value("symbol").toString());
        return valuePosition(p, std::nullopt, 0, price);
    });
    model.setPositions({ QJsonObject { { "position_id", 1 }, { "symbol", "EURUSD" }, { "side", 1 }, { "qty", 1 }, { "entry_avg", 1.0 } },
        QJsonObject { { "position_id", 2 }, { "symbol", "GBPUSD" }, { "side", 1 }, { "qty", 1 }, { "entry_avg", 1.2 } },
        QJsonObject { { "position_id", 3 }, { "symbol", "EURUSD" }, { "side", 0 }, { "qty", 1 }, { "entry_avg", 1.2 } } });
    QList<std::pair<int, int>> repainted; // row, column
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex &from, const QModelIndex &to) {
        for (int r = from.row(); r <= to.row(); ++r)
            for (int c = from.column(); c <= to.column(); ++c)
                repainted.append({ r, c });
    });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });

    last["EURUSD"] = 1.11;
    model.refreshSymbol("EURUSD");
    const QList<std::pair<int, int>> expected { { 0, PositionsModel::Current }, { 0, PositionsModel::Profit },
        { 2, PositionsModel::Current }, { 2, PositionsModel::Profit } };
    EXPECT_EQ(repainted, expected);
    repainted.clear();
    model.refreshSymbol("EURUSD"); // the same price again: nothing to repaint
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
    EXPECT_EQ(waiting.bannerTitles(), QStringList { "⏳ Loading Positions" });
    w.answer("GET /te/accounts/77/positions", 200, ok(QJsonObject { { "positions", QJsonArray {} } }));
    waiting.loadPositions();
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

TEST(TradeTerminalPanel, KeepsItsSymbolInTheTabState)
{
    TradingWindow w;
    const QJsonArray catalog {
        QJsonObject { { "id", 3 }, { "code", "EURUSD" }, { "displayName", "EUR/USD" }, { "description", "Euro" } },
        QJsonObject { { "id", 9 }, { "code", "USDJPY" }, { "displayName", "USD/JPY" }, { "description", "Yen" } },
    };
    w.answer("GET /md/symbols", 200, ok(QJsonObject { { "data", catalog }, { "meta", QJsonObject {} } }));
    QList<QJsonObject> followed;
    w.ctx().bus().on("chart:selected", [&](const QJsonValue &p) { followed << p.toObject(); });

    // A new tab starts on the first symbol; a kept one comes back, and so does the bar's switch.
    QJsonObject saved;
    {
        TradeTerminalPanel fresh(w.ctx(), {}, [&](const QJsonObject &s) { saved = s; });
        EXPECT_EQ(fresh.chooser()->selectedId(), 3);
        fresh.selectSymbol(9);
        EXPECT_EQ(fresh.ticket()->symbolId(), 9);
        EXPECT_EQ(saved, (QJsonObject { { "symbolId", 9 }, { "oneClick", true } }));
    }
    ASSERT_FALSE(followed.isEmpty());
    EXPECT_EQ(followed.last(), (QJsonObject { { "chartId", 0 }, { "symbolId", 9 }, { "symbolCode", "USDJPY" }, { "timeframe", "1m" } }));

    TradeTerminalPanel restored(w.ctx(), QJsonObject { { "symbolId", 9 }, { "oneClick", false } });
    EXPECT_EQ(restored.chooser()->selectedId(), 9);
    EXPECT_TRUE(restored.oneClick()->isHidden());
    TradeTerminalPanel unknown(w.ctx(), QJsonObject { { "symbolId", 77 } }); // no longer in the catalog
    EXPECT_EQ(unknown.chooser()->selectedId(), 3);
}
