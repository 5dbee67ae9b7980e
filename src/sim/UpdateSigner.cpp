/*
 * Keeps an Ed25519 key pair with an 8-byte key id and writes it out in the minisign text formats.
 * loadOrCreate must succeed first, because publicKeyFile, publicKeySetting and sign all read the
 * id and keys that it fills in. A signature first hashes the data into a BLAKE2b digest and signs
 * that digest. It then signs the signature together with the trusted comment, so the comment
 * cannot be swapped without the secret key.
 */
#include "sim/UpdateSigner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <sodium.h>

namespace {

// Reverses the stored bytes before hex-encoding them, so id bytes 01 02 03 04 05 06 07 08 print as
// 0807060504030201.
QString keyIdText(const QByteArray &id)
{
    // minisign prints the key id as a little-endian 64-bit number in hex.
    QByteArray reversed(id.size(), 0);
    for (int i = 0; i < id.size(); ++i)
        reversed[i] = id[id.size() - 1 - i];
    return QString::fromLatin1(reversed.toHex().toUpper());
}

} // namespace

bool UpdateSigner::loadOrCreate(const QString &path, QString &error)
{
    QFile f(path);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("cannot read %1").arg(path);
            return false;
        }
        // Unparsable JSON gives an empty object, so all three fields decode to empty arrays and
        // the size check below rejects the file.
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        m_keyId = QByteArray::fromHex(o.value(QStringLiteral("key_id")).toString().toLatin1());
        m_secret = QByteArray::fromBase64(o.value(QStringLiteral("secret_key")).toString().toLatin1());
        m_public = QByteArray::fromBase64(o.value(QStringLiteral("public_key")).toString().toLatin1());
        if (m_keyId.size() != 8 || m_secret.size() != crypto_sign_SECRETKEYBYTES || m_public.size() != crypto_sign_PUBLICKEYBYTES) {
            error = QStringLiteral("%1 is not a valid update key file").arg(path);
            return false;
        }
        return true;
    }
    // With no file yet, a fresh random id and key pair are generated and written, so later runs
    // load the same keys.
    m_keyId.resize(8);
    randombytes_buf(m_keyId.data(), 8);
    m_public.resize(crypto_sign_PUBLICKEYBYTES);
    m_secret.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(m_public.data()), reinterpret_cast<unsigned char *>(m_secret.data()));
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    const QJsonObject o{{QStringLiteral("comment"), QStringLiteral("quorbex-sim demo update signing key")},
                        {QStringLiteral("key_id"), QString::fromLatin1(m_keyId.toHex())},
                        {QStringLiteral("public_key"), QString::fromLatin1(m_public.toBase64())},
                        {QStringLiteral("secret_key"), QString::fromLatin1(m_secret.toBase64())}};
    f.write(QJsonDocument(o).toJson());
    f.close();
    // Limited to owner read and write because the file holds the secret key in Base64.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

QString UpdateSigner::publicKeyFile() const
{
    // Two algorithm bytes, the 8-byte id and the 32-byte key make a 42-byte blob, which is 56
    // Base64 characters.
    const QByteArray blob = QByteArray("Ed") + m_keyId + m_public;
    return QStringLiteral("untrusted comment: minisign public key %1\n%2\n").arg(keyIdText(m_keyId), QString::fromLatin1(blob.toBase64()));
}

QString UpdateSigner::publicKeySetting() const
{
    // Base64-encodes the whole two-line text again, so the setting is a single line with no
    // newlines.
    return QString::fromLatin1(publicKeyFile().toUtf8().toBase64());
}

QString UpdateSigner::sign(const QByteArray &data, const QString &trustedComment) const
{
    unsigned char digest[crypto_generichash_BYTES_MAX];
    // Prehashed mode: the full data is reduced to a crypto_generichash_BYTES_MAX (64-byte) digest,
    // and only that digest is signed.
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char *>(data.constData()), quint64(data.size()), nullptr, 0);
    unsigned char sig[crypto_sign_BYTES];
    const auto *sk = reinterpret_cast<const unsigned char *>(m_secret.constData());
    crypto_sign_detached(sig, nullptr, digest, sizeof digest, sk);
    const QByteArray sigBytes(reinterpret_cast<const char *>(sig), sizeof sig);
    const QByteArray comment = trustedComment.toUtf8();
    // The global signature covers the data signature followed by the raw UTF-8 comment, which
    // binds the two together.
    const QByteArray globalInput = sigBytes + comment;
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char *>(globalInput.constData()), quint64(globalInput.size()), sk);
    // "ED", the 8-byte id and the 64-byte signature make a 74-byte blob.
    const QByteArray blob = QByteArray("ED") + m_keyId + sigBytes;
    return QStringLiteral("untrusted comment: signature from quorbex-sim secret key\n%1\ntrusted comment: %2\n%3\n")
        .arg(QString::fromLatin1(blob.toBase64()), trustedComment,
             QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(global), sizeof global).toBase64()));
}
