#include "SimProcess.h"
#include "TestSupport.h"

#include <client/app/ThemeStore.h>
#include <client/instance/ClientInstance.h>
#include <client/realtime/SymbolsStore.h>
#include <client/realtime/TradingStream.h>
#include <client/session/AuthStore.h>
#include <client/trading/OrderTicket.h>
#include <client/trading/PositionsModel.h>
#include <client/trading/PositionsPanel.h>
#include <client/trading/TradeTerminalPanel.h>
#include <client/workspace/LayoutStore.h>
#include <shell/Shell.h>
#include <shell/ShellWindow.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace qb;

TEST(TradingE2E, MarketOrderThroughTheTicketBecomesALivePositionAndCloses)
{
    test::SimProcess sim;
    QString error;
    ASSERT_TRUE(sim.start(&error)) << error.toStdString();

    QTemporaryDir profile;
    ShellOptions options;
    options.dataDir = profile.path();
    options.secretMode = SecretStore::Mode::Memory;
    options.config.centralUrl = sim.value("central_url");
    options.config.publicIpUrl = sim.value("public_ip_url");
    ASSERT_TRUE(options.config.addCaFile(sim.value("ca_file"), &error)) << error.toStdString();
    options.autoServer = sim.value("broker_server");
    options.autoLogin = sim.value("demo_login");
    options.autoPassword = sim.value("demo_password");

    Shell shell(options);
    ASSERT_TRUE(shell.start(&error)) << error.toStdString();
    ShellWindow *main = shell.window("main");
    ASSERT_NE(main, nullptr);
    AppContext &ctx = main->client().context();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctx.store<AuthStore>().isAuthed(); }, 15000));

    // The trade tab of the default layout hosts the ticket; the bottom panel the positions.
    TradeTerminalPanel *trade = nullptr;
    PositionsPanel *positions = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        trade = main->findChild<TradeTerminalPanel *>();
        positions = main->findChild<PositionsPanel *>();
        return trade && positions;
    }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctx.store<SymbolsStore>().findByCode("EURUSD") != nullptr; }, 10000));
    trade->selectSymbol(ctx.store<SymbolsStore>().symbolIdForCode("EURUSD"));
    OrderTicket *ticket = trade->ticket();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticket->buyButton()->isEnabled(); }, 15000)) << "no EURUSD quote reached the ticket";

    auto &stream = TradingStream::use(ctx);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stream.isSnapshotLoaded() && stream.isSubscribed(); }, 10000));
    const qsizetype before = stream.openPositions().size();
    ticket->field(OrderTicket::Field::Volume)->setText("0.10");
    QTest::mouseClick(ticket->buyButton(), Qt::LeftButton);

    // The fill arrives as a push: a new row, valued live by the tracker.
    PositionsModel *model = positions->model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount() == before + 1; }, 5000)) << "no position row";
    int row = -1;
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, PositionsModel::Symbol).data().toString() == "EURUSD"
            && model->index(r, PositionsModel::Volume).data().toString() == "0.10")
            row = r;
    ASSERT_GE(row, 0);
    EXPECT_EQ(model->index(row, PositionsModel::Type).data().toString(), "BUY");
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->index(row, PositionsModel::Current).data().toString() != "-"; }, 5000))
        << "the position never got a live price";
    EXPECT_NE(model->index(row, PositionsModel::Profit).data().toString(), "-");
    ASSERT_TRUE(QTest::qWaitFor([&] { return positions->footerValue("Balance:") != "0.00"; }, 5000));
    EXPECT_EQ(positions->footerValue("Open Positions:"), QString::number(before + 1));

    // The picture at a desktop size, with the symbol book open beside the menu.
    main->resize(1600, 900);
    ctx.bus().emit("widget:open-from-menu", QJsonObject { { "widget", QJsonObject { { "id", "symbolBook" } } }, { "fromMenu", true } });
    QTest::qWait(500);
    for (const char *theme : { "light", "dark" }) {
        ctx.store<ThemeStore>().setTheme(QString::fromLatin1(theme));
        QTest::qWait(50);
        ASSERT_TRUE(main->grab().save(test::artifactPath(QStringLiteral("trading-workspace-%1.png").arg(theme))));
    }

    // Closing it takes the row away.
    const QString ticketId = model->index(row, PositionsModel::Ticket).data().toString();
    positions->closePosition(ticketId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowOf(ticketId) < 0; }, 5000)) << "the closed position stayed";
    EXPECT_EQ(positions->footerValue("Open Positions:"), QString::number(before));
}
