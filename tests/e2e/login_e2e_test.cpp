/*
 * Drives the real desktop shell against services running in a child process and checks login from
 * end to end. Each test starts its own services and keeps its profile in a temporary folder. Three
 * tests take their options from `terminalOptions` with a scripted login, while the first fills the
 * options in by hand and logs in by typing into the widgets. The tests read the auth, broker,
 * layout and connection stores through each window's client context. They wait on these with
 * qWaitFor because login, connection and window changes complete later on the event loop.
 */
#include "LogCapture.h"
#include "SimProcess.h"
#include "TestSupport.h"

#include <client/accounts/AuthPanel.h>
#include <client/accounts/ConnectModal.h>
#include <client/app/ModalWindows.h>
#include <client/workspace/SystemMenu.h>
#include <client/app/LocalStorage.h>
#include <client/app/Logging.h>
#include <client/app/ThemeStore.h>
#include <client/instance/ClientInstance.h>
#include <client/records/TradingEvents.h>
#include <client/realtime/WsConnection.h>
#include <client/session/AuthStore.h>
#include <client/session/BrokerStore.h>
#include <client/workspace/LayoutStore.h>
#include <client/session/BrokerSearch.h>
#include <client/session/DetailBroker.h>
#include <client/session/LoginForm.h>
#include <shell/Shell.h>
#include <shell/ShellWindow.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace qb;
using qb::test::LogCapture;

namespace {

// Looks the store up again on every call instead of caching it; it dereferences window("main")
// directly, so it may only be called while the shell has a main window.
AuthStore &authOf(Shell &shell)
{
    return shell.window("main")->client().context().store<AuthStore>();
}

} // namespace

