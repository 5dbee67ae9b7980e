#pragma once

#include <QByteArray>
#include <QString>

/// Ed25519 key pair that signs update packages in the minisign format.
class UpdateSigner final
{
public:
    /// Reads the key file, or generates a demo pair there when it does not exist.
    bool loadOrCreate(const QString &path, QString &error);

    /// The two-line public key file ("untrusted comment: …" then the key).
    [[nodiscard]] QString publicKeyFile() const;
    /// The public key file as one Base64 text, the form the updater setting takes.
    [[nodiscard]] QString publicKeySetting() const;
    /// A prehashed ("ED") minisign signature file for data.
    [[nodiscard]] QString sign(const QByteArray &data, const QString &trustedComment) const;

private:
    QByteArray m_keyId;  ///< 8 bytes
    QByteArray m_secret; ///< 64 bytes
    QByteArray m_public; ///< 32 bytes
};
