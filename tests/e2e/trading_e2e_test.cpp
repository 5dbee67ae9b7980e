/*
 * Drives the whole terminal against the simulated broker server through its real windows and
 * stores. The tests cover market and pending orders from the ticket, the positions, orders and
 * history panels, account switches and catch-up after a reconnection. They also cover lost
 * answers, where OrderOutcomes and TradingDesk reconcile requests the server applied but never
 * answered. LiveTerminal starts a Shell logged in to the demo account and waits for symbols,
 * panels and the trading stream snapshot before a test acts. OtherTerminal is a second REST
 * session on the same account that changes server state behind the terminal's back. Faults, market
 * prices and the live connection are steered through the server's admin interface, and screenshots
 * are saved as test artifacts.
 */
#include "SimProcess.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <client/accounts/ConnectModal.h>
#include <client/app/AppEvents.h>
#include <client/app/ModalWindows.h>
#include <client/app/ThemeStore.h>
#include <client/realtime/AccountTag.h>
#include <client/realtime/QuoteStore.h>
#include <client/realtime/SpreadsStore.h>
#include <client/instance/ClientInstance.h>
#include <client/realtime/SymbolsStore.h>
#include <client/realtime/TradingStream.h>
#include <client/session/AuthStore.h>
#include <client/trading/OrderTicket.h>
#include <client/trading/PositionsModel.h>
#include <client/trading/PositionsPanel.h>
#include <client/trading/HistoryPanel.h>
#include <client/trading/OneClickTrading.h>
#include <client/trading/OrderDialogs.h>
#include <client/trading/OrdersPanel.h>
#include <client/trading/SymbolBookPanel.h>
#include <client/trading/SymbolListView.h>
#include <client/trading/SymbolSelectWithPrices.h>
#include <client/charts/MultiChartPanel.h>
#include <client/charts/SingleChart.h>
#include <client/charts/TradingLines.h>
#include <client/records/AccountScope.h>
#include <client/session/BrokerStore.h>
#include <client/session/LoginForm.h>
#include <client/trading/OrderStore.h>
#include <client/trading/OrderOutcomes.h>
#include <client/trading/TradingSync.h>
#include <client/trading/desk/TradingDesk.h>
#include <client/app/Tasks.h>
#include <client/records/AccountScope.h>
#include <client/app/NotificationService.h>
#include <client/records/RecordReaders.h>
#include <client/workspace/SystemMenu.h>
#include <client/workspace/LayoutStore.h>
#include <shell/Shell.h>
#include <shell/ShellWindow.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QScrollBar>
#include <QSet>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

using namespace qb;

namespace {

/// The trade panel's order ticket, opened as "📈 Nueva orden" opens it.
OrderTicket *openTicket(MultiChartPanel *panel)
{
    // Tests call this again whenever they need a panel's ticket, and the ticket pointer is read
    // only after opening.
    panel->setTicketOpen(true);
    return panel->ticket();
}

/// Closes a position through the desk without asking first, as a trader who turned the question off.
void closeNow(AppContext &ctx, const QString &positionId)
{
    // Builds the close as a desk action on whichever account the window's scope currently holds,
    // so no confirmation dialog is involved.
    DeskAction close;
    close.kind = DeskAction::Kind::Close;
    close.account = AccountScope::use(ctx).account();
    close.targetId = positionId;
    // spawn starts the action without waiting, so callers poll for its effect.
    spawn(TradingDesk::use(ctx).run(close));
}

} // namespace

TEST(TradingE2E, MarketOrderThroughTheTicketBecomesALivePositionAndCloses)
{
    test::SimProcess sim;
    QString error;
    ASSERT_TRUE(sim.start(&error)) << error.toStdString();

    // A fresh profile directory, so no layout or login saved by an earlier run is reused.
    QTemporaryDir profile;
    ShellOptions options;
    options.dataDir = profile.path();
    options.secretMode = SecretStore::Mode::Memory;
    options.config.centralUrl = sim.value("central_url");
    options.config.publicIpUrl = sim.value("public_ip_url");
    ASSERT_TRUE(options.config.addCaFile(sim.value("ca_file"), &error)) << error.toStdString();
    // With these set, the shell logs in by itself at start, without going through the login form.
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
    MultiChartPanel *trade = nullptr;
    PositionsPanel *positions = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        trade = main->findChild<MultiChartPanel *>();
        positions = main->findChild<PositionsPanel *>();
        return trade && positions;
    }, 10000));
    // Symbols load after login; selecting before EURUSD is known would give no valid symbol id.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctx.store<SymbolsStore>().findByCode("EURUSD") != nullptr; }, 10000));
    trade->chart(0)->selectSymbol(ctx.store<SymbolsStore>().symbolIdForCode("EURUSD"));
    OrderTicket *ticket = openTicket(trade);
    // The buy button stays disabled until a live quote for the selected symbol reaches the ticket.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticket->buyButton()->isEnabled(); }, 15000)) << "no EURUSD quote reached the ticket";

    auto &stream = TradingStream::use(ctx);
    // The snapshot must be loaded so that "before" is the real count of open positions. The stream
    // must be subscribed so the fill's push arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stream.isSnapshotLoaded() && stream.isSubscribed(); }, 10000));
    const qsizetype before = stream.openPositions().size();
    ticket->field(OrderTicket::Field::Volume)->setText("0.10");
    QTest::mouseClick(ticket->buyButton(), Qt::LeftButton);

    // The fill arrives as a push: a new row, valued live by the tracker.
    PositionsModel *model = positions->model();
    // The demo account may already hold positions, so the new row is found by symbol and volume,
    // not assumed to be last.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount() == before + 1; }, 5000)) << "no position row";
    int row = -1;
    // If several rows match, the last one wins.
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, PositionsModel::Symbol).data().toString() == "EURUSD"
            && model->index(r, PositionsModel::Volume).data().toString() == "0.10")
            row = r;
    ASSERT_GE(row, 0);
    EXPECT_EQ(model->index(row, PositionsModel::Type).data().toString(), "BUY");
    // The Current column shows "-" until a live price has valued the row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->index(row, PositionsModel::Current).data().toString() != "-"; }, 5000))
        << "the position never got a live price";
    EXPECT_NE(model->index(row, PositionsModel::Profit).data().toString(), "-");
    // Balance reads 0.00 until the account figures arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return positions->footerValue("Balance:") != "0.00"; }, 5000));
    EXPECT_EQ(positions->footerValue("Open Positions:"), QString::number(before + 1));

    // The picture at a desktop size, with the symbol book open beside the menu.
    main->resize(1600, 900);
    // The symbol book opens through the bus as a menu click would open it; the wait lets the
    // layout settle before the grab.
    ctx.bus().publish(WidgetOpenFromMenu { "symbolBook", true });
    QTest::qWait(500);
    // One screenshot per theme; the short wait lets the restyled widgets repaint.
    for (const char *theme : { "light", "dark" }) {
        ctx.store<ThemeStore>().setTheme(QString::fromLatin1(theme));
        QTest::qWait(50);
        ASSERT_TRUE(main->grab().save(test::artifactPath(QStringLiteral("trading-workspace-%1.png").arg(theme))));
    }

    // Closing it takes the row away.
    const QString ticketId = model->index(row, PositionsModel::Ticket).data().toString();
    closeNow(ctx, ticketId);
    // rowOf returns a negative row once the ticket is no longer listed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowOf(ticketId) < 0; }, 5000)) << "the closed position stayed";
    EXPECT_EQ(positions->footerValue("Open Positions:"), QString::number(before));
}

namespace {

/// The terminal logged in to the stand-in server's demo account, in one window.
struct LiveTerminal
{
    // Declared first, so it is destroyed last: the server outlives the shell that talks to it.
    test::SimProcess sim;
    // One profile for the whole test, so a restarted shell reuses it.
    QTemporaryDir profile;
    // Held by pointer so a test can reset it and start a new shell on the same profile.
    std::unique_ptr<Shell> shell;
    // Stale once shell is reset; it must then be read again from the new shell.
    ShellWindow *main = nullptr;