// Logs in through the widgets as a user would, then checks that neither token nor password reached
// the profile's files or the logs. Where a system credential store exists, it also checks that a
// second shell on the same profile resumes the session and can log out.
TEST(LoginE2E, ConnectThroughTheWidgetsRestartAndLogout)
{
    test::SimProcess sim;
    QString error;
    ASSERT_TRUE(sim.start(&error)) << error.toStdString();
    const QString brokerName = sim.value("broker_name");
    const QString login = sim.value("demo_login");
    const QString password = sim.value("demo_password");

    // The profile folder outlives the first shell, so the second shell later in this test opens
    // the same data.
    QTemporaryDir profile;
    ShellOptions options;
    options.dataDir = profile.path();
    options.config.centralUrl = sim.value("central_url");
    options.config.publicIpUrl = sim.value("public_ip_url");
    ASSERT_TRUE(options.config.addCaFile(sim.value("ca_file"), &error)) << error.toStdString();

    // Capture begins before the first shell exists, so every line that shell logs can be searched
    // afterwards.
    LogCapture logs;
    QString token;
    // Starts as System and is overwritten with the shell's real mode; the restart half below runs
    // only if it is still System.
    SecretStore::Mode secretsMode = SecretStore::Mode::System;
    {
        Shell shell(options);
        ASSERT_TRUE(shell.start(&error)) << error.toStdString();
        ShellWindow *main = shell.window("main");
        ASSERT_NE(main, nullptr);
        auto *panel = main->findChild<AuthPanel *>();
        ASSERT_NE(panel, nullptr);
        LoginForm *form = panel->loginForm();

        // Types only the first five characters of the broker name, so the search must match on a
        // prefix; a name like "Alpha Markets" is searched as "Alpha".
        QTest::keyClicks(form->brokerSearch()->searchField(), brokerName.left(5));
        DetailBroker *card = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            // Every result card is checked on each poll, and only one whose name matches exactly
            // is kept, since the prefix can list other brokers too.
            for (auto *c : form->brokerSearch()->findChildren<DetailBroker *>())
                if (c->broker().value("name").toString() == brokerName)
                    card = c;
            return card != nullptr;
        }, 15000)) << "the directory never listed " << brokerName.toStdString();
        QTest::qWait(300); // let the logos arrive for the picture
        ASSERT_TRUE(main->grab().save(test::artifactPath("broker-search.png")));
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->loginField()->isVisible(); }, 5000));
        // Picking the card fills the server field from the directory record, and that value must
        // equal the server the services announced.
        EXPECT_EQ(form->serverField()->text(), sim.value("broker_server"));

        QTest::keyClicks(form->loginField(), login);
        QTest::keyClicks(form->passwordField(), password);
        ASSERT_TRUE(main->grab().save(test::artifactPath("login-form.png")));
        ASSERT_TRUE(form->submitButton()->isEnabled());
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        // On timeout the auth store's error text is printed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return authOf(shell).isAuthed(); }, 15000)) << authOf(shell).error().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return main->findChild<QWidget *>("Workspace") != nullptr; }, 5000));
        EXPECT_EQ(main->findChild<AuthPanel *>(), nullptr);
        // The token is kept so the leak checks below can search for it after the shell is gone.
        token = authOf(shell).token();
        EXPECT_EQ(authOf(shell).loggedUser().login, login);
        // The logged-in workspace in both themes, once the live connection is up.
        auto &ctx = main->client().context();
        // Waits for the live connection so the screenshots show the connected workspace.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ctx.store<WsConnection>().isConnected(); }, 10000));
        QTest::qWait(300);
        for (const char *theme : {"light", "dark"}) {
            ctx.store<ThemeStore>().setTheme(QString::fromLatin1(theme));
            QTest::qWait(50);
            ASSERT_TRUE(main->grab().save(test::artifactPath(QStringLiteral("logged-in-workspace-%1.png").arg(theme))));
        }
        // Read before the shell is destroyed; it decides whether the restart half can run.
        secretsMode = shell.secrets().mode();
    }

    // Neither the token nor the password is in local storage or in a log line.
    ASSERT_FALSE(token.isEmpty());
    // Reads only the files at the top level of the profile; subfolders are not searched.
    for (const QString &file : QDir(profile.path()).entryList(QDir::Files)) {
        QFile f(profile.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_FALSE(bytes.contains(token.toUtf8())) << file.toStdString();
        EXPECT_FALSE(bytes.contains(password.toUtf8())) << file.toStdString();
    }
    const QString logged = LogCapture::text();
    EXPECT_FALSE(logged.contains(token));
    EXPECT_FALSE(logged.contains(password));

    // Without a system store, secrets were held in memory only, so a new shell on this profile
    // would start logged out.
    if (secretsMode != SecretStore::Mode::System)
        GTEST_SKIP() << "no credential store here, so a restart cannot find the session";

    // A restart goes straight to the workspace; Logout returns to the logged-out screen.
    Shell again(options);
    ASSERT_TRUE(again.start(&error)) << error.toStdString();
    // Checked right after start without waiting, so the restored session must already be in place
    // when start returns.
    EXPECT_TRUE(authOf(again).isAuthed());
    ShellWindow *main = again.window("main");
    auto *logout = main->findChild<QPushButton *>("SystemMenuLogout");
    ASSERT_NE(logout, nullptr);
    QTest::mouseClick(logout, Qt::LeftButton);
    // Logging out finishes later: the test waits for auth to drop, then for the login panel to
    // come back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !authOf(again).isAuthed(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->findChild<AuthPanel *>() != nullptr; }, 5000));
}

// A scripted start names the broker by its server; the selected broker must be the directory's
// record, matched by name, and the only active entry, not an entry whose uuid starts with
// "server:".
TEST(LoginE2E, AScriptedStartNamesTheBrokerByItsDirectoryName)
{
    test::SimProcess sim;
    QString error;
    ASSERT_TRUE(sim.start(&error)) << error.toStdString();
    QTemporaryDir profile;
    ShellOptions options;
    ASSERT_TRUE(sim.terminalOptions(profile.path(), true, &options, &error)) << error.toStdString();
    Shell shell(options);
    ASSERT_TRUE(shell.start(&error)) << error.toStdString();
    ShellWindow *main = shell.window("main");
    AppContext &ctx = main->client().context();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctx.store<AuthStore>().isAuthed(); }, 15000));

    // The directory's record, found by the server the start named, not one made up from its address.
    const QString name = sim.value("broker_name");
    ASSERT_FALSE(name.isEmpty());
    auto &brokers = ctx.store<BrokerStore>();
    EXPECT_EQ(brokers.selectedBroker().value("name").toString(), name);
    ASSERT_EQ(brokers.activeBrokers().size(), 1);
    EXPECT_EQ(brokers.activeBrokers()[0].toObject().value("name").toString(), name);
    EXPECT_FALSE(brokers.activeBrokers()[0].toObject().value("uuid").toString().startsWith("server:"));

    // The accounts branch names the broker and reads the account as login, type and balance.
    SystemMenu *menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = main->findChild<SystemMenu *>()) != nullptr; }, 10000));
    // The first child of the first top-level item is the broker; its single child is the account
    // line.
    QTreeWidgetItem *broker = menu->tree()->topLevelItem(0)->child(0);
    ASSERT_NE(broker, nullptr);
    EXPECT_EQ(broker->text(0), name);
    ASSERT_EQ(broker->childCount(), 1);
    // The expected text fixes the account type and opening balance the demo account starts with,
    // formatted with a thousands separator and two decimals.
    EXPECT_EQ(broker->child(0)->text(0), sim.value("demo_login") + " · Demo · 25,000.00 USD");
}

