/*
 * Tests the trading client's session layer: broker directory search, the stored list of active
 * broker accounts, login and logout through AuthStore, the login form and the public-address
 * lookup. Most tests build a SessionWindow, whose fake transport answers the directory, login and
 * logout endpoints by URL path alone. Tests drive time through the window's scheduler, so debounce
 * and timeout steps land on exact milliseconds. Several tests open a second or later window over
 * the same LocalStorage and SecretStore to check what is shared, what survives a restart and what
 * stays in one window's memory. HeldDirectory replaces the transport where a test must choose when
 * each answer arrives.
 */
#include "FakeTransport.h"
#include "TestSupport.h"

#include <client/api/ApiRequest.h>
#include <client/api/RequestError.h>
#include <client/app/NotificationService.h>
#include <client/records/TradingEvents.h>
#include <client/session/AuthStore.h>
#include <client/session/BrokerSearch.h>
#include <client/session/BrokerStore.h>
#include <client/session/DetailBroker.h>
#include <client/session/DeviceInfoService.h>
#include <client/session/LoginForm.h>
#include <client/session/RestBinding.h>
#include <client/session/SessionSecrets.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>

using namespace qb;

namespace {

// Broker fixtures told apart by uuid; A's server carries a port, so it also checks that the login
// URL keeps the port.
const QJsonObject kBrokerA{{"uuid", "b-a"}, {"name", "Alpha Markets"}, {"server", "alpha.example:9443"}, {"email", "desk@alpha.example"}};
const QJsonObject kBrokerB{{"uuid", "b-b"}, {"name", "Beta FX"}, {"server", "beta.example"}};

/// A window whose network is a fake: directory answers from `directory`, logins succeed
/// for password "secret1" and fail with INVALID_CREDENTIALS otherwise.
struct SessionWindow
{
    // Installs the fake transport on the window's ApiLayer store before configureRestLayer runs,
    // then routes every request to answer(); label names the window, which only the main-window
    // test varies.
    explicit SessionWindow(LocalStorage *storage, SecretStore *sharedSecrets = nullptr, const QString &label = "main")
        : window(storage, label, "/", sharedSecrets)
    {
        ctx().store<ApiLayer>().setTransport(transport);
        configureRestLayer(ctx());
        // The handler captures this, so a SessionWindow must stay where it was built; a copy would
        // answer through the original's directory and logoutFails.
        transport->handler = [this](const HttpRequest &r) { return answer(r); };
    }

    AppContext &ctx() { return *window.ctx; }

    // Dispatches on the URL path only, ignoring method and host. A login with password "secret1"
    // and login 1001 returns token "tok-1001" and account id 42; a wrong password still gets HTTP
    // 200, with statusCode INVALID_CREDENTIALS in the body, so the client has to read the body to
    // see the refusal. Unknown paths get 404.
    HttpResponse answer(const HttpRequest &r)
    {
        const QString path = r.url.path();
        if (path == "/broker/search")
            return test::FakeTransport::json(200, {{"data", directory}});
        if (path == "/app/auth/login") {
            // Dereferences the body unchecked, so every login request reaching this fake must
            // carry one.
            const QJsonObject body = QJsonDocument::fromJson(*r.body).object();
            if (body.value("password").toString() != "secret1")
                return test::FakeTransport::json(200, {{"statusCode", "INVALID_CREDENTIALS"}});
            return test::FakeTransport::json(200, {{"statusCode", 200},
                                                   {"data", QJsonObject{{"account", QJsonObject{{"id", 42}, {"login", body.value("login")}, {"type", "demo"},
                                                                                                 {"balance", "25000.5"}, {"currency", "USD"}}},
                                                                        {"token", "tok-" + body.value("login").toString()},
                                                                        {"roles", QJsonArray{"trader"}},
                                                                        {"permissions", QJsonArray{QJsonObject{{"action", "read"}, {"object", "positions"}}}},
                                                                        {"logged_with", "password"}}}});
        }
        // logoutFails turns logout into a 500, letting a test check that local logout still
        // completes.
        if (path == "/app/acc/auth/logout")
            return logoutFails ? test::FakeTransport::json(500, {{"message", "down"}}) : test::FakeTransport::json(200, {{"data", true}});
        return test::FakeTransport::json(404, {{"message", "unknown"}});
    }

