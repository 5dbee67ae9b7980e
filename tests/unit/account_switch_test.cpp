/*
 * Tests account switching and account creation across windows, driving real widgets (system menu,
 * auth panel, login form, connect modal, demo form) against fake HTTP transports. LoggedInWindow
 * gives a window already on account 11 at Alpha that also remembers account 12 at Beta, and it
 * records each AccountSwitched announcement together with the token that is live when it fires.
 * AccountsWindow answers requests from a per-test table keyed by method and path and records each
 * request's body and query. Most tests trigger an action, wait with QTest::qWaitFor for the
 * asynchronous login or request to settle, and then check the stores, the shared storage and
 * secret store, the captured log or the raw storage file.
 */
#include "FakeTransport.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <client/accounts/AccountStores.h>
#include <client/accounts/AuthPanel.h>
#include <client/accounts/AutoLogin.h>
#include <client/accounts/ConnectModal.h>
#include <client/app/LocalStorage.h>
#include <client/app/SecretStore.h>
#include <client/session/SessionSecrets.h>
#include <client/accounts/DemoForm.h>
#include <client/app/NotificationService.h>
#include <client/records/AccountScope.h>
#include <client/records/TradingEvents.h>
#include <client/api/ApiRequest.h>
#include <client/session/AuthStore.h>
#include <client/session/BrokerSearch.h>
#include <client/session/BrokerStore.h>
#include <client/session/LoginForm.h>
#include <client/session/RestBinding.h>
#include <client/app/Theme.h>
#include <client/app/ThemeStore.h>
#include <client/workspace/SystemMenu.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QLabel>
#include <QUrlQuery>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDoubleSpinBox>

#include <gtest/gtest.h>

using namespace qb;

namespace {

// These two records stand for the brokers. liveBroker() reads their uuid, and login requests for a
// broker go to its server host, as a later check on the request host shows.
const QJsonObject kAlpha{{"uuid", "a"}, {"name", "Alpha"}, {"server", "alpha.example"}};
const QJsonObject kBeta{{"uuid", "b"}, {"name", "Beta"}, {"server", "beta.example"}};

/// A logged-in window on account 11 at Alpha that also remembers account 12 at Beta.
/// Logins succeed for "secret-<login>" and answer the token "tok-<login>".
struct LoggedInWindow
{
    // Passing sharedSecrets makes several windows use one SecretStore, as the detached-window
    // tests do; with nullptr the window keeps its own in-memory store.
    explicit LoggedInWindow(LocalStorage *storage, SecretStore *sharedSecrets = nullptr)
        : window(storage, QStringLiteral("main"), QStringLiteral("/"), sharedSecrets)
    {
        // Every REST call of this window goes through the fake and is recorded in
        // transport->requests, where lastAuthorization() and the request-count checks read it.
        ctx().store<ApiLayer>().setTransport(transport);
        configureRestLayer(ctx());
        // Only /app/auth/login is answered; any other path gets a 404. A wrong password gets HTTP
        // 200 with statusCode INVALID_CREDENTIALS rather than an HTTP error. For example, login
        // "12" with "secret-12" yields token "tok-12".
        transport->handler = [](const HttpRequest &r) {
            if (r.url.path() != "/app/auth/login")
                return test::FakeTransport::json(404, {});
            const QJsonObject body = QJsonDocument::fromJson(*r.body).object();
            const QString login = body.value("login").toString();
            if (body.value("password").toString() != "secret-" + login)
                return test::FakeTransport::json(200, {{"statusCode", "INVALID_CREDENTIALS"}});
            return test::FakeTransport::json(200, {{"data", QJsonObject{{"account", QJsonObject{{"login", login}}}, {"token", "tok-" + login}}}});
        };
        auto &brokers = ctx().store<BrokerStore>();
        brokers.addOrUpdateActiveBroker(kAlpha, "11", "secret-11", "tok-11");
        // Beta's remembered token "tok-12-old" differs from the "tok-12" a fresh login returns, so
        // waiting for "tok-12" proves a real login ran rather than a reuse of the stored token.
        brokers.addOrUpdateActiveBroker(kBeta, "12", "secret-12", "tok-12-old");
        brokers.setBroker(kAlpha);
        // The session is put straight into AuthStore, so the window starts logged in to 11 without
        // sending any request and transport->requests starts empty.
        ctx().store<AuthStore>().patch({{"loggedUser", QJsonObject{{"login", "11"}}}, {"token", "tok-11"}});
        // Each entry reads from>to@token. For example, "alpha.example/11>beta.example/12@tok-11"
        // shows that the event fired before tok-12 became live.
        ctx().bus().subscribe<AccountSwitched>(&listener, [this](const AccountSwitched &e) {
            // Announced while the old session is still the live one.
            switches << e.from.text() + ">" + e.to.text() + "@" + ctx().store<AuthStore>().token();
        });
    }
    AppContext &ctx() { return *window.ctx; }
    [[nodiscard]] QString liveBroker() { return ctx().store<BrokerStore>().selectedBroker().value("uuid").toString(); }
    [[nodiscard]] QString liveToken() { return ctx().store<AuthStore>().token(); }
    [[nodiscard]] QByteArray lastAuthorization()
    {
        // FakeTransport::header matches the name case-insensitively; an empty result means the
        // last request carried no Authorization header.
        return transport->header(int(transport->requests.size()) - 1, "Authorization");
    }