    // Uses ASSERT macros inside a void method, which end only this method, so each caller checks
    // HasFatalFailure afterwards. It waits for login, the USDJPY symbol, the positions panel and
    // the stream snapshot, so a test can act at once. Toasts are recorded from the end of start
    // onward.
    void start()
    {
        QString error;
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();
        ShellOptions options;
        ASSERT_TRUE(sim.terminalOptions(profile.path(), true, &options, &error)) << error.toStdString();
        shell = std::make_unique<Shell>(options);
        ASSERT_TRUE(shell->start(&error)) << error.toStdString();
        main = shell->window("main");
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ctx().store<AuthStore>().isAuthed(); }, 15000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return ctx().store<SymbolsStore>().findByCode("USDJPY") != nullptr; }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return main->findChild<PositionsPanel *>() != nullptr; }, 10000));
        auto &stream = TradingStream::use(ctx());
        ASSERT_TRUE(QTest::qWaitFor([&] { return stream.isSnapshotLoaded() && stream.isSubscribed(); }, 10000));
        // The main window is the connection's context object, so recording stops when that window
        // is destroyed.
        QObject::connect(&ctx().notifications(), &NotificationService::notificationPosted, main,
                         [this](const Notification &n) { toasts << n.summary + " | " + n.detail; });
    }
    // Valid only while main points at a live window.
    AppContext &ctx() { return main->client().context(); }
    /// Every toast since the start, as "summary | detail".
    QStringList toasts;
    // Tests call this only after the symbol list has loaded.
    int symbolId(const char *code) { return ctx().store<SymbolsStore>().symbolIdForCode(QString::fromLatin1(code)); }

    /// A call to the stand-in server's admin interface.
    bool admin(const QString &path, const QJsonObject &body = {}) { return sim.admin(path, body); }
    /// The open position of `symbol` with volume `qty`, from the stream; empty when none.
    std::optional<Position> position(const QString &symbol, double qty)
    {
        // Volumes are doubles, so they are compared within 1e-9. The first match is returned, so
        // tests use volumes no other position of the symbol has.
        for (const Position &p : TradingStream::use(ctx()).openPositions())
            if (p.symbol.code == symbol && std::abs(p.volume - qty) < 1e-9)
                return p;
        return std::nullopt;
    }
};

} // namespace

TEST(TradingE2E, TheTicketsPriceStaysLiveWhenTheListsLetItGoAndStopsWhileDisconnected)
{
    LiveTerminal t;
    t.start();
    // start() cannot end the test itself, so the test returns here on a fatal failure.
    if (HasFatalFailure())
        return;
    AppContext &ctx = t.ctx();
    auto *trade = t.main->findChild<MultiChartPanel *>();
    ASSERT_NE(trade, nullptr);
    trade->chart(0)->selectSymbol(t.symbolId("EURUSD"));
    OrderTicket *ticket = openTicket(trade);
    // Turning on the one-click bar gives the chart a second holder of EURUSD quotes besides the
    // ticket.
    trade->chart(0)->oneClickToggle()->setChecked(true);
    OneClickTrading *oneClick = trade->chart(0)->oneClick();
    ASSERT_NE(oneClick, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticket->buyButton()->isEnabled(); }, 15000)) << "no live EURUSD price";

    // The symbol book lists EURUSD first, then scrolls it away and lets its quotes go.
    t.main->resize(1600, 900);
    ctx.bus().publish(WidgetOpenFromMenu { "symbolBook", true });
    SymbolBookPanel *book = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        book = t.main->findChild<SymbolBookPanel *>();
        return book && book->subscribedCodes().contains("EURUSD");
    }, 10000));
    auto *scroll = book->listView()->verticalScrollBar();
    // If the list fitted in the view, scrolling could never take EURUSD out of sight.
    ASSERT_GT(scroll->maximum(), 0);
    scroll->setValue(scroll->maximum());
    // The book gives up the subscription of a code once its row leaves the view.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !book->subscribedCodes().contains("EURUSD"); }, 5000));

    // The ticket and the one-click bar still hold EURUSD: its ticks keep coming.
    auto &quotes = ctx.store<QuoteStore>();
    // QuoteStore still subscribes EURUSD because the ticket and the one-click bar hold it,
    // although the book has let it go.
    EXPECT_TRUE(quotes.subscriptions().contains("EURUSD"));
    int published = 0;
    const auto stop = quotes.watchSymbol("EURUSD", [&](const Quote &) { ++published; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return published >= 2; }, 10000)) << "EURUSD froze after the book let it go";
    EXPECT_TRUE(ticket->isPriceLive());
    EXPECT_TRUE(ticket->buyButton()->isEnabled());
    EXPECT_TRUE(oneClick->buyButton()->isEnabled());

    // The connection drops: no trading on the last price until a tick of the new connection.
    ASSERT_TRUE(t.admin("/admin/ws/drop"));
    // Trading turns off as soon as the connection is lost, although a last price is still known.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ticket->buyButton()->isEnabled(); }, 5000)) << "trading stayed on";
    EXPECT_FALSE(oneClick->buyButton()->isEnabled());
    EXPECT_FALSE(ticket->liveNote()->isHidden());
    // The 20 s cover the reconnect delay and the first tick on the new connection.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticket->buyButton()->isEnabled(); }, 20000)) << "never live again";
    EXPECT_TRUE(oneClick->buyButton()->isEnabled());
    EXPECT_TRUE(ticket->liveNote()->isHidden());
    stop();
}

TEST(TradingE2E, TwoTradeTabsEachTradeTheirOwnSymbol)
{
    LiveTerminal t;
    t.start();
    if (HasFatalFailure())
        return;
    AppContext &ctx = t.ctx();
    MultiChartPanel *first = t.main->findChild<MultiChartPanel *>();
    ASSERT_NE(first, nullptr);
    first->chart(0)->selectSymbol(t.symbolId("EURUSD"));

    // A second trade tab, on another symbol.
    ctx.bus().publish(WidgetOpenFromMenu { "trade", true });
    MultiChartPanel *second = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (auto *p : t.main->findChildren<MultiChartPanel *>())
            if (p != first)
                second = p;
        return second != nullptr;
    }, 10000));
    // Each tab's chart has its own id; with a shared id both tabs would follow one symbol.
    ASSERT_NE(first->chartIdOf(0), second->chartIdOf(0));
    // The new tab's chart has picked a symbol of its own before anything relies on it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second->chart(0)->symbolCode().isEmpty(); }, 10000));

    // A symbol book row goes to the tab used last: the new one.
    ctx.bus().publish(WidgetOpenFromMenu { "symbolBook", true });
    SymbolBookPanel *book = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        book = t.main->findChild<SymbolBookPanel *>();
        return book && book->page() == "list";
    }, 10000));
    // Activating the second tab makes it the one used last, and that decides where a book click
    // goes.
    second->activate();
    // Emitting the list's signal directly acts as a click on the USDJPY row without finding it on
    // screen.
    Q_EMIT book->listView()->symbolClicked(*ctx.store<SymbolsStore>().findByCode("USDJPY"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return openTicket(second)->symbolId() == t.symbolId("USDJPY"); }, 5000));
    EXPECT_EQ(second->chart(0)->symbolId(), t.symbolId("USDJPY"));
    // The first tab keeps EURUSD in both its ticket and its chart.
    EXPECT_EQ(openTicket(first)->symbolId(), t.symbolId("EURUSD"));
    EXPECT_EQ(first->chart(0)->symbolId(), t.symbolId("EURUSD"));

    // An order from each tab: each position is on the symbol its own tab shows.
    const std::pair<MultiChartPanel *, double> orders[] = { { first, 0.11 }, { second, 0.12 } };
    for (auto [tab, volume] : orders) {
        OrderTicket *ticket = openTicket(tab);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ticket->buyButton()->isEnabled(); }, 15000)) << "no live price";
        ticket->field(OrderTicket::Field::Volume)->setText(QString::number(volume, 'f', 2));
        // submit sends without a button click; each ticket sends on its own tab's symbol.
        ticket->submit(Side::Buy);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.position("EURUSD", 0.11).has_value() && t.position("USDJPY", 0.12).has_value(); },
        10000))
        << "the orders did not become positions on their tabs' symbols";
    // Cross-checks: neither volume ended up on the other tab's symbol.
    EXPECT_FALSE(t.position("USDJPY", 0.11).has_value());
    EXPECT_FALSE(t.position("EURUSD", 0.12).has_value());

    t.main->resize(1600, 900);
    ctx.store<ThemeStore>().setTheme("dark");
    QTest::qWait(100);
    ASSERT_TRUE(t.main->grab().save(test::artifactPath("two-trade-tabs-dark.png")));
}

