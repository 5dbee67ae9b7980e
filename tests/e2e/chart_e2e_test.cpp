#include "SimProcess.h"
#include "TestSupport.h"

#include <chartkit/views/ChartWidget.h>
#include <client/app/DeploymentConfig.h>
#include <client/charts/CandleMarketData.h>
#include <client/charts/SingleChart.h>
#include <client/realtime/BrokerWebSocket.h>
#include <client/realtime/SymbolsStore.h>
#include <client/realtime/WsConnection.h>
#include <client/session/AuthStore.h>
#include <client/session/BrokerStore.h>
#include <client/session/RestBinding.h>

#include <QTest>

#include <gtest/gtest.h>

using namespace qb;

TEST(ChartE2E, SnapshotPageLiveBarAndTheNewestSymbolChoiceWins)
{
    test::SimProcess sim;
    QString error;
    ASSERT_TRUE(sim.start(&error)) << error.toStdString();
    DeploymentConfig config;
    ASSERT_TRUE(config.addCaFile(sim.value("ca_file"), &error)) << error.toStdString();
    test::FakeShell shell;
    SecretStore secrets(SecretStore::Mode::Memory);
    AppContext ctx("main", QUrl("/"), ProcessServices{&shell, nullptr, &secrets, &config}, std::make_unique<RealScheduler>());
    configureRestLayer(ctx);
    ctx.store<BrokerStore>().setBroker({{"uuid", "sim"}, {"name", sim.value("broker_name")}, {"server", sim.value("broker_server")}});
    test::await(ctx.store<AuthStore>().login(
        QJsonObject{{"login", sim.value("demo_login").toDouble()}, {"password", sim.value("demo_password")}}));
    WsConnection &ws = BrokerWebSocket::use(ctx).connection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ws.isConnected(); }, 10000));
    test::await(ctx.store<SymbolsStore>().getTradeableSymbols());

    SingleChart view(ctx, 0, ctx.store<SymbolsStore>().symbolIdForCode("EURUSD"), "1m");
    view.resize(1280, 720);
    view.show();
    auto &model = view.chart()->model();
    // The snapshot, fitted; the fit asks for one page of older history and no more.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.timeScale().barCount() >= 2000; }, 15000)) << model.timeScale().barCount();
    QTest::qWait(500);
    EXPECT_LE(model.timeScale().barCount(), 2001);
    // A live bar reaches the chart and starts the countdown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.countdown() != "--:--"; }, 15000));
    EXPECT_EQ(model.priceLines().size(), 1u);

    // A choice whose snapshot is slow is overtaken by a newer one: the newer symbol stays.
    ASSERT_TRUE(sim.admin("/admin/faults/http", QJsonObject{{"count", 1}, {"delay_ms", 2500}, {"path_prefix", "/app/md/candles/snapshot"}}));
    view.selectSymbol(ctx.store<SymbolsStore>().symbolIdForCode("GBPUSD"));
    QTest::qWait(200);
    view.selectSymbol(ctx.store<SymbolsStore>().symbolIdForCode("USDJPY"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto *s = model.series(model.mainSeries());
        return s && !s->bars.empty() && s->bars.back().close > 100;
    }, 15000));
    QTest::qWait(3000); // the slow answer for the older choice has come and gone
    EXPECT_EQ(view.symbolCode(), "USDJPY");
    EXPECT_GT(model.series(model.mainSeries())->bars.back().close, 100); // yen prices, not pounds
    EXPECT_NE(view.candles().entry("USDJPY", "1m"), nullptr);
    ASSERT_TRUE(view.grab().save(test::artifactPath("chart-live-usdjpy.png")));
}
