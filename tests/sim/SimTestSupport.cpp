/*
 * Test helpers that start a quorbex-sim child process, talk to it over HTTPS and WebSocket, and
 * read the seeded accounts. SimProcess launches the binary on port 0, waits for one JSON ready
 * line on its stdout and keeps that object. SimHttp and SimWs take their base address, CA trust
 * and admin key from the ready object, so a SimProcess must be ready before either is built.
 * Network waits spin the Qt event loop, through waitUntil or a local QEventLoop, because replies
 * and frames only arrive while events are processed.
 */
#include "SimTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

// Polls pred, checking it once before any waiting so a condition that already holds returns at
// once. Between checks it processes pending events for up to 20 ms and sleeps 1 ms. The deadline
// is tested only after a failed check, so even with timeoutMs 0 pred runs once. Returns false only
// when the deadline passed with pred still false.
bool waitUntil(const std::function<bool()> &pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// Parses the seed file on the first call and caches the list for the rest of the process. An
// unopenable file gives an empty list that stays empty, so at(0) on it would be out of range.
// Fields missing from an entry come through as 0 or empty text.
const QList<SeedAccount> &seedAccounts()
{
    static const QList<SeedAccount> accounts = [] {
        QList<SeedAccount> out;
        QFile f(QStringLiteral(QB_SIM_SEED_FILE));
        if (!f.open(QIODevice::ReadOnly))
            return out;
        // Invalid JSON or a missing accounts key yields an empty array here, so the result is an
        // empty list rather than an error.
        const QJsonArray list = QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("accounts")).toArray();
        for (const QJsonValue &v : list) {
            const QJsonObject o = v.toObject();
            // The login is a JSON number turned into its decimal text, e.g. 10001 becomes "10001",
            // because logins are passed around as QString.
            out.append(SeedAccount{QString::number(o.value(QStringLiteral("login")).toInteger()), o.value(QStringLiteral("master_password")).toString(),
                                   o.value(QStringLiteral("investor_password")).toString(), o.value(QStringLiteral("client_id")).toInteger(),
                                   o.value(QStringLiteral("history_positions")).toInt()});
        }
        return out;
    }();
    return accounts;
}

// --- SimProcess ------------------------------------------------------------------------------

SimProcess::SimProcess(const QString &dataDir, const QStringList &extraArgs)
{
    // With no folder given, a QTemporaryDir held in m_tempDir supplies one that is removed with
    // this object. A folder passed in is left in place, so a later SimProcess on it sees the same
    // state.
    if (dataDir.isEmpty()) {
        m_tempDir = std::make_unique<QTemporaryDir>();
        m_dataDir = m_tempDir->path();
    } else {
        m_dataDir = dataDir;
    }
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // Stderr is appended to a log inside the data folder, so repeated starts on one folder keep
    // earlier output. Stdout stays a pipe because the ready line is read from it.
    m_process.setStandardErrorFile(m_dataDir + QStringLiteral("/sim-stderr.log"), QIODevice::Append);
    // Port 0 lets the sim pick a free port; the chosen host and port come back in the ready line's
    // broker_server field. extraArgs follow these, e.g. {"--reset"}.
    QStringList args = {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data-dir"), m_dataDir};
    args << extraArgs;
    m_process.start(QStringLiteral(QB_SIM_EXECUTABLE), args);
    // A binary that cannot be launched leaves m_ready empty, so isReady() is false and
    // startError() says why.
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("cannot start quorbex-sim: ") + m_process.errorString();
        return;
    }
    QByteArray line;
    // Accumulates stdout until a newline appears or the process exits, for at most 30 s. Only the
    // first line is parsed below; anything after it is ignored.
    const bool gotLine = waitUntil([&] {
        line += m_process.readAllStandardOutput();
        return line.contains('\n') || m_process.state() == QProcess::NotRunning;
    }, 30000);
    const QJsonDocument doc = QJsonDocument::fromJson(line.left(line.indexOf('\n')));
    // A timeout, an early exit, or a first line that is not a JSON object all count as a failed
    // start. The last 2000 bytes of the stderr log go into startError().
    if (!gotLine || !doc.isObject()) {
        QFile err(m_dataDir + QStringLiteral("/sim-stderr.log"));
        err.open(QIODevice::ReadOnly);
        m_error = QStringLiteral("no ready line; stderr: ") + QString::fromUtf8(err.readAll().right(2000));
        return;
    }
    // isReady() checks that m_ready is non-empty, so it is set only after the line parsed as an
    // object.
    m_ready = doc.object();
    // Starts from the default configuration and replaces its CA list with the certificates in the
    // file named by ca_file. HTTPS and WSS clients built from tls() then accept the sim's
    // certificate.
    m_tls = QSslConfiguration::defaultConfiguration();
    m_tls.setCaCertificates(QSslCertificate::fromPath(m_ready.value(QStringLiteral("ca_file")).toString()));
}