TEST(TradingE2E, APositionsAnswerForThePreviousAccountIsNotShownAfterASwitch)
{
    LiveTerminal t;
    t.start();
    if (HasFatalFailure())
        return;
    AppContext &ctx = t.ctx();
    auto *trade = t.main->findChild<MultiChartPanel *>();
    auto *positions = t.main->findChild<PositionsPanel *>();
    ASSERT_TRUE(trade && positions);

    // Account A holds a position.
    const QString accountA = ctx.store<AuthStore>().loggedUser().id;
    trade->chart(0)->selectSymbol(t.symbolId("EURUSD"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return openTicket(trade)->buyButton()->isEnabled(); }, 15000));
    openTicket(trade)->field(OrderTicket::Field::Volume)->setText("0.13");
    openTicket(trade)->submit(Side::Buy);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.position("EURUSD", 0.13).has_value(); }, 10000));

    // A's reload answers late; meanwhile the window switches to account B.
    const QString path = QStringLiteral("/app/te/accounts/%1/positions").arg(accountA);
    // Holds the next single request under A's positions path for 3000 ms, leaving time to switch
    // accounts before it answers.
    ASSERT_TRUE(t.admin("/admin/faults/http", QJsonObject { { "count", 1 }, { "delay_ms", 3000 }, { "path_prefix", path } }));
    // Captures log output from here on, so the drop message can be counted.
    test::LogCapture log;
    const QString dropped = QStringLiteral("Positions answer for another account dropped");
    // The server's own count of GET requests on A's positions path, read from its admin status.
    const auto reloads = [&] { return t.sim.json("/admin/status").value("http_requests").toObject().value("GET " + path).toInt(); };
    const int reloadsBefore = reloads();
    // Timed from just before the reload, so the held answer's delay can be measured.
    QElapsedTimer sinceReload;
    sinceReload.start();
    positions->reloadPositions();
    // Makes sure the reload has reached the server before the switch, so this is the request the
    // fault holds back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads() > reloadsBefore; }, 10000)) << "A's reload never reached the server";
    // A login to another account in this window is an account switch.
    test::await(ctx.store<AuthStore>().login(QJsonObject { { "login", 5001002.0 }, { "password", "Demo#2027" } }));
    const QString accountB = ctx.store<AuthStore>().loggedUser().id;
    ASSERT_NE(accountA, accountB);
    auto &stream = TradingStream::use(ctx);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stream.isSnapshotLoaded(); }, 10000));

    // A's answer arrives under B and is dropped: every row is B's. It cannot come before its
    // 3 s delay (a coarse timer, at most 5 % early), so a drop counted before then is another one.
    qsizetype dropsBefore = 0;
    // Drops logged in the first 2800 ms become the baseline and are ignored. 2800 is 3000 less a
    // bit over 5 %, so the held answer cannot be among them. For example, one drop from another
    // load at 1 s makes the baseline 1, and only a count of 2 later passes.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const qsizetype drops = log.text().count(dropped);
        if (sinceReload.elapsed() < 2800) {
            dropsBefore = drops;
            return false;
        }
        return drops > dropsBefore;
    }, 20000)) << "the late answer for account A never came";
    // Every position in the stream belongs to B, whatever A's late answer held.
    for (const Position &p : stream.openPositions())
        EXPECT_EQ(p.accountId, accountB) << p.id.toStdString();
    PositionsModel *model = positions->model();
    for (int r = 0; r < model->rowCount(); ++r)
        EXPECT_EQ(model->valued(r).position.accountId, accountB);
    // A's 0.13 position must not show through under B.
    EXPECT_FALSE(t.position("EURUSD", 0.13).has_value());
    // Spreads are loaded for B's account tag, so prices carry B's mark-up.
    EXPECT_EQ(ctx.store<SpreadsStore>().loadedFor(), currentAccountTag(ctx)); // B's mark-up, not A's
}

TEST(TradingE2E, APendingOrderFromTheTicketIsListedModifiedAndCancelled)
{
    LiveTerminal t;
    t.start();
    if (HasFatalFailure())
        return;
    AppContext &ctx = t.ctx();
    t.main->resize(1600, 900);
    ctx.bus().publish(WidgetOpenFromMenu { "orders", true });
    OrdersPanel *orders = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (orders = t.main->findChild<OrdersPanel *>()) != nullptr; }, 10000));

    // A buy limit below the market from the trade panel's ticket.
    auto *trade = t.main->findChild<MultiChartPanel *>();
    ASSERT_NE(trade, nullptr);
    trade->chart(0)->selectSymbol(t.symbolId("EURUSD"));
    OrderTicket *ticket = openTicket(trade);
    // A live price is needed because the limit price is set from the current ask.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticket->isPriceLive(); }, 15000));
    const double ask = ctx.store<QuoteStore>().getPrice("EURUSD")->ask;
    ticket->setOrderType(OrderType::Limit);
    ticket->field(OrderTicket::Field::Volume)->setText("0.10");
    // 0.0050 below the ask; for example, ask 1.10000 gives 1.09500. Below the market, the buy
    // limit stays pending instead of filling.
    ticket->field(OrderTicket::Field::LimitPrice)->setText(QString::number(ask - 0.0050, 'f', 5));
    ticket->submit(Side::Buy);

    // It shows up without a manual reload.
    QString id;
    // Matched by symbol because the account may list other orders; if several EURUSD orders are
    // listed, the last one is taken.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (int r = 0; r < orders->model()->rowCount(); ++r)
            if (orders->model()->order(r).symbol.code == "EURUSD")
                id = orders->model()->order(r).id;
        return !id.isEmpty();
    }, 10000)) << "the pending order never reached the orders panel";

    // A new limit price, checked against the live ask.
    orders->modifyOrder(id);
    ASSERT_NE(orders->modifyDialog(), nullptr);
    // Further below the ask, at ask minus 0.0080, so the new price still passes the buy limit
    // check and Save is enabled.
    const QString moved = QString::number(ask - 0.0080, 'f', 5);
    orders->modifyDialog()->limitField()->setText(moved);
    // On failure the dialog's own error text is printed.
    ASSERT_TRUE(orders->modifyDialog()->saveButton()->isEnabled()) << orders->modifyDialog()->limitError()->text().toStdString();
    orders->modifyDialog()->saveButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const int r = orders->model()->rowOf(id);
        // value_or(0) turns a missing limit price into a mismatch; prices are compared within
        // 1e-9.
        return r >= 0 && std::abs(orders->model()->order(r).limitPrice.value_or(0) - moved.toDouble()) < 1e-9;
    }, 10000)) << "the modified price never came back from the server";
    // The server's push may bring the new price before its answer closes the dialog.
    EXPECT_TRUE(QTest::qWaitFor([&] { return orders->modifyDialog() == nullptr; }, 10000));

    ASSERT_TRUE(t.main->grab().save(test::artifactPath("orders-panel-live.png")));

    // Cancelled after confirming: gone from the list.
    orders->cancelOrder(id);
    ASSERT_NE(orders->cancelDialog(), nullptr);
    orders->cancelDialog()->confirmButton()->click();
    // Both the row and the confirmation dialog must be gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return orders->model()->rowOf(id) < 0 && orders->cancelDialog() == nullptr; }, 10000));
}

namespace {

/// Another terminal on the same account (the broker's web page, say): its own session and
/// plain REST calls, nothing shared with the window under test.
struct OtherTerminal
{
    // A reference, so the server object must outlive this session; tests build it from a
    // LiveTerminal's sim.
    const test::SimProcess &sim;
    // Empty until login succeeds; calls without it go out unauthenticated, as the login call must.
    QString token;
    qint64 accountId = 0;

    /// The answer's `data`; empty when the call failed.
    QJsonObject call(const QByteArray &method, const QString &path, const QJsonObject &body = {})
    {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(sim.value("central_url") + "/app" + path));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromPath(sim.value("ca_file")));
        request.setSslConfiguration(tls);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        // sendCustomRequest takes any verb, DELETE included, and always sends the compact JSON
        // body, an empty object when none is given.
        QNetworkReply *reply = network.sendCustomRequest(request, method, QJsonDocument(body).toJson(QJsonDocument::Compact));
        const bool done = QTest::qWaitFor([&] { return reply->isFinished(); }, 10000);
        const QJsonObject answer = done && reply->error() == QNetworkReply::NoError
            ? QJsonDocument::fromJson(reply->readAll()).object().value("data").toObject() : QJsonObject();
        delete reply;
        return answer;
    }
    bool login()
    {
        const QJsonObject session = call("POST", "/auth/login",
            { { "login", sim.value("demo_login").toDouble() }, { "password", sim.value("demo_password") } });
        token = session.value("token").toString();
        // Going through QVariant turns the id into a 64-bit integer whether it arrives as a JSON
        // number or a string.
        accountId = session.value("account").toObject().value("id").toVariant().toLongLong();
        // Login counts only when both a token and a positive account id came back.
        return !token.isEmpty() && accountId > 0;
    }
};

} // namespace

