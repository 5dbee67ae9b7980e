/*
 * Runs the services' executable as a child process for one test and talks to it over HTTPS.
 * `start` launches it with a temporary data folder and blocks until a single JSON line appears on
 * stdout. That object is kept in `m_ready`, and every later lookup through `value` reads from it,
 * so the other calls need a successful `start` first. `restart` reuses the stored extra arguments
 * and the earlier ready line's port. `admin` and `json` each make one blocking request against
 * `central_url`, trusting the ready line's CA file on top of the default certificates.
 */
#include "SimProcess.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTest>
#include <QJsonDocument>

namespace qb::test {

SimProcess::SimProcess()
{
    // Separate channels keep stderr logging out of stdout, so the first stdout line is the ready
    // line, and stderr can be quoted when startup fails.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
}

SimProcess::~SimProcess()
{
    stop();
}

bool SimProcess::start(QString *error, const QStringList &extraArgs)
{
    m_extraArgs = extraArgs;
    // The first start asks for port 0; later starts pass the port from the earlier ready line
    // again, e.g. "41000", so clients already pointed at that address still reach the server.
    const QString port = m_ready.isEmpty() ? QStringLiteral("0") : m_ready.value(QStringLiteral("port")).toVariant().toString();
    QStringList args{QStringLiteral("--port"), port, QStringLiteral("--data-dir"), m_dir.path()};
    args += extraArgs;
    m_process.start(QStringLiteral(QUORBEX_SIM_EXE), args);
    if (!m_process.waitForStarted(10000)) {
        *error = QStringLiteral("quorbex-sim did not start: ") + m_process.errorString();
        return false;
    }
    QDeadlineTimer deadline(30000);
    QByteArray line;
    // Waits in 200 ms steps for up to 30 s in total, and gives up sooner if the process has
    // exited, quoting whatever it wrote to stderr.
    while (!m_process.canReadLine()) {
        if (deadline.hasExpired() || m_process.state() != QProcess::Running) {
            *error = QStringLiteral("quorbex-sim gave no ready line: ") + QString::fromLocal8Bit(m_process.readAllStandardError());
            return false;
        }
        m_process.waitForReadyRead(200);
    }
    line = m_process.readLine();
    m_ready = QJsonDocument::fromJson(line).object();
    // Text that is not a JSON object, and an empty object, both come out empty here and are
    // reported as unreadable.
    if (m_ready.isEmpty()) {
        *error = QStringLiteral("unreadable ready line: ") + QString::fromUtf8(line);
        return false;
    }
    return true;
}

bool SimProcess::restart(QString *error)
{
    stop();
    return start(error, m_extraArgs);
}

void SimProcess::stop()
{
    // Returns at once if the process never started or has already ended, so the destructor's call
    // after an explicit stop does nothing.
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks the process to exit first; if it has not ended after 5 s it is killed and given 2 s
    // more.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool SimProcess::terminalOptions(const QString &dataDir, bool scripted, ShellOptions *options, QString *error) const
{
    options->dataDir = dataDir;
    options->secretMode = SecretStore::Mode::Memory;
    options->config.centralUrl = value("central_url");
    options->config.publicIpUrl = value("public_ip_url");
    options->updatePublicKey = value("update_pubkey");
    if (scripted) {
        options->autoServer = value("broker_server");
        options->autoLogin = value("demo_login");
        options->autoPassword = value("demo_password");
    }
    // The fields above are always filled; the result reflects only whether the CA file could be
    // added to the config.
    return options->config.addCaFile(value("ca_file"), error);
}

bool SimProcess::admin(const QString &path, const QJsonObject &body, const QByteArray &method) const
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(value("central_url") + path));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(value("ca_file")));
    request.setSslConfiguration(tls);
    request.setRawHeader("X-Admin-Key", value("admin_key").toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = network.sendCustomRequest(request, method, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // qWaitFor runs the event loop so the reply can finish on this thread. A timeout counts as
    // failure, and the reply is deleted in either case before the local manager goes out of scope.
    const bool done = QTest::qWaitFor([&] { return reply->isFinished(); }, 10000);
    const bool ok = done && reply->error() == QNetworkReply::NoError;
    delete reply;
    return ok;
}

QJsonObject SimProcess::json(const QString &path) const
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(value("central_url") + path));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(value("ca_file")));
    request.setSslConfiguration(tls);
    request.setRawHeader("X-Admin-Key", value("admin_key").toLatin1()); // for the admin records; ignored elsewhere
    QNetworkReply *reply = network.get(request);
    const bool done = QTest::qWaitFor([&] { return reply->isFinished(); }, 10000);
    // A transport error, a timeout and an answer that is not a JSON object all give an empty
    // object, so callers cannot tell a failure from an empty record.
    const QJsonObject out = done && reply->error() == QNetworkReply::NoError ? QJsonDocument::fromJson(reply->readAll()).object() : QJsonObject();
    delete reply;
    return out;
}

} // namespace qb::test
