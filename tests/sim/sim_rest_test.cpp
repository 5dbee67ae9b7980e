// REST protocol of the trading server, central service and public-IP endpoint.
#include "MinisignVerify.h"
#include "SimFixture.h"

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QRegularExpression>
#include <QSslSocket>

namespace {

// Adds no members of its own: the REST tests run on SimFixture and are grouped under this name.
class SimRest : public SimFixture
{
};

TEST_F(SimRest, ReadyLineDescribesWhereTheServicesAre)
{
    // The ready object is the JSON description the simulator gives once it has started, and these
    // checks pin its fields down.
    const QJsonObject r = sim().ready();
    const int port = r.value(QStringLiteral("port")).toInt();
    EXPECT_GT(port, 0);
    EXPECT_EQ(r.value(QStringLiteral("broker_server")).toString(), QStringLiteral("127.0.0.1:%1").arg(port));
    EXPECT_EQ(r.value(QStringLiteral("central_url")).toString(), QStringLiteral("https://127.0.0.1:%1").arg(port));
    EXPECT_TRUE(QFile::exists(r.value(QStringLiteral("ca_file")).toString()));
    EXPECT_FALSE(r.value(QStringLiteral("broker_name")).toString().isEmpty());
    // The advertised demo credentials must be exactly those of the first seed account, so logging
    // in with them reaches seed 0.
    EXPECT_EQ(r.value(QStringLiteral("demo_login")).toString(), seedAccounts().at(0).login);
    EXPECT_EQ(r.value(QStringLiteral("demo_password")).toString(), seedAccounts().at(0).password);
    // Only the length of the admin key is checked, at least 32 characters; its content is not.
    EXPECT_GE(r.value(QStringLiteral("admin_key")).toString().size(), 32);
}

TEST_F(SimRest, LoginAnswersSessionAndLogoutRevokesIt)
{
    const QJsonObject login = loginSeed(0);
    const QString token = tokenOf(login);
    // 64 lowercase hex characters are 32 bytes, which gives the 256 bits named in the failure
    // message.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(token).hasMatch()) << "256-bit token expected";
    // The answer carries the login as a number, so the seed's text login is converted before
    // comparing.
    EXPECT_EQ(login.value(QStringLiteral("account")).toObject().value(QStringLiteral("login")).toInteger(), seedAccounts().at(0).login.toLongLong());
    EXPECT_EQ(login.value(QStringLiteral("logged_with")).toString(), QStringLiteral("master"));
    EXPECT_TRUE(login.value(QStringLiteral("roles")).toArray().contains(QStringLiteral("trader")));
    const QJsonArray perms = login.value(QStringLiteral("permissions")).toArray();
    // Fails the test here, so that first() below is never called on an empty array.
    ASSERT_FALSE(perms.isEmpty());
    EXPECT_TRUE(perms.first().toObject().contains(QStringLiteral("action")) && perms.first().toObject().contains(QStringLiteral("object")));

    // A numeric login is accepted as well as its text form; each login gets its own token.
    const HttpResult numeric = http->post(QStringLiteral("/app/auth/login"),
                                          QJsonObject{{QStringLiteral("login"), seedAccounts().at(0).login.toLongLong()},
                                                      {QStringLiteral("password"), seedAccounts().at(0).password},
                                                      {QStringLiteral("meta"), QJsonObject{{QStringLiteral("application"), QStringLiteral("trader")}}}});
    // Stops here on failure, because the next line reads the token from this answer's data.
    ASSERT_EQ(numeric.status, 200);
    // A second login of the same account must get a new token, not reuse the first session's
    // token.
    EXPECT_NE(numeric.data().toObject().value(QStringLiteral("token")).toString(), token);

    // The token works before logout, so the 401 after logout can only come from the revocation.
    EXPECT_EQ(http->get(QStringLiteral("/app/acc/spreads"), token).status, 200);
    EXPECT_EQ(http->post(QStringLiteral("/app/acc/auth/logout"), QJsonValue::Undefined, token).status, 200);
    const HttpResult after = http->get(QStringLiteral("/app/acc/spreads"), token);
    // A revoked token answers 401 with TOKEN_EXPIRED, while a token that was never issued gets
    // UNAUTHORIZED, as the next check shows.
    EXPECT_EQ(after.status, 401);
    EXPECT_EQ(after.object().value(QStringLiteral("code")).toString(), QStringLiteral("TOKEN_EXPIRED"));
    EXPECT_FALSE(after.object().value(QStringLiteral("error")).toString().isEmpty());
    // 64 'f' characters match the token format, but the server never handed out this value.
    EXPECT_EQ(http->get(QStringLiteral("/app/acc/spreads"), QString(64, QLatin1Char('f'))).object().value(QStringLiteral("code")).toString(), QStringLiteral("UNAUTHORIZED"))
        << "a token never issued is not an expired one";
    // The other session of the same account is untouched.
    EXPECT_EQ(http->get(QStringLiteral("/app/acc/spreads"), numeric.data().toObject().value(QStringLiteral("token")).toString()).status, 200);
}

// A failed login is not an HTTP error: the answer is status 200, and the refusal is in the body's
// statusCode.
TEST_F(SimRest, WrongCredentialsAnswerTheApplicationCode)
{
    // There are three ways to fail: a right login with a wrong password, an unknown login, and a
    // login that is not a number. All three must give the same code, so the answer never shows
    // which part was wrong.
    const struct
    {
        QJsonValue login;
        QString password;
    } cases[] = {{seedAccounts().at(0).login, QStringLiteral("wrong-password")},
                 {QStringLiteral("999999999"), seedAccounts().at(0).password},
                 {QStringLiteral("not-a-number"), QStringLiteral("whatever")}};
    for (const auto &c : cases) {
        const HttpResult r = http->post(QStringLiteral("/app/auth/login"), QJsonObject{{QStringLiteral("login"), c.login}, {QStringLiteral("password"), c.password}});
        // On failure the raw body is printed, to show what the server did answer.
        EXPECT_EQ(r.status, 200) << r.raw.constData();
        EXPECT_EQ(r.object().value(QStringLiteral("statusCode")).toString(), QStringLiteral("INVALID_CREDENTIALS")) << r.raw.constData();
        // Searches the raw bytes, so an echo anywhere in the body fails, not only in a named
        // field.
        EXPECT_FALSE(r.raw.contains(c.password.toUtf8())) << "the answer must not echo the password";
    }
}

TEST_F(SimRest, BadRequestsGetAClearStatusAndErrorBody)
{
    const QString token = tokenOf(loginSeed(0));
    // Each row gives a request and the status and code it must get. Requests that cannot be parsed
    // get 400 with INVALID_FORMAT. JSON that parses but breaks a rule gets 422, for example login
    // 1e300. A 2 MiB body gets 413. A wrong method gets 405, yet still has the VALIDATION_ERROR
    // code.
    const struct
    {
        const char *what;
        QByteArray method;
        QString path;
        QByteArray body;
        bool withToken;
        int status;
        QString code;
    } cases[] = {
        {"unknown path", "GET", QStringLiteral("/app/no/such/thing"), {}, true, 404, QStringLiteral("NOT_FOUND")},
        {"unknown path outside /app", "GET", QStringLiteral("/favicon.ico"), {}, false, 404, QStringLiteral("NOT_FOUND")},
        {"wrong method", "DELETE", QStringLiteral("/app/md/symbols"), {}, true, 405, QStringLiteral("VALIDATION_ERROR")},
        {"malformed JSON", "POST", QStringLiteral("/app/auth/login"), "{\"login\": 5001001,", false, 400, QStringLiteral("INVALID_FORMAT")},
        {"body not an object", "POST", QStringLiteral("/app/auth/login"), "[1,2,3]", false, 400, QStringLiteral("INVALID_FORMAT")},
        {"missing fields", "POST", QStringLiteral("/app/auth/login"), "{}", false, 422, QStringLiteral("VALIDATION_ERROR")},
        {"login out of range", "POST", QStringLiteral("/app/auth/login"), "{\"login\":1e300,\"password\":\"secret1\"}", false, 422, QStringLiteral("VALIDATION_ERROR")},
        {"wrong types", "POST", QStringLiteral("/app/te/trading/orders"), "{\"account_id\":1,\"symbol_id\":\"abc\",\"side\":true,\"type\":0,\"qty\":\"x\"}", true, 422, QStringLiteral("VALIDATION_ERROR")},
        {"no token", "GET", QStringLiteral("/app/md/symbols"), {}, false, 401, QStringLiteral("UNAUTHORIZED")},
        {"non-numeric path id", "GET", QStringLiteral("/app/te/accounts/abc/positions"), {}, true, 400, QStringLiteral("INVALID_FORMAT")},
        {"oversized body", "POST", QStringLiteral("/app/auth/login"), QByteArray(2 * 1024 * 1024, 'x'), false, 413, QStringLiteral("VALIDATION_ERROR")},
    };
    for (const auto &c : cases) {
        // rawRequest sends the body bytes unchanged, so truncated JSON reaches the server as
        // written. An empty QString stands for a request with no token.
        const HttpResult r = http->rawRequest(c.method, c.path, c.body, c.withToken ? token : QString());
        // Only the first 300 bytes of the reply are printed, which keeps the 2 MiB row's output
        // short.
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.raw.left(300).constData();
        EXPECT_EQ(r.object().value(QStringLiteral("code")).toString(), c.code) << c.what;
        EXPECT_FALSE(r.object().value(QStringLiteral("error")).toString().isEmpty()) << c.what;
        // Every error body must carry all three fields: code, error and message.
        EXPECT_FALSE(r.object().value(QStringLiteral("message")).toString().isEmpty()) << c.what;
    }
    // A well-formed but unknown token must also be refused on a route that needs login.
    const HttpResult bogus = http->get(QStringLiteral("/app/md/symbols"), QString(64, QLatin1Char('a')));
    EXPECT_EQ(bogus.status, 401);

    // Field problems are listed one by one.
    const HttpResult typed = http->rawRequest("POST", QStringLiteral("/app/te/trading/orders"),
                                              "{\"account_id\":1,\"symbol_id\":\"abc\",\"side\":0,\"type\":0,\"qty\":\"x\"}", token);
    QStringList fields;
    for (const QJsonValue &e : typed.object().value(QStringLiteral("errors")).toArray())
        fields << e.toObject().value(QStringLiteral("field")).toString();
    EXPECT_TRUE(fields.contains(QStringLiteral("symbol_id")) && fields.contains(QStringLiteral("qty"))) << fields.join(QLatin1Char(',')).toStdString();

    // After all that the server still answers.
    EXPECT_EQ(http->get(QStringLiteral("/app/md/symbols"), token).status, 200);
}

TEST_F(SimRest, SymbolCatalogCoversTheAssetClasses)
{
    const HttpResult r = http->get(QStringLiteral("/app/md/symbols"), tokenOf(loginSeed(0)));
    ASSERT_EQ(r.status, 200);
    // The JSON envelope repeats the HTTP status in statusCode. The list sits under data.data, next
    // to a meta object.
    EXPECT_EQ(r.object().value(QStringLiteral("statusCode")).toInt(), 200);
    const QJsonArray list = r.data().toObject().value(QStringLiteral("data")).toArray();
    EXPECT_TRUE(r.data().toObject().value(QStringLiteral("meta")).isObject());
    // Fails the test here if the catalog has fewer than 40 symbols, so the checks on asset classes
    // below have enough entries.
    ASSERT_GE(list.size(), 40);
    QSet<QString> categories;
    QSet<int> ids;
    bool jpyPair = false;
    for (const QJsonValue &v : list) {
        const QJsonObject s = v.toObject();
        ids.insert(s.value(QStringLiteral("id")).toInt());
        categories.insert(s.value(QStringLiteral("category")).toString());
        // At least one JPY-quoted pair must appear; the name suggests a pair with a different tick
        // scale.
        jpyPair = jpyPair || s.value(QStringLiteral("code")).toString().endsWith(QLatin1String("JPY"));
        for (const char *key : {"code", "displayName", "description"})
            EXPECT_FALSE(s.value(QLatin1String(key)).toString().isEmpty()) << key;
        EXPECT_GT(s.value(QStringLiteral("tickSize")).toDouble(), 0);
        EXPECT_GT(s.value(QStringLiteral("volumeMin")).toDouble(), 0);
        // volumeMax must be strictly greater than volumeMin, so every symbol allows more than one
        // volume.
        EXPECT_GT(s.value(QStringLiteral("volumeMax")).toDouble(), s.value(QStringLiteral("volumeMin")).toDouble());
    }
    EXPECT_EQ(ids.size(), list.size()) << "ids are unique";
    EXPECT_TRUE(jpyPair);
    // Each of the five categories must appear at least once. Other categories may appear as well.
    for (const char *c : {"forex", "metals", "indices", "energies", "crypto"})
        EXPECT_TRUE(categories.contains(QLatin1String(c))) << c;
}

TEST_F(SimRest, SpreadsFollowTheAccountGroup)
{
    const HttpResult a = http->get(QStringLiteral("/app/acc/spreads"), tokenOf(loginSeed(0)));
    ASSERT_EQ(a.status, 200);
    // Unlike the symbol catalog, the spreads come back as a bare array, with no data/meta wrapper.
    ASSERT_TRUE(a.data().isArray()) << "a plain list";
    const QJsonArray list = a.data().toArray();
    ASSERT_FALSE(list.isEmpty());
    for (const QJsonValue &v : list) {
        const QJsonObject s = v.toObject();
        EXPECT_FALSE(s.value(QStringLiteral("symbol")).toString().isEmpty());
        const double balance = s.value(QStringLiteral("spread_balance")).toDouble();
        // spread_balance is a percentage, so it must stay within 0 to 100 inclusive.
        EXPECT_TRUE(balance >= 0 && balance <= 100) << "balance in percent";
        EXPECT_GT(s.value(QStringLiteral("spread_real_points")).toDouble(), 0);
    }
    // Another group, other settings: the raw-spread group carries no mark-up.
    const HttpResult b = http->get(QStringLiteral("/app/acc/spreads"), tokenOf(loginSeed(1)));
    ASSERT_EQ(b.status, 200);
    EXPECT_TRUE(b.data().isArray());
    // The whole arrays are compared, so the test passes if any entry differs between the two seed
    // accounts' groups.
    EXPECT_NE(b.data().toArray(), list);
}

TEST_F(SimRest, AccountDataIsNeverServedToAnotherAccount)
{
    const QJsonObject a = loginSeed(0);
    const QJsonObject b = loginSeed(1);
    const qint64 idA = accountIdOf(a);
    const QString tokenB = tokenOf(b);
    const QString loginA = seedAccounts().at(0).login;

    // A position of A that B then tries to touch.
    const HttpResult placed = http->post(QStringLiteral("/app/te/trading/orders"),
                                         QJsonObject{{QStringLiteral("account_id"), idA}, {QStringLiteral("symbol_id"), 1}, {QStringLiteral("side"), 0},
                                                     {QStringLiteral("type"), 0}, {QStringLiteral("tif"), 0}, {QStringLiteral("qty"), QStringLiteral("0.10")}},
                                         tokenOf(a));
    ASSERT_EQ(placed.status, 200) << placed.raw.constData();
    // The order answer returns the new position's id. A value above 0 shows that a position was
    // opened.
    const qint64 positionA = placed.data().toObject().value(QStringLiteral("position_id")).toInteger();
    ASSERT_GT(positionA, 0) << placed.raw.constData();

    // Each attempt uses B's token against A's data: reading and changing positions, reading
    // orders, ordering for A, and reading or funding A's account. The pending-orders query names A
    // by login instead of by account id.
    const struct
    {
        QByteArray method;
        QString path;
        QJsonValue body;
    } attempts[] = {
        {"GET", QStringLiteral("/app/te/accounts/%1/positions").arg(idA), {}},
        {"GET", QStringLiteral("/app/te/accounts/%1/positions/history").arg(idA), {}},
        {"POST", QStringLiteral("/app/te/accounts/%1/positions/%2/sltp").arg(idA).arg(positionA), QJsonObject{{QStringLiteral("stop_loss"), QStringLiteral("0.5")}}},
        {"POST", QStringLiteral("/app/te/trading/positions/%1/close").arg(positionA), {}},
        {"GET", QStringLiteral("/app/te/orders/pending?account_id=%1").arg(loginA), {}},
        {"POST", QStringLiteral("/app/te/trading/orders"), QJsonObject{{QStringLiteral("account_id"), idA}, {QStringLiteral("symbol_id"), 1}, {QStringLiteral("side"), 0}, {QStringLiteral("type"), 0}, {QStringLiteral("qty"), QStringLiteral("0.10")}}},
        {"GET", QStringLiteral("/app/acc/account/%1").arg(idA), {}},
        {"GET", QStringLiteral("/app/acc/account/%1/movements").arg(idA), {}},
        {"POST", QStringLiteral("/app/acc/account/%1/deposit").arg(idA), QJsonObject{{QStringLiteral("amount"), 100}}},
    };
    for (const auto &t : attempts) {
        const HttpResult r = http->request(t.method, t.path, t.body, tokenB);
        // Either 403 or 404 is accepted, so the server may hide that A's data exists at all.
        EXPECT_TRUE(r.status == 403 || r.status == 404) << t.method.constData() << ' ' << t.path.toStdString() << " -> " << r.status;
        // The search string is the exact "position_id":N text of A's position. Some other
        // account's data could pass the status check, but A's position id must never appear.
        EXPECT_FALSE(r.raw.contains(QStringLiteral("\"position_id\":%1").arg(positionA).toUtf8())) << t.path.toStdString();
    }
    // A's position is still there and open.
    const HttpResult mine = http->get(QStringLiteral("/app/te/accounts/%1/positions").arg(idA), tokenOf(a));
    ASSERT_EQ(mine.status, 200);
    bool found = false;
    for (const QJsonValue &p : mine.data().toObject().value(QStringLiteral("positions")).toArray())
        found = found || p.toObject().value(QStringLiteral("position_id")).toInteger() == positionA;
    EXPECT_TRUE(found);
}

TEST_F(SimRest, InvestorPasswordGivesReadOnlyAccess)
{
    const SeedAccount &seed = seedAccounts().at(0);
    // The investor password logs into the same account, and logged_with tells this session apart
    // from a master login.
    const QJsonObject login = http->login(seed.login, seed.investorPassword);
    EXPECT_EQ(login.value(QStringLiteral("logged_with")).toString(), QStringLiteral("investor"));
    const QString token = tokenOf(login);
    EXPECT_EQ(http->get(QStringLiteral("/app/te/accounts/%1/positions").arg(accountIdOf(login)), token).status, 200);
    const HttpResult order = http->post(QStringLiteral("/app/te/trading/orders"),
                                        QJsonObject{{QStringLiteral("account_id"), accountIdOf(login)}, {QStringLiteral("symbol_id"), 1}, {QStringLiteral("side"), 0},
                                                    {QStringLiteral("type"), 0}, {QStringLiteral("qty"), QStringLiteral("0.10")}},
                                        token);
    // The investor session can read positions (200 above) but is refused an order with 403.
    EXPECT_EQ(order.status, 403);
}

TEST_F(SimRest, BrokerSearchFindsThisServer)
{
    // This search term must match exactly one broker, and that broker's server and name must be
    // the ones on the ready line.
    const HttpResult own = http->get(QStringLiteral("/broker/search?search=quorbex&limit=10"));
    ASSERT_EQ(own.status, 200);
    const QJsonArray found = own.object().value(QStringLiteral("data")).toArray();
    ASSERT_EQ(found.size(), 1);
    const QJsonObject broker = found.first().toObject();
    EXPECT_EQ(broker.value(QStringLiteral("server")).toString(), sim().ready().value(QStringLiteral("broker_server")).toString());
    EXPECT_EQ(broker.value(QStringLiteral("name")).toString(), sim().ready().value(QStringLiteral("broker_name")).toString());
    for (const char *key : {"uuid", "slogan", "slug", "website", "email", "phone"})
        EXPECT_TRUE(broker.contains(QLatin1String(key))) << key;
    EXPECT_TRUE(broker.value(QStringLiteral("tags")).isArray());
    const QString logo = broker.value(QStringLiteral("logo")).toString();
    ASSERT_TRUE(logo.startsWith(sim().baseUrl())) << logo.toStdString();
    const HttpResult image = http->rawRequest("GET", logo.mid(sim().baseUrl().size()), {});
    EXPECT_EQ(image.status, 200);
    // The logo body must start with an SVG element.
    EXPECT_TRUE(image.raw.startsWith("<svg"));

    // An empty search with limit 3 returns exactly 3 brokers, so the list holds at least three.
    // limit=0 is refused with 422, not answered with an empty list.
    const HttpResult all = http->get(QStringLiteral("/broker/search?search=&limit=3"));
    EXPECT_EQ(all.object().value(QStringLiteral("data")).toArray().size(), 3);
    const HttpResult none = http->get(QStringLiteral("/broker/search?search=zzzz+no+such&limit=10"));
    ASSERT_EQ(none.status, 200);
    EXPECT_TRUE(none.object().value(QStringLiteral("data")).toArray().isEmpty());
    EXPECT_EQ(http->get(QStringLiteral("/broker/search?search=abc&limit=0")).status, 422);
}

TEST_F(SimRest, PublicIpAnswersTheCallersAddress)
{
    const HttpResult r = http->get(QStringLiteral("/ip?format=json"));
    ASSERT_EQ(r.status, 200);
    // The test connects over loopback, so the address seen by the server is 127.0.0.1.
    EXPECT_EQ(r.object().value(QStringLiteral("ip")).toString(), QStringLiteral("127.0.0.1"));
}

TEST_F(SimRest, VersionPolicyDecidesPerClientVersion)
{
    const struct
    {
        QString version;
        QString status;
    } cases[] = {{QStringLiteral("1.0.5"), QStringLiteral("OK")},
                 {QStringLiteral("1.1.0"), QStringLiteral("OK")},
                 {QStringLiteral("1.0.4"), QStringLiteral("OPTIONAL_UPDATE")},
                 {QStringLiteral("1.0.2"), QStringLiteral("FORCED_UPDATE")},
                 {QStringLiteral("1.0.1"), QStringLiteral("BLOCKED")},
                 {QStringLiteral("0.9.9"), QStringLiteral("BLOCKED")}};
    // In the table, 1.0.5 and above is OK, 1.0.4 gets an optional update and 1.0.2 a forced one.
    // 1.0.1 and below are blocked. The answer echoes the client version and gives the current and
    // minimum versions.
    for (const auto &c : cases) {
        const HttpResult r = http->get(QStringLiteral("/api/version/check?app_key=quorbex-trader-desk&platform=macos&version=") + c.version);
        ASSERT_EQ(r.status, 200) << c.version.toStdString();
        const QJsonObject o = r.object();
        EXPECT_EQ(o.value(QStringLiteral("status")).toString(), c.status) << c.version.toStdString();
        EXPECT_EQ(o.value(QStringLiteral("client_version")).toString(), c.version);
        EXPECT_FALSE(o.value(QStringLiteral("current_version")).toString().isEmpty());
        EXPECT_FALSE(o.value(QStringLiteral("min_supported_version")).toString().isEmpty());
    }
    // A version that does not parse, or a missing platform, gets 400. An unknown app_key gets 404.
    EXPECT_EQ(http->get(QStringLiteral("/api/version/check?app_key=quorbex-trader-desk&platform=macos&version=banana")).status, 400);
    EXPECT_EQ(http->get(QStringLiteral("/api/version/check?app_key=other-app&platform=macos&version=1.0.0")).status, 404);
    EXPECT_EQ(http->get(QStringLiteral("/api/version/check?app_key=quorbex-trader-desk&version=1.0.0")).status, 400);

    // The policy is a setting: the admin API moves the versions and the answers follow.
    const HttpResult set = http->admin("PUT", QStringLiteral("/admin/version-policy/quorbex-trader-desk"),
                                       QJsonObject{{QStringLiteral("current_version"), QStringLiteral("1.2.0")},
                                                   {QStringLiteral("min_supported_version"), QStringLiteral("1.0.5")},
                                                   {QStringLiteral("forced_below"), QStringLiteral("1.1.0")}});
    ASSERT_EQ(set.status, 200) << set.raw.constData();
    const HttpResult forced = http->get(QStringLiteral("/api/version/check?app_key=quorbex-trader-desk&platform=windows&version=1.0.5"));
    EXPECT_EQ(forced.object().value(QStringLiteral("status")).toString(), QStringLiteral("FORCED_UPDATE"));
}

TEST_F(SimRest, UpdateManifestPackagesCarryValidSignatures)
{
    const HttpResult m = http->get(QStringLiteral("/api/version/quorbex-trader-desk/latest.json"));
    ASSERT_EQ(m.status, 200);
    const QJsonObject manifest = m.object();
    EXPECT_FALSE(manifest.value(QStringLiteral("version")).toString().isEmpty());
    EXPECT_TRUE(manifest.contains(QStringLiteral("notes")));
    // pub_date must parse as an ISO 8601 date-time.
    EXPECT_TRUE(QDateTime::fromString(manifest.value(QStringLiteral("pub_date")).toString(), Qt::ISODate).isValid());
    const QJsonObject platforms = manifest.value(QStringLiteral("platforms")).toObject();
    ASSERT_TRUE(platforms.contains(QStringLiteral("darwin-aarch64")));
    // The public key comes from the ready line, and every package is checked against it.
    const QString pubkey = sim().ready().value(QStringLiteral("update_pubkey")).toString();
    EXPECT_EQ(pubkey.size(), 152) << "Base64 of the two-line key file";
    for (auto it = platforms.constBegin(); it != platforms.constEnd(); ++it) {
        const QJsonObject entry = it.value().toObject();
        const QString url = entry.value(QStringLiteral("url")).toString();
        ASSERT_TRUE(url.startsWith(sim().baseUrl())) << url.toStdString();
        // Each platform's package is fetched by the path inside its URL. Its signature is
        // Base64-decoded to minisign text and checked against the downloaded bytes.
        const HttpResult pkg = http->rawRequest("GET", url.mid(sim().baseUrl().size()), {});
        ASSERT_EQ(pkg.status, 200) << it.key().toStdString();
        const QString signature = QString::fromUtf8(QByteArray::fromBase64(entry.value(QStringLiteral("signature")).toString().toLatin1()));
        EXPECT_TRUE(minisignVerify(pubkey, signature, pkg.raw)) << it.key().toStdString();
        QByteArray tampered = pkg.raw;
        // XOR with 1 flips the lowest bit of the middle byte; a 10-byte package, for example, has
        // byte 5 changed. One flipped bit must break the signature.
        tampered[tampered.size() / 2] = char(tampered[tampered.size() / 2] ^ 1);
        EXPECT_FALSE(minisignVerify(pubkey, signature, tampered)) << it.key().toStdString();
    }
    // An unknown app has no manifest and gets 404.
    EXPECT_EQ(http->get(QStringLiteral("/api/version/other-app/latest.json")).status, 404);

    // Publishing a newer version re-signs its packages.
    ASSERT_EQ(http->admin("PUT", QStringLiteral("/admin/update/quorbex-trader-desk"),
                          QJsonObject{{QStringLiteral("version"), QStringLiteral("1.0.6")}, {QStringLiteral("notes"), QStringLiteral("Fixes")}})
                  .status,
              200);
    // After publishing, the manifest names 1.0.6. The linux-x86_64 package contains the text
    // 1.0.6, and its new signature checks out with the same public key.
    const QJsonObject next = http->get(QStringLiteral("/api/version/quorbex-trader-desk/latest.json")).object();
    EXPECT_EQ(next.value(QStringLiteral("version")).toString(), QStringLiteral("1.0.6"));
    const QJsonObject entry = next.value(QStringLiteral("platforms")).toObject().value(QStringLiteral("linux-x86_64")).toObject();
    const HttpResult pkg = http->rawRequest("GET", entry.value(QStringLiteral("url")).toString().mid(sim().baseUrl().size()), {});
    EXPECT_TRUE(pkg.raw.contains("1.0.6"));
    EXPECT_TRUE(minisignVerify(pubkey, QString::fromUtf8(QByteArray::fromBase64(entry.value(QStringLiteral("signature")).toString().toLatin1())), pkg.raw));
    // A version string that is not a version, such as "soon", is refused with 422.
    EXPECT_EQ(http->admin("PUT", QStringLiteral("/admin/update/quorbex-trader-desk"), QJsonObject{{QStringLiteral("version"), QStringLiteral("soon")}}).status, 422);
}

} // namespace

