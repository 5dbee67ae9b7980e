/*
 * Checks minisign signatures with libsodium alone, for the tests. The Base64 setting is decoded
 * into a two-line key file, and the signature file has to have exactly four non-empty lines. The
 * data signature is checked over a BLAKE2b digest for "ED" or over the raw data for "Ed". The
 * global signature is then checked over the signature bytes plus the trusted comment, and both
 * checks must pass.
 */
#include "MinisignVerify.h"

#include <QStringList>

#include <sodium.h>

namespace {

// Any decoding error gives an empty array, and the size checks in the caller reject it. The input
// length is enough room for the output, because decoding Base64 never produces more bytes than it
// reads.
QByteArray decode(const QString &line)
{
    const QByteArray in = line.trimmed().toLatin1();
    QByteArray out(in.size(), 0);
    size_t len = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char *>(out.data()), size_t(out.size()), in.constData(), size_t(in.size()), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return {};
    out.resize(qsizetype(len));
    return out;
}

} // namespace

bool minisignVerify(const QString &publicKeySetting, const QString &signatureFile, const QByteArray &data)
{
    if (sodium_init() < 0)
        return false;
    // SkipEmptyParts means a trailing newline or blank lines do not change the line counts checked
    // below.
    const QStringList keyLines = QString::fromUtf8(QByteArray::fromBase64(publicKeySetting.toLatin1())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList sigLines = signatureFile.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (keyLines.size() != 2 || sigLines.size() != 4 || !sigLines[2].startsWith(QLatin1String("trusted comment: ")))
        return false;
    const QByteArray key = decode(keyLines[1]);
    const QByteArray sig = decode(sigLines[1]);
    const QByteArray global = decode(sigLines[3]);
    // Both blobs are laid out as 2 algorithm bytes, an 8-byte key id, then the data from offset
    // 10. That data is a 32-byte key (42 in all) or a 64-byte signature (74 in all). The key ids
    // must match.
    if (key.size() != 42 || key.left(2) != "Ed" || sig.size() != 74 || global.size() != 64 || sig.mid(2, 8) != key.mid(2, 8))
        return false;
    const auto *pk = reinterpret_cast<const unsigned char *>(key.constData() + 10);
    const auto *s = reinterpret_cast<const unsigned char *>(sig.constData() + 10);
    bool ok = false;
    if (sig.left(2) == "ED") {
        unsigned char digest[crypto_generichash_BYTES_MAX];
        crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char *>(data.constData()), quint64(data.size()), nullptr, 0);
        ok = crypto_sign_verify_detached(s, digest, sizeof digest, pk) == 0;
    } else if (sig.left(2) == "Ed") {
        ok = crypto_sign_verify_detached(s, reinterpret_cast<const unsigned char *>(data.constData()), quint64(data.size()), pk) == 0;
    }
    if (!ok)
        return false;
    // 17 is the length of the "trusted comment: " prefix checked above.
    const QByteArray trusted = sigLines[2].mid(17).toUtf8();
    // The global signature covers the signature without its algorithm bytes and key id, followed
    // by the comment text.
    const QByteArray globalInput = sig.mid(10) + trusted;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(global.constData()),
                                       reinterpret_cast<const unsigned char *>(globalInput.constData()), quint64(globalInput.size()), pk) == 0;
}
