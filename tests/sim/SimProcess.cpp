/*
 * Starts quorbex-sim as a child process on port 0 with a data directory. It then waits for the
 * first stdout line, a JSON ready object that carries the broker server address and the CA file.
 * On failure, m_error gets a reason and m_ready stays empty. baseUrl and the TLS configuration
 * both come from that object. stop, also run by the destructor, terminates the process and falls
 * back to kill.
 */
#include "SimProcess.h"

#include "TestWait.h"

#include <QFile>
#include <QJsonDocument>
#include <QSslCertificate>

SimProcess::SimProcess(const QString &dataDir, const QStringList &extraArgs, const std::function<void()> &childSetup)
{
    if (dataDir.isEmpty()) {
        // Without a given directory, a temporary one is used, and it is removed when this object
        // is destroyed.
        m_tempDir = std::make_unique<QTemporaryDir>();
        m_dataDir = m_tempDir->path();
    } else {
        m_dataDir = dataDir;
    }
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // stderr is appended to a log file in the data directory, and its tail is read back if
    // start-up fails.
    m_process.setStandardErrorFile(m_dataDir + QStringLiteral("/sim-stderr.log"), QIODevice::Append);
    QStringList args = {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data-dir"), m_dataDir};
    args << extraArgs;
    if (childSetup)
        m_process.setChildProcessModifier(childSetup);
    m_process.start(QStringLiteral(QB_SIM_EXECUTABLE), args);
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("cannot start quorbex-sim: ") + m_process.errorString();
        return;
    }
    QByteArray line;
    // Gathers stdout until a newline arrives or the process exits, for up to 30 seconds.
    const bool gotLine = waitUntil([&] {
        line += m_process.readAllStandardOutput();
        return line.contains('\n') || m_process.state() == QProcess::NotRunning;
    }, 30000);
    // Only the text up to the first newline is parsed. Without a newline, indexOf gives -1 and
    // left(-1) returns the whole buffer.
    const QJsonDocument doc = QJsonDocument::fromJson(line.left(line.indexOf('\n')));
    if (!gotLine || !doc.isObject()) {
        QFile err(m_dataDir + QStringLiteral("/sim-stderr.log"));
        err.open(QIODevice::ReadOnly);
        // Only the last 2000 bytes of stderr go into the error text.
        m_error = QStringLiteral("no ready line; stderr: ") + QString::fromUtf8(err.readAll().right(2000));
        return;
    }
    m_ready = doc.object();
    m_tls = QSslConfiguration::defaultConfiguration();
    // Requests made with this configuration trust only the CA named in the ready line.
    m_tls.setCaCertificates(QSslCertificate::fromPath(m_ready.value(QStringLiteral("ca_file")).toString()));
}

SimProcess::~SimProcess()
{
    stop();
}

void SimProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks the process to terminate first, and kills it only if it has not exited after 10
    // seconds.
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString SimProcess::baseUrl() const
{
    return QStringLiteral("https://") + m_ready.value(QStringLiteral("broker_server")).toString();
}
