/*
 * Fills the deployment settings from compile-time URLs and extends TLS trust with PEM files read
 * from disk.
 */
#include "DeploymentConfig.h"

#include <QFile>

namespace qb {

DeploymentConfig DeploymentConfig::defaults()
{
    DeploymentConfig config;
    config.centralUrl = QStringLiteral(QUORBEX_CENTRAL_URL);
    config.publicIpUrl = QStringLiteral(QUORBEX_PUBLIC_IP_URL);
    return config;
}

// `error` is written only on failure and must then be non-null; certificates from several files
// accumulate.
bool DeploymentConfig::addCaFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    const auto certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (certificates.isEmpty()) {
        *error = QStringLiteral("%1 holds no PEM certificate").arg(path);
        return false;
    }
    extraCaCertificates += certificates;
    return true;
}

QSslConfiguration DeploymentConfig::sslConfiguration() const
{
    // The default configuration already carries the system authorities; the extra ones are added
    // to them, not swapped in.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!extraCaCertificates.isEmpty())
        config.addCaCertificates(extraCaCertificates);
    return config;
}

} // namespace qb