    // The login text becomes a number because the store takes a numeric login; 12345.0 is sent on
    // as the string "12345". test::await rethrows a failed login as RequestError, which the
    // failure test catches.
    void login(const QString &loginText, const QString &password = "secret1")
    {
        test::await(ctx().store<AuthStore>().login({{"login", loginText.toDouble()}, {"password", password}}));
    }

    test::Window window;
    std::shared_ptr<test::FakeTransport> transport = std::make_shared<test::FakeTransport>();
    // Every search answers with both brokers unless a test replaces this array.
    QJsonArray directory{kBrokerA, kBrokerB};
    bool logoutFails = false;
};

// The returned path lies inside dir, so dir must outlive any LocalStorage opened on it.
QString tempDb(QTemporaryDir &dir)
{
    return dir.filePath("storage.sqlite");
}

} // namespace

// Trace: "al" (two characters) sends nothing even after 1000 ms. "alp" sets loading at once, and
// the request leaves exactly 400 ms after the last keystroke: nothing at 399, one request at 400,
// with search=alp and limit=10.
TEST(BrokerSearch, SearchesAsYouTypeAfterQuietTime)
{
    SessionWindow w(nullptr);
    auto &brokers = w.ctx().store<BrokerStore>();
    brokers.searchAsYouType("al");
    w.window.scheduler->advance(1000);
    EXPECT_TRUE(w.transport->requests.isEmpty());

    brokers.searchAsYouType("alp");
    EXPECT_TRUE(brokers.loading()); // at once, so the list shows it is searching
    w.window.scheduler->advance(399);
    EXPECT_TRUE(w.transport->requests.isEmpty());
    w.window.scheduler->advance(1);
    ASSERT_EQ(w.transport->requests.size(), 1);
    const QUrlQuery query(w.transport->requests[0].url);
    EXPECT_EQ(query.queryItemValue("search"), "alp");
    EXPECT_EQ(query.queryItemValue("limit"), "10");
    // Directory searches go out without a bearer token.
    EXPECT_TRUE(w.transport->header(0, "Authorization").isEmpty());
    EXPECT_EQ(brokers.brokers().size(), 2);
    EXPECT_FALSE(brokers.loading());

    // Fewer than three characters empties the results without a request.
    brokers.searchAsYouType("al");
    EXPECT_TRUE(brokers.brokers().isEmpty());
    w.window.scheduler->advance(1000);
    EXPECT_EQ(w.transport->requests.size(), 1);

    // A failing directory leaves an empty list and a message.
    w.transport->handler = [](const HttpRequest &) { return HttpResponse{0, {}, "Connection refused"}; };
    brokers.searchAsYouType("bet");
    w.window.scheduler->advance(400);
    EXPECT_TRUE(brokers.brokers().isEmpty());
    EXPECT_EQ(brokers.error(), "Connection refused");
    EXPECT_FALSE(brokers.loading());
}

/// A directory that answers each search only when told, as a slow one would.
class HeldDirectory final : public HttpTransport
{
public:
    // Each search waits on its own single-shot timer, kept in gates under the search text, and
    // resumes only when answer() starts that timer. A repeated text would replace the earlier gate
    // in the hash, so a test's queries must differ. The reply holds one broker named after the
    // query, so a test can tell which answer landed.
    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        const QString text = QUrlQuery(request.url).queryItemValue("search");
        auto gate = std::make_shared<QTimer>();
        gate->setSingleShot(true);
        gates.insert(text, gate);
        auto opened = qCoro(gate.get(), &QTimer::timeout);
        co_await std::move(opened);
        answered.insert(text);
        co_return test::FakeTransport::json(200, {{"data", QJsonArray{QJsonObject{{"uuid", text}, {"name", text}}}}});
    }
    void answer(const QString &text)
    {
        // start(0) fires on the next turn of the event loop, and qWaitFor spins events until the
        // coroutine records the answer, for up to 10 s. Call this only for a text already sent,
        // since gates.value returns an empty pointer otherwise.
        gates.value(text)->start(0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered.contains(text); }, 10000)) << text.toStdString();
    }
    QHash<QString, std::shared_ptr<QTimer>> gates;
    QSet<QString> answered;
};

