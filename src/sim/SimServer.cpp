/*
 * Builds and runs the simulator's single loopback HTTPS server. start() loads the seed and symbol
 * JSON, makes sure TLS files exist, and opens the database. It then creates the feed, engine,
 * WebSocket hub, broker routes and central routes in that order, because each needs the ones
 * before it. Every HTTP request enters handleRequest, which sets WebSocket upgrades on /app/ws
 * aside and passes the rest to dispatch. dispatch counts non-admin calls, applies any armed fault,
 * routes through m_router and may send the reply late by timer. Upgraded sockets are checked in
 * acceptWebSockets, and admin routes guarded by a per-start key let tests steer faults, sockets
 * and prices.
 */
#include "sim/SimServer.h"

#include "sim/ApiError.h"
#include "sim/BrokerApi.h"
#include "sim/CentralService.h"
#include "sim/ConnectionGate.h"
#include "sim/MarketFeed.h"
#include "sim/SimCrypto.h"
#include "sim/SimDatabase.h"
#include "sim/SimLog.h"
#include "sim/TradingEngine.h"
#include "sim/WsHub.h"

#include <QDir>
#include <QFile>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <memory>

namespace {

// Fills error and returns an empty array when the file cannot be opened; callers test the result
// with isEmpty().
QByteArray readFile(const QString &path, QString &error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return {};
    }
    return f.readAll();
}

} // namespace

SimServer::SimServer(QObject *parent)
    : QAbstractHttpServer(parent)
{
}

SimServer::~SimServer()
{
    // Sockets first: they hold pointers into the engine and feed.
    m_hub.reset();
    // The engine goes before the feed because it was constructed over a reference to *m_feed.
    m_engine.reset();
    m_feed.reset();
}

