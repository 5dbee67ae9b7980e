#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

/// The sim's certificate authority and loopback server certificate, kept in the data folder.
class TlsMaterial final
{
public:
    /// Loads the files from dataDir, generating them with the openssl tool when missing or expired.
    bool ensure(const QString &dataDir, QString &error);

    [[nodiscard]] const QSslCertificate &serverCertificate() const { return m_serverCert; }
    [[nodiscard]] const QSslKey &serverKey() const { return m_serverKey; }
    [[nodiscard]] const QSslCertificate &caCertificate() const { return m_caCert; }
    [[nodiscard]] QString caFile() const { return m_caFile; }

private:
    bool load(const QString &dataDir, QString &error);
    bool generate(const QString &dataDir, QString &error);

    QSslCertificate m_serverCert;
    QSslCertificate m_caCert;
    QSslKey m_serverKey;
    QString m_caFile;
};
