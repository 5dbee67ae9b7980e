// Accounts, demo accounts and balance movements; restart persistence; fault injection.
#include "SimFixture.h"

#include <QFile>
#include <QProcess>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

// An empty subclass, so these tests run under their own suite name on SimFixture.
class SimAccounts : public SimFixture
{
};

// A demo-account form whose group_id is null and must be filled in by the caller. Tests change
// single fields to make it invalid.
QJsonObject demoForm(const QString &email)
{
    return QJsonObject{{QStringLiteral("first_name"), QStringLiteral("Ana")},
                       {QStringLiteral("last_name"), QStringLiteral("Lopez")},
                       {QStringLiteral("email"), email},
                       {QStringLiteral("phone"), QStringLiteral("+34 600 000 000")},
                       {QStringLiteral("state"), QStringLiteral("active")},
                       {QStringLiteral("leverage"), 200},
                       {QStringLiteral("balance"), 15000},
                       {QStringLiteral("group_id"), QJsonValue()},
                       {QStringLiteral("master_password"), QStringLiteral("Secret#1")},
                       {QStringLiteral("investor_password"), QStringLiteral("Viewer#1")},
                       {QStringLiteral("country_id"), 48}};
}

TEST_F(SimAccounts, DemoAccountIsCreatedAndCanLogIn)
{
    // Offered on the sign-in screen: no token needed for the groups or the creation.
    const HttpResult groups = http->get(QStringLiteral("/app/acc/trading-groups-demos"));
    ASSERT_EQ(groups.status, 200);
    // The unauthenticated demo list is a bare array, unlike the authenticated trading-groups
    // answer below, which nests its list under data.
    ASSERT_TRUE(groups.data().isArray()) << "a plain list";
    ASSERT_FALSE(groups.data().toArray().isEmpty());
    for (const QJsonValue &g : groups.data().toArray()) {
        EXPECT_TRUE(g.toObject().value(QStringLiteral("is_demo")).toBool());
        EXPECT_FALSE(g.toObject().value(QStringLiteral("name")).toString().isEmpty());
    }
    // The first demo group's id goes into the valid form.
    const int groupId = groups.data().toArray().first().toObject().value(QStringLiteral("id")).toInt();

    // Four problems at once: a malformed email, a short master password, leverage 33 and the null
    // group_id. Each must be reported by field name in one 422 answer.
    QJsonObject bad = demoForm(QStringLiteral("no-at-sign"));
    bad.insert(QStringLiteral("master_password"), QStringLiteral("12345"));
    bad.insert(QStringLiteral("leverage"), 33);
    const HttpResult refused = http->post(QStringLiteral("/app/acc/accounts-demo"), bad);
    EXPECT_EQ(refused.status, 422);
    QStringList fields;
    for (const QJsonValue &e : refused.object().value(QStringLiteral("errors")).toArray())
        fields << e.toObject().value(QStringLiteral("field")).toString();
    for (const char *f : {"email", "master_password", "leverage", "group_id"})
        EXPECT_TRUE(fields.contains(QLatin1String(f))) << f << " in " << fields.join(QLatin1Char(',')).toStdString();

    // An empty email is accepted here; only a malformed one was refused above.
    QJsonObject form = demoForm(QString());
    form.insert(QStringLiteral("group_id"), groupId);
    const HttpResult created = http->post(QStringLiteral("/app/acc/accounts-demo"), form);
    ASSERT_EQ(created.status, 201) << created.raw.constData();
    const QJsonObject account = created.data().toObject();
    EXPECT_TRUE(account.value(QStringLiteral("is_demo")).toBool());
    EXPECT_DOUBLE_EQ(account.value(QStringLiteral("balance")).toDouble(), 15000);
    EXPECT_EQ(account.value(QStringLiteral("leverage")).toInt(), 200);
    // The raw response must not echo the master password anywhere.
    EXPECT_FALSE(created.raw.contains("Secret#1"));
    // login comes back as a JSON number and is turned into text for the login call.
    const QString login = QString::number(account.value(QStringLiteral("login")).toInteger());

    const QJsonObject session = http->login(login, QStringLiteral("Secret#1"));
    // The session opened with the new password must belong to the account just created.
    EXPECT_EQ(accountIdOf(session), account.value(QStringLiteral("id")).toInteger());
    // Submitting the same form again makes a further account.
    const HttpResult second = http->post(QStringLiteral("/app/acc/accounts-demo"), form);
    ASSERT_EQ(second.status, 201);
    EXPECT_NE(second.data().toObject().value(QStringLiteral("login")), account.value(QStringLiteral("login")));
}

