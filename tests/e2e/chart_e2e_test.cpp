#include "DemoSession.h"
#include "TestSupport.h"

#include <chartkit/views/ChartWidget.h>
#include <client/records/RecordReaders.h>
#include <client/app/DeploymentConfig.h>
#include <client/charts/CandleMarketData.h>
#include <client/charts/CandleStore.h>
#include <client/charts/DraggablePriceLine.h>
#include <client/charts/MultiChartPanel.h>
#include <client/charts/SingleChart.h>
#include <client/trading/PositionsModel.h>
#include <client/trading/PositionsPanel.h>
#include <client/charts/TradingLines.h>
#include <client/trading/OrderStore.h>
#include <client/trading/desk/TradingDesk.h>
#include <client/records/AccountScope.h>
#include <client/realtime/BrokerWebSocket.h>
#include <client/realtime/SymbolsStore.h>
#include <client/realtime/WsConnection.h>
#include <client/session/AuthStore.h>
#include <client/session/BrokerStore.h>
#include <client/session/RestBinding.h>

#include <QApplication>
#include <QJsonArray>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace qb;

TEST(ChartE2E, SnapshotPageLiveBarAndTheNewestSymbolChoiceWins)
{
    test::DemoSession session;
    session.start();
    if (HasFatalFailure())
        return;
    AppContext &ctx = *session.ctx;
    test::SimProcess &sim = session.sim;

    SingleChart view(ctx, 0, ctx.store<SymbolsStore>().symbolIdForCode("EURUSD"), "1m");
    view.resize(1280, 720);
    view.show();
    auto &model = view.chart()->model();
    // The snapshot opens on its newest bars; scrolled back to its oldest, one older page comes in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.timeScale().barCount() >= 1000; }, 15000)) << model.timeScale().barCount();
    QTest::qWait(500);
    EXPECT_LE(model.timeScale().barCount(), 1001);
    model.timeScale().setVisibleLogicalRange({-0.5, 200});
    model.viewChanged();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.timeScale().barCount() >= 2000; }, 15000)) << model.timeScale().barCount();
    QTest::qWait(500);
    EXPECT_LE(model.timeScale().barCount(), 2001);
    // A live bar reaches the chart and starts the countdown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.countdown() != "--:--"; }, 15000));
    EXPECT_EQ(model.priceLines().size(), 1u);

    // A choice whose snapshot is slow is overtaken by a newer one: the newer symbol stays.
    ASSERT_TRUE(sim.admin("/admin/faults/http", QJsonObject{{"count", 1}, {"delay_ms", 2500}, {"path_prefix", "/app/md/candles/snapshot"}}));
    const int pounds = ctx.store<SymbolsStore>().symbolIdForCode("GBPUSD");
    view.selectSymbol(pounds);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctx.store<CandleStore>().isLoading(pounds, "1m"); }, 5000));
    view.selectSymbol(ctx.store<SymbolsStore>().symbolIdForCode("USDJPY"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto *s = model.series(model.mainSeries());
        return s && !s->bars().empty() && s->bars().back().close > 100;
    }, 15000));
    // The slow answer for the older choice comes in after the newer one.
    auto &candles = ctx.store<CandleStore>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !candles.isLoading(pounds, "1m") && candles.getSnapshot(pounds, "1m"); }, 15000));
    EXPECT_EQ(view.symbolCode(), "USDJPY");
    EXPECT_GT(model.series(model.mainSeries())->bars().back().close, 100); // yen prices, not pounds
    EXPECT_NE(view.candles().entry("USDJPY", "1m"), nullptr);
    ASSERT_TRUE(view.grab().save(test::artifactPath("chart-live-usdjpy.png")));
}

TEST(ChartE2E, DraggingTheStopLossLineChangesThePositionOnTheServer)
{
    test::DemoSession session;
    session.start();
    if (HasFatalFailure())
        return;
    AppContext &ctx = *session.ctx;
    const int eurusd = ctx.store<SymbolsStore>().symbolIdForCode("EURUSD");
    const QString accountId = ctx.store<AuthStore>().loggedUser().id;

    // The trade panel's first chart on another symbol; the position is brought onto it from the
    // positions panel's "Mostrar en Gráfico".
    MultiChartPanel panel(ctx, "single", {{ctx.store<SymbolsStore>().symbolIdForCode("USDJPY"), "1m", {}}});
    panel.resize(1280, 720);
    panel.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.chart(0)->hasData(); }, 15000));
    SingleChart &view = *panel.chart(0);
    PositionsPanel positions(ctx);

    // A market buy without levels, read back from the server.
    DeskAction buy;
    buy.kind = DeskAction::Kind::Open;
    buy.account = AccountScope::use(ctx).account();
    buy.order.symbol = SymbolRef{int(eurusd), "EURUSD", 5};
    buy.order.volume = 0.1;
    buy.order.comment = "chart test";
    ASSERT_TRUE(test::await(TradingDesk::use(ctx).run(buy)).isDone());
    const auto position = [&]() -> QJsonObject {
        const QJsonValue open = test::await(ctx.store<OrderStore>().loadOpenOrders(accountId));
        for (const QJsonValue &p : open.toObject().value("positions").toArray())
            if (p.toObject().value("symbol").toString() == "EURUSD")
                return p.toObject();
        return {};
    };
    QJsonObject held = position();
    ASSERT_FALSE(held.isEmpty());
    const QString ticket = held.value("position_id").toVariant().toString();
    positions.reloadPositions();
    ASSERT_TRUE(QTest::qWaitFor([&] { return positions.model()->rowOf(ticket) >= 0; }, 10000))
        << ticket.toStdString() << " not among " << positions.model()->rowCount() << " rows";
    positions.showOnChart(ticket);
    // Chart 0 switches to EURUSD, then draws entry and two placeholder levels.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.symbolCode() == "EURUSD" && view.tradingLines().tradingLines().size() == 3; }, 15000));
    ASSERT_EQ(view.tradingLines().currentPositionId(), std::optional<QString>(ticket));

    // The price axis scaled so both placeholder levels are in view, as a user would drag it.
    DraggablePriceLine *stop = view.tradingLines().tradingLines()[1].line;
    auto &model = view.chart()->model();
    const double entry = held.value("entry_avg").toVariant().toDouble();
    model.priceScale(0).setAutoScale(false);
    model.priceScale(0).setRange(entry * 0.997, entry * 1.004);
    model.viewChanged();
    // Drag the stop-loss placeholder 40 px down and drop it.
    const double y = model.priceToY(model.mainSeries(), {stop->price()})->value;
    ASSERT_GT(y, 0);
    ASSERT_LT(y, 600);
    QTest::mousePress(view.chart(), Qt::LeftButton, {}, QPoint(300, int(std::round(y))));
    ASSERT_TRUE(stop->isDragging());
    QMouseEvent move(QEvent::MouseMove, QPointF(300, y + 40), view.chart()->mapToGlobal(QPointF(300, y + 40)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.chart(), &move);
    QTest::mouseRelease(view.chart(), Qt::LeftButton, {}, QPoint(300, int(y + 40)));
    const double dropped = stop->price();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stop->options().title.startsWith("SL "); }, 10000)) << stop->options().title.toStdString();
    held = position();
    EXPECT_NEAR(held.value("sl").toVariant().toDouble(), dropped, 1e-6);
}