    test::Window window;
    std::shared_ptr<test::FakeTransport> transport = std::make_shared<test::FakeTransport>();
    QStringList switches;
    QObject listener; // declared last: it ends before the list it writes to
};

// A file that cannot be opened reads as no bytes, so a missing "-wal" companion adds nothing to
// the bytes searched.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each of the three ways to connect to account 12 runs on a fresh temporary storage file with its
// own log capture. After everything is destroyed, the file's raw bytes are searched for passwords
// and tokens.
TEST(AccountSwitch, EveryConnectPathKeepsPasswordsAndTokensOutOfStorageAndLogs)
{
    using Path = std::function<void(LoggedInWindow &, SystemMenu &, AuthPanel &)>;
    const std::pair<const char *, Path> paths[] = {
        {"menu switch",
         [](LoggedInWindow &, SystemMenu &menu, AuthPanel &) {
             // The item at child(1)->child(0) of the first top-level item is the one the
             // assertions expect to be Beta's account 12.
             menu.select(menu.tree()->topLevelItem(0)->child(1)->child(0));
         }},
        {"menu Conectar",
         [](LoggedInWindow &, SystemMenu &menu, AuthPanel &) {
             // The menu returned here is owned by the test, hence the unique_ptr. Its first action
             // is the connect entry.
             std::unique_ptr<QMenu> actions(menu.contextMenuFor(menu.tree()->topLevelItem(0)->child(1)->child(0)));
             actions->actions().first()->trigger();
         }},
        {"Accounts tab",
         [](LoggedInWindow &, SystemMenu &, AuthPanel &panel) {
             // Row 1 is the second remembered account. Only the button with the text "Connect to
             // account" and the variant property "primary" is clicked, so other buttons are left
             // alone.
             panel.findChild<QListWidget *>("AccountList")->setCurrentRow(1);
             for (QPushButton *b : panel.findChildren<QPushButton *>())
                 if (b->text() == "Connect to account" && b->property("variant") == "primary")
                     b->click();
         }},
    };
    for (const auto &[name, connect] : paths) {
        QTemporaryDir dir;
        const QString file = dir.filePath("storage.sqlite");
        {
            test::LogCapture log;
            LocalStorage storage(file);
            LoggedInWindow w(&storage);
            SystemMenu menu(w.ctx());
            AuthPanel panel(w.ctx());
            connect(w, menu, panel);
            // The token reaching "tok-12", not the stored "tok-12-old", marks the end of a real
            // login.
            ASSERT_TRUE(QTest::qWaitFor([&] { return w.liveToken() == "tok-12"; }, 10000)) << name;
            EXPECT_EQ(w.liveBroker(), "b") << name;
            // Logs are checked while the capture still exists, because its destructor clears the
            // lines.
            for (const char *secret : {"secret-11", "secret-12", "tok-11", "tok-12"})
                EXPECT_FALSE(log.contains(secret)) << name << " logged " << secret;
        }
        // Recent writes may still sit in the "-wal" file beside the main file, so both are
        // searched.
        const QByteArray stored = fileBytes(file) + fileBytes(file + "-wal");
        // A non-empty file that contains beta.example shows the store did write, so the absence of
        // secrets is not merely an absence of data.
        ASSERT_FALSE(stored.isEmpty());
        EXPECT_TRUE(stored.contains("beta.example")) << name; // the selection itself is stored
        for (const char *secret : {"secret-11", "secret-12", "tok-11", "tok-12"})
            EXPECT_FALSE(stored.contains(secret)) << name << " stored " << secret;
    }
}

TEST(AccountSwitch, StoredSelectionWithSecretsIsCleanedOnTheNextStart)
{
    QTemporaryDir dir;
    LocalStorage storage(dir.filePath("storage.sqlite"));
    // Raw JSON is written under the broker key before any window exists, as an earlier run could
    // have left it, with both a password and a token inside.
    storage.setValue("@trader/broker", R"({"selectedBroker":{"uuid":"a","server":"alpha.example","password":"pw-old","token":"tok-old"}})");
    test::Window window(&storage);
    // Building the window loads the selection (its uuid survives), and the stored value no longer
    // contains either secret.
    EXPECT_EQ(window.ctx->store<BrokerStore>().selectedBroker().value("uuid").toString(), "a");
    const QString stored = storage.value("@trader/broker").value_or(QString());
    EXPECT_FALSE(stored.contains("pw-old"));
    EXPECT_FALSE(stored.contains("tok-old"));
}

TEST(AccountSwitch, LoginFormInALoggedInWindowChangesNothingLiveUntilItsLoginSucceeds)
{
    LoggedInWindow w(nullptr);
    AuthPanel panel(w.ctx());
    LoginForm *form = panel.loginForm();

    // Back to the search and picking another broker are the form's own business.
    auto *back = form->findChild<QToolButton *>();
    ASSERT_NE(back, nullptr);
    // findChild returns the form's first QToolButton, the back control here. Going back empties
    // the server field but does not touch the live broker.
    back->click();
    EXPECT_EQ(w.liveBroker(), "a");
    EXPECT_TRUE(form->serverField()->text().isEmpty());
    // Emitting brokerSelected directly stands in for a pick in the search list; only the form's
    // server field follows.
    Q_EMIT form->brokerSearch()->brokerSelected(kBeta);
    EXPECT_EQ(w.liveBroker(), "a");
    EXPECT_EQ(form->serverField()->text(), "beta.example");

    // A failed login leaves the live session whole and announces nothing.
    form->loginField()->setText("12");
    form->passwordField()->setText("wrong-1");
    // "wrong-1" is not "secret-12", so the handler answers INVALID_CREDENTIALS.
    form->submit();
    // The wait is on loading going false rather than on the token, because the token is expected
    // not to change.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.ctx().store<AuthStore>().loading(); }, 10000));
    EXPECT_EQ(w.liveBroker(), "a");
    EXPECT_EQ(w.liveToken(), "tok-11");
    EXPECT_TRUE(w.switches.isEmpty());
    // The failed request went to Beta's host, and the next check shows it carried no Authorization
    // header, so tok-11 did not travel there.
    EXPECT_EQ(w.transport->requests.last().url.host(), "beta.example");
    EXPECT_TRUE(w.lastAuthorization().isEmpty()); // the live token never goes to another server

    // A successful one is an account switch, announced first.
    form->passwordField()->setText("secret-12");
    form->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.liveToken() == "tok-12"; }, 10000));
    // There is exactly one announcement, and its "@tok-11" suffix shows it was published before
    // tok-12 replaced the old token.
    EXPECT_EQ(w.switches, QStringList{"alpha.example/11>beta.example/12@tok-11"});
    EXPECT_EQ(w.liveBroker(), "b");
    EXPECT_EQ(w.ctx().store<AuthStore>().loggedUser().login, "12");
}

