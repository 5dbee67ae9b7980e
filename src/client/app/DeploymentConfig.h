#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

namespace qb {

/// Where the remote services are and which extra authority TLS trusts; set once per
/// process from the build defaults and the command line.
struct DeploymentConfig
{
    QString centralUrl;  // the maker's central service (broker directory, version policy)
    QString publicIpUrl; // answers JSON with an `ip` field
    QList<QSslCertificate> extraCaCertificates;

    /// Build defaults (QUORBEX_CENTRAL_URL, QUORBEX_PUBLIC_IP_URL at configure time).
    [[nodiscard]] static DeploymentConfig defaults();
    /// Adds the certificates of a PEM file as trusted authorities; false when none could be read.
    bool addCaFile(const QString &path, QString *error);
    /// The system's trusted authorities plus the extra ones; peers are always verified.
    [[nodiscard]] QSslConfiguration sslConfiguration() const;
};

} // namespace qb
