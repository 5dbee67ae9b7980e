/*
 * Keeps a local certificate authority, a server certificate and its EC key as files in the data
 * folder, creating them with the openssl command-line tool when needed. ensure() first tries
 * load(); if that fails for any reason, it runs generate() and then loads again. load() accepts
 * the files only when all three are present and readable, neither certificate expires within a
 * day, and the key parses as EC. The loaded certificate and key then serve as the listening
 * server's TLS identity.
 */
#include "sim/TlsMaterial.h"

#include "sim/SimLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

// Runs openssl inside workDir, so the relative file names in the arguments land in the data
// folder. Output is merged so a failure message carries openssl's diagnostics. It allows 5 s to
// start and 30 s to finish.
bool runOpenssl(const QStringList &args, const QString &workDir, QString &error)
{
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForStarted(5000)) {
        error = QStringLiteral("cannot run openssl: %1").arg(p.errorString());
        return false;
    }
    p.waitForFinished(30000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        // args.value(0) is the subcommand, e.g. "req" or "x509".
        error = QStringLiteral("openssl %1 failed: %2").arg(args.value(0), QString::fromLocal8Bit(p.readAll()).trimmed());
        return false;
    }
    return true;
}

// An unreadable file gives an empty array, which load() treats as missing.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

bool TlsMaterial::ensure(const QString &dataDir, QString &error)
{
    QString loadError;
    // The reason load() failed is only logged; a generation failure reports its own error instead.
    if (load(dataDir, loadError))
        return true;
    qCInfo(lcSim) << "Generating certificate authority and server certificate:" << loadError;
    if (!generate(dataDir, error))
        return false;
    return load(dataDir, error);
}

bool TlsMaterial::load(const QString &dataDir, QString &error)
{
    const QDir dir(dataDir);
    // m_caFile is set before any check, so caFile() names the expected path even after a failed
    // load.
    m_caFile = dir.filePath(QStringLiteral("ca.pem"));
    const QList<QSslCertificate> ca = QSslCertificate::fromData(readAll(m_caFile), QSsl::Pem);
    const QList<QSslCertificate> server = QSslCertificate::fromData(readAll(dir.filePath(QStringLiteral("server.pem"))), QSsl::Pem);
    const QByteArray keyPem = readAll(dir.filePath(QStringLiteral("server.key")));
    if (ca.isEmpty() || server.isEmpty() || keyPem.isEmpty()) {
        error = QStringLiteral("certificate files missing");
        return false;
    }
    // A day of margin so a long test run never sees the certificate expire.
    const QDateTime soon = QDateTime::currentDateTimeUtc().addDays(1);
    // Either certificate expiring within a day makes ensure() regenerate the whole set.
    if (server.first().expiryDate() < soon || ca.first().expiryDate() < soon) {
        error = QStringLiteral("certificate expires");
        return false;
    }
    // Parsed as EC to match the prime256v1 keys generate() produces; a key of another type fails
    // here.
    QSslKey key(keyPem, QSsl::Ec, QSsl::Pem);
    if (key.isNull()) {
        error = QStringLiteral("server key unreadable");
        return false;
    }
    // Members change only after every check passes, so a failed load keeps the certificates from
    // earlier.
    m_caCert = ca.first();
    m_serverCert = server.first();
    m_serverKey = key;
    return true;
}

// Three openssl steps: a self-signed CA valid for 3650 days, a server key with a signing request
// for CN localhost, and the CA signing that request for 825 days. -nodes leaves the keys
// unencrypted, so load() reads them without a passphrase.
bool TlsMaterial::generate(const QString &dataDir, QString &error)
{
    QDir().mkpath(dataDir);
    const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    QStringList caArgs = {QStringLiteral("req"), QStringLiteral("-x509")};
    caArgs << ec << QStringLiteral("-keyout") << QStringLiteral("ca.key") << QStringLiteral("-out") << QStringLiteral("ca.pem")
           << QStringLiteral("-days") << QStringLiteral("3650") << QStringLiteral("-subj") << QStringLiteral("/O=Quorbex Sim/CN=Quorbex Sim Local CA")
           << QStringLiteral("-addext") << QStringLiteral("basicConstraints=critical,CA:TRUE")
           << QStringLiteral("-addext") << QStringLiteral("keyUsage=critical,keyCertSign,cRLSign");
    if (!runOpenssl(caArgs, dataDir, error))
        return false;
    QStringList csrArgs = {QStringLiteral("req")};
    csrArgs << ec << QStringLiteral("-keyout") << QStringLiteral("server.key") << QStringLiteral("-out") << QStringLiteral("server.csr")
            << QStringLiteral("-subj") << QStringLiteral("/O=Quorbex Sim/CN=localhost");
    if (!runOpenssl(csrArgs, dataDir, error))
        return false;
    QFile ext(QDir(dataDir).filePath(QStringLiteral("server.ext")));
    if (!ext.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = QStringLiteral("cannot write %1").arg(ext.fileName());
        return false;
    }
    ext.write("basicConstraints=CA:FALSE\n"
              "keyUsage=critical,digitalSignature,keyEncipherment\n"
              "extendedKeyUsage=serverAuth\n"
              "subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost\n");
    ext.close();
    const QStringList signArgs = {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                                  QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                                  QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("server.pem"),
                                  QStringLiteral("-days"), QStringLiteral("825"), QStringLiteral("-extfile"), QStringLiteral("server.ext")};
    if (!runOpenssl(signArgs, dataDir, error))
        return false;
    // Both private keys are restricted to the owner. The signing request is no longer needed,
    // while server.ext and openssl's serial file stay in the folder.
    QFile::setPermissions(QDir(dataDir).filePath(QStringLiteral("ca.key")), QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(QDir(dataDir).filePath(QStringLiteral("server.key")), QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(QDir(dataDir).filePath(QStringLiteral("server.csr")));
    return true;
}