// Checks that a search in flight neither disables the field nor swallows keys, and that a late
// answer to an older query is dropped.
TEST(BrokerSearch, TypingNeverLosesKeysAndTheNewestQueryWins)
{
    test::Window window(nullptr);
    auto directory = std::make_shared<HeldDirectory>();
    window.ctx->store<ApiLayer>().setTransport(directory);
    BrokerSearch search(*window.ctx);
    search.show();
    auto &brokers = window.ctx->store<BrokerStore>();

    // Keys typed at a normal pace while a search is under way all arrive.
    QTest::keyClicks(search.searchField(), "Moc");
    // Loading shows on the first key, yet the field stays enabled so typing is never blocked.
    EXPECT_TRUE(brokers.loading());
    EXPECT_TRUE(search.searchField()->isEnabled());
    window.scheduler->advance(400);
    ASSERT_TRUE(directory->gates.contains("Moc"));
    // "Moc" is still held here, and these keys must land on top of it.
    QTest::keyClicks(search.searchField(), "k Broker");
    EXPECT_EQ(search.searchField()->text(), "Mock Broker");
    search.resize(520, 360);
    // Saves a screenshot of the typing state as a test artifact.
    ASSERT_TRUE(search.grab().save(test::artifactPath("broker-search-typing.png")));
    window.scheduler->advance(400);
    ASSERT_TRUE(directory->gates.contains("Mock Broker"));

    // The older query answering last does not replace the newer one's list.
    directory->answer("Mock Broker");
    ASSERT_EQ(brokers.brokers().size(), 1);
    EXPECT_EQ(brokers.brokers()[0].toObject().value("name").toString(), "Mock Broker");
    EXPECT_FALSE(brokers.loading());
    // "Moc" answers after "Mock Broker"; the list must still show the newer result, so the store
    // discards answers to queries that are no longer current.
    directory->answer("Moc");
    EXPECT_EQ(brokers.brokers()[0].toObject().value("name").toString(), "Mock Broker");
}

TEST(BrokerSearch, ScreenReaderNamesAndPicksABrokerCard)
{
    test::Window window(nullptr);
    BrokerSearch search(*window.ctx);
    QSignalSpy picked(&search, &BrokerSearch::brokerSelected);
    // Setting the "brokers" key directly renders a DetailBroker card without any request.
    window.ctx->store<BrokerStore>().set("brokers", QJsonArray{kBrokerA});
    auto *card = search.findChild<DetailBroker *>();
    ASSERT_NE(card, nullptr);

    // The card must present itself as a button named after the broker. Its press action must emit
    // brokerSelected with the broker object, here uuid "b-a".
    QAccessibleInterface *cardUi = QAccessible::queryAccessibleInterface(card);
    ASSERT_NE(cardUi, nullptr);
    EXPECT_EQ(cardUi->role(), QAccessible::Button);
    EXPECT_EQ(cardUi->text(QAccessible::Name), "Alpha Markets");
    ASSERT_NE(cardUi->actionInterface(), nullptr);
    ASSERT_TRUE(cardUi->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    cardUi->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0][0].toJsonObject().value("uuid").toString(), "b-a");

    // The icon-only clear button has a name; the results area is no Tab stop of its own.
    auto *clear = search.searchField()->findChild<QToolButton *>();
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(clear)->text(QAccessible::Name), "Clear search");
    auto *results = search.findChild<QScrollArea *>();
    ASSERT_NE(results, nullptr);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(results)->state().focusable);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(results)->text(QAccessible::Name).isEmpty());
}

