// Who may change which account, and what money may do: investor sessions, sibling accounts,
// live-account funding, deletion, deactivation, amounts and sign-up/login limits.
#include "SimFixture.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

// Holds helpers that build sign-up forms, place orders and read balances for the rights tests.
class SimRights : public SimFixture
{
protected:
    // The balance and master password vary per test. The investor password and group 1 stay fixed.
    QJsonObject demoForm(double balance = 1000, const QString &password = QStringLiteral("Secret#1"))
    {
        return QJsonObject{{QStringLiteral("first_name"), QStringLiteral("Rui")},   {QStringLiteral("last_name"), QStringLiteral("Costa")},
                           {QStringLiteral("email"), QStringLiteral("rui@example.com")}, {QStringLiteral("leverage"), 100},
                           {QStringLiteral("balance"), balance},                       {QStringLiteral("group_id"), 1},
                           {QStringLiteral("master_password"), password},              {QStringLiteral("investor_password"), QStringLiteral("Viewer#1")}};
    }
    /// A new demo account of its own holder, logged in with its master password.
    QJsonObject newDemo(double balance = 1000)
    {
        // The demo sign-up needs no token, and the new account answers 201.
        const HttpResult created = http->post(QStringLiteral("/app/acc/accounts-demo"), demoForm(balance));
        EXPECT_EQ(created.status, 201) << created.raw.constData();
        // The new login comes back as an integer and is turned into text for the login call. The
        // password must match demoForm's default.
        return http->login(QString::number(created.data().toObject().value(QStringLiteral("login")).toInteger()), QStringLiteral("Secret#1"));
    }
    HttpResult marketOrder(qint64 accountId, const QString &token)
    {
        // Returns the answer unchecked, so callers can expect success or a refusal.
        return http->post(QStringLiteral("/app/te/trading/orders"),
                          QJsonObject{{QStringLiteral("account_id"), accountId}, {QStringLiteral("symbol_id"), 1}, {QStringLiteral("side"), 0},
                                      {QStringLiteral("type"), 0}, {QStringLiteral("qty"), QStringLiteral("0.10")}},
                          token);
    }
    double balanceOf(qint64 id, const QString &token)
    {
        return http->get(QStringLiteral("/app/acc/account/%1").arg(id), token).data().toObject().value(QStringLiteral("balance")).toDouble();
    }
};

