#include "FakeTransport.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <client/accounts/AuthPanel.h>
#include <client/api/ApiRequest.h>
#include <client/session/AuthStore.h>
#include <client/session/BrokerSearch.h>
#include <client/session/BrokerStore.h>
#include <client/session/LoginForm.h>
#include <client/session/RestBinding.h>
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

#include <gtest/gtest.h>

using namespace qb;

namespace {

const QJsonObject kAlpha{{"uuid", "a"}, {"name", "Alpha"}, {"server", "alpha.example"}};
const QJsonObject kBeta{{"uuid", "b"}, {"name", "Beta"}, {"server", "beta.example"}};

/// A logged-in window on account 11 at Alpha that also remembers account 12 at Beta.
/// Logins succeed for "secret-<login>" and answer the token "tok-<login>".
struct LoggedInWindow
{
    explicit LoggedInWindow(LocalStorage *storage)
        : window(storage)
    {
        ctx().store<ApiLayer>().setTransport(transport);
        configureRestLayer(ctx());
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
        brokers.addOrUpdateActiveBroker(kBeta, "12", "secret-12", "tok-12-old");
        brokers.setBroker(kAlpha);
        ctx().store<AuthStore>().patch({{"loggedUser", QJsonObject{{"login", "11"}}}, {"token", "tok-11"}});
        ctx().bus().on("account:switched", [this](const QJsonValue &payload) {
            // Announced while the old session is still the live one.
            switches << payload.toObject().value("login").toString() + "@" + ctx().store<AuthStore>().token();
        });
    }
    AppContext &ctx() { return *window.ctx; }
    [[nodiscard]] QString liveBroker() { return ctx().store<BrokerStore>().selectedBroker().value("uuid").toString(); }
    [[nodiscard]] QString liveToken() { return ctx().store<AuthStore>().token(); }
    [[nodiscard]] QByteArray lastAuthorization()
    {
        return transport->header(int(transport->requests.size()) - 1, "Authorization");
    }

    test::Window window;
    std::shared_ptr<test::FakeTransport> transport = std::make_shared<test::FakeTransport>();
    QStringList switches;
};

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(AccountSwitch, EveryConnectPathKeepsPasswordsAndTokensOutOfStorageAndLogs)
{
    using Path = std::function<void(LoggedInWindow &, SystemMenu &, AuthPanel &)>;
    const std::pair<const char *, Path> paths[] = {
        {"menu switch",
         [](LoggedInWindow &, SystemMenu &menu, AuthPanel &) {
             menu.select(menu.tree()->topLevelItem(0)->child(1)->child(0));
         }},
        {"menu Conectar",
         [](LoggedInWindow &, SystemMenu &menu, AuthPanel &) {
             std::unique_ptr<QMenu> actions(menu.contextMenuFor(menu.tree()->topLevelItem(0)->child(1)->child(0)));
             actions->actions().first()->trigger();
         }},
        {"Accounts tab",
         [](LoggedInWindow &, SystemMenu &, AuthPanel &panel) {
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
            ASSERT_TRUE(QTest::qWaitFor([&] { return w.liveToken() == "tok-12"; }, 2000)) << name;
            EXPECT_EQ(w.liveBroker(), "b") << name;
            for (const char *secret : {"secret-11", "secret-12", "tok-11", "tok-12"})
                EXPECT_FALSE(log.contains(secret)) << name << " logged " << secret;
        }
        const QByteArray stored = fileBytes(file) + fileBytes(file + "-wal");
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
    storage.setValue("@trader/broker", R"({"selectedBroker":{"uuid":"a","server":"alpha.example","password":"pw-old","token":"tok-old"}})");
    test::Window window(&storage);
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
    back->click();
    EXPECT_EQ(w.liveBroker(), "a");
    EXPECT_TRUE(form->serverField()->text().isEmpty());
    Q_EMIT form->brokerSearch()->brokerSelected(kBeta);
    EXPECT_EQ(w.liveBroker(), "a");
    EXPECT_EQ(form->serverField()->text(), "beta.example");

    // A failed login leaves the live session whole and announces nothing.
    form->loginField()->setText("12");
    form->passwordField()->setText("wrong-1");
    form->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.ctx().store<AuthStore>().loading(); }, 2000));
    EXPECT_EQ(w.liveBroker(), "a");
    EXPECT_EQ(w.liveToken(), "tok-11");
    EXPECT_TRUE(w.switches.isEmpty());
    EXPECT_EQ(w.transport->requests.last().url.host(), "beta.example");
    EXPECT_TRUE(w.lastAuthorization().isEmpty()); // the live token never goes to another server

    // A successful one is an account switch, announced first.
    form->passwordField()->setText("secret-12");
    form->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.liveToken() == "tok-12"; }, 2000));
    EXPECT_EQ(w.switches, QStringList{"12@tok-11"});
    EXPECT_EQ(w.liveBroker(), "b");
    EXPECT_EQ(w.ctx().store<AuthStore>().loggedUser().value("login").toString(), "12");
}

TEST(AccountSwitch, MenuSwitchAnnouncesOnlyWhenTheLoginSucceeds)
{
    LoggedInWindow w(nullptr);
    SystemMenu menu(w.ctx());
    auto &brokers = w.ctx().store<BrokerStore>();
    // The stored password went stale: the switch fails and the session stays.
    brokers.addOrUpdateActiveBroker(kBeta, "12", "stale", "tok-12-old");
    menu.select(menu.tree()->topLevelItem(0)->child(1)->child(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.ctx().store<AuthStore>().loading(); }, 2000));
    EXPECT_EQ(w.liveBroker(), "a");
    EXPECT_EQ(w.liveToken(), "tok-11");
    EXPECT_TRUE(w.switches.isEmpty());

    brokers.addOrUpdateActiveBroker(kBeta, "12", "secret-12", "tok-12-old");
    menu.select(menu.tree()->topLevelItem(0)->child(1)->child(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.liveToken() == "tok-12"; }, 2000));
    EXPECT_EQ(w.switches, QStringList{"12@tok-11"});
    EXPECT_EQ(w.liveBroker(), "b");
}