// Entries are keyed by broker uuid and login. Trace: the four calls give A/1001, B/1001 and
// A/1002, and the fourth replaces A/1001's token with tok-one-9 at index 0. An empty broker adds
// nothing, which leaves three entries.
TEST(BrokerStore, ActiveAccountsUpsertInPlaceAndKeepSecretsOutOfStorage)
{
    QTemporaryDir dir;
    LocalStorage storage(tempDb(dir));
    SessionWindow w(&storage);
    auto &brokers = w.ctx().store<BrokerStore>();
    brokers.addOrUpdateActiveBroker(kBrokerA, "1001", "pw-one-1", "tok-one-1");
    brokers.addOrUpdateActiveBroker(kBrokerB, "1001", "pw-two-2", "tok-two-2");
    brokers.addOrUpdateActiveBroker(kBrokerA, "1002", "pw-three", "tok-three");
    brokers.addOrUpdateActiveBroker(kBrokerA, "1001", "pw-one-9", "tok-one-9");
    brokers.addOrUpdateActiveBroker({}, "1003", "x", "y"); // no broker: nothing

    const QJsonArray entries = brokers.activeBrokers();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].toObject().value("uuid").toString(), "b-a");
    EXPECT_EQ(entries[0].toObject().value("token").toString(), "tok-one-9"); // updated where it stood
    EXPECT_EQ(entries[1].toObject().value("uuid").toString(), "b-b");
    EXPECT_EQ(entries[2].toObject().value("login").toString(), "1002");

    // The prefixes match both the old and the new secret values, so no password or token, current
    // or replaced, may appear in the stored JSON; they live in the window's secret cache under
    // per-broker, per-login keys.
    const QString stored = *storage.value("@trader/broker");
    for (const char *secret : {"pw-one", "tok-one", "pw-two", "tok-two", "pw-three", "tok-three"})
        EXPECT_FALSE(stored.contains(secret)) << secret;
    EXPECT_EQ(w.window.secrets.cached(SessionSecrets::brokerTokenKey("b-a", "1001")), std::optional<QString>("tok-one-9"));

    // Removing an account drops its list entry and its stored password.
    brokers.removeActiveBroker("b-b", "1001");
    EXPECT_EQ(brokers.activeBrokers().size(), 2);
    EXPECT_EQ(w.window.secrets.cached(SessionSecrets::brokerPasswordKey("b-b", "1001")), std::nullopt);
}

// Window a reads the empty list before b writes, then writes its own account. Two stored entries
// prove that a merges with storage rather than overwriting it from its stale copy.
TEST(BrokerStore, TwoWindowsNeverDropEachOthersAccounts)
{
    QTemporaryDir dir;
    LocalStorage storage(tempDb(dir));
    SessionWindow a(&storage), b(&storage);
    a.ctx().store<BrokerStore>(); // both read the (empty) list first
    b.ctx().store<BrokerStore>().addOrUpdateActiveBroker(kBrokerB, "2001", "pw-b-2001", "tok-b");
    a.ctx().store<BrokerStore>().addOrUpdateActiveBroker(kBrokerA, "1001", "pw-a-1001", "tok-a");

    const auto stored = QJsonDocument::fromJson(storage.value("@trader/broker")->toUtf8()).object().value("activeBrokers").toArray();
    EXPECT_EQ(stored.size(), 2);
    EXPECT_EQ(b.ctx().store<BrokerStore>().activeBrokers().size(), 2);

    // A window starting afterwards (a restart) gets the list, the selection and an unlocked search.
    a.ctx().store<BrokerStore>().setBroker(kBrokerA);
    a.ctx().store<BrokerStore>().searchAsYouType("alph");
    SessionWindow later(&storage);
    auto &restored = later.ctx().store<BrokerStore>();
    EXPECT_EQ(restored.activeBrokers().size(), 2);
    EXPECT_EQ(restored.selectedBroker().value("uuid").toString(), "b-a");
    EXPECT_FALSE(restored.loading());
}

