// Feeds arbitrary bytes to quorbex-sim's request handling without sockets: as raw HTTP
// (framing limits, request line, headers, query, JSON body) through the router of the broker
// API and the central service, or as a WebSocket client message through the hub. "$T" and
// "$I" in a request are replaced by a master and an investor token, "$A" by their account id,
// so handlers behind a session are reached too; when an input logs out, deactivates or
// deletes that account, the next input gets a working one again. The first byte picks: odd
// for WebSocket, even for HTTP.
#include <sim/ApiRouter.h>
#include <sim/BrokerApi.h>
#include <sim/CentralService.h>
#include <sim/HttpFramer.h>
#include <sim/MarketFeed.h>
#include <sim/SimCrypto.h>
#include <sim/SimDatabase.h>
#include <sim/SymbolCatalog.h>
#include <sim/TradingEngine.h>
#include <sim/WsHub.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// Reads a whole file from the Qt resource system. A missing resource aborts the process, so a
// broken build stops at start-up rather than fuzzing a half-built sim.
QByteArray readResource(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        std::abort();
    return f.readAll();
}

// Built once and shared by every input. The database, the engine's accounts and the sessions carry
// over from one input to the next, and ensureSessions keeps that shared state usable.
struct Harness
{
    Harness()
    {
        // These are static because QCoreApplication keeps referring to argc and argv for as long
        // as it exists.
        static int argc = 1;
        static char name[] = "sim_request_fuzz";
        static char *argv[] = {name, nullptr};
        // Logging is turned off before the application is created, so no logging category prints
        // while inputs run.
        qputenv("QT_LOGGING_RULES", "*=false");
        app = std::make_unique<QCoreApplication>(argc, argv);
        QString error;
        // Crypto and the symbol catalog have to be ready before the feed, engine, hub and services
        // that are built on them below.
        if (!SimCrypto::init() || !catalog.load(readResource(QStringLiteral(":/sim/symbols.json")), error))
            std::abort();
        const QJsonObject seed = QJsonDocument::fromJson(readResource(QStringLiteral(":/sim/seed.json"))).object();
        db = std::make_unique<SimDatabase>();
        // The database file lives in the temporary directory. Each fuzzing process therefore
        // starts from the seed, and the file is removed together with that directory.
        if (!db->open(dir.filePath(QStringLiteral("sim.db")), error))
            std::abort();
        feed = std::make_unique<MarketFeed>(catalog, 7, 0);
        engine = std::make_unique<TradingEngine>(*db, catalog, *feed);
        // The engine is seeded before the hub and broker API are built, so routes and messages see
        // the seeded accounts from the first input.
        engine->seed(seed);
        hub = std::make_unique<WsHub>(catalog, *feed, *engine);
        broker = std::make_unique<BrokerApi>(*engine, catalog, *feed);
        broker->registerRoutes(router);
        central = std::make_unique<CentralService>();
        // The central service gets the seed's own broker entry, with its server field overridden
        // by a local endpoint.
        QJsonObject own = seed.value(QStringLiteral("broker")).toObject();
        own.insert(QStringLiteral("server"), QStringLiteral("127.0.0.1:1"));
        if (!central->setUp(seed, own, dir.path(), dir.filePath(QStringLiteral("update-key.json")), error))
            std::abort();
        central->setBaseUrl(QStringLiteral("https://127.0.0.1:1"));
        // Both services register on the same router, so one raw request can reach broker handlers
        // or central handlers through router.answer.
        central->registerRoutes(router);
        // The seed's first account supplies the login and both passwords that every later sign-in
        // reuses.
        const QJsonObject first = seed.value(QStringLiteral("accounts")).toArray().first().toObject();
        login = QString::number(first.value(QStringLiteral("login")).toInteger());
        masterPassword = first.value(QStringLiteral("master_password")).toString();
        investorPassword = first.value(QStringLiteral("investor_password")).toString();
        signIn();
    }

    // Logs in twice with the same login, once with each password, to get one master and one
    // investor session. If either login fails, the process aborts.
    void signIn()
    {
        const auto master = engine->login(login, masterPassword);
        const auto investor = engine->login(login, investorPassword);
        if (!master || !investor)
            std::abort();
        masterToken = master->value(QStringLiteral("token")).toString().toLatin1();
        investorToken = investor->value(QStringLiteral("token")).toString().toLatin1();
        // The probe's account id comes from the master login, so WebSocket inputs act on the same
        // account that "$A" names in HTTP inputs.
        probe.accountId = master->value(QStringLiteral("account")).toObject().value(QStringLiteral("id")).toInteger();
        accountId = QByteArray::number(probe.accountId);
    }