// Stops at the first failure with error filled. Members built so far stay owned by unique_ptrs,
// and the gate by its QObject parent, so the destructor still releases them.
bool SimServer::start(const SimOptions &options, QString &error)
{
    m_options = options;
    // Crypto must be ready before randomHex and the update-key handling further down use it.
    if (!SimCrypto::init()) {
        error = QStringLiteral("libsodium failed to initialise");
        return false;
    }
    QDir dir(options.dataDir);
    // Reset wipes the database file with its -wal and -shm companions, so no old journal survives,
    // and the packages folder. TLS files and the update key are kept.
    if (options.reset) {
        for (const QString &name : {QStringLiteral("sim.db"), QStringLiteral("sim.db-wal"), QStringLiteral("sim.db-shm")})
            dir.remove(name);
        QDir(dir.filePath(QStringLiteral("packages"))).removeRecursively();
    }
    // mkpath(".") creates the data folder with any missing parents and also succeeds when it
    // already exists.
    if (!dir.mkpath(QStringLiteral("."))) {
        error = QStringLiteral("cannot create data folder %1").arg(options.dataDir);
        return false;
    }

    // An empty seedFile option falls back to the seed compiled into the Qt resources.
    const QByteArray seedBytes = readFile(options.seedFile.isEmpty() ? QStringLiteral(":/sim/seed.json") : options.seedFile, error);
    if (seedBytes.isEmpty())
        return false;
    QJsonParseError pe;
    // A top-level array or a parse error yields an empty object, so the isEmpty() test below
    // catches every case that is not a non-empty object.
    const QJsonObject seed = QJsonDocument::fromJson(seedBytes, &pe).object();
    if (pe.error != QJsonParseError::NoError || seed.isEmpty()) {
        error = QStringLiteral("seed file is not a JSON object: %1").arg(pe.errorString());
        return false;
    }
    const QByteArray symbolBytes = readFile(options.symbolsFile.isEmpty() ? QStringLiteral(":/sim/symbols.json") : options.symbolsFile, error);
    // The catalog must be loaded before the feed and engine are built on it; load() fills error
    // for bad content.
    if (symbolBytes.isEmpty() || !m_catalog.load(symbolBytes, error))
        return false;
    if (!m_tls.ensure(options.dataDir, error))
        return false;

    m_db = std::make_unique<SimDatabase>();
    if (!m_db->open(dir.filePath(QStringLiteral("sim.db")), error))
        return false;
    m_feed = std::make_unique<MarketFeed>(m_catalog, options.marketSeed, options.tickRate);
    m_engine = std::make_unique<TradingEngine>(*m_db, m_catalog, *m_feed);
    // A fresh database is filled from the seed. An existing one is reloaded instead, so seed edits
    // only take effect after a reset.
    try {
        if (m_db->isEmpty())
            m_engine->seed(seed);
        else
            m_engine->load();
    } catch (const ApiError &e) {
        // Seed validation failures carry the ApiError's field errors, serialised as compact JSON,
        // in the message.
        error = QStringLiteral("seed rejected: %1 %2").arg(e.message, QString::fromUtf8(QJsonDocument(e.errors).toJson(QJsonDocument::Compact)));
        return false;
    } catch (const std::exception &e) {
        error = QStringLiteral("cannot prepare the database: %1").arg(QString::fromUtf8(e.what()));
        return false;
    }
    m_hub = std::make_unique<WsHub>(m_catalog, *m_feed, *m_engine);
    // Defaults to 720 hours when the key is absent or not a number. It is clamped to 0.001 h
    // through 3650 days and turned into milliseconds. For example, 24 h gives 86,400,000 ms and
    // the lower bound gives 3,600 ms.
    const double lifetimeHours = seed.value(QStringLiteral("session_lifetime_hours")).toDouble(24 * 30);
    m_engine->setSessionLifetime(qint64(std::clamp(lifetimeHours, 0.001, 24.0 * 3650) * 3'600'000));

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(m_tls.serverCertificate());
    tls.setPrivateKey(m_tls.serverKey());
    // Clients are not asked for certificates; only the server presents one.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    // The gate is parented to the server, so Qt deletes it. It is given the same body cap that
    // dispatch enforces.
    auto *gate = new ConnectionGate(kMaxBodyBytes, this);
    gate->setSslConfiguration(tls);
    // Binds the IPv4 loopback only. Port 0 lets the system choose, so the real port is read back
    // from serverPort() afterwards.
    if (!gate->listen(QHostAddress::LocalHost, options.port)) {
        error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(options.port).arg(gate->errorString());
        return false;
    }
    bind(gate);
    m_port = gate->serverPort();
    const QString server = QStringLiteral("127.0.0.1:%1").arg(m_port);
    const QString base = QStringLiteral("https://") + server;

    // The seed's broker entry is stamped with the actual host:port, so the central service
    // advertises this very server.
    QJsonObject ownBroker = seed.value(QStringLiteral("broker")).toObject();
    ownBroker.insert(QStringLiteral("server"), server);
    m_central = std::make_unique<CentralService>();
    const QString keyFile = options.updateKeyFile.isEmpty() ? dir.filePath(QStringLiteral("update-key.json")) : options.updateKeyFile;
    if (!m_central->setUp(seed, ownBroker, options.dataDir, keyFile, error))
        return false;
    m_central->setBaseUrl(base);
    m_broker = std::make_unique<BrokerApi>(*m_engine, m_catalog, *m_feed);
    // Broker, central and admin routes all share one router, which dispatch consults.
    m_broker->registerRoutes(m_router);
    m_central->registerRoutes(m_router);
    registerAdminRoutes();
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &SimServer::acceptWebSockets);

    // A new admin key on every start, so a key from an earlier run stops working.
    m_adminKey = SimCrypto::randomHex(24);
    // The feed starts only after every route and the hub are in place.
    m_feed->start();

    // Missing demo or broker fields become empty strings in the ready object rather than failing
    // start().
    const QJsonObject demo = seed.value(QStringLiteral("demo")).toObject();
    m_ready = QJsonObject{{QStringLiteral("port"), m_port},
                          {QStringLiteral("ca_file"), m_tls.caFile()},
                          {QStringLiteral("central_url"), base},
                          {QStringLiteral("public_ip_url"), base + QStringLiteral("/ip")},
                          {QStringLiteral("broker_server"), server},
                          {QStringLiteral("broker_name"), ownBroker.value(QStringLiteral("name")).toString()},
                          {QStringLiteral("demo_login"), demo.value(QStringLiteral("login")).toString()},
                          {QStringLiteral("demo_password"), demo.value(QStringLiteral("password")).toString()},
                          {QStringLiteral("admin_key"), m_adminKey},
                          {QStringLiteral("update_pubkey"), m_central->publicKeySetting()},
                          {QStringLiteral("data_dir"), options.dataDir}};
    qCInfo(lcSim) << "Listening on" << base << "with" << m_catalog.size() << "symbols";
    return true;
}