TEST(TradingE2E, APendingOrderPlacedElsewhereShowsWithoutARefresh)
{
    LiveTerminal t;
    t.start();
    if (HasFatalFailure())
        return;
    AppContext &ctx = t.ctx();
    ctx.bus().publish(WidgetOpenFromMenu { "orders", true });
    OrdersPanel *orders = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (orders = t.main->findChild<OrdersPanel *>()) != nullptr; }, 10000));
    auto &store = ctx.store<OrderStore>();
    // Waits until the pending list belongs to the current account and is not loading, so "listed"
    // is a settled count.
    ASSERT_TRUE(QTest::qWaitFor([&] { return AccountScope::use(ctx).isCurrent(store.pendingAccount()) && !store.isLoadingPending(); }, 10000));
    const int listed = orders->model()->rowCount();

    // The same account's other session places a buy limit far below the market.
    OtherTerminal other { t.sim, {}, 0 };
    ASSERT_TRUE(other.login());
    // The test expects these fields to produce a pending buy limit, which the status check below
    // confirms.
    const QJsonObject placed = other.call("POST", "/te/trading/orders",
        { { "account_id", other.accountId }, { "symbol_id", t.symbolId("EURUSD") }, { "side", 0 }, { "type", 1 }, { "tif", 0 },
          { "qty", "0.10" }, { "limit_price", "0.50000" } });
    ASSERT_EQ(placed.value("status").toString(), "pending") << QJsonDocument(placed).toJson().toStdString();
    // The order id is turned into a decimal string, the form the orders model uses for ids.
    const QString id = QString::number(placed.value("order_id").toVariant().toLongLong());

    // Nothing reloads the list, so the row can only arrive by a push.
    ASSERT_TRUE(QTest::qWaitFor([&] { return orders->model()->rowOf(id) >= 0; }, 10000)) << "order #" << id.toStdString()
                                                                                          << " never reached the orders tab";
    const PendingOrder shown = orders->model()->order(orders->model()->rowOf(id));
    EXPECT_EQ(shown.symbol.code, "EURUSD");
    EXPECT_EQ(shown.side, Side::Buy);
    EXPECT_EQ(shown.type, OrderType::Limit);
    EXPECT_DOUBLE_EQ(shown.volume, 0.1);
    EXPECT_EQ(shown.limitPrice, 0.5);
    EXPECT_EQ(orders->model()->rowCount(), listed + 1);

    // Cancelled there: it leaves here too.
    ASSERT_FALSE(other.call("DELETE", "/te/orders/pending/" + id).isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return orders->model()->rowOf(id) < 0; }, 10000)) << "the cancelled order stayed";
}

TEST(TradingE2E, TheHistoryPagesSortsAndFiltersOnTheServer)
{
    LiveTerminal t;
    t.start();
    if (HasFatalFailure())
        return;
    AppContext &ctx = t.ctx();
    t.main->resize(1600, 900);
    ctx.bus().publish(WidgetOpenFromMenu { "historical", true });
    HistoryPanel *history = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        history = t.main->findChild<HistoryPanel *>();
        // Waits until the first load has finished and produced rows.
        return history && !history->isLoading() && history->model()->rowCount() > 0;
    }, 15000));
    // The demo account holds hundreds of closed positions: 50 a page.
    const HistoryPagination first = history->pagination();
    EXPECT_GE(first.totalItems, 300);
    EXPECT_EQ(history->model()->rowCount(), 50);
    // Ceiling division; for example, 312 items give (312 + 49) / 50 = 7 pages.
    EXPECT_EQ(first.totalPages, (first.totalItems + 49) / 50);
    EXPECT_TRUE(history->pager()->isVisible());
    // Page 1's top ticket, kept to prove that page 2 shows other rows.
    const QString topOfPage1 = history->model()->index(0, HistoryModel::Ticket).data().toString();

    history->setPage(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !history->isLoading() && history->pagination().page == 2; }, 10000));
    EXPECT_NE(history->model()->index(0, HistoryModel::Ticket).data().toString(), topOfPage1);

    // Oldest ticket first, 100 a page, from page 1 again.
    HistoryQuery q = history->query();
    q.sortBy = "ticket";
    q.sortOrder = "asc";
    q.pageSize = 100;
    // A new query starts again at page 1, as checked below, even though page 2 was showing.
    history->setQuery(q);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !history->isLoading() && history->model()->rowCount() == 100; }, 10000));
    EXPECT_EQ(history->pagination().page, 1);
    // Ascending by ticket: the first row's ticket is below the hundredth row's.
    EXPECT_LT(history->model()->index(0, HistoryModel::Ticket).data().toLongLong(),
        history->model()->index(99, HistoryModel::Ticket).data().toLongLong());

    // One symbol only.
    q = history->query();
    q.symbolId = t.symbolId("USDJPY");
    history->setQuery(q);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Waiting for the first row to read USDJPY keeps the previous query's rows, still shown
        // while loading, from passing the check.
        return !history->isLoading() && history->query().symbolId && history->model()->rowCount() > 0
            && history->model()->index(0, HistoryModel::Symbol).data().toString() == "USDJPY";
    }, 10000));
    ASSERT_GT(history->model()->rowCount(), 0);
    for (int r = 0; r < history->model()->rowCount(); ++r)
        EXPECT_EQ(history->model()->index(r, HistoryModel::Symbol).data().toString(), "USDJPY");
    // The filtered total must be smaller than the unfiltered one.
    EXPECT_LT(history->pagination().totalItems, first.totalItems);
    ctx.store<ThemeStore>().setTheme("dark");
    QTest::qWait(100);
    ASSERT_TRUE(t.main->grab().save(test::artifactPath("history-panel-dark.png")));
}