// Uses seed account 2, the second account of holder 0, so the list checks below can find both of
// that holder's accounts.
TEST_F(SimAccounts, BalanceMovementsAndAccountLists)
{
    const QJsonObject login = loginSeed(2);
    const QString token = tokenOf(login);
    const qint64 id = accountIdOf(login);
    // start is the balance reported at login, before any movement made by this test.
    const double start = login.value(QStringLiteral("account")).toObject().value(QStringLiteral("balance")).toDouble();
    const QString acc = QStringLiteral("/app/acc/account/%1").arg(id);

    // Deposit 1000, withdraw 250.5, assign credit 500. The balance must then be start + 749.5, and
    // credit exactly 500, since credit is not added to balance.
    ASSERT_EQ(http->post(acc + QStringLiteral("/deposit"), QJsonObject{{QStringLiteral("amount"), 1000}, {QStringLiteral("comment"), QStringLiteral("top up")}}, token).status, 200);
    ASSERT_EQ(http->post(acc + QStringLiteral("/withdraw"), QJsonObject{{QStringLiteral("amount"), 250.5}}, token).status, 200);
    ASSERT_EQ(http->post(acc + QStringLiteral("/assign-credit"), QJsonObject{{QStringLiteral("amount"), 500}}, token).status, 200);
    // A withdrawal of 1e6, above the balance, is refused with 422 and an error text, and leaves
    // the balance checked below unchanged.
    const HttpResult tooMuch = http->post(acc + QStringLiteral("/withdraw"), QJsonObject{{QStringLiteral("amount"), 1e6}}, token);
    EXPECT_EQ(tooMuch.status, 422);
    EXPECT_FALSE(tooMuch.object().value(QStringLiteral("error")).toString().isEmpty());
    // A text amount, zero and null are each refused as a deposit.
    for (const QJsonValue &amount : {QJsonValue(QStringLiteral("lots")), QJsonValue(0), QJsonValue()})
        EXPECT_EQ(http->post(acc + QStringLiteral("/deposit"), QJsonObject{{QStringLiteral("amount"), amount}}, token).status, 422);

    const HttpResult details = http->get(acc, token);
    EXPECT_DOUBLE_EQ(details.data().toObject().value(QStringLiteral("balance")).toDouble(), start + 1000 - 250.5);
    EXPECT_DOUBLE_EQ(details.data().toObject().value(QStringLiteral("credit")).toDouble(), 500);

    // Page 1 with two per page must hold the two newest movements, credit then withdraw, with the
    // withdrawal stored as a negative amount.
    const HttpResult moves = http->get(acc + QStringLiteral("/movements?page=1&per_page=2"), token);
    ASSERT_EQ(moves.status, 200);
    const QJsonArray items = moves.data().toObject().value(QStringLiteral("items")).toArray();
    const QJsonObject meta = moves.data().toObject().value(QStringLiteral("meta")).toObject();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].toObject().value(QStringLiteral("type")).toString(), QStringLiteral("credit")) << "newest first";
    EXPECT_EQ(items[1].toObject().value(QStringLiteral("type")).toString(), QStringLiteral("withdraw"));
    EXPECT_DOUBLE_EQ(items[1].toObject().value(QStringLiteral("amount")).toDouble(), -250.5);
    EXPECT_GE(meta.value(QStringLiteral("total")).toInt(), 4);
    EXPECT_EQ(meta.value(QStringLiteral("per_page")).toInt(), 2);
    // last_page is total divided by 2 rounded up, e.g. total 5 gives (5 + 1) / 2 = 3.
    EXPECT_EQ(meta.value(QStringLiteral("last_page")).toInt(), (meta.value(QStringLiteral("total")).toInt() + 1) / 2);

    // The holder's accounts are listed together; another holder's are not.
    const HttpResult list = http->get(QStringLiteral("/app/acc/account?page=1&per_page=10"), token);
    QStringList logins;
    for (const QJsonValue &v : list.data().toObject().value(QStringLiteral("items")).toArray())
        logins << QString::number(v.toObject().value(QStringLiteral("login")).toInteger());
    // Seed accounts 0 and 2 share a holder, so both must be listed; account 1 belongs to another
    // holder.
    EXPECT_TRUE(logins.contains(seedAccounts().at(0).login) && logins.contains(seedAccounts().at(2).login)) << logins.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(logins.contains(seedAccounts().at(1).login));
    // Another holder's account is reported as not found rather than forbidden.
    EXPECT_EQ(http->get(QStringLiteral("/app/acc/accounts-find?login=") + seedAccounts().at(1).login, token).status, 404);
    EXPECT_EQ(http->get(QStringLiteral("/app/acc/accounts-find?login=") + seedAccounts().at(0).login, token).status, 200);

    const HttpResult groups = http->get(QStringLiteral("/app/acc/trading-groups"), token);
    ASSERT_EQ(groups.status, 200);
    EXPECT_TRUE(groups.data().toObject().value(QStringLiteral("data")).isArray()) << "trading groups come as {data}";
    // Only managers change trading groups.
    EXPECT_EQ(http->post(QStringLiteral("/app/acc/trading-groups"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Mine")}}, token).status, 403);
}

// Runs three sims, one after another, on the same folder. The first creates state. The second
// checks that the CA file, the session, the open position, the balance and order idempotency
// survive. The third starts with --reset and checks that session and positions are gone. Each
// block ends before the next starts, so only one sim uses the folder at a time.
TEST(SimRestart, StateSurvivesARestartAndResetClearsIt)
{
    // SimProcess keeps a folder it was given, so this one outlives all three sims and is removed
    // only at the end of the test.
    QTemporaryDir dir;
    const SeedAccount &seed = seedAccounts().at(0);
    QString token;
    qint64 positionId = 0;
    double balance = 0;
    QString caPem;
    {
        SimProcess sim(dir.path());
        ASSERT_TRUE(sim.isReady()) << sim.startError().toStdString();
        SimHttp http(sim);
        const QJsonObject login = http.login(seed.login, seed.password);
        token = tokenOf(login);
        // Places a 0.30 order on symbol 3 with client_order_id restart-1; the same id is sent
        // again after the restart.
        const HttpResult placed = http.post(QStringLiteral("/app/te/trading/orders"),
                                            QJsonObject{{QStringLiteral("account_id"), accountIdOf(login)}, {QStringLiteral("symbol_id"), 3}, {QStringLiteral("side"), 1},
                                                        {QStringLiteral("type"), 0}, {QStringLiteral("qty"), QStringLiteral("0.30")},
                                                        {QStringLiteral("client_order_id"), QStringLiteral("restart-1")}},
                                            token);
        // This position_id must be the single open position after the restart.
        positionId = placed.data().toObject().value(QStringLiteral("position_id")).toInteger();
        ASSERT_GT(positionId, 0) << placed.raw.constData();
        ASSERT_EQ(http.post(QStringLiteral("/app/acc/account/%1/deposit").arg(accountIdOf(login)), QJsonObject{{QStringLiteral("amount"), 777}}, token).status, 200);
        balance = http.get(QStringLiteral("/app/acc/account/%1").arg(accountIdOf(login)), token).data().toObject().value(QStringLiteral("balance")).toDouble();
        QFile ca(sim.ready().value(QStringLiteral("ca_file")).toString());
        ca.open(QIODevice::ReadOnly);
        caPem = QString::fromLatin1(ca.readAll());
        // Stopped inside the block; the destructor's stop() then finds the process not running and
        // returns.
        sim.stop();
    }
    {
        SimProcess sim(dir.path());
        ASSERT_TRUE(sim.isReady()) << sim.startError().toStdString();
        QFile ca(sim.ready().value(QStringLiteral("ca_file")).toString());
        ca.open(QIODevice::ReadOnly);
        // The second run must write byte-identical CA contents, so clients trusting the first
        // run's certificate still connect.
        EXPECT_EQ(QString::fromLatin1(ca.readAll()), caPem) << "the certificate authority is reused";
        SimHttp http(sim);
        // The first run's token is used with no new login.
        const HttpResult me = http.get(QStringLiteral("/app/auth/me"), token);
        ASSERT_EQ(me.status, 200) << "sessions survive a restart";
        // me carries the account id and balance, so it serves both the positions path and the
        // balance check.
        const qint64 id = me.data().toObject().value(QStringLiteral("id")).toInteger();
        const QJsonArray open = http.get(QStringLiteral("/app/te/accounts/%1/positions").arg(id), token).data().toObject().value(QStringLiteral("positions")).toArray();
        ASSERT_EQ(open.size(), 1);
        EXPECT_EQ(open.first().toObject().value(QStringLiteral("position_id")).toInteger(), positionId);
        EXPECT_DOUBLE_EQ(me.data().toObject().value(QStringLiteral("balance")).toDouble(), balance);
        // Idempotency outlives the process too.
        const HttpResult again = http.post(QStringLiteral("/app/te/trading/orders"),
                                           QJsonObject{{QStringLiteral("account_id"), id}, {QStringLiteral("symbol_id"), 3}, {QStringLiteral("side"), 1},
                                                       {QStringLiteral("type"), 0}, {QStringLiteral("qty"), QStringLiteral("0.30")},
                                                       {QStringLiteral("client_order_id"), QStringLiteral("restart-1")}},
                                           token);
        // Resending client_order_id restart-1 must return the first position rather than open a
        // second one.
        EXPECT_EQ(again.data().toObject().value(QStringLiteral("position_id")).toInteger(), positionId);
        sim.stop();
    }
    {
        // With --reset the old token gets 401, and a fresh login sees no open positions.
        SimProcess sim(dir.path(), {QStringLiteral("--reset")});
        ASSERT_TRUE(sim.isReady()) << sim.startError().toStdString();
        SimHttp http(sim);
        EXPECT_EQ(http.get(QStringLiteral("/app/auth/me"), token).status, 401);
        const QJsonObject login = http.login(seed.login, seed.password);
        EXPECT_TRUE(http.get(QStringLiteral("/app/te/accounts/%1/positions").arg(accountIdOf(login)), tokenOf(login)).data().toObject().value(QStringLiteral("positions")).toArray().isEmpty());
    }
}

// An empty subclass grouping the fault-injection tests under one suite name.
class SimFaults : public SimFixture
{
};

// Admin calls get 403 with no key, with a client bearer token, or with a client token put into
// X-Admin-Key. With the real key, a fault asking for status 200 is refused with 422, while a
// status query answers 200.
TEST_F(SimFaults, AdminEndpointsDemandTheAdminKey)
{
    const QString token = tokenOf(loginSeed(0));
    const QJsonObject body{{QStringLiteral("status"), 503}};
    EXPECT_EQ(http->post(QStringLiteral("/admin/faults/http"), body).status, 403);
    EXPECT_EQ(http->post(QStringLiteral("/admin/faults/http"), body, token).status, 403) << "a client token is not the admin key";
    EXPECT_EQ(http->request("POST", QStringLiteral("/admin/ws/drop"), QJsonObject{}, {}, {{"X-Admin-Key", token.toLatin1()}}).status, 403);
    EXPECT_EQ(http->admin("POST", QStringLiteral("/admin/faults/http"), QJsonObject{{QStringLiteral("status"), 200}}).status, 422);
    EXPECT_EQ(http->admin("GET", QStringLiteral("/admin/status")).status, 200);
}

TEST_F(SimFaults, NextRequestsFailOrAnswerLateAsPlanned)
{
    const QString token = tokenOf(loginSeed(0));
    // Plans 503 for the next two requests whose path starts with /app/md/. The request to
    // /app/acc/ just after must not use up that count.
    ASSERT_EQ(http->admin("POST", QStringLiteral("/admin/faults/http"), QJsonObject{{QStringLiteral("status"), 503}, {QStringLiteral("count"), 2}, {QStringLiteral("path_prefix"), QStringLiteral("/app/md/")}}).status, 200);
    EXPECT_EQ(http->get(QStringLiteral("/app/acc/spreads"), token).status, 200) << "other paths are not affected";
    for (int i = 0; i < 2; ++i) {
        const HttpResult r = http->get(QStringLiteral("/app/md/symbols"), token);
        EXPECT_EQ(r.status, 503);
        EXPECT_FALSE(r.object().value(QStringLiteral("error")).toString().isEmpty());
    }
    // The third /app/md/ request is back to normal, so the count was spent exactly on the two
    // failures.
    EXPECT_EQ(http->get(QStringLiteral("/app/md/symbols"), token).status, 200);

    // With only a code, the HTTP status stays 200 and the envelope's statusCode becomes that text
    // instead of a number.
    ASSERT_EQ(http->admin("POST", QStringLiteral("/admin/faults/http"), QJsonObject{{QStringLiteral("code"), QStringLiteral("TOKEN_EXPIRED")}}).status, 200);
    const HttpResult coded = http->get(QStringLiteral("/app/md/symbols"), token);
    EXPECT_EQ(coded.status, 200);
    EXPECT_EQ(coded.object().value(QStringLiteral("statusCode")).toString(), QStringLiteral("TOKEN_EXPIRED"));

    // A 300 ms delay is far inside rawRequest's 30 s limit, so the whole symbol list, at least 40
    // entries, must still arrive.
    ASSERT_EQ(http->admin("POST", QStringLiteral("/admin/faults/http"), QJsonObject{{QStringLiteral("delay_ms"), 300}}).status, 200);
    const HttpResult late = http->get(QStringLiteral("/app/md/symbols"), token);
    EXPECT_EQ(late.status, 200) << "a delayed answer still arrives whole";
    EXPECT_GE(late.data().toObject().value(QStringLiteral("data")).toArray().size(), 40);
}

TEST_F(SimFaults, ExpiringAllSessionsEndsTokensAndConnections)
{
    const QString a = tokenOf(loginSeed(0));
    const QString b = tokenOf(loginSeed(1));
    SimWs ws(sim(), a);
    ASSERT_TRUE(ws.isOpen());
    const HttpResult expired = http->admin("POST", QStringLiteral("/admin/sessions/expire"));
    // Two sessions exist, from seed accounts 0 and 1, so expire must report at least 2.
    EXPECT_GE(expired.object().value(QStringLiteral("expired")).toInt(), 2);
    // Both old tokens now get 401 with code TOKEN_EXPIRED, and the socket opened with token a is
    // closed by the sim.
    for (const QString &t : {a, b}) {
        const HttpResult r = http->get(QStringLiteral("/app/acc/spreads"), t);
        EXPECT_EQ(r.status, 401);
        EXPECT_EQ(r.object().value(QStringLiteral("code")).toString(), QStringLiteral("TOKEN_EXPIRED"));
    }
    EXPECT_TRUE(ws.waitClosed());
    // Logging in again works as before.
    EXPECT_EQ(http->get(QStringLiteral("/app/acc/spreads"), tokenOf(loginSeed(0))).status, 200);
}

TEST_F(SimFaults, WebSocketFaults)
{
    const QString token = tokenOf(loginSeed(0));
    {
        SimWs ws(sim(), token);
        ASSERT_TRUE(ws.isOpen());
        // The malformed frame is looked for in the raw frames, because m_messages holds it only as
        // an empty object.
        ASSERT_EQ(http->admin("POST", QStringLiteral("/admin/ws/malformed")).status, 200);
        EXPECT_TRUE(waitUntil([&] {
            for (const QString &f : ws.rawFrames()) {
                if (QJsonDocument::fromJson(f.toUtf8()).isNull())
                    return true;
            }
            return false;
        }));

        // With pings unanswered, a ping gets no pong: the ack of a later sub proves the ping was read.
        ASSERT_EQ(http->admin("POST", QStringLiteral("/admin/ws/pings"), QJsonObject{{QStringLiteral("answer"), false}}).status, 200);
        ws.send(QJsonObject{{QStringLiteral("op"), QStringLiteral("ping")}, {QStringLiteral("id"), QStringLiteral("ping-1")}});
        // subscribe blocks until its ack arrives, after which the raw frames are scanned for any
        // pong text.
        ASSERT_FALSE(ws.subscribe({QStringLiteral("tick:EURUSD")}).isEmpty());
        for (const QString &f : ws.rawFrames())
            EXPECT_FALSE(f.contains(QLatin1String("\"pong\"")));
        ASSERT_EQ(http->admin("POST", QStringLiteral("/admin/ws/pings"), QJsonObject{{QStringLiteral("answer"), true}}).status, 200);
        ws.send(QJsonObject{{QStringLiteral("op"), QStringLiteral("ping")}, {QStringLiteral("id"), QStringLiteral("ping-2")}});
        // With answers back on, the pong must echo the second ping's id.
        EXPECT_EQ(ws.waitFor([](const QJsonObject &m) { return m.value(QStringLiteral("op")).toString() == QLatin1String("pong"); }).value(QStringLiteral("id")).toString(),
                  QStringLiteral("ping-2"));

        const HttpResult dropped = http->admin("POST", QStringLiteral("/admin/ws/drop"));
        // dropped must be 1, counting this test's only open socket.
        EXPECT_EQ(dropped.object().value(QStringLiteral("dropped")).toInt(), 1);
        EXPECT_TRUE(ws.waitClosed());
    }
    // The first client was destroyed at the end of the block; a new one with the same token must
    // connect after the drop.
    SimWs again(sim(), token);
    EXPECT_TRUE(again.isOpen()) << "a dropped client can reconnect";
}

} // namespace

namespace {

// Starts the binary directly with bad settings. It must exit with the expected code, print nothing
// on stdout and name the problem on stderr: 2 for a bad command-line value, 1 for a missing or
// broken seed file.
TEST(SimSettings, BadSettingsStopWithAMessage)
{
    QTemporaryDir dir;
    QFile brokenSeed(dir.filePath(QStringLiteral("seed.json")));
    ASSERT_TRUE(brokenSeed.open(QIODevice::WriteOnly));
    // A truncated JSON array, so the seed file exists but cannot be parsed.
    brokenSeed.write("{\"accounts\": [");
    brokenSeed.close();
    const struct
    {
        QStringList args;
        int exitCode;
        const char *message;
    } cases[] = {
        {{QStringLiteral("--port"), QStringLiteral("http")}, 2, "--port"},
        {{QStringLiteral("--tick-rate"), QStringLiteral("-1")}, 2, "--tick-rate"},
        {{QStringLiteral("--seed"), dir.filePath(QStringLiteral("missing.json"))}, 1, "cannot read"},
        {{QStringLiteral("--seed"), brokenSeed.fileName()}, 1, "seed file"},
    };
    for (const auto &c : cases) {
        QProcess p;
        // --data-dir is a subfolder of dir; both seed cases point beside it.
        p.start(QStringLiteral(QB_SIM_EXECUTABLE), QStringList{QStringLiteral("--data-dir"), dir.filePath(QStringLiteral("data"))} + c.args);
        // Each case must exit on its own within 30 s; a hang fails the case.
        ASSERT_TRUE(p.waitForFinished(30000)) << c.message;
        EXPECT_EQ(p.exitCode(), c.exitCode) << c.message;
        // Empty stdout means no ready line, the line SimProcess needs before it counts a start as
        // successful.
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty()) << "no ready line: " << c.message;
        EXPECT_TRUE(p.readAllStandardError().contains(c.message)) << c.message;
    }
}

} // namespace