TEST(AccountSwitch, MenuSwitchAnnouncesOnlyWhenTheLoginSucceeds)
{
    LoggedInWindow w(nullptr);
    SystemMenu menu(w.ctx());
    auto &brokers = w.ctx().store<BrokerStore>();
    // The stored password went stale: the switch fails and the session stays.
    brokers.addOrUpdateActiveBroker(kBeta, "12", "stale", "tok-12-old");
    menu.select(menu.tree()->topLevelItem(0)->child(1)->child(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.ctx().store<AuthStore>().loading(); }, 10000));
    EXPECT_EQ(w.liveBroker(), "a");
    EXPECT_EQ(w.liveToken(), "tok-11");
    EXPECT_TRUE(w.switches.isEmpty());

    // With the right password restored, selecting the same item again starts a new login, which
    // now succeeds.
    brokers.addOrUpdateActiveBroker(kBeta, "12", "secret-12", "tok-12-old");
    menu.select(menu.tree()->topLevelItem(0)->child(1)->child(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.liveToken() == "tok-12"; }, 10000));
    EXPECT_EQ(w.switches, QStringList{"alpha.example/11>beta.example/12@tok-11"});
    EXPECT_EQ(w.liveBroker(), "b");
}

TEST(AccountSwitch, ADetachedWindowRefusesLoginSwitchAndLogoutAndLeavesTheStoredSessionAlone)
{
    LocalStorage storage(QString{});
    SecretStore secrets(SecretStore::Mode::Memory);
    // One storage and one SecretStore are shared by every window in this test, as by the windows
    // of one process.
    LoggedInWindow main(&storage, &secrets);
    // The main window's token is put in the shared secrets so the detached window starts authed.
    // Every refusal below is checked against it.
    test::await(secrets.write(SessionSecrets::tokenKey(), "tok-11")); // as the main window's login left it
    // The stored values are snapshot before any action, so the equality checks show that no
    // refusal rewrote them.
    const auto stored = [&](const char *id) { return storage.value(Store::storageKeyFor(id)).value_or(QString()); };
    const QString storedAuth = stored("auth");
    const QString storedBroker = stored("broker");
    ASSERT_TRUE(storedAuth.contains("11"));

    using Action = std::function<void(SystemMenu &, AuthPanel &)>;
    // Each row holds a name, the action to try and the exact notification detail the refusal must
    // post.
    const std::tuple<const char *, Action, const char *> paths[] = {
        {"menu switch", // the item gets selected, as by the keys or a screen reader
         [](SystemMenu &menu, AuthPanel &) { menu.tree()->setCurrentItem(menu.tree()->topLevelItem(0)->child(1)->child(0)); },
         "Switch accounts from the main window"},
        {"menu Conectar",
         [](SystemMenu &menu, AuthPanel &) {
             std::unique_ptr<QMenu> actions(menu.contextMenuFor(menu.tree()->topLevelItem(0)->child(1)->child(0)));
             actions->actions().first()->trigger();
         },
         "Switch accounts from the main window"},
        {"Accounts tab",
         [](SystemMenu &, AuthPanel &panel) {
             panel.findChild<QListWidget *>("AccountList")->setCurrentRow(1);
             for (QPushButton *b : panel.findChildren<QPushButton *>())
                 if (b->text() == "Connect to account" && b->property("variant") == "primary")
                     b->click();
         },
         "Switch accounts from the main window"},
        {"login form",
         [](SystemMenu &, AuthPanel &panel) {
             LoginForm *form = panel.loginForm();
             Q_EMIT form->brokerSearch()->brokerSelected(kBeta);
             form->loginField()->setText("12");
             form->passwordField()->setText("secret-12");
             form->submit();
         },
         "Switch accounts from the main window"},
        {"Logout", [](SystemMenu &menu, AuthPanel &) { menu.logout(); }, "Log out from the main window"},
    };
    // Each iteration builds a fresh detached window over the same storage and secrets. Its label
    // and path are those of a system-menu window opened on its own.
    for (const auto &[name, act, refusal] : paths) {
        SCOPED_TRACE(name);
        test::LogCapture log;
        // The system menu and the login tab detached into a window of their own.
        test::Window detached(&storage, QStringLiteral("window_systemMenu_1"), QStringLiteral("/window/systemMenu/systemMenu_1"), &secrets);
        AppContext &ctx = *detached.ctx;
        auto transport = std::make_shared<test::FakeTransport>();
        ctx.store<ApiLayer>().setTransport(transport);
        configureRestLayer(ctx);
        // The main window's handler would accept these credentials, so any login the detached
        // window sent would succeed and show up in the checks.
        transport->handler = main.transport->handler;
        // This counts requests whose path contains "/auth/"; a refusal must leave it at zero.
        const auto sessionRequests = [&] {
            return std::count_if(transport->requests.cbegin(), transport->requests.cend(),
                                 [](const HttpRequest &r) { return r.url.path().contains("/auth/"); });
        };
        QObject toastHost;
        ctx.notifications().attachToastHost(&toastHost);
        QStringList shown;
        // Every notification's detail is collected so the refusal text can be compared exactly.
        QObject::connect(&ctx.notifications(), &NotificationService::notificationPosted, [&](const Notification &n) { shown << n.detail; });
        auto &auth = ctx.store<AuthStore>();
        ASSERT_TRUE(auth.isAuthed());
        SystemMenu menu(ctx);
        AuthPanel panel(ctx);

        act(menu, panel);
        // The wait also ends once a session request has completed, so a wrong outcome fails
        // quickly instead of running into the timeout.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty() || (sessionRequests() > 0 && !auth.loading()); }, 10000));
        EXPECT_EQ(shown, QStringList{refusal});
        EXPECT_TRUE(log.contains("Refused"));
        EXPECT_EQ(sessionRequests(), 0);
        // Nothing looks done: the session, the account marked in the menu and what is stored stay.
        EXPECT_EQ(auth.token(), "tok-11");
        EXPECT_EQ(ctx.store<BrokerStore>().selectedBroker().value("uuid").toString(), "a");
        // After the refusal no menu item stays selected, so the menu does not show a switch that
        // did not happen.
        EXPECT_TRUE(menu.tree()->selectedItems().isEmpty());
        EXPECT_EQ(stored("auth"), storedAuth);
        EXPECT_EQ(stored("broker"), storedBroker);
        // cached() reads the value held in memory by the shared secret store, which must still be
        // the main window's token.
        EXPECT_EQ(secrets.cached(SessionSecrets::tokenKey()).value_or(QString()), "tok-11");
    }
    // After all five refusals the main window's session is unchanged.
    EXPECT_EQ(main.liveToken(), "tok-11");

    // The connection window's form still logs in: it adds the account without taking the session.
    test::Window modal(&storage, QStringLiteral("modal_1700000000000_k3j9"), QStringLiteral("/auth/connect"), &secrets);
    auto transport = std::make_shared<test::FakeTransport>();
    modal.ctx->store<ApiLayer>().setTransport(transport);
    configureRestLayer(*modal.ctx);
    transport->handler = main.transport->handler;
    ConnectModal view(*modal.ctx);
    Q_EMIT view.loginForm()->brokerSearch()->brokerSelected(kBeta);
    view.loginForm()->loginField()->setText("13");
    view.loginForm()->passwordField()->setText("secret-13");
    view.loginForm()->submit();
    // The main window's list growing to three entries (11, 12 and 13) shows it sees the account
    // the modal added.
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.ctx().store<BrokerStore>().activeBrokers().size() == 3; }, 10000));
    EXPECT_EQ(stored("auth"), storedAuth);
    EXPECT_EQ(secrets.cached(SessionSecrets::tokenKey()).value_or(QString()), "tok-11");
}