// Opens the login view as a tab in a logged-in window. Browsing brokers and a failed login must
// leave the broker, token and socket URL as they were, while a good login for another account
// changes all three.
TEST(LoginE2E, TheLoginTabOfALoggedInWindowSwitchesAccountsOnlyOnSuccess)
{
    test::SimProcess sim;
    QString error;
    ASSERT_TRUE(sim.start(&error)) << error.toStdString();
    QTemporaryDir profile;
    ShellOptions options;
    ASSERT_TRUE(sim.terminalOptions(profile.path(), true, &options, &error)) << error.toStdString();
    Shell shell(options);
    ASSERT_TRUE(shell.start(&error)) << error.toStdString();
    ShellWindow *main = shell.window("main");
    AppContext &ctx = main->client().context();
    auto &auth = ctx.store<AuthStore>();
    auto &ws = ctx.store<WsConnection>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return auth.isAuthed() && ws.isConnected(); }, 15000));
    const QJsonObject liveBroker = ctx.store<BrokerStore>().selectedBroker();
    const QString liveToken = auth.token();
    const QString liveUrl = ws.currentUrl();
    QStringList switches;
    QObject listener;
    // Each AccountSwitched event records the new login and whether the old token was still current
    // when it fired, e.g. "5001002 before".
    ctx.bus().subscribe<AccountSwitched>(&listener, [&](const AccountSwitched &e) {
        switches << e.to.login + (auth.token() == liveToken ? " before" : " after");
    });
    // The session counts as untouched only while the broker record, token and socket URL all equal
    // the values captured above.
    const auto sessionUntouched = [&] {
        return ctx.store<BrokerStore>().selectedBroker() == liveBroker && auth.token() == liveToken && ws.currentUrl() == liveUrl;
    };

    // The login view opened as a tab of the logged-in workspace.
    ASSERT_TRUE(ctx.store<LayoutStore>().openTab("top-right", TabRequest("auth", "Login"), false).has_value());
    AuthPanel *panel = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (panel = main->findChild<AuthPanel *>()) != nullptr; }, 5000));
    LoginForm *form = panel->loginForm();

    // Its back arrow and picking a broker leave the live session as it is.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->loginField()->isVisible(); }, 5000));
    // Finds the back button by its accessible name and clicks it, returning from the login fields
    // to broker search.
    for (QToolButton *b : form->findChildren<QToolButton *>())
        if (b->accessibleName() == "Back to broker search")
            b->click();
    QTest::keyClicks(form->brokerSearch()->searchField(), sim.value("broker_name").left(5));
    DetailBroker *card = nullptr;
    // Takes the first card found, unlike the first test, so any broker that matches the prefix may
    // be picked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (card = form->brokerSearch()->findChild<DetailBroker *>()) != nullptr; }, 15000));
    QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->loginField()->isVisible(); }, 5000));
    QTest::qWait(300); // time for a session change that must not come
    EXPECT_TRUE(sessionUntouched());
    EXPECT_TRUE(ws.isConnected());

    // A wrong password changes nothing live.
    QTest::keyClicks(form->loginField(), "5001002");
    QTest::keyClicks(form->passwordField(), "Wrong#2027");
    form->submit();
    // Waits for the login request to finish, then waits 300 ms more so a late session change would
    // still be seen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !auth.loading(); }, 15000));
    QTest::qWait(300); // time for a session change that must not come
    EXPECT_TRUE(sessionUntouched());
    EXPECT_TRUE(ws.isConnected());
    EXPECT_TRUE(switches.isEmpty());

    // The right one switches: announced while the old session is current, then the
    // connection follows the new account.
    form->passwordField()->clear();
    QTest::keyClicks(form->passwordField(), "Demo#2027");
    form->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return auth.loggedUser().login == "5001002"; }, 15000));
    // Exactly one switch event, and it fired while the old token was still current.
    EXPECT_EQ(switches, QStringList{"5001002 before"});
    EXPECT_NE(auth.token(), liveToken);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ws.isConnected() && ws.currentUrl() != liveUrl; }, 15000));
    // The socket URL ends with the new token, which shows the connection reopened for the new
    // account.
    EXPECT_TRUE(ws.currentUrl().endsWith(auth.token()));
}