TEST(TradingE2E, SwitchingAccountsFromTheMenuShowsAndTradesOnlyTheChosenAccount)
{
    LiveTerminal t;
    t.start();
    if (HasFatalFailure())
        return;
    AppContext &ctx = t.ctx();
    auto &auth = ctx.store<AuthStore>();
    const QString loginA = auth.loggedUser().login;
    const QString idA = auth.loggedUser().id;
    // B is a seeded demo account with no trades at all: anything B's panels show of A is a leak.
    const QString loginB = QStringLiteral("5001003");
    t.main->resize(1600, 900);
    ctx.bus().publish(WidgetOpenFromMenu { "historical", true });
    ctx.bus().publish(WidgetOpenFromMenu { "orders", true });
    HistoryPanel *history = nullptr;
    OrdersPanel *orders = nullptr;
    SystemMenu *menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        history = t.main->findChild<HistoryPanel *>();
        orders = t.main->findChild<OrdersPanel *>();
        menu = t.main->findChild<SystemMenu *>();
        // History must have loaded A's total before it becomes the baseline.
        return history && orders && menu && !history->isLoading() && history->pagination().totalItems > 0;
    }, 15000));
    auto *positions = t.main->findChild<PositionsPanel *>();
    auto *trade = t.main->findChild<MultiChartPanel *>();
    ASSERT_TRUE(positions && trade);
    SingleChart &chart = *trade->chart(0);
    PositionsModel &held = *positions->model();
    OrdersModel &listed = *orders->model();
    // A's closed-trade count before this test trades, used to check that exactly one is added.
    const int historyOfA = history->pagination().totalItems;

    // A holds two positions from the ticket and closes one: History gains a row.
    chart.selectSymbol(t.symbolId("EURUSD"));
    OrderTicket *ticket = openTicket(trade);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticket->isPriceLive(); }, 15000)) << "no live EURUSD price";
    // A trader clicks BUY once it is enabled again (it is off while an order is on its way).
    const auto buy = [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return ticket->buyButton()->isEnabled(); }, 10000)) << "BUY stayed disabled";
        QTest::mouseClick(ticket->buyButton(), Qt::LeftButton);
    };
    // Two volumes that tell the positions apart: 0.14 is kept and 0.15 is closed.
    for (const double volume : { 0.14, 0.15 }) {
        ticket->field(OrderTicket::Field::Volume)->setText(QString::number(volume, 'f', 2));
        ASSERT_NO_FATAL_FAILURE(buy());
        ASSERT_TRUE(QTest::qWaitFor([&] { return t.position("EURUSD", volume).has_value(); }, 10000)) << volume;
    }
    const Position kept = *t.position("EURUSD", 0.14);
    const QString closed = t.position("EURUSD", 0.15)->id;
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.rowOf(closed) >= 0; }, 5000));
    closeNow(ctx, closed);
    // History must gain exactly one row, the closed 0.15 position.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !history->isLoading() && history->pagination().totalItems == historyOfA + 1; }, 10000))
        << "the closed trade never reached History";

    // A buy limit far below the market stays pending.
    const double ask = ctx.store<QuoteStore>().getPrice("EURUSD")->ask;
    ticket->setOrderType(OrderType::Limit);
    ticket->field(OrderTicket::Field::Volume)->setText("0.10");
    // 0.0200 below the ask, so the buy limit stays pending.
    ticket->field(OrderTicket::Field::LimitPrice)->setText(QString::number(ask - 0.0200, 'f', 5));
    ASSERT_NO_FATAL_FAILURE(buy());
    QString orderOfA;
    // The single listed row is taken as this order; this relies on A having no other pending
    // order.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        if (listed.rowCount() == 1)
            orderOfA = listed.order(0).id;
        return !orderOfA.isEmpty();
    }, 10000)) << "A's pending order never reached the orders panel";

    // The kept position on the chart, History on another page and order.
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.rowOf(kept.id) >= 0; }, 5000));
    positions->showOnChart(kept.id);
    // The chart must hold exactly three trading lines before the shown position is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart.tradingLines().tradingLines().size() == 3; }, 15000)) << "no position lines";
    ASSERT_EQ(chart.tradingLines().currentPositionId(), std::optional<QString>(kept.id));
    // History leaves its default query (by ticket, 25 a page, page 2), so a query that followed A
    // to B would show there.
    HistoryQuery byTicket = history->query();
    byTicket.sortBy = "ticket";
    byTicket.pageSize = 25;
    history->setQuery(byTicket);
    history->setPage(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !history->isLoading() && history->pagination().page == 2; }, 10000));

    // B is added through "Conectar nueva cuenta", as a trader adds an account; A stays live.
    menu->openConnectWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->modals().getOpenWindows().size() == 1; }, 5000));
    // The only open modal's label names its window in the shell.
    const QString label = menu->modals().getOpenWindows().first();
    ShellWindow *connectWindow = t.shell->window(label);
    ASSERT_NE(connectWindow, nullptr);
    LoginForm *form = connectWindow->findChild<ConnectModal *>()->loginForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->loginField()->isVisible(); }, 5000));
    // keyClicks types as a user would, so the form's own field handling runs.
    QTest::keyClicks(form->loginField(), loginB);
    QTest::keyClicks(form->passwordField(), "Demo#2028");
    form->submit();
    // The connect window closes only when B's login succeeded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.shell->window(label) == nullptr; }, 15000)) << "the connection window stayed open";
    // Adding B does not switch accounts; A is still the logged-in user.
    ASSERT_EQ(auth.loggedUser().login, loginA);

    // An account is chosen by clicking its row in the accounts branch (the tree is rebuilt on
    // every change, so the row is looked up each time).
    const auto accountRow = [&](const QString &login) -> QTreeWidgetItem * {
        for (QTreeWidgetItemIterator it(menu->tree()); *it; ++it)
            if ((*it)->text(0).startsWith(login + QStringLiteral(" · ")))
                return *it;
        return nullptr;
    };
    const auto choose = [&](const QString &login) {
        QTreeWidgetItem *row = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (row = accountRow(login)) != nullptr; }, 5000)) << "no row for " << login.toStdString();
        QTreeWidget *tree = menu->tree();
        ASSERT_TRUE(tree->isVisible());
        tree->scrollToItem(row);
        // Scrolls first so the row is on screen, then clicks the centre of its rectangle in the
        // viewport.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(row).center());
    };
    // The auth store and the account scope must both agree on the login.
    const auto isCurrent = [&](const QString &login) {
        return auth.loggedUser().login == login && AccountScope::use(ctx).account().login == login;
    };

    ASSERT_NO_FATAL_FAILURE(choose(loginB));
    // Every panel settles on B's data alone within 2 s: its loads have answered.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Only a load that has answered leaves these flags as checked, so passing means B's data
        // is in place.
        return isCurrent(loginB) && !history->isLoading() && !ctx.store<OrderStore>().isLoadingPending()
            && ctx.store<OrderStore>().pendingAccount().login == loginB && TradingStream::use(ctx).isSnapshotLoaded();
    }, 2000)) << "still on " << auth.loggedUser().login.toStdString();
    const QString idB = auth.loggedUser().id;
    ASSERT_NE(idA, idB);
    EXPECT_EQ(history->model()->rowCount(), 0);
    EXPECT_EQ(history->pagination().totalItems, 0);
    EXPECT_EQ(history->totalText().trimmed(), "0 trades");
    // The default query; on failure, the page, page size and sort field show what leaked from A.
    EXPECT_TRUE(history->query() == HistoryQuery {}) << "A's query followed to B: page " << history->query().page << ", "
                                                      << history->query().pageSize << " a page, by " << history->query().sortBy.toStdString();
    EXPECT_TRUE(history->chipTexts().isEmpty());
    EXPECT_EQ(listed.rowOf(orderOfA), -1);
    EXPECT_EQ(listed.rowCount(), 0);
    EXPECT_TRUE(chart.tradingLines().tradingLines().isEmpty()) << "A's position lines stayed on the chart";
    EXPECT_FALSE(chart.tradingLines().currentPositionId().has_value());
    EXPECT_EQ(held.rowOf(kept.id), -1);
    EXPECT_EQ(held.rowCount(), 0);
    EXPECT_FALSE(t.position("EURUSD", 0.14).has_value());
    EXPECT_EQ(positions->footerValue("Open Positions:"), "0");
    // B's figures come from the server once a second: the footer shows B's balance, not A's.
    EXPECT_TRUE(QTest::qWaitFor([&] { return positions->footerValue("Balance:") == "5,000.00"; }, 5000))
        << positions->footerValue("Balance:").toStdString();

    // On B the ticket places a pending order, and the orders panel cancels it: both on B.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticket->isPriceLive(); }, 15000)) << "no live EURUSD price on B";
    ticket->setOrderType(OrderType::Limit);
    ticket->field(OrderTicket::Field::Volume)->setText("0.20");
    // 0.0300 below the ask captured on A, with volume 0.20, so B's order differs from A's.
    ticket->field(OrderTicket::Field::LimitPrice)->setText(QString::number(ask - 0.0300, 'f', 5));
    ASSERT_NO_FATAL_FAILURE(buy());
    QString orderOfB;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        if (listed.rowCount() == 1)
            orderOfB = listed.order(0).id;
        return !orderOfB.isEmpty();
    }, 10000)) << "B's pending order never reached the orders panel";
    EXPECT_NE(orderOfB, orderOfA);
    // The order listed is B's by account id, not only by count.
    EXPECT_EQ(listed.order(0).accountId, idB);
    orders->cancelOrder(orderOfB);
    ASSERT_NE(orders->cancelDialog(), nullptr);
    orders->cancelDialog()->confirmButton()->click();
    // The list is reloaded from the server after the cancel: B's order is gone there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed.rowCount() == 0 && orders->cancelDialog() == nullptr; }, 10000))
        << "B's order was not cancelled";
    // Nothing of A came back while B traded.
    EXPECT_EQ(held.rowCount(), 0);
    EXPECT_TRUE(chart.tradingLines().tradingLines().isEmpty());
    EXPECT_EQ(history->pagination().totalItems, 0);

    // Back to A: the server still holds A's order alone, and History is A's again from page 1.
    ASSERT_NO_FATAL_FAILURE(choose(loginA));
    // All of A's data must be back within 2 s: History with the extra trade, A's pending order and
    // the kept position.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return isCurrent(loginA) && !history->isLoading() && history->pagination().totalItems == historyOfA + 1
            && listed.rowOf(orderOfA) >= 0 && held.rowOf(kept.id) >= 0;
    }, 2000)) << "A's data did not come back: " << history->pagination().totalItems << " trades, " << listed.rowCount() << " orders, "
              << held.rowCount() << " positions";
    EXPECT_EQ(listed.rowCount(), 1);
    EXPECT_EQ(listed.rowOf(orderOfB), -1);
    EXPECT_EQ(listed.order(listed.rowOf(orderOfA)).accountId, idA);
    // History starts again from page 1 with its default 50 rows, not A's earlier page 2 by ticket.
    EXPECT_EQ(history->pagination().page, 1);
    EXPECT_EQ(history->model()->rowCount(), 50);
    EXPECT_EQ(history->totalText().trimmed(), QStringLiteral("%1 trades").arg(historyOfA + 1));
    // The position closed earlier does not come back.
    EXPECT_EQ(held.rowOf(closed), -1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticket->isPriceLive(); }, 15000)) << "A never got a live price again";
    ASSERT_TRUE(t.main->grab().save(test::artifactPath("account-switch-back-to-a.png")));
}