TEST(AutoLogin, TheScriptedStartFindsItsBrokerInTheDirectoryByServer)
{
    // The directory is searched by name: the host finds nothing, the whole list holds the broker.
    const QJsonObject delta{{"uuid", "d1"}, {"name", "Delta Markets"}, {"server", "delta.example:8443"}};
    // The same server in two spellings: bare host:port, and a URL with a scheme, an upper-case
    // host and a trailing slash. Both must end on broker d1.
    for (const QString &server : {QStringLiteral("delta.example:8443"), QStringLiteral("https://DELTA.example:8443/")}) {
        SCOPED_TRACE(server.toStdString());
        test::Window window(nullptr);
        AppContext &ctx = *window.ctx;
        auto transport = std::make_shared<test::FakeTransport>();
        QStringList searched;
        // Only an empty search returns the list holding Delta; any other text finds nothing, so
        // the broker can be found only through the whole list.
        transport->handler = [&](const HttpRequest &r) {
            if (r.url.path() == "/broker/search") {
                const QString text = QUrlQuery(r.url).queryItemValue("search");
                searched << text;
                return test::FakeTransport::json(200, {{"data", text.isEmpty() ? QJsonArray{delta} : QJsonArray{}}});
            }
            if (r.url.path() == "/app/auth/login")
                return test::FakeTransport::json(200, {{"data", QJsonObject{{"account", QJsonObject{{"login", "501"}}}, {"token", "tok-501"}}}});
            return test::FakeTransport::json(404, {});
        };
        ctx.store<ApiLayer>().setTransport(transport);
        configureRestLayer(ctx);
        // An earlier start that missed the directory left the account under its address.
        auto &brokers = ctx.store<BrokerStore>();
        // This placeholder entry, whose uuid is "server:" plus the server text, is replaced:
        // afterwards the only remembered broker is d1.
        brokers.addOrUpdateActiveBroker({{"uuid", "server:" + server}, {"name", "delta.example"}, {"server", server}}, "501", "pw", "old");

        test::await(autoLogin(ctx, server, "501", "pw"));
        ASSERT_TRUE(ctx.store<AuthStore>().isAuthed());
        // For both spellings the first search is the bare host "delta.example", and the second,
        // empty search fetches the whole list.
        EXPECT_EQ(searched, (QStringList{"delta.example", ""}));
        EXPECT_EQ(brokers.selectedBroker().value("name").toString(), "Delta Markets");
        ASSERT_EQ(brokers.activeBrokers().size(), 1);
        EXPECT_EQ(brokers.activeBrokers()[0].toObject().value("uuid").toString(), "d1");
    }
}