namespace {

// A separate fixture name for the robustness test; it also adds nothing to SimFixture.
class SimRobustness : public SimFixture
{
};

TEST_F(SimRobustness, GarbageOnEveryWritableEndpointNeverBreaksTheServer)
{
    const QJsonObject login = loginSeed(0);
    const QString token = tokenOf(login);
    const qint64 id = accountIdOf(login);
    // Eleven writable endpoints, all called with a valid token, so the garbage gets past
    // authentication and reaches the handlers.
    const QList<QPair<QByteArray, QString>> endpoints = {
        {"POST", QStringLiteral("/app/auth/login")},
        {"POST", QStringLiteral("/app/te/trading/orders")},
        {"POST", QStringLiteral("/app/te/trading/positions/1/close")},
        {"POST", QStringLiteral("/app/te/accounts/%1/positions/1/sltp").arg(id)},
        {"PUT", QStringLiteral("/app/te/orders/pending/1")},
        {"POST", QStringLiteral("/app/acc/accounts-demo")},
        {"POST", QStringLiteral("/app/acc/account")},
        {"PUT", QStringLiteral("/app/acc/account/%1").arg(id)},
        {"POST", QStringLiteral("/app/acc/account/%1/deposit").arg(id)},
        {"POST", QStringLiteral("/app/acc/account/%1/withdraw").arg(id)},
        {"POST", QStringLiteral("/app/acc/account/%1/assign-credit").arg(id)},
    };
    // Eight bodies: binary bytes, 3000 nested brackets, numbers out of range, nulls, wrong JSON
    // types, objects where strings are expected, a bare string, and very long strings. 11
    // endpoints times 8 bodies make 88 requests.
    const QList<QByteArray> bodies = {
        QByteArray("\x00\xff\xfe garbage", 12),
        QByteArray(3000, '[') ,
        "{\"account_id\":1e308,\"symbol_id\":-1,\"side\":99,\"type\":-5,\"qty\":\"NaN\",\"limit_price\":\"1e999\"}",
        "{\"account_id\":null,\"symbol_id\":null,\"qty\":null,\"amount\":null,\"first_name\":null,\"master_password\":null}",
        "{\"account_id\":[1],\"symbol_id\":{\"a\":1},\"qty\":[],\"amount\":{},\"leverage\":\"100\",\"group_id\":\"x\",\"stop_loss\":true}",
        "{\"login\":{\"$gt\":\"\"},\"password\":[\"x\"],\"qty\":-1,\"amount\":-1e12,\"limit_price\":-3,\"take_profit\":0}",
        "\"just a string\"",
        "{\"client_order_id\":\"" + QByteArray(300, 'x') + "\",\"comment\":\"" + QByteArray(5000, 'y') + "\"}",
    };
    for (const auto &[method, path] : endpoints) {
        for (const QByteArray &body : bodies) {
            const HttpResult r = http->rawRequest(method, path, body, token);
            // Any answer from 200 to 499 passes. Only a 5xx, or no status at all, fails.
            EXPECT_TRUE(r.status >= 200 && r.status < 500) << method.constData() << ' ' << path.toStdString() << " -> " << r.status << ' ' << r.raw.left(200).constData();
            if (r.status >= 400) {
                // Every refusal must still carry an error text, even for bodies that are not JSON.
                EXPECT_FALSE(r.object().value(QStringLiteral("error")).toString().isEmpty()) << path.toStdString();
            }
        }
    }
    // Bytes that are not HTTP at all, over the same TLS port.
    QSslSocket raw;
    raw.setSslConfiguration(sim().tls());
    // The TLS handshake finishes normally, so the bytes that follow reach the server's HTTP parser
    // inside the encrypted stream.
    raw.connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(sim().ready().value(QStringLiteral("port")).toInt()), QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(raw.waitForEncrypted(10000));
    // The bytes are not a valid request: a bogus HTTP version and a negative Content-Length.
    raw.write("\x16\x03 not http at all\r\n\r\nGET / HTTP/9.9\r\nContent-Length: -5\r\n\r\n");
    raw.waitForBytesWritten(5000);
    // Waiting up to 500 ms gives the server time to react. Whatever it answers is ignored, and
    // abort() drops the connection without a clean close.
    raw.waitForReadyRead(500);
    raw.abort();

    const HttpResult alive = http->get(QStringLiteral("/app/md/symbols"), token);
    EXPECT_EQ(alive.status, 200);
    // The account must still have no open positions. So this test relies on account 0 starting
    // with none, and none of the 88 requests may have opened one.
    EXPECT_EQ(http->get(QStringLiteral("/app/te/accounts/%1/positions").arg(id), token).data().toObject().value(QStringLiteral("positions")).toArray().size(), 0)
        << "no garbage request opened a position";
}

} // namespace