// Always returns true, so every request counts as handled here and missingHandler is not reached
// through this path.
bool SimServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    try {
        const HttpExchange ex(request, socket);
        // An upgrade is recognised by path plus an Upgrade header equal to "websocket" in any
        // letter case.
        if (ex.path() == QLatin1String("/app/ws") && ex.header("Upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
            if (m_holdWebSockets) {
                // Held down for a test: the client stays disconnected until released.
                ex.send(HttpReply::error(503, QStringLiteral("SERVER_ERROR"), QStringLiteral("WebSocket connections are held")));
                return true;
            }
            // Answer nothing: the server hands the socket to newWebSocketConnection.
            return true;
        }
        dispatch(ex);
    } catch (const std::exception &e) {
        // Anything thrown while building the exchange or dispatching is logged, and the request
        // gets no answer from here.
        qCWarning(lcSim) << "Request failed before dispatch:" << e.what();
    }
    return true;
}

void SimServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Unknown endpoints get a JSON error with status 404.
    HttpExchange(request, socket).send(HttpReply::error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such endpoint")));
}

void SimServer::dispatch(const HttpExchange &ex)
{
    // Runs the real handler behind the body-size check: 1,048,576 bytes is still accepted, and one
    // byte more gets 413 without reaching the router.
    auto run = [this](const HttpExchange &req) -> HttpReply {
        if (req.rawBody().size() > kMaxBodyBytes)
            return HttpReply::error(413, QStringLiteral("VALIDATION_ERROR"), QStringLiteral("The request body is larger than 1 MiB"));
        return m_router.answer(req);
    };

    // Admin calls skip counting and fault injection, so a test can always reach the control
    // endpoints even while faults are armed.
    if (!ex.path().startsWith(QLatin1String("/admin/"))) {
        // Keys look like "POST /orders"; these are what /admin/status reports.
        ++m_requestCounts[ex.method() + QLatin1Char(' ') + ex.path()];
        const FaultInjector::Fault fault = m_faults.take(ex.path());
        // The handler runs and its effects persist, but the connection closes without a reply,
        // imitating a response lost in transit.
        if (fault.count > 0 && fault.dropAfterApply) {
            // The request takes effect; its answer is lost on the way back.
            const HttpReply applied = run(ex);
            qCInfo(lcSim) << "Injected fault: applied" << ex.path() << "with status" << applied.status << "and closed the connection unanswered";
            ex.drop();
            return;
        }
        if (fault.count > 0) {
            HttpReply reply;
            // A fault with a status gives an HTTP error using its appCode, or SERVER_ERROR when
            // none is set. A fault with only an appCode gives a JSON body whose statusCode carries
            // it. Otherwise the real handler runs and only the delay below applies.
            if (fault.status) {
                reply = HttpReply::error(fault.status, fault.appCode.isEmpty() ? QStringLiteral("SERVER_ERROR") : fault.appCode,
                                         QStringLiteral("Injected failure"));
            } else if (!fault.appCode.isEmpty()) {
                reply = HttpReply::json(QJsonObject{{QStringLiteral("statusCode"), fault.appCode},
                                                    {QStringLiteral("message"), QStringLiteral("Injected application error")},
                                                    {QStringLiteral("data"), QJsonValue()}});
            } else {
                reply = run(ex);
            }
            // The later of the two delays wins: a handler delay of 0 and a fault delay of 1500
            // send the reply after 1500 ms.
            reply.delayMs = std::max(reply.delayMs, fault.delayMs);
            sendReply(ex, reply);
            return;
        }
    }
    sendReply(ex, run(ex));
}

// With no delay the reply goes out at once; otherwise a shared copy of the exchange lives inside
// the timer lambda until it fires.
void SimServer::sendReply(const HttpExchange &ex, const HttpReply &reply)
{
    if (reply.delayMs <= 0) {
        ex.send(reply);
        return;
    }
    // The exchange keeps only a guarded socket pointer, so a late answer to a client that
    // left is dropped quietly.
    auto held = std::make_shared<HttpExchange>(ex);
    // The timer is tied to this server, so it does not fire after the server is destroyed.
    QTimer::singleShot(reply.delayMs, this, [held, reply]() { held->send(reply); });
}

void SimServer::acceptWebSockets()
{
    // Drains every pending upgrade. Each socket is either handed to the hub or closed and
    // scheduled for deletion.
    while (hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> ws = nextPendingWebSocketConnection();
        if (!ws)
            continue;
        const QUrl url = ws->requestUrl();
        if (url.path() != QLatin1String("/app/ws")) {
            // Releasing the socket to deleteLater lets the close finish in the event loop before
            // the object is freed.
            ws->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown WebSocket path"));
            ws.release()->deleteLater();
            continue;
        }
        // A missing token yields an empty string, which is looked up like any other token.
        const QString token = QUrlQuery(url).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
        const std::optional<TradingEngine::Session> s = m_engine->session(token);
        if (!s) {
            // An error frame goes out before the close, so the client can tell a bad token from a
            // network drop.
            ws->sendTextMessage(QStringLiteral("{\"op\":\"error\",\"code\":\"UNAUTHORIZED\",\"error\":\"Invalid or missing token\"}"));
            ws->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("invalid token"));
            ws.release()->deleteLater();
            continue;
        }
        // The hub receives the token's digest rather than the raw token, together with the account
        // the session belongs to.
        m_hub->adopt(std::move(ws), s->accountId, TradingEngine::tokenDigest(token));
    }
}