// ---- Demo accounts and the balance store ----

namespace {

/// A window with a selected broker whose server answers `/acc/...` as scripted.
struct AccountsWindow
{
    AccountsWindow()
        : window(nullptr)
    {
        ctx().store<ApiLayer>().setTransport(transport);
        configureRestLayer(ctx());
        transport->handler = [this](const HttpRequest &r) {
            // The key is the method, a space and the path without its first four characters. For
            // example, a POST to "/app/auth/login" becomes "POST /auth/login".
            const QString key = QString::fromLatin1(r.method) + " " + r.url.path().mid(4);
            // Only the latest body and query are kept per key; a later request with the same key
            // overwrites them.
            if (r.body)
                bodies[key] = QJsonDocument::fromJson(*r.body).object();
            queries[key] = QUrlQuery(r.url);
            const auto it = answers.find(key);
            // An unscripted key gets a 404 with the message "not scripted", so a missing entry
            // shows up as a failed request.
            return it == answers.end() ? test::FakeTransport::json(404, {{"message", "not scripted"}}) : it->second;
        };
        // A broker is selected but nobody is logged in; the demo login test checks isAuthed() is
        // false before "Log in now".
        ctx().store<BrokerStore>().setBroker(kAlpha);
    }
    AppContext &ctx() { return *window.ctx; }
    // Calling answer again replaces that key's response, which lets a test make a retry succeed.
    void answer(const QString &key, int status, const QJsonObject &body) { answers[key] = test::FakeTransport::json(status, body); }

    test::Window window;
    std::shared_ptr<test::FakeTransport> transport = std::make_shared<test::FakeTransport>();
    std::map<QString, HttpResponse> answers;
    std::map<QString, QJsonObject> bodies;
    std::map<QString, QUrlQuery> queries;
};

QJsonObject envelope(const QJsonValue &data)
{
    // The status and data fields the stores read from a successful answer; tests pass a raw object
    // instead when they script an error.
    return {{"statusCode", 200}, {"data", data}};
}

} // namespace