TEST(AuthStore, LoginBodySessionAndActiveAccount)
{
    QTemporaryDir dir;
    LocalStorage storage(tempDb(dir));
    // A shared in-memory secret store, so the later window below can find the token this one
    // saved.
    SecretStore processSecrets(SecretStore::Mode::Memory);
    SessionWindow w(&storage, &processSecrets);
    auto &auth = w.ctx().store<AuthStore>();
    w.ctx().store<BrokerStore>().setBroker(kBrokerA);
    test::await(auth.login({{"login", 12345.0}, {"password", "secret1"}, {"server", "alpha.example:9443"},
                            {"meta", QJsonObject{{"ip", QJsonValue::Null}, {"hostname", "desk"}}}}));

    ASSERT_EQ(w.transport->requests.size(), 1);
    const HttpRequest &r = w.transport->requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.url.toString(), "https://alpha.example:9443/app/auth/login");
    EXPECT_EQ(w.transport->header(0, "X-App-Variant"), "trader");
    const QJsonObject body = QJsonDocument::fromJson(*r.body).object();
    EXPECT_EQ(body.value("login"), QJsonValue("12345"));
    EXPECT_EQ(body.value("server").toString(), "alpha.example:9443");
    EXPECT_EQ(body.value("meta").toObject(), (QJsonObject{{"ip", QJsonValue::Null}, {"hostname", "desk"}, {"application", "trader"}}));

    EXPECT_TRUE(auth.isAuthed());
    EXPECT_EQ(auth.token(), "tok-12345");
    EXPECT_TRUE(auth.hasRole("trader"));
    // Only the single permission the fake grants, read on positions, is allowed; another object or
    // action is refused.
    EXPECT_TRUE(auth.can("read", "positions"));
    EXPECT_FALSE(auth.can("read", "orders"));
    EXPECT_FALSE(auth.can("write", "positions"));
    const QJsonArray active = w.ctx().store<BrokerStore>().activeBrokers();
    ASSERT_EQ(active.size(), 1);
    EXPECT_EQ(active[0].toObject().value("login"), QJsonValue("12345"));
    // The accounts list names the account's type and balance as the login answer gave them.
    EXPECT_EQ(active[0].toObject().value("accountType"), QJsonValue("Demo"));
    EXPECT_EQ(active[0].toObject().value("accountBalance"), QJsonValue(25000.5));
    EXPECT_EQ(active[0].toObject().value("accountCurrency"), QJsonValue("USD"));

    // The token reaches requests but never local storage.
    QFile file(tempDb(dir));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("tok-12345"));
    for (const auto &key : storage.keys())
        EXPECT_FALSE(storage.value(key)->contains("tok-12345")) << key.toStdString();

    // A window opened later starts logged in on the same server, before any request.
    SessionWindow later(&storage, &processSecrets);
    EXPECT_TRUE(later.ctx().store<AuthStore>().isAuthed());
    EXPECT_EQ(later.ctx().store<AuthStore>().loggedUser().id, "42");
    EXPECT_EQ(later.ctx().store<BrokerStore>().activeBrokers()[0].toObject().value("password").toString(), "secret1");
    EXPECT_TRUE(later.transport->requests.isEmpty());
}

TEST(AuthStore, FailuresAndLogout)
{
    SessionWindow w(nullptr);
    auto &auth = w.ctx().store<AuthStore>();
    // With no broker selected, login throws before any request is sent.
    try {
        w.login("1001");
        FAIL() << "no broker is selected";
    } catch (const RequestError &e) {
        EXPECT_EQ(e.message(), "No broker selected for login.");
    }
    EXPECT_TRUE(w.transport->requests.isEmpty());

    w.ctx().store<BrokerStore>().setBroker(kBrokerA);
    w.login("1001");
    // The refusal throws and leaves the server's message in error(). Loading is cleared, and the
    // earlier tok-1001 session stays.
    EXPECT_THROW(w.login("1002", "wrong-pw"), RequestError);
    EXPECT_EQ(auth.error(), "Credenciales inválidas. Verifica tu usuario y contraseña");
    EXPECT_FALSE(auth.loading());
    EXPECT_EQ(auth.token(), "tok-1001"); // the earlier session stays

    // The server fails the logout, yet the request still carries the old bearer token, and the
    // session, roles included, is cleared locally while known accounts stay.
    w.logoutFails = true;
    const int before = int(w.transport->requests.size());
    test::await(auth.logout());
    EXPECT_EQ(w.transport->requests.size(), before + 1);
    EXPECT_EQ(w.transport->header(before, "Authorization"), "Bearer tok-1001");
    EXPECT_FALSE(auth.isAuthed());
    EXPECT_TRUE(auth.roles().isEmpty());
    EXPECT_EQ(w.ctx().store<BrokerStore>().activeBrokers().size(), 1); // accounts stay known

    test::await(auth.logout()); // no token: nothing is sent
    EXPECT_EQ(w.transport->requests.size(), before + 1);
}

