/*
 * Starts the services in a child process and wires one client context to them, leaving `ctx`
 * logged in, connected and with symbols loaded. `start` runs its steps in a fixed order because
 * each one reads what the one before set up: spawn and read the ready line, trust its CA file,
 * build the context, bind the REST layer, select the broker, log in, wait for the socket, then
 * load the symbols. Its ASSERTs can only return early from a void function, so callers check
 * HasFatalFailure before touching `ctx`.
 */
#pragma once

#include "SimProcess.h"
#include "TestSupport.h"

#include <client/app/DeploymentConfig.h>
#include <client/realtime/BrokerWebSocket.h>
#include <client/realtime/SymbolsStore.h>
#include <client/realtime/WsConnection.h>
#include <client/session/AuthStore.h>
#include <client/session/BrokerStore.h>
#include <client/session/RestBinding.h>

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace qb::test {

/// One window's services logged in to the stand-in services' demo account, with the live
/// connection open and the symbol catalog loaded. Call `start` inside a test (it asserts).
struct DemoSession
{
    void start()
    {
        QString error;
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();
        ASSERT_TRUE(config.addCaFile(sim.value("ca_file"), &error)) << error.toStdString();
        ctx = std::make_unique<AppContext>(QStringLiteral("main"), QUrl(QStringLiteral("/")),
                                           ProcessServices{&shell, nullptr, &secrets, &config}, std::make_unique<RealScheduler>());
        configureRestLayer(*ctx);
        ctx->store<BrokerStore>().setBroker(QJsonObject{{QStringLiteral("uuid"), QStringLiteral("sim")},
                                                        {QStringLiteral("name"), sim.value("broker_name")},
                                                        {QStringLiteral("server"), sim.value("broker_server")}});
        test::await(ctx->store<AuthStore>().login(QJsonObject{{QStringLiteral("login"), sim.value("demo_login").toDouble()},
                                                              {QStringLiteral("password"), sim.value("demo_password")}}));
        ASSERT_TRUE(ctx->store<AuthStore>().isAuthed());
        WsConnection &ws = BrokerWebSocket::use(*ctx).connection();
        // Polls for up to ten seconds; on failure the message carries the connection's state text.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ws.isConnected(); }, 10000)) << ws.state().toStdString();
        test::await(ctx->store<SymbolsStore>().getTradeableSymbols());
    }

    // Members are destroyed in reverse order, so `ctx` goes first, before `secrets`, `shell` and
    // `config`, whose addresses it was given, and `sim` stops last.
    SimProcess sim;
    DeploymentConfig config;
    FakeShell shell;
    SecretStore secrets{SecretStore::Mode::Memory};
    std::unique_ptr<AppContext> ctx;
};

} // namespace qb::test