TEST(DemoForm, RulesDefaultsAndTheBodySent)
{
    AccountsWindow w;
    QStringList toasts;
    QObject host;
    w.ctx().notifications().attachToastHost(&host);
    QObject::connect(&w.ctx().notifications(), &NotificationService::notificationPosted,
                     [&](const Notification &n) { toasts << n.summary + " | " + n.detail; });
    // The demo groups fail first: an error with a retry, not an endless spinner.
    w.answer("GET /acc/trading-groups-demos", 503, {{"message", "Service unavailable"}});
    DemoForm form(w.ctx());
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.page() == "error"; }, 10000)) << form.page().toStdString();
    // The rescripted answer gives group 7; the retry fetches it again and the form opens with the
    // 1:100 leverage and 10000 deposit defaults.
    w.answer("GET /acc/trading-groups-demos", 200, envelope(QJsonArray{QJsonObject{{"id", 7}, {"name", "Demo Standard"}}}));
    form.retryButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.page() == "form"; }, 10000)) << form.page().toStdString();
    EXPECT_TRUE(form.groupSectionShown());
    EXPECT_EQ(form.leverage()->currentText(), "1:100");
    EXPECT_DOUBLE_EQ(form.deposit()->value(), 10000);

    const auto fill = [&](const char *email, const char *master, bool group) {
        form.field(DemoForm::Field::FirstName)->setText("Ana");
        form.field(DemoForm::Field::LastName)->setText("Ruiz");
        form.field(DemoForm::Field::Email)->setText(email);
        form.field(DemoForm::Field::MasterPassword)->setText(master);
        form.field(DemoForm::Field::InvestorPassword)->setText("watch1");
        // Index -1 leaves no group chosen, which gives the "Group is required" case.
        form.group()->setCurrentIndex(group ? 0 : -1);
    };
    struct Case { const char *email; const char *master; bool group; QStringList failures; };
    // An empty e-mail passes, "ana.example.com" lacks an @, and "12345" has 5 characters against a
    // minimum of 6 while "123456" passes. Each case breaks at most one rule.
    const Case cases[] = {
        {"", "secret", true, {}},
        {"ana.example.com", "secret", true, {"Invalid email"}},
        {"ana@example.com", "12345", true, {"Master password must be at least 6 characters"}},
        {"ana@example.com", "123456", false, {"Group is required"}},
    };
    for (const Case &c : cases) {
        fill(c.email, c.master, c.group);
        EXPECT_EQ(form.ruleFailures(), c.failures) << c.email << " " << c.master;
    }

    // An invalid form sends nothing.
    fill("ana.example.com", "secret", true);
    form.submit();
    EXPECT_EQ(toasts.last(), "Error | Invalid form");
    // No body recorded for the demo POST means the invalid form sent no request at all.
    EXPECT_EQ(w.bodies.count("POST /acc/accounts-demo"), 0u);

    // A valid one with the e-mail left empty goes out whole.
    w.answer("POST /acc/accounts-demo", 200,
             envelope(QJsonObject{{"id", 31}, {"login", 5009001}, {"type", "demo"}, {"balance", 25000}, {"currency", "USD"}}));
    fill("", "secret", true);
    // findData(500) picks the leverage entry whose data is 500 instead of the 1:100 default.
    form.leverage()->setCurrentIndex(form.leverage()->findData(500));
    form.deposit()->setValue(25000);
    form.submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.page() == "created"; }, 10000)) << form.page().toStdString();
    const QJsonObject sent = w.bodies["POST /acc/accounts-demo"];
    // The empty e-mail and phone go out as empty strings, group_id 7 comes from the groups answer,
    // and state and country_id are filled in by the form itself.
    EXPECT_EQ(sent, (QJsonObject{{"first_name", "Ana"}, {"last_name", "Ruiz"}, {"email", ""}, {"phone", ""}, {"state", "active"},
                                 {"leverage", 500}, {"balance", 25000}, {"group_id", 7}, {"master_password", "secret"},
                                 {"investor_password", "watch1"}, {"country_id", 48}}));
    EXPECT_EQ(toasts.last(), "Success | Account created successfully");
    EXPECT_EQ(w.ctx().store<AccountStore>().accounts().size(), 1);

    // The new account's login is shown, the account is listed, and nothing typed stays in the form.
    EXPECT_EQ(form.page(), "created");
    EXPECT_EQ(form.createdLogin(), "5009001");
    EXPECT_EQ(form.findChild<QLabel *>("DemoCreatedLogin")->text(), "Login: 5009001");
    // After creation the typed fields are emptied, and leverage, deposit and group return to their
    // defaults.
    for (auto f : {DemoForm::Field::FirstName, DemoForm::Field::LastName, DemoForm::Field::MasterPassword,
                   DemoForm::Field::InvestorPassword})
        EXPECT_TRUE(form.field(f)->text().isEmpty());
    EXPECT_EQ(form.leverage()->currentText(), "1:100");
    EXPECT_DOUBLE_EQ(form.deposit()->value(), 10000);
    EXPECT_EQ(form.group()->currentIndex(), -1);
    const QJsonArray listed = w.ctx().store<BrokerStore>().activeBrokers();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].toObject().value("uuid").toString(), "a");
    // The label is built from the created account: login 5009001, type demo and balance 25000
    // formatted as 25,000.00 with its currency.
    EXPECT_EQ(accountNodeLabel(listed[0].toObject()), "5009001 · Demo · 25,000.00 USD");

    // The server's field errors are shown; the form keeps its values.
    form.anotherButton()->click();
    EXPECT_EQ(form.page(), "form");
    fill("", "secret", true);
    // A 422 carries a per-field error list; its message "already used" must reach a toast while
    // the typed values stay.
    w.answer("POST /acc/accounts-demo", 422,
             {{"statusCode", 422}, {"message", "Validation failed"}, {"errors", QJsonArray{QJsonObject{{"field", "email"}, {"message", "already used"}}}}});
    form.submit();
    EXPECT_TRUE(QTest::qWaitFor([&] { return toasts.last().contains("already used"); }, 10000)) << toasts.last().toStdString();
    EXPECT_EQ(form.field(DemoForm::Field::FirstName)->text(), "Ana");
    // A fixed size makes the saved picture the same on every run.
    form.resize(700, 820);
    ASSERT_TRUE(form.grab().save(test::artifactPath("demo-form.png")));
}