SimProcess::~SimProcess()
{
    // Ends the child before any member is destroyed. m_tempDir is declared first and so destroyed
    // last, after the process has stopped.
    stop();
}

void SimProcess::stop()
{
    // Returns at once for a process that never started or has already exited. A test that calls
    // stop() and then lets the destructor run only does the work once.
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks the sim to exit with a terminate request and waits up to 10 s. Only if it has not
    // finished is it killed, followed by up to 5 s more of waiting.
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString SimProcess::baseUrl() const
{
    // broker_server holds host and port. Before a successful start it is empty and the URL is just
    // the scheme.
    return QStringLiteral("https://") + m_ready.value(QStringLiteral("broker_server")).toString();
}

// --- SimHttp ---------------------------------------------------------------------------------

SimHttp::SimHttp(const SimProcess &sim)
    : m_base(sim.baseUrl())
    , m_tls(sim.tls())
    , m_adminKey(sim.adminKey())
{
}

// Sends the body bytes unchanged with a JSON content type, then blocks in a local event loop until
// the reply finishes or 30 s pass. A fresh QNetworkAccessManager per call shares nothing between
// requests. On timeout networkError is "no answer"; otherwise it is set only when no HTTP status
// came back. 4xx and 5xx answers therefore keep networkError empty and are judged by status.
HttpResult SimHttp::rawRequest(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body, const QString &token) const
{
    QNetworkAccessManager nam;
    QNetworkRequest req(QUrl(m_base + pathAndQuery));
    req.setSslConfiguration(m_tls);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // An empty token sends no Authorization header, which is how unauthenticated calls are made.
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    QNetworkReply *reply = nam.sendCustomRequest(req, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The timer and the finished signal quit the same loop, so isFinished() below tells which one
    // fired.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    HttpResult r;
    if (!reply->isFinished()) {
        r.networkError = QStringLiteral("no answer");
        reply->abort();
    }
    // status stays 0 when no HTTP response arrived.
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.raw = reply->readAll();
    if (reply->error() != QNetworkReply::NoError && r.status == 0)
        r.networkError = reply->errorString();
    const QJsonDocument doc = QJsonDocument::fromJson(r.raw);
    // json holds an array or object body. Any other body, including an empty or non-JSON one,
    // leaves it Undefined, so object() and data() give empty values.
    r.json = doc.isArray() ? QJsonValue(doc.array()) : doc.isObject() ? QJsonValue(doc.object()) : QJsonValue();
    delete reply;
    return r;
}

// Without extra headers, object and array bodies are serialized compactly and the call goes to
// rawRequest; an Undefined or scalar body becomes an empty payload. With headers, it builds the
// request itself so each pair can be added as a raw header. In that path only object bodies are
// sent, and networkError stays empty.
HttpResult SimHttp::request(const QByteArray &method, const QString &pathAndQuery, const QJsonValue &body, const QString &token,
                            const QList<QPair<QByteArray, QByteArray>> &headers) const
{
    if (headers.isEmpty()) {
        QByteArray bytes;
        if (body.isObject())
            bytes = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
        else if (body.isArray())
            bytes = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
        return rawRequest(method, pathAndQuery, bytes, token);
    }
    QNetworkAccessManager nam;
    QNetworkRequest req(QUrl(m_base + pathAndQuery));
    req.setSslConfiguration(m_tls);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    // Pairs are set after Authorization, so a pair with that name replaces the bearer header.
    for (const auto &h : headers)
        req.setRawHeader(h.first, h.second);
    QNetworkReply *reply = nam.sendCustomRequest(req, method, body.isObject() ? QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact) : QByteArray());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    HttpResult r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.raw = reply->readAll();
    const QJsonDocument doc = QJsonDocument::fromJson(r.raw);
    r.json = doc.isArray() ? QJsonValue(doc.array()) : doc.isObject() ? QJsonValue(doc.object()) : QJsonValue();
    delete reply;
    return r;
}

// Sends the key as X-Admin-Key through request()'s headers path, with no bearer token. The default
// body is an empty object, so a bare POST sends {}.
HttpResult SimHttp::admin(const QByteArray &method, const QString &path, const QJsonValue &body) const
{
    return request(method, path, body, {}, {{"X-Admin-Key", m_adminKey.toLatin1()}});
}

// Checks both the HTTP status and the envelope's statusCode. EXPECT records a failure but lets the
// test go on, so a failed login returns whatever data holds, usually an empty object.
QJsonObject SimHttp::login(const QString &login, const QString &password) const
{
    const HttpResult r = post(QStringLiteral("/app/auth/login"), QJsonObject{{QStringLiteral("login"), login}, {QStringLiteral("password"), password}});
    EXPECT_EQ(r.status, 200) << r.raw.constData();
    EXPECT_EQ(r.object().value(QStringLiteral("statusCode")).toInt(), 200) << r.raw.constData();
    return r.data().toObject();
}

// --- SimWs -----------------------------------------------------------------------------------

SimWs::SimWs(const SimProcess &sim, const QString &token)
{
    // The sim's CA configuration must be set before open() so the TLS handshake trusts the sim.
    m_socket.setSslConfiguration(sim.tls());
    // Each text frame is stored at the same index in three lists: raw text, the parsed object
    // (empty for a non-object frame) and an unused flag. The three lists therefore grow together.
    QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
        m_raw.append(text);
        m_messages.append(QJsonDocument::fromJson(text.toUtf8()).object());
        m_used.append(false);
    });
    QObject::connect(&m_socket, &QWebSocket::disconnected, [this] { m_closed = true; });
    m_socket.open(QUrl(QStringLiteral("wss://") + sim.ready().value(QStringLiteral("broker_server")).toString() + QStringLiteral("/app/ws?token=") + token));
    // Waits up to 15 s for a connection or a disconnect. On timeout or refusal the object still
    // exists, and isOpen() reports false.
    waitUntil([this] { return m_socket.state() == QAbstractSocket::ConnectedState || m_closed; }, 15000);
}