TEST(TradingE2E, AnOrderWhoseAnswerIsLostIsFoundFilledOnceAndALostCloseIsFoundClosed)
{
    LiveTerminal t;
    t.start();
    if (HasFatalFailure())
        return;
    AppContext &ctx = t.ctx();
    QStringList &toasts = t.toasts;
    auto *trade = t.main->findChild<MultiChartPanel *>();
    ASSERT_NE(trade, nullptr);
    trade->chart(0)->selectSymbol(t.symbolId("EURUSD"));
    OrderTicket *ticket = openTicket(trade);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticket->buyButton()->isEnabled(); }, 15000));

    // The server fills the order and the connection closes before its answer; "Send again" below
    // meets the same fault.
    ASSERT_TRUE(t.admin("/admin/faults/http", QJsonObject { { "count", 4 }, { "drop_after_apply", true },
                                                            { "path_prefix", "/app/te/trading/orders" } }));
    // 0.37 is a volume no other position of the account has, so this order's position can be found
    // by it.
    ticket->field(OrderTicket::Field::Volume)->setText("0.37");
    QTest::mouseClick(ticket->buyButton(), Qt::LeftButton);
    auto &outcomes = ctx.store<OrderOutcomes>();
    // Either the outcome becomes unknown or, if the fill's push wins the race, a Filled toast has
    // already arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outcomes.unknown().isEmpty() || toasts.join('\n').contains("Filled"); }, 10000));
    EXPECT_TRUE(toasts.contains("Sent — outcome unknown, checking… | BUY 0.37 EURUSD")) << toasts.join('\n').toStdString();
    // "Send again" while it is unknown: the same client_order_id, executed at most once.
    if (!outcomes.unknown().isEmpty())
        TradingDesk::use(ctx).sendAgain(outcomes.unknown().first().key);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes.unknown().isEmpty(); }, 10000)) << toasts.join('\n').toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.position("EURUSD", 0.37).has_value(); }, 5000));
    EXPECT_TRUE(toasts.join('\n').contains("Filled | BUY 0.37 EURUSD") || toasts.join('\n').contains("Order Filled | Bought 0.37 EURUSD"))
        << toasts.join('\n').toStdString();
    EXPECT_FALSE(toasts.join('\n').contains("Order Failed"));
    // Exactly one position on the server, as its own list says.
    QJsonValue listed = test::await(ctx.store<OrderStore>().loadOpenOrders(ctx.store<AuthStore>().loggedUser().id));
    int held = 0;
    for (const Position &p : readPositions(listed.toObject().value("positions").toArray()))
        held += p.symbol.code == "EURUSD" && std::abs(p.volume - 0.37) < 1e-9;
    EXPECT_EQ(held, 1);

    // A close whose answer is lost is found closed, never reported as failed.
    const Position opened = *t.position("EURUSD", 0.37);
    // One close request under this prefix is applied and then loses its answer.
    ASSERT_TRUE(t.admin("/admin/faults/http", QJsonObject { { "count", 1 }, { "drop_after_apply", true },
                                                            { "path_prefix", "/app/te/trading/positions" } }));
    // Cleared so only toasts from the close are checked.
    toasts.clear();
    closeNow(ctx, opened.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toasts.join('\n').contains("Position #" + opened.id + " closed"); }, 10000))
        << toasts.join('\n').toStdString();
    // The close is first reported as unknown and only then found closed.
    EXPECT_TRUE(toasts.contains("Sent — outcome unknown, checking… | close of position #" + opened.id)) << toasts.join('\n').toStdString();
    EXPECT_FALSE(toasts.join('\n').contains("Failed to close position"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !t.position("EURUSD", 0.37).has_value(); }, 5000));
}

TEST(TradingE2E, ATradingRequestWhoseAnswerIsLostLeavesOncePerPress)
{
    LiveTerminal t;
    t.start();
    if (HasFatalFailure())
        return;
    AppContext &ctx = t.ctx();
    auto *trade = t.main->findChild<MultiChartPanel *>();
    ASSERT_NE(trade, nullptr);
    trade->chart(0)->selectSymbol(t.symbolId("EURUSD"));
    OrderTicket *ticket = openTicket(trade);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticket->buyButton()->isEnabled(); }, 15000));
    // How many of these requests reached the server, as it counts them.
    const auto received = [&](const QString &request) {
        return t.sim.json("/admin/status").value("http_requests").toObject().value(request).toInt();
    };

    // Every trading request is applied and its connection closed unanswered, more often than
    // any network layer would try again on its own.
    ASSERT_TRUE(t.admin("/admin/faults/http", QJsonObject { { "count", 6 }, { "drop_after_apply", true },
                                                            { "path_prefix", "/app/te/trading/" } }));
    // 0.41 is a volume no other position of the account has.
    ticket->field(OrderTicket::Field::Volume)->setText("0.41");
    QTest::mouseClick(ticket->buyButton(), Qt::LeftButton);
    auto &outcomes = ctx.store<OrderOutcomes>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outcomes.unknown().isEmpty(); }, 10000));
    // The pause gives any automatic retry time to reach the server before the count is read.
    QTest::qWait(1000);
    // One press, one POST at the server, although its answer was lost.
    EXPECT_EQ(received("POST /app/te/trading/orders"), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.position("EURUSD", 0.41).has_value(); }, 10000));

    const Position opened = *t.position("EURUSD", 0.41);
    closeNow(ctx, opened.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !t.position("EURUSD", 0.41).has_value(); }, 10000));
    QTest::qWait(1000);
    // One close, one POST at the server.
    EXPECT_EQ(received("POST /app/te/trading/positions/" + opened.id + "/close"), 1);
    // Clears whatever remains of the six faulty requests.
    EXPECT_TRUE(t.admin("/admin/faults/clear"));
}

TEST(TradingE2E, TwoHundredOrdersWithRandomLostAnswersAreNeverReportedFailedAndEachFilledOnce)
{
    LiveTerminal t;
    t.start();
    if (HasFatalFailure())
        return;
    AppContext &ctx = t.ctx();
    QStringList &toasts = t.toasts;
    int unknown = 0, filled = 0, notExecuted = 0;
    // The listener is the connection's context object, so the connection ends when the test
    // returns.
    QObject listener;
    // settled reports each reconciled unknown, as done (filled) or not executed.
    QObject::connect(&TradingDesk::use(ctx), &TradingDesk::settled, &listener, [&](const DeskAction &, const ActionResult &r) {
        (r.isDone() ? filled : notExecuted)++;
    });
    // seen lives in the mutable lambda, so each unknown key is counted once however often the
    // signal fires.
    QObject::connect(&ctx.store<OrderOutcomes>(), &OrderOutcomes::unknownChanged, [&, seen = QSet<QString>()]() mutable {
        for (const UnknownOrder &u : ctx.store<OrderOutcomes>().unknown())
            if (!seen.contains(u.key)) {
                seen.insert(u.key);
                ++unknown;
            }
    });
    // A third of the requests that reach the server are applied and then lose their answer.
    ASSERT_TRUE(t.admin("/admin/faults/http", QJsonObject { { "count", 1000 }, { "drop_after_apply", true }, { "probability", 0.35 },
                                                            { "path_prefix", "/app/te/trading/orders" } }));
    const int symbolId = t.symbolId("USDJPY");
    const QString account = ctx.store<AuthStore>().loggedUser().id;
    constexpr int kOrders = 200;
    int answered = 0, failed = 0, lost = 0;
    for (int i = 0; i < kOrders; ++i) {
        DeskAction open;
        open.kind = DeskAction::Kind::Open;
        open.account = AccountScope::use(ctx).account();
        open.order.symbol = SymbolRef { symbolId, "USDJPY", 3 };
        // Even i buys and odd i sells.
        open.order.side = i % 2 ? Side::Sell : Side::Buy;
        open.order.volume = 0.01;
        // Each order is awaited before the next, so only one is in flight at a time.
        const ActionResult result = test::await(TradingDesk::use(ctx).run(open));
        (result.isDone() ? answered : result.kind == ActionResult::Kind::Unknown ? lost : failed)++;
    }
    // Waits until every unknown outcome has been reconciled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctx.store<OrderOutcomes>().unknown().isEmpty(); }, 30000));
    const QJsonValue listed = test::await(ctx.store<OrderStore>().loadOpenOrders(account));
    int held = 0;
    for (const Position &p : readPositions(listed.toObject().value("positions").toArray()))
        held += p.symbol.code == "USDJPY" && std::abs(p.volume - 0.01) < 1e-9;
    // A summary on stdout for the test log.
    std::printf("200-order run: %d sent, %d answered, %d failed, %d unknown (%d lost to the caller), reconciled %d filled and %d not "
                "executed; %d positions on the server\n",
                kOrders, answered, failed, unknown, lost, filled, notExecuted, held);
    EXPECT_EQ(failed, 0);
    EXPECT_FALSE(toasts.join('\n').contains("Order Failed"));
    // Every send ends answered or lost; none is reported as failed.
    EXPECT_EQ(answered + lost, kOrders);
    // Each unknown is reconciled exactly once, as filled or not executed.
    EXPECT_EQ(filled + notExecuted, unknown);
    // Every order was executed by the server once: the answered, and the lost ones found filled.
    EXPECT_EQ(held, answered + filled);
    // Together with the line above, no order was left unexecuted and none was executed twice.
    EXPECT_EQ(held, kOrders);
}