/// Sends every body at once, each on its own connection, and waits for all answers.
QList<HttpResult> postAtOnce(const SimProcess &sim, const QString &path, const QList<QJsonObject> &bodies)
{
    // Each body gets its own QNetworkAccessManager, so no request waits for another's connection
    // and all of them arrive together.
    std::vector<std::unique_ptr<QNetworkAccessManager>> nams;
    QList<QNetworkReply *> replies;
    for (const QJsonObject &body : bodies) {
        nams.push_back(std::make_unique<QNetworkAccessManager>());
        QNetworkRequest req(QUrl(sim.baseUrl() + path));
        req.setSslConfiguration(sim.tls());
        req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        replies.append(nams.back()->post(req, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    }
    // Waits up to 60000 ms until every reply has finished, before any status is read.
    waitUntil([&] { return std::all_of(replies.begin(), replies.end(), [](QNetworkReply *r) { return r->isFinished(); }); }, 60000);
    QList<HttpResult> out;
    for (QNetworkReply *r : replies) {
        HttpResult h;
        // A reply with no HTTP status, for example a network error, gives status 0.
        h.status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        h.raw = r->readAll();
        // Only an object body is kept. An array or text body leaves json empty, while raw keeps
        // the bytes.
        h.json = QJsonDocument::fromJson(h.raw).object();
        out.append(h);
        // Each reply is deleted here, before the managers in nams are destroyed when the function
        // returns.
        delete r;
    }
    return out;
}

QJsonObject credentials(const QString &login, const QString &password)
{
    // The login is sent as text, as the REST tests also allow.
    return QJsonObject{{QStringLiteral("login"), login}, {QStringLiteral("password"), password}};
}

TEST_F(SimRights, OnlyTheAccountsOwnMasterSessionChangesIt)
{
    const SeedAccount &holder = seedAccounts().at(0);
    const QJsonObject master = loginSeed(0);
    const qint64 holderId = accountIdOf(master);
    const QJsonObject investor = http->login(holder.login, holder.investorPassword);
    // The sibling is logged in with its own master password, which shows that master rights cover
    // one account only.
    const QJsonObject sibling = loginSeed(2); // same holder, other account
    // The investor session points at the same account id as the master session.
    ASSERT_EQ(holderId, accountIdOf(investor));
    const double before = balanceOf(holderId, tokenOf(master));

    const struct
    {
        const char *who;
        QString token;
        QByteArray method;
        QString path;
        QJsonObject body;
    } refused[] = {
        {"investor", tokenOf(investor), "POST", QStringLiteral("/app/acc/accounts-demo"), demoForm()},
        {"investor", tokenOf(investor), "POST", QStringLiteral("/app/acc/account/%1/deposit").arg(holderId), {{QStringLiteral("amount"), 10}}},
        {"investor", tokenOf(investor), "PUT", QStringLiteral("/app/acc/account/%1").arg(holderId), {{QStringLiteral("first_name"), QStringLiteral("X")}}},
        {"sibling", tokenOf(sibling), "POST", QStringLiteral("/app/acc/account/%1/withdraw").arg(holderId), {{QStringLiteral("amount"), 100}}},
        {"sibling", tokenOf(sibling), "POST", QStringLiteral("/app/acc/account/%1/deposit").arg(holderId), {{QStringLiteral("amount"), 100}}},
        {"sibling", tokenOf(sibling), "POST", QStringLiteral("/app/acc/account/%1/assign-credit").arg(holderId), {{QStringLiteral("amount"), 100}}},
        {"sibling", tokenOf(sibling), "PUT", QStringLiteral("/app/acc/account/%1").arg(holderId), {{QStringLiteral("state"), QStringLiteral("inactive")}}},
        {"sibling", tokenOf(sibling), "DELETE", QStringLiteral("/app/acc/account/%1").arg(holderId), {}},
    };
    for (const auto &t : refused) {
        // An empty body is sent as Undefined, meaning no body, so the DELETE row carries no body
        // at all.
        const HttpResult r = http->request(t.method, t.path, t.body.isEmpty() ? QJsonValue(QJsonValue::Undefined) : QJsonValue(t.body), t.token);
        // Every row must be refused with 403 and the INSUFFICIENT_PERMISSIONS code, not with 404.
        EXPECT_EQ(r.status, 403) << t.who << ' ' << t.method.constData() << ' ' << t.path.toStdString() << " -> " << r.raw.constData();
        EXPECT_EQ(r.object().value(QStringLiteral("code")).toString(), QStringLiteral("INSUFFICIENT_PERMISSIONS")) << t.path.toStdString();
    }
    // Reading siblings stays possible, and nothing above changed the holder's account.
    EXPECT_EQ(http->get(QStringLiteral("/app/acc/account/%1").arg(holderId), tokenOf(sibling)).status, 200);
    // The balance equals the value read before, so none of the refused deposits, withdrawals or
    // credits changed it.
    EXPECT_DOUBLE_EQ(balanceOf(holderId, tokenOf(master)), before);
    // /app/auth/me still answers 200, so the sibling's PUT to inactive did not deactivate the
    // account.
    EXPECT_EQ(http->get(QStringLiteral("/app/auth/me"), tokenOf(master)).status, 200) << "still active";
}

TEST_F(SimRights, LiveAccountMoneyIsStaffOnlyWhileDemoKeepsSelfServiceTopUps)
{
    const QJsonObject trader = loginSeed(0);
    // A zero balance and its own password. Group 3 then turns the form into a live account.
    QJsonObject liveForm = demoForm(0, QStringLiteral("Live#1234"));
    liveForm.insert(QStringLiteral("group_id"), 3);
    QJsonObject funded = liveForm;
    funded.insert(QStringLiteral("balance"), 5000);
    // The same form with a balance of 5000 is refused with 403, so a trader may open a live
    // account only empty.
    const HttpResult rich = http->post(QStringLiteral("/app/acc/account"), funded, tokenOf(trader));
    EXPECT_EQ(rich.status, 403) << "a trader cannot open a live account with money: " << rich.raw.constData();

    const HttpResult created = http->post(QStringLiteral("/app/acc/account"), liveForm, tokenOf(trader));
    ASSERT_EQ(created.status, 201) << created.raw.constData();
    const QJsonObject live = created.data().toObject();
    EXPECT_DOUBLE_EQ(live.value(QStringLiteral("balance")).toDouble(), 0);
    // Live logins start at 8,000,000 or above; demo logins stay below that, as checked later.
    EXPECT_GE(live.value(QStringLiteral("login")).toInteger(), 8'000'000) << "live logins keep to their range";
    const QJsonObject own = http->login(QString::number(live.value(QStringLiteral("login")).toInteger()), QStringLiteral("Live#1234"));
    const qint64 liveId = accountIdOf(own);
    // The owner is refused all three money operations on the live account, so the balance stays 0.
    for (const char *op : {"deposit", "assign-credit", "withdraw"}) {
        const HttpResult r = http->post(QStringLiteral("/app/acc/account/%1/%2").arg(liveId).arg(QLatin1String(op)), QJsonObject{{QStringLiteral("amount"), 1000}}, tokenOf(own));
        EXPECT_EQ(r.status, 403) << op << ": " << r.raw.constData();
    }
    EXPECT_DOUBLE_EQ(balanceOf(liveId, tokenOf(own)), 0);

    // Staff fund it; a demo account tops itself up.
    const QJsonObject staff = loginSeed(3);
    // Seed 3 is a staff login. Its deposit of 1000 succeeds, and the owner then sees a balance of
    // 1000.
    const HttpResult byStaff = http->post(QStringLiteral("/app/acc/account/%1/deposit").arg(liveId), QJsonObject{{QStringLiteral("amount"), 1000}}, tokenOf(staff));
    EXPECT_EQ(byStaff.status, 200) << byStaff.raw.constData();
    EXPECT_DOUBLE_EQ(balanceOf(liveId, tokenOf(own)), 1000);
    // On a demo account the owner may still top up by themselves.
    EXPECT_EQ(http->post(QStringLiteral("/app/acc/account/%1/deposit").arg(accountIdOf(trader)), QJsonObject{{QStringLiteral("amount"), 10}}, tokenOf(trader)).status, 200);
}

TEST_F(SimRights, AmountsAreCheckedAfterRoundingToCents)
{
    const QJsonObject demo = newDemo(1000);
    const QString path = QStringLiteral("/app/acc/account/%1/deposit").arg(accountIdOf(demo));
    const struct
    {
        double amount;
        int status;
        double stored;
    } cases[] = {{0.004, 422, 0}, {-0.004, 422, 0}, {0.005, 200, 0.01}, {12.345, 200, 12.35}, {1e7 + 1, 422, 0}};
    double expected = 1000;
    for (const auto &c : cases) {
        const HttpResult r = http->post(path, QJsonObject{{QStringLiteral("amount"), c.amount}}, tokenOf(demo));
        EXPECT_EQ(r.status, c.status) << c.amount << ": " << r.raw.constData();
        if (c.status == 200) {
            // The answer carries the stored, rounded amount, not the one that was sent.
            EXPECT_DOUBLE_EQ(r.data().toObject().value(QStringLiteral("amount")).toDouble(), c.stored) << c.amount;
            expected += c.stored;
        }
    }
    EXPECT_DOUBLE_EQ(balanceOf(accountIdOf(demo), tokenOf(demo)), expected);
    // per_page=50 covers every movement of this account, and refused deposits must not leave a
    // zero movement behind.
    const HttpResult moves = http->get(QStringLiteral("/app/acc/account/%1/movements?per_page=50").arg(accountIdOf(demo)), tokenOf(demo));
    for (const QJsonValue &m : moves.data().toObject().value(QStringLiteral("items")).toArray())
        EXPECT_NE(m.toObject().value(QStringLiteral("amount")).toDouble(), 0) << "no zero movement is recorded";
}

TEST_F(SimRights, AccountWithMoneyIsNotDeletedAndIdsAreNeverReused)
{
    const QJsonObject first = newDemo(1000);
    const qint64 id = accountIdOf(first);
    const QString acc = QStringLiteral("/app/acc/account/%1").arg(id);
    const HttpResult refused = http->request("DELETE", acc, QJsonValue::Undefined, tokenOf(first));
    // Deleting an account with money answers 409, and the balance stays intact.
    EXPECT_EQ(refused.status, 409) << refused.raw.constData();
    EXPECT_DOUBLE_EQ(balanceOf(id, tokenOf(first)), 1000) << "the money is still there";

    // The whole 1000 is withdrawn first, so the second DELETE meets an empty account.
    ASSERT_EQ(http->post(acc + QStringLiteral("/withdraw"), QJsonObject{{QStringLiteral("amount"), 1000}}, tokenOf(first)).status, 200);
    const HttpResult deleted = http->request("DELETE", acc, QJsonValue::Undefined, tokenOf(first));
    ASSERT_EQ(deleted.status, 200) << deleted.raw.constData();
    // After deletion the account's own token gets 401.
    EXPECT_EQ(http->get(QStringLiteral("/app/auth/me"), tokenOf(first)).status, 401) << "deletion ends the account's sessions";

    const QJsonObject next = newDemo(500);
    EXPECT_NE(accountIdOf(next), id);
    EXPECT_NE(next.value(QStringLiteral("account")).toObject().value(QStringLiteral("login")), first.value(QStringLiteral("account")).toObject().value(QStringLiteral("login")));
    const HttpResult moves = http->get(QStringLiteral("/app/acc/account/%1/movements").arg(accountIdOf(next)), tokenOf(next));
    const QJsonArray items = moves.data().toObject().value(QStringLiteral("items")).toArray();
    // The new account has exactly one movement, its opening 500. Nothing carries over from the
    // deleted account.
    ASSERT_EQ(items.size(), 1) << moves.raw.constData();
    EXPECT_DOUBLE_EQ(items.first().toObject().value(QStringLiteral("amount")).toDouble(), 500);
}

TEST_F(SimRights, DeactivationAndLogoutEndEverySessionAtOnce)
{
    const QJsonObject demo = newDemo(5000);
    const QString login = QString::number(demo.value(QStringLiteral("account")).toObject().value(QStringLiteral("login")).toInteger());
    const QJsonObject other = http->login(login, QStringLiteral("Secret#1"));
    // The websocket is opened with the second token, so its closing shows that the other session
    // was also ended.
    SimWs ws(sim(), tokenOf(other));
    ASSERT_TRUE(ws.isOpen());

    // Deactivation goes through the first token; the checks below then use the second.
    const HttpResult off = http->request("PUT", QStringLiteral("/app/acc/account/%1").arg(accountIdOf(demo)), QJsonObject{{QStringLiteral("state"), QStringLiteral("inactive")}}, tokenOf(demo));
    ASSERT_EQ(off.status, 200) << off.raw.constData();
    const HttpResult order = marketOrder(accountIdOf(other), tokenOf(other));
    EXPECT_EQ(order.status, 401) << "the other token of the account trades no more: " << order.raw.constData();
    EXPECT_TRUE(ws.waitClosed(5000));
    // Closing with PolicyViolated marks a closure by the server, not a network drop.
    EXPECT_EQ(ws.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
}

TEST_F(SimRights, DemoSignUpKeepsItsLoginRangeAndBalanceCap)
{
    // The seed already holds a live account (8001001): demo logins must stay below the live range.
    const HttpResult created = http->post(QStringLiteral("/app/acc/accounts-demo"), demoForm(1000));
    // A fresh demo login must fall in the range from 5,000,000 up to but not including 8,000,000.
    ASSERT_EQ(created.status, 201);
    const qint64 login = created.data().toObject().value(QStringLiteral("login")).toInteger();
    EXPECT_GE(login, 5'000'000);
    EXPECT_LT(login, 8'000'000);
    const HttpResult rich = http->post(QStringLiteral("/app/acc/accounts-demo"), demoForm(10'000'000));
    // A demo balance of 10,000,000 is refused with 422.
    EXPECT_EQ(rich.status, 422) << rich.raw.constData();
}

TEST(SimLimits, DemoSignUpsPerAddressAreLimited)
{
    // Uses its own server process, so the per-address count starts from zero and is not shared
    // with other tests.
    SimProcess sim;
    ASSERT_TRUE(sim.isReady()) << sim.startError().toStdString();
    SimHttp http(sim);
    const QJsonObject form{{QStringLiteral("first_name"), QStringLiteral("Bo")}, {QStringLiteral("last_name"), QStringLiteral("Li")},
                           {QStringLiteral("leverage"), 100},                    {QStringLiteral("group_id"), 1},
                           {QStringLiteral("master_password"), QStringLiteral("Secret#1")}};
    int created = 0;
    HttpResult last;
    // Stops at the first 429 or after 30 sign-ups. 10 to 29 accounts must have been created, and
    // the last answer must be the 429.
    for (int i = 0; i < 30 && last.status != 429; ++i) {
        last = http.post(QStringLiteral("/app/acc/accounts-demo"), form);
        created += last.status == 201 ? 1 : 0;
    }
    // Enough for tests that open a few accounts, not for a flood.
    EXPECT_GE(created, 10);
    EXPECT_LT(created, 30);
    EXPECT_EQ(last.status, 429) << last.raw.constData();
    EXPECT_EQ(last.object().value(QStringLiteral("code")).toString(), QStringLiteral("TOO_MANY_REQUESTS"));
}

TEST(SimLimits, RepeatedFailedLoginsAreRefusedPerLoginAndPerAddress)
{
    {
        SimProcess sim;
        ASSERT_TRUE(sim.isReady()) << sim.startError().toStdString();
        // Seed 1 gets 20 wrong passwords, sent all at once, so the count must also hold under
        // concurrent requests.
        const SeedAccount &victim = seedAccounts().at(1);
        QList<QJsonObject> wrong;
        for (int i = 0; i < 20; ++i)
            wrong.append(credentials(victim.login, QStringLiteral("guess-%1").arg(i)));
        // Every wrong guess still answers INVALID_CREDENTIALS, and none of them shows the lock.
        for (const HttpResult &r : postAtOnce(sim, QStringLiteral("/app/auth/login"), wrong))
            EXPECT_EQ(r.object().value(QStringLiteral("statusCode")).toString(), QStringLiteral("INVALID_CREDENTIALS")) << r.raw.constData();
        // Even the right password is refused now, and nothing says whether it was right.
        const HttpResult locked = SimHttp(sim).post(QStringLiteral("/app/auth/login"), credentials(victim.login, victim.password));
        EXPECT_EQ(locked.status, 429) << locked.raw.constData();
        EXPECT_EQ(locked.object().value(QStringLiteral("code")).toString(), QStringLiteral("TOO_MANY_ATTEMPTS"));
        // The refusal contains no token, and so does not reveal whether the password was right.
        EXPECT_FALSE(locked.raw.contains("token"));
        // Another login from the same address still gets in.
        const HttpResult other = SimHttp(sim).post(QStringLiteral("/app/auth/login"), credentials(seedAccounts().at(0).login, seedAccounts().at(0).password));
        // A different login from the same address still gets in, so the first lock is kept per
        // login.
        EXPECT_EQ(other.status, 200) << other.raw.constData();
    }
    {
        SimProcess sim;
        ASSERT_TRUE(sim.isReady()) << sim.startError().toStdString();
        QList<QJsonObject> spray;
        for (int i = 0; i < 60; ++i)
            spray.append(credentials(QString::number(6'100'000 + i), QStringLiteral("Password1")));
        // The answers are ignored; only the effect on the next login matters.
        postAtOnce(sim, QStringLiteral("/app/auth/login"), spray);
        const HttpResult blocked = SimHttp(sim).post(QStringLiteral("/app/auth/login"), credentials(seedAccounts().at(0).login, seedAccounts().at(0).password));
        // Even a correct login from this address is refused with 429.
        EXPECT_EQ(blocked.status, 429) << blocked.raw.constData();
    }
}

} // namespace