// Each label gets fresh storage and secrets, so the three cases cannot affect one another.
TEST(AuthStore, OnlyTheMainWindowWritesTheStoredSessionAndToken)
{
    // A detached panel's window and a connection window, over the same storage and credential
    // store as the main window, switch and log out in memory only; the main window writes.
    for (const QString label : {"main", "window_systemMenu_1", "modal_1700000000000_k3j9"}) {
        SCOPED_TRACE(label.toStdString());
        const bool owner = label == "main";
        LocalStorage storage(QString{});
        SecretStore secrets(SecretStore::Mode::Memory);
        {
            SessionWindow first(&storage, &secrets);
            first.ctx().store<BrokerStore>().setBroker(kBrokerA);
            first.login("1001");
        }
        const auto storedLogin = [&] {
            const QJsonObject auth = QJsonDocument::fromJson(storage.value("@trader/auth").value_or("{}").toUtf8()).object();
            return auth.value("loggedUser").toObject().value("login").toVariant().toString();
        };
        const auto storedBroker = [&] {
            const QJsonObject broker = QJsonDocument::fromJson(storage.value("@trader/broker").value_or("{}").toUtf8()).object();
            return broker.value("selectedBroker").toObject().value("uuid").toString();
        };
        const auto storedToken = [&] { return secrets.cached(SessionSecrets::tokenKey()).value_or(QString()); };
        ASSERT_EQ(storedLogin(), "1001");
        ASSERT_EQ(storedToken(), "tok-1001");

        // The window under test shares the first window's storage and secret store but carries
        // this iteration's label.
        SessionWindow w(&storage, &secrets, label);
        auto &auth = w.ctx().store<AuthStore>();
        ASSERT_TRUE(auth.isAuthed()); // every window starts on the stored session
        // Logs in with kBrokerB passed directly, without selecting it first.
        test::await(auth.login({{"login", 2002.0}, {"password", "secret1"}}, kBrokerB));
        EXPECT_EQ(auth.token(), "tok-2002");
        // Only the main window rewrites the stored user, broker and token; other windows keep the
        // switch in memory.
        EXPECT_EQ(storedLogin(), owner ? "2002" : "1001");
        EXPECT_EQ(storedBroker(), owner ? "b-b" : "b-a");
        EXPECT_EQ(storedToken(), owner ? "tok-2002" : "tok-1001");
        // The account joins the shared list from any window.
        EXPECT_EQ(QJsonDocument::fromJson(storage.value("@trader/broker")->toUtf8()).object().value("activeBrokers").toArray().size(), 2);

        test::await(auth.logout());
        // Lets queued work finish before the stored values are read.
        QCoreApplication::processEvents();
        EXPECT_FALSE(auth.isAuthed());
        EXPECT_EQ(storedLogin(), owner ? "" : "1001");
        EXPECT_EQ(storedToken(), owner ? "" : "tok-1001");

        // What the next start opens on.
        SessionWindow next(&storage, &secrets);
        EXPECT_EQ(next.ctx().store<AuthStore>().isAuthed(), !owner);
        EXPECT_EQ(next.ctx().store<BrokerStore>().selectedBroker().value("uuid").toString(), owner ? "b-b" : "b-a");
    }
}