TEST(TradingE2E, AnOrderStillUnknownWhenTheTerminalClosesIsCheckedAtTheNextLogin)
{
    LiveTerminal t;
    t.start();
    if (HasFatalFailure())
        return;
    auto *trade = t.main->findChild<MultiChartPanel *>();
    ASSERT_NE(trade, nullptr);
    trade->chart(0)->selectSymbol(t.symbolId("EURUSD"));
    OrderTicket *ticket = openTicket(trade);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticket->buyButton()->isEnabled(); }, 15000));
    // Every trading request is applied and loses its answer: the order is filled, but neither
    // its answer nor the lists that would tell get through before the terminal closes.
    ASSERT_TRUE(t.admin("/admin/faults/http", QJsonObject { { "count", 1000 }, { "drop_after_apply", true }, { "path_prefix", "/app/te/" } }));
    test::LogCapture log;
    ticket->field(OrderTicket::Field::Volume)->setText("0.29");
    QTest::mouseClick(ticket->buyButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !t.ctx().store<OrderOutcomes>().unknown().isEmpty(); }, 10000));
    // The outcome check itself has failed, so the order is still unknown when the shell closes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains("Outcome check failed, trying again"); }, 20000));
    ASSERT_EQ(t.ctx().store<OrderOutcomes>().unknown().size(), 1);
    // Destroys the shell with the order still unknown; the next start on the same profile must
    // find it.
    t.shell.reset();
    // With faults cleared, the new shell's requests get their answers.
    ASSERT_TRUE(t.admin("/admin/faults/clear"));

    // The next start with the same profile logs in and finds the order filled.
    ShellOptions options;
    QString error;
    ASSERT_TRUE(t.sim.terminalOptions(t.profile.path(), true, &options, &error)) << error.toStdString();
    t.shell = std::make_unique<Shell>(options);
    ASSERT_TRUE(t.shell->start(&error)) << error.toStdString();
    // The old pointer went with the old shell.
    t.main = t.shell->window("main");
    ASSERT_NE(t.main, nullptr);
    AppContext &ctx = t.ctx();
    // A new window: its toasts are heard from here.
    QStringList toasts;
    QObject::connect(&ctx.notifications(), &NotificationService::notificationPosted,
                     [&](const Notification &n) { toasts << n.summary + " | " + n.detail; });
    // The Filled toast names the position the order opened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return toasts.join('\n').contains("Filled | BUY 0.29 EURUSD (position #"); }, 15000))
        << toasts.join('\n').toStdString();
    EXPECT_TRUE(ctx.store<OrderOutcomes>().unknown().isEmpty());
}

namespace {

/// Waits for the desk to end an action of `kind` on `target`, and returns how it ended.
std::optional<ActionResult> awaitEnd(AppContext &ctx, DeskAction::Kind kind, const QString &target, const std::function<void()> &start)
{
    std::optional<ActionResult> ended;
    // The connection is scoped to this call, so a later finished signal cannot write to the dead
    // local.
    QObject listener;
    QObject::connect(&TradingDesk::use(ctx), &TradingDesk::finished, &listener, [&](const DeskAction &a, const ActionResult &r) {
        if (a.kind == kind && a.targetId == target)
            ended = r;
    });
    // The action starts only after connecting, so even an immediate finish is caught.
    start();
    (void)QTest::qWaitFor([&] { return ended.has_value(); }, 10000);
    return ended;
}

} // namespace

TEST(TradingE2E, ACancelAfterTheFillAndACloseAfterTheStopLossSayWhatTheMarketDid)
{
    LiveTerminal t;
    t.start();
    if (HasFatalFailure())
        return;
    AppContext &ctx = t.ctx();
    QStringList &toasts = t.toasts;
    const AccountTag account = AccountScope::use(ctx).account();
    OtherTerminal other { t.sim, {}, 0 };
    ASSERT_TRUE(other.login());
    // With EURUSD pinned at mid 1.10000, the 1.09500 buy limit stays pending until the price is
    // moved.
    ASSERT_TRUE(t.admin("/admin/market/pin", QJsonObject { { "symbol", "EURUSD" }, { "mid", 1.10000 } }));

    // A buy limit below the market, listed here; the market comes down and fills it while the
    // trader's cancel is on its way.
    const QJsonObject placed = other.call("POST", "/te/trading/orders",
        { { "account_id", other.accountId }, { "symbol_id", t.symbolId("EURUSD") }, { "side", 0 }, { "type", 1 }, { "tif", 0 },
          { "qty", "0.12" }, { "limit_price", "1.09500" } });
    ASSERT_EQ(placed.value("status").toString(), "pending") << QJsonDocument(placed).toJson().toStdString();
    const QString orderId = QString::number(placed.value("order_id").toVariant().toLongLong());
    auto &orders = ctx.store<OrderStore>();
    // Loads the pending list explicitly so the order is known here before the fill.
    spawn(orders.loadPendingOrders());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto &list = orders.pendingOrders();
        return std::any_of(list.begin(), list.end(), [&](const PendingOrder &o) { return o.id == orderId; });
    }, 10000));
    // A mid of 1.09000, below the limit, fills the order.
    ASSERT_TRUE(t.admin("/admin/market/pin", QJsonObject { { "symbol", "EURUSD" }, { "mid", 1.09000 } }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.position("EURUSD", 0.12).has_value(); }, 10000)) << "the limit never filled";
    const QString filledInto = t.position("EURUSD", 0.12)->id;
    // The cancel goes out after the fill is seen, so the server finds the order already gone and
    // reports why.
    const auto cancel = awaitEnd(ctx, DeskAction::Kind::Cancel, orderId, [&] { TradingDesk::use(ctx).cancel(account, orderId); });
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->kind, ActionResult::Kind::AlreadyGone);
    EXPECT_EQ(cancel->gone, GoneHow::Filled);
    EXPECT_TRUE(toasts.contains("Order Filled | Order #" + orderId + " was filled first: position #" + filledInto + " is open"))
        << toasts.join('\n').toStdString();
    EXPECT_FALSE(toasts.join('\n').contains("Order Cancelled")) << toasts.join('\n').toStdString();

    // The position's stop loss closes it before the trader's close arrives.
    ASSERT_FALSE(other.call("POST", QString("/te/accounts/%1/positions/%2/sltp").arg(other.accountId).arg(filledInto),
                            { { "stop_loss", "1.08500" } }).isEmpty());
    ASSERT_TRUE(t.admin("/admin/market/pin", QJsonObject { { "symbol", "EURUSD" }, { "mid", 1.08000 } }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !t.position("EURUSD", 0.12).has_value(); }, 10000)) << "the stop loss never closed it";
    // Cleared so only toasts from this close are checked.
    toasts.clear();
    const auto close = awaitEnd(ctx, DeskAction::Kind::Close, filledInto, [&] { TradingDesk::use(ctx).close(account, filledInto); });
    ASSERT_TRUE(close);
    EXPECT_EQ(close->kind, ActionResult::Kind::AlreadyGone);
    EXPECT_EQ(close->gone, GoneHow::ClosedByStopLoss);
    EXPECT_TRUE(toasts.contains("Position Already Closed | Position #" + filledInto + " was closed by its stop loss first"))
        << toasts.join('\n').toStdString();
    EXPECT_FALSE(toasts.join('\n').contains("closed successfully"));
}

TEST(TradingE2E, AnOrderWhoseAnswerIsLostIsToldItsOwnPositionNotAnIdenticalOneFromAnotherTerminal)
{
    LiveTerminal t;
    t.start();
    if (HasFatalFailure())
        return;
    AppContext &ctx = t.ctx();
    QStringList &toasts = t.toasts;
    OtherTerminal other { t.sim, {}, 0 };
    ASSERT_TRUE(other.login());

    // The live connection is down, so this terminal has not heard of the other terminal's
    // identical order when its own leaves: the other position is newer than anything it knows.
    ASSERT_TRUE(t.admin("/admin/ws/drop"));
    const QJsonObject theirs = other.call("POST", "/te/trading/orders",
        { { "account_id", other.accountId }, { "symbol_id", t.symbolId("EURUSD") }, { "side", 0 }, { "type", 0 }, { "tif", 0 },
          { "qty", "0.23" }, { "client_order_id", "order-other-terminal" } });
    const QString theirPosition = QString::number(theirs.value("position_id").toVariant().toLongLong());
    ASSERT_EQ(theirs.value("status").toString(), "filled") << QJsonDocument(theirs).toJson().toStdString();

    ASSERT_TRUE(t.admin("/admin/faults/http", QJsonObject { { "count", 1 }, { "drop_after_apply", true },
                                                            { "path_prefix", "/app/te/trading/orders" } }));
    // Same symbol and volume as the other terminal's order.
    OrderRequest same;
    same.symbol = ctx.store<SymbolsStore>().findByCode("EURUSD")->ref();
    same.volume = 0.23;
    TradingDesk::use(ctx).open(AccountScope::use(ctx).account(), same);
    auto &outcomes = ctx.store<OrderOutcomes>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outcomes.unknown().isEmpty(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes.unknown().isEmpty(); }, 15000)) << toasts.join('\n').toStdString();
    // Exactly one Filled toast for 0.23 EURUSD, and it must name this terminal's own position.
    const QStringList told = toasts.filter("Filled | BUY 0.23 EURUSD (position #");
    ASSERT_EQ(told.size(), 1) << toasts.join('\n').toStdString();
    EXPECT_FALSE(told[0].contains("#" + theirPosition + ")")) << told[0].toStdString() << " is the other terminal's position";
    // Both orders were executed once: two positions of 0.23, as the server lists them.
    const QList<Position> listed = test::await(ctx.store<OrderStore>().loadPositions(ctx.store<AuthStore>().loggedUser().id));
    // The server lists two 0.23 EURUSD positions: each order was executed once.
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [](const Position &p) { return p.symbol.code == "EURUSD" && std::abs(p.volume - 0.23) < 1e-9; }), 2);
}