// Opens the new-account window from the system menu and logs in a second account there. That
// window must close itself and add an active broker entry to the main window. The main window's
// token and user must stay as they were.
TEST(LoginE2E, TheConnectionWindowAddsAnAccountWhileTheMainWindowKeepsItsSession)
{
    test::SimProcess sim;
    QString error;
    ASSERT_TRUE(sim.start(&error)) << error.toStdString();
    QTemporaryDir profile;
    ShellOptions options;
    ASSERT_TRUE(sim.terminalOptions(profile.path(), true, &options, &error)) << error.toStdString();
    Shell shell(options);
    ASSERT_TRUE(shell.start(&error)) << error.toStdString();
    ShellWindow *main = shell.window("main");
    AppContext &ctx = main->client().context();
    auto &auth = ctx.store<AuthStore>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return auth.isAuthed(); }, 15000));
    SystemMenu *menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = main->findChild<SystemMenu *>()) != nullptr; }, 10000));
    const QString liveToken = auth.token();
    const int before = int(ctx.store<BrokerStore>().activeBrokers().size());

    // "Conectar nueva cuenta": a real window of its own, 700 × 700, opened on the stored broker.
    menu->openConnectWindow();
    // The menu's modal tracker must list exactly one window; its label is then used to find the
    // shell window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->modals().getOpenWindows().size() == 1; }, 5000));
    const QString label = menu->modals().getOpenWindows().first();
    ShellWindow *window = shell.window(label);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Conectar a nueva cuentas");
    EXPECT_EQ(window->size(), QSize(700, 700));
    ConnectModal *modal = window->findChild<ConnectModal *>();
    ASSERT_NE(modal, nullptr);
    LoginForm *form = modal->loginForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->loginField()->isVisible(); }, 5000));
    QTest::keyClicks(form->loginField(), "5001002");
    QTest::keyClicks(form->passwordField(), "Demo#2027");
    form->submit();

    // The window closes itself; the main window lists the account at once and keeps its own session.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.window(label) == nullptr; }, 15000)) << "the connection window stayed open";
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctx.store<BrokerStore>().activeBrokers().size() == before + 1; }, 5000));
    EXPECT_EQ(ctx.store<BrokerStore>().activeBrokers().last().toObject().value("login").toString(), "5001002");
    EXPECT_EQ(auth.token(), liveToken);
    EXPECT_EQ(auth.loggedUser().login, sim.value("demo_login"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->modals().getOpenWindows().isEmpty(); }, 2000)); // closed, no longer tracked
    // The first top-level item's text must now include the new count, e.g. 3 when it started at 2.
    EXPECT_TRUE(menu->tree()->topLevelItem(0)->text(0).contains(QString::number(before + 1)));

    // A window started now, as after a restart, starts on the main window's session, not the connected one.
    ShellWindow *fresh = shell.window("main");
    // After the reload, the window's context must carry the main account's user, not the account
    // added in the connection window.
    fresh->reload();
    AppContext &again = fresh->client().context();
    EXPECT_EQ(again.store<AuthStore>().loggedUser().login, sim.value("demo_login"));
}