    /// Puts back a usable account and sessions after an input ended them.
    void ensureSessions()
    {
        // When both tokens still map to live sessions, the previous input left the account intact
        // and nothing needs to be rebuilt.
        if (engine->session(QString::fromLatin1(masterToken)) && engine->session(QString::fromLatin1(investorToken)))
            return;
        const AccountRecord *a = engine->account(probe.accountId);
        // A deactivated account is switched back to active and keeps its login. Only the tokens
        // are renewed afterwards.
        if (a && a->state != QLatin1String("active")) {
            engine->updateAccount(probe.accountId, QJsonObject{{QStringLiteral("state"), QStringLiteral("active")}});
        } else if (!a) {
            const AccountRecord fresh = engine->createAccount(QJsonObject{{QStringLiteral("first_name"), QStringLiteral("Fuzz")},
                                                                         {QStringLiteral("last_name"), QStringLiteral("Again")},
                                                                         {QStringLiteral("group_id"), 1},
                                                                         {QStringLiteral("master_password"), masterPassword},
                                                                         {QStringLiteral("investor_password"), investorPassword}},
                                                              true, 0);
            login = QString::number(fresh.login);
        }
        // Refreshes masterToken, investorToken and accountId, the values the next input's
        // substitutions use.
        signIn();
    }

    void http(QByteArray raw)
    {
        // Sessions are restored before substitution, so the tokens written into the request are
        // the live ones.
        ensureSessions();
        // For example, "GET /x/$A" with account id 5 becomes "GET /x/5". Substitution can lengthen
        // the input well past its original size.
        raw.replace("$T", masterToken).replace("$I", investorToken).replace("$A", accountId);
        HttpFramer framer(1024 * 1024);
        const HttpFramer::Verdict verdict = framer.feed(raw);
        // Only requests the framer accepts, or treats as a WebSocket upgrade, go on to the router.
        if (verdict != HttpFramer::Verdict::Continue && verdict != HttpFramer::Verdict::Upgrade)
            return; // refused before any handler sees it
        // The harness splits the request itself. The head is everything before the first blank
        // line and the body is everything after its four separator bytes. Without a blank line,
        // the whole input is the head and the body is empty.
        const qsizetype headEnd = raw.indexOf("\r\n\r\n");
        const QByteArray head = headEnd < 0 ? raw : raw.left(headEnd);
        const QByteArray body = headEnd < 0 ? QByteArray() : raw.mid(headEnd + 4);
        const QList<QByteArray> lines = head.split('\n');
        // The request line is split on single spaces. "GET /a HTTP/1.1" gives the method "GET" and
        // the target "/a", and the version is ignored. A line with no space has no target and is
        // dropped.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() < 2)
            return;
        QList<QPair<QByteArray, QByteArray>> headers;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
        // Every request is presented as coming from the local host.
        const HttpExchange ex(QString::fromLatin1(requestLine[0]), requestLine[1], headers, body, QHostAddress::LocalHost);
        const HttpReply reply = router.answer(ex);
        // Every answer is a whole JSON document or one of the few binary downloads.
        if (reply.contentType == "application/json" && QJsonDocument::fromJson(reply.body).isNull())
            std::abort();
    }

    // WebSocket inputs skip HTTP framing and go straight to the hub as the probe's text. Only "$A"
    // is substituted, because the probe already carries the account id.
    void ws(const QByteArray &text)
    {
        ensureSessions();
        QByteArray message = text;
        hub->handleProbeText(probe, QString::fromUtf8(message.replace("$A", accountId)));
        // Every message the hub queued for the probe has to begin like a JSON object. The outbox
        // is cleared afterwards, so the next input is checked only on its own output.
        for (const QString &out : std::as_const(probe.outbox)) {
            if (!out.startsWith(QLatin1Char('{')))
                std::abort();
        }
        probe.outbox.clear();
    }

    // Declared first, so the application is constructed before every other member and destroyed
    // after all of them.
    std::unique_ptr<QCoreApplication> app;
    // Declared before db, so the temporary directory outlives the database file it holds.
    QTemporaryDir dir;
    SymbolCatalog catalog;
    std::unique_ptr<SimDatabase> db;
    std::unique_ptr<MarketFeed> feed;
    std::unique_ptr<TradingEngine> engine;
    std::unique_ptr<WsHub> hub;
    std::unique_ptr<BrokerApi> broker;
    std::unique_ptr<CentralService> central;
    ApiRouter router;
    QString login;
    QString masterPassword;
    QString investorPassword;
    QByteArray masterToken;
    QByteArray investorToken;
    QByteArray accountId;
    // The hub's per-client state for WebSocket inputs: the account id it acts for and the outbox
    // of messages it sent.
    WsHub::Probe probe;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The harness is constructed on the first call. All later calls reuse it.
    static Harness h;
    // An empty input has no selector byte, and inputs over 64 KiB are skipped.
    if (size == 0 || size > 64 * 1024)
        return 0;
    // The rest of the input is everything after the selector byte.
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    // Only the lowest bit of the first byte chooses the path. For example, 0x03 goes to WebSocket
    // and 0x02 goes to HTTP.
    if (data[0] & 1)
        h.ws(rest);
    else
        h.http(rest);
    return 0;
}