// Checks the form's broker step, its validation against its submit button, the request body, the
// AccountConnected event and loggedIn, with notifications captured as text.
TEST(LoginForm, ValidationSubmitStateAndConnectedEvent)
{
    SessionWindow w(nullptr);
    QObject toastHost;
    auto &toasts = w.ctx().notifications();
    toasts.attachToastHost(&toastHost);
    QStringList shown;
    // Records each notification's detail text so the test can assert on what the user was shown.
    QObject::connect(&toasts, &NotificationService::notificationPosted, [&](const Notification &n) { shown << n.detail; });
    QList<AccountConnected> connected;
    QObject listener;
    w.ctx().bus().subscribe<AccountConnected>(&listener, [&](const AccountConnected &e) { connected << e; });

    // The meta object passed here reaches the login body.
    LoginForm form(w.ctx(), QJsonObject{{"ip", "203.0.113.9"}});
    int loggedIn = 0;
    QObject::connect(&form, &LoginForm::loggedIn, [&] { ++loggedIn; });
    // The broker search shows until a broker is chosen; then it hides and the server field is
    // filled in read-only.
    EXPECT_TRUE(form.brokerSearch()->isVisibleTo(&form));
    w.ctx().store<BrokerStore>().setBroker(kBrokerA);
    EXPECT_FALSE(form.brokerSearch()->isVisibleTo(&form));
    EXPECT_EQ(form.serverField()->text(), "alpha.example:9443");
    EXPECT_TRUE(form.serverField()->isReadOnly());

    form.loginField()->setText("1001");
    form.passwordField()->setText("      "); // six blanks pass the rule but not the button
    EXPECT_FALSE(form.submitButton()->isEnabled());
    // Five characters enable the button but fail validation, which posts "Invalid form data" and
    // sends nothing, while six blanks pass validation but leave the button disabled. The button
    // and the rule check different things.
    form.passwordField()->setText("12345");
    EXPECT_TRUE(form.submitButton()->isEnabled());
    form.submit();
    EXPECT_EQ(shown, QStringList{"Invalid form data"});
    EXPECT_TRUE(w.transport->requests.isEmpty());

    form.passwordField()->setText("secret1");
    // A successful submit publishes exactly one AccountConnected, carrying login, server and
    // broker uuid, and emits loggedIn once.
    form.submit();
    ASSERT_EQ(w.transport->requests.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(*w.transport->requests[0].body).object();
    EXPECT_EQ(body.value("meta").toObject().value("ip").toString(), "203.0.113.9");
    ASSERT_EQ(connected.size(), 1);
    EXPECT_EQ(connected[0].account.login, "1001");
    EXPECT_EQ(connected[0].account.server, "alpha.example:9443"); // the account is its server and login
    EXPECT_EQ(connected[0].brokerUuid, "b-a");
    EXPECT_EQ(loggedIn, 1);

    // A refused login shows the server's message.
    form.passwordField()->setText("wrong-pw");
    // A refused login posts the server's message and does not emit loggedIn again.
    form.submit();
    EXPECT_EQ(shown.last(), "Credenciales inválidas. Verifica tu usuario y contraseña");
    EXPECT_EQ(loggedIn, 1);
}

TEST(DeviceInfo, ALoginWaitsForThePublicAddressTwoSecondsAtMost)
{
    test::Window window(nullptr);
    // No gate is ever opened, so the address lookup never answers.
    auto directory = std::make_shared<HeldDirectory>(); // holds the address lookup too
    window.ctx->store<ApiLayer>().setTransport(directory);
    DeviceInfoService device(*window.ctx);
    // The outer optional records whether the wait finished at all; the inner one records whether
    // an address came back.
    std::optional<std::optional<QString>> got;
    // The coroutine starts at once and runs until it waits on the lookup.
    [](DeviceInfoService &d, std::optional<std::optional<QString>> &out) -> QCoro::Task<> {
        auto ip = co_await d.getPublicIPWithin();
        out = ip;
    }(device, got);
    // One millisecond short of kLoginIpWaitMs nothing has resolved. The final millisecond ends the
    // wait with no address, and processEvents lets the resumed coroutine store its result.
    window.scheduler->advance(DeviceInfoService::kLoginIpWaitMs - 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(got.has_value());
    window.scheduler->advance(1);
    QCoreApplication::processEvents();
    ASSERT_TRUE(got.has_value());
    EXPECT_FALSE(got->has_value()); // sent without it
}