TEST(TradingE2E, AfterAReconnectionThePositionsAndOrdersCatchUpAndWhatChangedIsTold)
{
    LiveTerminal t;
    t.start();
    if (HasFatalFailure())
        return;
    AppContext &ctx = t.ctx();
    QStringList &toasts = t.toasts;
    OtherTerminal other { t.sim, {}, 0 };
    ASSERT_TRUE(other.login());
    ASSERT_TRUE(t.admin("/admin/market/pin", QJsonObject { { "symbol", "EURUSD" }, { "mid", 1.10000 } }));
    // Fields given by the caller are inserted last, so they override the base body.
    const auto order = [&](const QJsonObject &fields) {
        QJsonObject body { { "account_id", other.accountId }, { "symbol_id", t.symbolId("EURUSD") }, { "tif", 0 } };
        for (auto it = fields.begin(); it != fields.end(); ++it)
            body.insert(it.key(), it.value());
        return other.call("POST", "/te/trading/orders", body);
    };
    // A position with a stop loss, seen live before the drop.
    const QJsonObject before = order({ { "side", 0 }, { "type", 0 }, { "qty", "0.31" }, { "stop_loss", "1.09000" } });
    const QString stopped = QString::number(before.value("position_id").toVariant().toLongLong());
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.position("EURUSD", 0.31).has_value(); }, 10000));
    // And a pending order, listed before the drop.
    const QJsonObject kept = order({ { "side", 0 }, { "type", 1 }, { "qty", "0.34" }, { "limit_price", "0.40000" } });
    const QString cancelledId = QString::number(kept.value("order_id").toVariant().toLongLong());
    const auto listed = [&](const QString &id) {
        const auto &pending = ctx.store<OrderStore>().pendingOrders();
        return std::any_of(pending.begin(), pending.end(), [&](const PendingOrder &o) { return o.id == id; });
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed(cancelledId); }, 10000));

    // The connection drops and stays down while the market and another device act.
    ASSERT_TRUE(t.admin("/admin/ws/hold", QJsonObject { { "hold", true } }));
    ASSERT_TRUE(t.admin("/admin/ws/drop"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !WsConnection::use(ctx).isConnected(); }, 5000));
    const QJsonObject opened = order({ { "side", 0 }, { "type", 0 }, { "qty", "0.32" } });
    const QString openedId = QString::number(opened.value("position_id").toVariant().toLongLong());
    ASSERT_FALSE(openedId.isEmpty());
    const QJsonObject limit = order({ { "side", 0 }, { "type", 1 }, { "qty", "0.33" }, { "limit_price", "0.50000" } });
    const QString limitId = QString::number(limit.value("order_id").toVariant().toLongLong());
    ASSERT_FALSE(other.call("DELETE", "/te/orders/pending/" + cancelledId).isEmpty());
    // A mid of 1.08000, below the 1.09000 stop loss.
    ASSERT_TRUE(t.admin("/admin/market/pin", QJsonObject { { "symbol", "EURUSD" }, { "mid", 1.08000 } }));
    // The server closes it at its stop loss on its next tick; this terminal has not heard.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QJsonArray held = other.call("GET", QString("/te/accounts/%1/positions").arg(other.accountId)).value("positions").toArray();
        return std::none_of(held.begin(), held.end(), [&](const QJsonValue &p) { return p.toObject().value("position_id").toVariant().toString() == stopped; });
    }, 10000));
    EXPECT_TRUE(t.position("EURUSD", 0.31).has_value()) << "still shown: nothing told this terminal yet";

    // Releasing the hold lets the terminal reconnect and catch up.
    ASSERT_TRUE(t.admin("/admin/ws/hold", QJsonObject { { "hold", false } }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return WsConnection::use(ctx).isConnected(); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.position("EURUSD", 0.32).has_value(); }, 5000)) << "the position opened meanwhile never showed";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !t.position("EURUSD", 0.31).has_value(); }, 5000)) << "the stopped position stayed";
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed(limitId) && !listed(cancelledId); }, 5000))
        << "the orders placed and cancelled meanwhile are not what the server holds";
    // The account's figures come back to the server's, the stop-loss close in the balance.
    const double serverBalance = other.call("GET", QString("/acc/account/%1").arg(other.accountId)).value("balance").toDouble();
    ASSERT_GT(serverBalance, 0);
    // The shown balance must come within half a cent of the server's.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(TradingStream::use(ctx).accountMetrics().balance - serverBalance) < 0.005; }, 5000))
        << TradingStream::use(ctx).accountMetrics().balance << " shown, " << serverBalance << " on the server";
    // Waits until the catch-up has finished and its toasts have been posted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !TradingSync::use(ctx).isSynchronising() && toasts.join('\n').contains("While disconnected"); }, 5000));
    EXPECT_TRUE(toasts.contains("Synchronised | While disconnected: position #" + openedId + " EURUSD opened")) << toasts.join('\n').toStdString();
    // Exactly one toast for the stopped position, so it is not reported twice.
    EXPECT_TRUE(toasts.filter("Synchronised | While disconnected: position #" + stopped + " EURUSD closed by stop loss at 1.0").size() == 1)
        << toasts.join('\n').toStdString();
}

TEST(TradingE2E, AnExpiredSessionReturnsToTheLoginAndSendsNothingMoreWithItsToken)
{
    LiveTerminal t;
    t.start();
    if (HasFatalFailure())
        return;
    AppContext &ctx = t.ctx();
    auto &auth = ctx.store<AuthStore>();
    const QString login = auth.loggedUser().login;
    const AccountTag account = AccountScope::use(ctx).account();
    // Ends every session on the server, the terminal's token included.
    ASSERT_TRUE(t.admin("/admin/sessions/expire"));
    // The live connection is closed for the dead token; the next REST call is refused too.
    spawn(ctx.store<OrderStore>().loadPendingOrders());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !auth.isAuthed(); }, 10000)) << t.toasts.join('\n').toStdString();
    EXPECT_TRUE(t.toasts.contains("Session ended | Your session has ended. Log in again to continue.")) << t.toasts.join('\n').toStdString();
    // The login form is filled with the login that was in use.
    EXPECT_EQ(auth.preselectedLogin(), login);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.main->findChild<LoginForm *>() != nullptr; }, 10000));
    EXPECT_EQ(t.main->findChild<LoginForm *>()->loginField()->text(), login);

    // An order asked for the account that was logged in never leaves.
    const int before = t.sim.json("/admin/status").value("http_requests").toObject().value("POST /app/te/trading/orders").toInt();
    OrderRequest buy;
    buy.symbol = SymbolRef { t.symbolId("EURUSD"), "EURUSD", 5 };
    buy.volume = 0.1;
    DeskAction open;
    open.kind = DeskAction::Kind::Open;
    open.account = account;
    open.order = buy;
    // The desk drops an action for the account that is no longer logged in, without sending it.
    EXPECT_EQ(test::await(TradingDesk::use(ctx).run(open)).kind, ActionResult::Kind::Dropped);
    // The count is unchanged: nothing reached the server.
    EXPECT_EQ(t.sim.json("/admin/status").value("http_requests").toObject().value("POST /app/te/trading/orders").toInt(), before);
    // And the live connection does not keep knocking with it: past its first retry delay it is
    // still down, not reconnecting.
    QTest::qWait(2500);
    // "disconnected" means no reconnect is in progress.
    EXPECT_EQ(WsConnection::use(ctx).state(), "disconnected");
}
