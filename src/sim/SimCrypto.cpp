#include "sim/SimCrypto.h"

#include <sodium.h>

namespace SimCrypto {

namespace {
// Moderate Argon2id cost: the sim hashes every seeded password at first start and
// must come up in well under a second; still far slower than a plain digest.
constexpr unsigned long long kOpsLimit = 2;
constexpr size_t kMemLimit = 8u * 1024u * 1024u;
} // namespace

bool init()
{
    return sodium_init() >= 0;
}

QString randomHex(int bytes)
{
    QByteArray buf(bytes, Qt::Uninitialized);
    randombytes_buf(buf.data(), size_t(buf.size()));
    return QString::fromLatin1(buf.toHex());
}

QString hashPassword(const QString &password)
{
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()), kOpsLimit, kMemLimit) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &hash, const QString &password)
{
    if (hash.isEmpty())
        return false;
    const QByteArray h = hash.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

QString digestHex(const QByteArray &data)
{
    unsigned char out[32];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char *>(data.constData()), quint64(data.size()), nullptr, 0);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(out), sizeof out).toHex());
}

bool equalSecrets(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size() || a.isEmpty())
        return false;
    return sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace SimCrypto