SimWs::~SimWs()
{
    // Cutting every signal first keeps the lambdas, which capture this, from running during
    // abort() or after destruction.
    m_socket.disconnect();
    m_socket.abort();
}

bool SimWs::isOpen() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

void SimWs::send(const QJsonObject &msg)
{
    m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(msg).toJson(QJsonDocument::Compact)));
}

void SimWs::sendText(const QString &text)
{
    m_socket.sendTextMessage(text);
}

// Each poll scans all recorded frames in arrival order and claims the first unused match. A frame
// is never returned twice, and older matches win over newer ones. On timeout nothing is claimed
// and an empty object comes back.
QJsonObject SimWs::waitFor(const std::function<bool(const QJsonObject &)> &pred, int timeoutMs)
{
    QJsonObject found;
    waitUntil([&] {
        for (qsizetype i = 0; i < m_messages.size(); ++i) {
            if (!m_used[i] && pred(m_messages[i])) {
                m_used[i] = true;
                found = m_messages[i];
                return true;
            }
        }
        return false;
    }, timeoutMs);
    return found;
}

// Matches only frames whose op is push on exactly this topic. pred, when given, sees just the data
// member; a null pred accepts any push on the topic.
QJsonObject SimWs::waitForPush(const QString &topic, const std::function<bool(const QJsonObject &)> &pred, int timeoutMs)
{
    return waitFor([&](const QJsonObject &m) {
        return m.value(QStringLiteral("op")).toString() == QLatin1String("push") && m.value(QStringLiteral("topic")).toString() == topic
            && (!pred || pred(m.value(QStringLiteral("data")).toObject()));
    }, timeoutMs);
}

// The id holds the number of frames received so far, e.g. sub-3 after three frames. Each ack adds
// a frame, so a later subscribe gets a higher number. With no matching ack within waitFor's
// default 10 s, an empty object is returned.
QJsonObject SimWs::subscribe(const QStringList &topics)
{
    const QString id = QStringLiteral("sub-%1").arg(m_messages.size());
    send(QJsonObject{{QStringLiteral("op"), QStringLiteral("sub")}, {QStringLiteral("id"), id}, {QStringLiteral("topics"), QJsonArray::fromStringList(topics)}});
    return waitFor([&](const QJsonObject &m) { return m.value(QStringLiteral("op")).toString() == QLatin1String("ack") && m.value(QStringLiteral("id")).toString() == id; });
}

// m_closed is set only by the disconnected signal.
bool SimWs::waitClosed(int timeoutMs)
{
    return waitUntil([this] { return m_closed; }, timeoutMs);
}
