#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QProcess>
#include <QSslConfiguration>
#include <QString>
#include <QTemporaryDir>
#include <QWebSocket>

#include <functional>
#include <memory>

/// A quorbex-sim process on port 0 with its own data folder.
class SimProcess final
{
public:
    /// Starts the sim; dataDir empty means a fresh temporary folder owned by this object.
    explicit SimProcess(const QString &dataDir = {}, const QStringList &extraArgs = {});
    ~SimProcess();

    [[nodiscard]] bool isReady() const { return !m_ready.isEmpty(); }
    [[nodiscard]] QString startError() const { return m_error; }
    [[nodiscard]] const QJsonObject &ready() const { return m_ready; }
    [[nodiscard]] QString baseUrl() const;
    [[nodiscard]] QString dataDir() const { return m_dataDir; }
    [[nodiscard]] QSslConfiguration tls() const { return m_tls; }
    [[nodiscard]] QString adminKey() const { return m_ready.value(QStringLiteral("admin_key")).toString(); }
    /// Stops the process and waits for it.
    void stop();

private:
    std::unique_ptr<QTemporaryDir> m_tempDir;
    QString m_dataDir;
    QProcess m_process;
    QJsonObject m_ready;
    QString m_error;
    QSslConfiguration m_tls;
};

/// One HTTP answer: status and parsed JSON body (raw bytes kept too).
struct HttpResult
{
    int status = 0;
    QJsonValue json;
    QByteArray raw;
    QString networkError;

    [[nodiscard]] QJsonObject object() const { return json.toObject(); }
    /// The envelope's data field.
    [[nodiscard]] QJsonValue data() const { return json.toObject().value(QStringLiteral("data")); }
};

/// Blocking HTTPS helper that trusts only the sim's CA.
class SimHttp final
{
public:
    explicit SimHttp(const SimProcess &sim);
    HttpResult request(const QByteArray &method, const QString &pathAndQuery, const QJsonValue &body = QJsonValue::Undefined,
                       const QString &token = {}, const QList<QPair<QByteArray, QByteArray>> &headers = {}) const;
    HttpResult rawRequest(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body, const QString &token = {}) const;
    HttpResult get(const QString &path, const QString &token = {}) const { return request("GET", path, QJsonValue::Undefined, token); }
    HttpResult post(const QString &path, const QJsonValue &body, const QString &token = {}) const { return request("POST", path, body, token); }
    HttpResult admin(const QByteArray &method, const QString &path, const QJsonValue &body = QJsonObject{}) const;

    /// Logs in; fails the current test when the login does not succeed. Returns the login payload.
    QJsonObject login(const QString &login, const QString &password) const;

private:
    QString m_base;
    QSslConfiguration m_tls;
    QString m_adminKey;
};

/// A WebSocket client that records every frame it receives.
class SimWs final
{
public:
    SimWs(const SimProcess &sim, const QString &token);
    ~SimWs();

    [[nodiscard]] bool isOpen() const;
    void send(const QJsonObject &msg);
    void sendText(const QString &text);
    /// Waits for the first unseen message matching pred; returns it (empty object on timeout).
    QJsonObject waitFor(const std::function<bool(const QJsonObject &)> &pred, int timeoutMs = 10000);
    /// Waits for a push on a topic whose data matches pred.
    QJsonObject waitForPush(const QString &topic, const std::function<bool(const QJsonObject &)> &pred = {}, int timeoutMs = 10000);
    /// Subscribes and waits for the ack; returns the ack.
    QJsonObject subscribe(const QStringList &topics);
    /// Waits until the socket is closed; returns false on timeout.
    bool waitClosed(int timeoutMs = 10000);
    [[nodiscard]] QWebSocketProtocol::CloseCode closeCode() const { return m_socket.closeCode(); }
    [[nodiscard]] const QList<QString> &rawFrames() const { return m_raw; }

private:
    QWebSocket m_socket;
    QList<QJsonObject> m_messages;
    QList<bool> m_used;
    QList<QString> m_raw;
    bool m_closed = false;
};

/// Runs the event loop until pred holds or the time is up.
bool waitUntil(const std::function<bool()> &pred, int timeoutMs = 10000);

/// Credentials of the seeded accounts, read from the seed file the sim starts with.
struct SeedAccount
{
    QString login;
    QString password;
    QString investorPassword;
    qint64 clientId = 0;
    int historyPositions = 0;
};
/// Seeded accounts in seed order: [0] the demo account with long history, [1] another holder,
/// [2] a second account of holder [0].
const QList<SeedAccount> &seedAccounts();
