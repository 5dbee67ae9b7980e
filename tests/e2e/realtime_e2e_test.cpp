/*
 * Starts the simulated broker server and logs an app context in over REST with the server's demo
 * account. It then checks the realtime path: the WebSocket connects, EURUSD ticks reach a
 * QuoteStore watcher, and after the server restarts on the same address the connection comes back
 * and re-subscribes on its own, so ticks resume.
 */
#include "SimProcess.h"
#include "TestSupport.h"

#include <client/api/ApiRequest.h>
#include <client/app/DeploymentConfig.h>
#include <client/realtime/BrokerWebSocket.h>
#include <client/realtime/QuoteStore.h>
#include <client/realtime/WsConnection.h>
#include <client/session/AuthStore.h>
#include <client/session/BrokerStore.h>
#include <client/session/RestBinding.h>

#include <QTest>

#include <gtest/gtest.h>

using namespace qb;

TEST(RealtimeE2E, QuotesFlowAndComeBackAfterTheServerRestarts)
{
    test::SimProcess sim;
    QString error;
    ASSERT_TRUE(sim.start(&error)) << error.toStdString();

    DeploymentConfig config;
    ASSERT_TRUE(config.addCaFile(sim.value("ca_file"), &error)) << error.toStdString();
    test::FakeShell shell;
    // The test's secrets are held in memory only.
    SecretStore secrets(SecretStore::Mode::Memory);
    AppContext ctx("main", QUrl("/"), ProcessServices{&shell, nullptr, &secrets, &config}, std::make_unique<RealScheduler>());
    // The REST layer must be configured before any store sends a request, including the login
    // below.
    configureRestLayer(ctx);

    ctx.store<BrokerStore>().setBroker({{"uuid", "sim"}, {"name", sim.value("broker_name")}, {"server", sim.value("broker_server")}});
    test::await(ctx.store<AuthStore>().login({{"login", sim.value("demo_login").toDouble()}, {"password", sim.value("demo_password")}}));
    ASSERT_TRUE(ctx.store<AuthStore>().isAuthed());

    auto &quotes = ctx.store<QuoteStore>(); // brings the broker binding, which connects
    WsConnection &ws = BrokerWebSocket::use(ctx).connection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ws.isConnected(); }, 10000)) << ws.state().toStdString();

    int published = 0;
    double lastBid = 0, lastAsk = 0;
    const auto stop = quotes.watchSymbol("EURUSD", [&](const Quote &q) {
        ++published;
        lastBid = q.bid;
        lastAsk = q.ask;
    });
    quotes.subscribeTicks({"EURUSD"});
    // Two quotes are awaited, not one, so a single initial quote cannot pass for a live stream.
    ASSERT_TRUE(QTest::qWaitFor([&] { return published >= 2; }, 15000)) << "no EURUSD quotes";
    EXPECT_GT(lastBid, 0.5);
    EXPECT_GT(lastAsk, lastBid);

    // The server goes away and comes back on the same address: the connection returns by
    // itself, re-subscribes, and quotes flow again.
    ASSERT_TRUE(sim.restart(&error)) << error.toStdString();
    // Waiting for the reconnect count first proves the drop was noticed; otherwise isConnected
    // could still report the old connection.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ws.reconnectCount() >= 1; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ws.isConnected(); }, 20000)) << ws.state().toStdString();
    // Counted from here so only quotes after the restart are counted.
    const int before = published;
    ASSERT_TRUE(QTest::qWaitFor([&] { return published >= before + 2; }, 15000)) << "quotes did not resume";
    EXPECT_TRUE(ws.subscriptions().contains("tick:EURUSD"));
    // Removes the watcher before the locals its callback captures go out of scope.
    stop();
}