TEST(DemoForm, LogInNowSwitchesToTheCreatedAccountAndLooksRightInLightAndDark)
{
    AccountsWindow w;
    w.answer("GET /acc/trading-groups-demos", 200, envelope(QJsonArray{QJsonObject{{"id", 7}, {"name", "Demo Standard"}}}));
    w.answer("POST /acc/accounts-demo", 200,
             envelope(QJsonObject{{"id", 31}, {"login", 5009001}, {"type", "demo"}, {"balance", 10000}, {"currency", "USD"}}));
    // This login answer carries token tok-new for the new account 5009001, which "Log in now"
    // should end on.
    w.answer("POST /auth/login", 200,
             envelope(QJsonObject{{"account", QJsonObject{{"id", 31}, {"login", 5009001}, {"type", "demo"}}}, {"token", "tok-new"}}));

    // The form as the sign-in screen shows it, in both themes, before and after the account is made.
    QWidget host;
    host.resize(1100, 820);
    auto *layout = new QVBoxLayout(&host);
    auto *panel = new AuthPanel(w.ctx(), &host);
    layout->addWidget(panel);
    QPushButton *demoEntry = nullptr;
    // The demo entry is found by its text; if several buttons match, the last one found wins.
    for (auto *b : panel->findChildren<QPushButton *>())
        if (b->text() == "Open Demo account")
            demoEntry = b;
    ASSERT_NE(demoEntry, nullptr);
    demoEntry->click();
    DemoForm *form = panel->demoForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->page() == "form"; }, 10000));
    // For each theme the host is restyled and saved as a picture. Then the pixel 12 px in from the
    // form's right edge and 4 px up from its bottom must equal that theme's background.
    const auto shoot = [&](const QString &name) {
        for (const char *id : {"light", "dark"}) {
            applyThemeToWidget(&host, *findTheme(id));
            const QImage shot = host.grab().toImage();
            ASSERT_TRUE(shot.save(test::artifactPath(QString("%1-%2.png").arg(name, id))));
            // The form sits on the card's own background, so its text reads in either theme.
            const QPoint corner = form->mapTo(&host, QPoint(form->width() - 12, form->height() - 4));
            EXPECT_EQ(shot.pixelColor(corner), findTheme(id)->colors.background) << name.toStdString() << " " << id;
        }
    };
    form->field(DemoForm::Field::FirstName)->setText("Ana");
    form->field(DemoForm::Field::LastName)->setText("Ruiz");
    form->field(DemoForm::Field::MasterPassword)->setText("secret");
    form->field(DemoForm::Field::InvestorPassword)->setText("watch1");
    form->group()->setCurrentIndex(0);
    shoot("demo-form");
    // The leverage list, open, in the dark theme.
    host.show();
    form->leverage()->showPopup();
    QWidget *popup = form->leverage()->view()->window();
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 10000));
    const QImage opened = popup->grab().toImage();
    ASSERT_TRUE(opened.save(test::artifactPath("demo-form-leverage-dark.png")));
    // The popup is sampled at the centre column near the top, in the middle and near the bottom;
    // each lightness must be under 128 of 255 in the dark theme.
    for (const int y : {1, opened.height() / 2, opened.height() - 2})
        EXPECT_LT(opened.pixelColor(opened.width() / 2, y).lightness(), 128) << "a light bar in the dark list at y " << y;
    form->leverage()->hidePopup();
    form->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->page() == "created"; }, 10000));
    shoot("demo-form-created");

    // "Log in now" logs in to the new account with the password chosen for it.
    ASSERT_FALSE(w.ctx().store<AuthStore>().isAuthed());
    form->loginNowButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.ctx().store<AuthStore>().isAuthed(); }, 10000));
    EXPECT_EQ(w.ctx().store<AuthStore>().loggedUser().login, "5009001");
    // The server gave the login as the number 5009001, but the login body sends it as the string
    // "5009001" with the master password chosen in the form.
    const QJsonObject login = w.bodies["POST /auth/login"];
    EXPECT_EQ(login.value("login"), QJsonValue("5009001"));
    EXPECT_EQ(login.value("password"), QJsonValue("secret"));
    EXPECT_EQ(w.ctx().store<BrokerStore>().selectedBroker().value("uuid").toString(), "a");

    // The account's detail has a row for each broker detail that is filled in, and none for the empty ones.
    w.ctx().store<BrokerStore>().addOrUpdateActiveBroker(
        {{"uuid", "c"}, {"name", "Gamma"}, {"server", "gamma.example"}, {"website", "https://gamma.example"}, {"email", ""}, {"phone", " "}},
        "77", "pw-77", "");
    auto *list = panel->findChild<QListWidget *>("AccountList");
    auto *rows = panel->findChild<QLabel *>("AccountDetailRows");
    ASSERT_TRUE(list && rows);
    // Row 0 is Alpha, listed when the demo account was created, and row 1 is Gamma.
    list->setCurrentRow(0);
    EXPECT_EQ(rows->text(), "Server: alpha.example");
    list->setCurrentRow(1);
    EXPECT_EQ(rows->text(), "Server: gamma.example\nWebsite: https://gamma.example");
}

TEST(BalanceStore, EveryAccountSwitchEmptiesIt)
{
    test::LogCapture log;
    AccountsWindow w;
    // Without installAccountSwitchReset nothing here would clear the balance store on
    // AccountSwitched.
    installAccountSwitchReset(w.ctx());
    w.answer("GET /acc/account/31/movements", 200,
             envelope(QJsonObject{{"items", QJsonArray{QJsonObject{{"id", 1}, {"amount", 100}}}},
                                  {"meta", QJsonObject{{"total", 41}, {"page", 3}, {"per_page", 20}, {"last_page", 3}}}}));
    auto &balance = w.ctx().store<BalanceStore>();
    // The page and per_page fields passed in become query items of the movements request.
    test::await(balance.getHistoryBalances(31, QJsonObject{{"page", 3}, {"per_page", 20}}));
    EXPECT_EQ(w.queries["GET /acc/account/31/movements"].queryItemValue("page"), "3");
    ASSERT_EQ(balance.movements().size(), 1);
    EXPECT_EQ(balance.meta().value("page").toInt(), 3);

    // A deposit reloads the movements with the operation's fields as the query.
    w.answer("POST /acc/account/31/deposit", 200, envelope(QJsonObject{{"ok", true}}));
    test::await(balance.deposit(31, QJsonObject{{"amount", 50}}));
    // The reload reuses the movements key, so queries now holds the reload's query, with amount 50
    // from the deposit.
    EXPECT_EQ(w.queries["GET /acc/account/31/movements"].queryItemValue("amount"), "50");

    // Two announcements: each reset logs its three lines once, giving counts of 2, and a reset of
    // an already empty store ends the same way.
    for (int i = 0; i < 2; ++i)
        w.ctx().bus().publish(AccountSwitched{AccountTag{"alpha.example", "11", "31"}, AccountTag{"alpha.example", "12", "32"}, "a"});
    EXPECT_TRUE(balance.movements().isEmpty());
    EXPECT_EQ(balance.meta(), (QJsonObject{{"total", 0}, {"page", 1}, {"per_page", 10}, {"last_page", 1}}));
    EXPECT_EQ(log.text().count("🔄 Resetting all account data..."), 2);
    EXPECT_EQ(log.text().count("💰 Resetting balance store..."), 2);
    EXPECT_EQ(log.text().count("✅ All account data reset complete"), 2);
}