void SimServer::requireAdmin(const HttpExchange &ex) const
{
    const QByteArray key = ex.header("X-Admin-Key");
    // Compares the header with the current key through SimCrypto::equalSecrets. On mismatch it
    // throws, so the calling route returns nothing and the ApiError carries status 403.
    if (!SimCrypto::equalSecrets(key, m_adminKey.toLatin1()))
        throw ApiError(403, QStringLiteral("UNAUTHORIZED"), QStringLiteral("The admin key is missing or wrong"));
}

void SimServer::registerAdminRoutes()
{
    // Every admin route calls requireAdmin before reading or changing anything.
    const QString get = QStringLiteral("GET");
    const QString post = QStringLiteral("POST");
    const QString put = QStringLiteral("PUT");
    m_router.add(get, QStringLiteral("/admin/status"), [this](const HttpExchange &ex, const RouteParams &) {
        requireAdmin(ex);
        QJsonObject requests;
        for (auto it = m_requestCounts.cbegin(); it != m_requestCounts.cend(); ++it)
            requests.insert(it.key(), it.value());
        return HttpReply::json(QJsonObject{{QStringLiteral("websockets"), m_hub->connectionCount()},
                                           {QStringLiteral("http_requests"), requests},
                                           {QStringLiteral("answer_pings"), m_hub->answersPings()},
                                           {QStringLiteral("tick_rate"), m_feed->tickRate()},
                                           {QStringLiteral("bursts"), m_feed->bursts()},
                                           {QStringLiteral("frames_sent"), double(m_hub->framesSent())},
                                           {QStringLiteral("http_fault"), m_faults.describe()},
                                           {QStringLiteral("version_policy"), m_central->policies()}});
    });
    m_router.add(post, QStringLiteral("/admin/faults/http"), [this](const HttpExchange &ex, const RouteParams &) {
        requireAdmin(ex);
        FaultInjector::Fault f;
        QString error;
        // An invalid fault body is rejected with 422 and leaves any armed fault untouched.
        if (!FaultInjector::parse(ex.jsonBody(), f, error))
            throw ApiError(422, QStringLiteral("VALIDATION_ERROR"), error);
        m_faults.arm(f);
        return HttpReply::json(m_faults.describe());
    });
    m_router.add(post, QStringLiteral("/admin/faults/clear"), [this](const HttpExchange &ex, const RouteParams &) {
        requireAdmin(ex);
        // Clearing also turns ping answering back on, so one call undoes HTTP faults and the ping
        // fault. The WebSocket hold flag is left as it is.
        m_faults.clear();
        m_hub->setAnswerPings(true);
        return HttpReply::json(m_faults.describe());
    });
    m_router.add(post, QStringLiteral("/admin/sessions/expire"), [this](const HttpExchange &ex, const RouteParams &) {
        requireAdmin(ex);
        return HttpReply::json(QJsonObject{{QStringLiteral("expired"), m_engine->expireAllSessions()}});
    });
    m_router.add(post, QStringLiteral("/admin/ws/drop"), [this](const HttpExchange &ex, const RouteParams &) {
        requireAdmin(ex);
        return HttpReply::json(QJsonObject{{QStringLiteral("dropped"), m_hub->dropAll()}});
    });
    m_router.add(post, QStringLiteral("/admin/ws/hold"), [this](const HttpExchange &ex, const RouteParams &) {
        requireAdmin(ex);
        const QJsonValue hold = ex.jsonBody().value(QStringLiteral("hold"));
        if (!hold.isBool())
            throw ApiError(422, QStringLiteral("VALIDATION_ERROR"), QStringLiteral("hold must be true or false"));
        // While true, handleRequest answers new upgrades with 503; sockets already open are not
        // touched.
        m_holdWebSockets = hold.toBool();
        return HttpReply::json(QJsonObject{{QStringLiteral("hold"), m_holdWebSockets}});
    });
    m_router.add(post, QStringLiteral("/admin/ws/pings"), [this](const HttpExchange &ex, const RouteParams &) {
        requireAdmin(ex);
        const QJsonValue answer = ex.jsonBody().value(QStringLiteral("answer"));
        if (!answer.isBool())
            throw ApiError(422, QStringLiteral("VALIDATION_ERROR"), QStringLiteral("answer must be true or false"));
        m_hub->setAnswerPings(answer.toBool());
        return HttpReply::json(QJsonObject{{QStringLiteral("answer_pings"), m_hub->answersPings()}});
    });
    m_router.add(post, QStringLiteral("/admin/ws/malformed"), [this](const HttpExchange &ex, const RouteParams &) {
        requireAdmin(ex);
        return HttpReply::json(QJsonObject{{QStringLiteral("sent"), m_hub->sendMalformed()}});
    });
    m_router.add(post, QStringLiteral("/admin/market/rate"), [this](const HttpExchange &ex, const RouteParams &) {
        requireAdmin(ex);
        const QJsonValue rate = ex.jsonBody().value(QStringLiteral("ticks_per_second"));
        // ticks_per_second is required and must lie between 0 and 10000 inclusive. bursts may be
        // omitted and then keeps its current value.
        if (!rate.isDouble() || rate.toDouble() < 0 || rate.toDouble() > 10000)
            throw ApiError(422, QStringLiteral("VALIDATION_ERROR"), QStringLiteral("ticks_per_second must be a number from 0 to 10000"));
        const QJsonValue bursts = ex.jsonBody().value(QStringLiteral("bursts"));
        if (!bursts.isUndefined() && !bursts.isBool())
            throw ApiError(422, QStringLiteral("VALIDATION_ERROR"), QStringLiteral("bursts must be true or false"));
        // Both fields are validated before either is applied, so a bad bursts value leaves the
        // rate unchanged.
        m_feed->setTickRate(rate.toDouble());
        if (bursts.isBool())
            m_feed->setBursts(bursts.toBool());
        return HttpReply::json(QJsonObject{{QStringLiteral("tick_rate"), m_feed->tickRate()}, {QStringLiteral("bursts"), m_feed->bursts()}});
    });
    m_router.add(post, QStringLiteral("/admin/market/pin"), [this](const HttpExchange &ex, const RouteParams &) {
        requireAdmin(ex);
        const QJsonObject body = ex.jsonBody();
        const int idx = m_catalog.indexOfCode(body.value(QStringLiteral("symbol")).toString());
        if (idx < 0)
            throw ApiError(422, QStringLiteral("VALIDATION_ERROR"), QStringLiteral("unknown symbol"));
        const QJsonValue mid = body.value(QStringLiteral("mid"));
        // A null or absent mid releases the pin. A positive number pins the price, so
        // {"symbol":"EURUSD","mid":1.1} pins and {"symbol":"EURUSD"} releases. Zero, negatives and
        // strings get 422.
        if (!mid.isNull() && !mid.isUndefined() && (!mid.isDouble() || mid.toDouble() <= 0))
            throw ApiError(422, QStringLiteral("VALIDATION_ERROR"), QStringLiteral("mid must be a positive number, or null to release"));
        m_feed->pin(idx, mid.isDouble() ? std::optional<double>(mid.toDouble()) : std::nullopt);
        // The reply shows the quote as it stands right after pinning or releasing.
        const Tick t = m_feed->quote(idx);
        return HttpReply::json(QJsonObject{{QStringLiteral("symbol"), m_catalog.at(idx).code}, {QStringLiteral("bid"), t.bid}, {QStringLiteral("ask"), t.ask}, {QStringLiteral("mid"), t.mid}});
    });
    m_router.add(put, QStringLiteral("/admin/update/{app}"), [this](const HttpExchange &ex, const RouteParams &p) {
        requireAdmin(ex);
        QString error;
        // The {app} path segment names the application, and the JSON body describes the update;
        // rejection reasons come back from the central service.
        if (!m_central->publishUpdate(p.value(QStringLiteral("app")), ex.jsonBody(), error))
            throw ApiError(422, QStringLiteral("VALIDATION_ERROR"), error);
        return HttpReply::json(QJsonObject{{QStringLiteral("published"), true}});
    });
    m_router.add(put, QStringLiteral("/admin/version-policy/{app}"), [this](const HttpExchange &ex, const RouteParams &p) {
        requireAdmin(ex);
        QString error;
        if (!m_central->setPolicy(p.value(QStringLiteral("app")), ex.jsonBody(), error))
            throw ApiError(422, QStringLiteral("VALIDATION_ERROR"), error);
        return HttpReply::json(m_central->policies());
    });
}