TEST(ConnectWindow, AddsTheAccountToEveryWindowAndLeavesTheMainSessionAlone)
{
    test::LogCapture log;
    LocalStorage storage(QString{});
    SecretStore secrets(SecretStore::Mode::Memory);
    LoggedInWindow main(&storage, &secrets);
    SystemMenu menu(main.ctx());
    // The top menu node counts the remembered accounts, here 11 and 12; it must read "Cuentas (3)"
    // once the modal adds 13.
    ASSERT_EQ(menu.tree()->topLevelItem(0)->text(0), "Cuentas (2)");
    const QString storedAuth = storage.value(Store::storageKeyFor("auth")).value_or(QString());

    // The connection window: its own instance over the same storage, opened with data that is not JSON.
    test::Window modal(&storage, QStringLiteral("modal_1700000000000_k3j9"), QStringLiteral("/auth/connect?data=%7Bnot"), &secrets);
    auto transport = std::make_shared<test::FakeTransport>();
    modal.ctx->store<ApiLayer>().setTransport(transport);
    configureRestLayer(*modal.ctx);
    // Any login through the modal's transport succeeds as account 13 with tok-13.
    transport->handler = [](const HttpRequest &r) {
        if (r.url.path() != "/app/auth/login")
            return test::FakeTransport::json(404, {});
        return test::FakeTransport::json(200, {{"data", QJsonObject{{"account", QJsonObject{{"login", "13"}}}, {"token", "tok-13"}}}});
    };
    ConnectModal view(*modal.ctx);
    EXPECT_TRUE(log.contains("Error parsing modal data:"));
    ASSERT_NE(view.loginForm(), nullptr);
    // It starts on the broker the main window uses.
    EXPECT_EQ(modal.ctx->store<BrokerStore>().selectedBroker().value("uuid").toString(), "a");

    const QJsonObject gamma{{"uuid", "g"}, {"name", "Gamma"}, {"server", "gamma.example"}};
    // The login is passed as the number 13.0; the main window's entry later reads it back as the
    // string "13".
    test::await(modal.ctx->store<AuthStore>().login(QJsonObject{{"login", 13.0}, {"password", "pw-13"}}, gamma));

    // The main window's list and menu have the new account at once, with its secrets.
    const QJsonArray entries = main.ctx().store<BrokerStore>().activeBrokers();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries.last().toObject().value("login").toString(), "13");
    // The password is kept in the in-memory entry the main window sees, while the stored broker
    // value is checked below not to contain it.
    EXPECT_EQ(entries.last().toObject().value("password").toString(), "pw-13");
    EXPECT_EQ(menu.tree()->topLevelItem(0)->text(0), "Cuentas (3)");
    // Its own session, in memory and as every window starts it, is untouched.
    EXPECT_EQ(main.liveToken(), "tok-11");
    EXPECT_EQ(main.liveBroker(), "a");
    EXPECT_EQ(storage.value(Store::storageKeyFor("auth")).value_or(QString()), storedAuth);
    const QJsonObject storedBroker = QJsonDocument::fromJson(storage.value(Store::storageKeyFor("broker"))->toUtf8()).object();
    EXPECT_EQ(storedBroker.value("selectedBroker").toObject().value("uuid").toString(), "a");
    EXPECT_FALSE(storage.value(Store::storageKeyFor("broker"))->contains("pw-13")); // secrets stay out of storage
    EXPECT_EQ(secrets.cached(SessionSecrets::tokenKey()).value_or(QString()), QString()); // the session token the main window stored, not 13's
}

TEST(AccountSwitch, ADetachedWindowFollowsTheMainWindowsSession)
{
    LocalStorage storage(QString{});
    SecretStore secrets(SecretStore::Mode::Memory);
    LoggedInWindow main(&storage, &secrets);
    // Putting the main window's token in the shared secrets lets the detached window start on
    // account 11.
    test::await(secrets.write(SessionSecrets::tokenKey(), "tok-11"));
    test::Window detached(&storage, QStringLiteral("window_positions_1"), QStringLiteral("/window/positions/positions_1"), &secrets);
    AppContext &ctx = *detached.ctx;
    auto &auth = ctx.store<AuthStore>();
    ASSERT_EQ(auth.currentAccount(), (AccountTag{"alpha.example", "11", {}}));
    QStringList cleared;
    QObject holder;
    // The enrolled callback records the scope's account each time it runs, so the list shows how
    // often and for which account it was cleared.
    AccountScope::use(ctx).enrol(&holder, [&] { cleared << AccountScope::use(ctx).account().text(); });

    // The main window switches to Beta's account 12: the panel window is on it too, with its token.
    test::await(main.ctx().store<AuthStore>().login(QJsonObject{{"login", 12.0}, {"password", "secret-12"}}, kBeta));
    EXPECT_EQ(main.liveToken(), "tok-12");
    EXPECT_EQ(auth.token(), "tok-12");
    EXPECT_EQ(auth.currentAccount(), (AccountTag{"beta.example", "12", {}}));
    EXPECT_EQ(cleared, QStringList{"beta.example/12"});

    // A logout there ends it here.
    test::await(main.ctx().store<AuthStore>().logout());
    EXPECT_FALSE(auth.isAuthed());
    EXPECT_TRUE(AccountScope::use(ctx).account().isEmpty());
}
