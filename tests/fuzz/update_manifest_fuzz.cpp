// The updater's readers on untrusted bytes: the manifest (for a few platform keys), the
// signature file, the public key setting, and a verification against a fixed key. Then the
// binding of a signature to what it was made for, with a trusted comment, a manifest version
// and a package address taken from the input and signed for real, so the comparisons run.
#include <shell/UpdatePackage.h>

#include <QByteArray>
#include <QString>

#include <sodium.h>

#include <cstddef>
#include <cstdint>

namespace {

struct FixedKey
{
    FixedKey()
    {
        (void)sodium_init();
        unsigned char seed[crypto_sign_SEEDBYTES] = {42};
        crypto_sign_seed_keypair(pk, sk, seed);
    }
    [[nodiscard]] QByteArray sign(const QByteArray &trusted) const
    {
        unsigned char sig[crypto_sign_BYTES];
        const unsigned char digest[crypto_generichash_BYTES_MAX] = {};
        crypto_sign_detached(sig, nullptr, digest, sizeof digest, sk);
        const QByteArray sigBytes(reinterpret_cast<const char *>(sig), sizeof sig);
        const QByteArray global = sigBytes + trusted;
        unsigned char globalSig[crypto_sign_BYTES];
        crypto_sign_detached(globalSig, nullptr, reinterpret_cast<const unsigned char *>(global.constData()), quint64(global.size()), sk);
        return "untrusted comment: fuzz\n" + (QByteArray("ED") + QByteArray(8, '\7') + sigBytes).toBase64() + "\ntrusted comment: " + trusted
               + "\n" + QByteArray(reinterpret_cast<const char *>(globalSig), sizeof globalSig).toBase64() + "\n";
    }
    [[nodiscard]] qb::update::PublicKey key() const
    {
        return {QByteArray(8, '\7'), QByteArray(reinterpret_cast<const char *>(pk), sizeof pk)};
    }
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const char *platform : {"linux-x86_64", "darwin-aarch64", "windows-x86_64"})
        (void)qb::update::parseManifest(input, QString::fromLatin1(platform));
    (void)qb::update::parseSignature(input);
    (void)qb::update::parsePublicKey(QString::fromLatin1(input));
    static const qb::update::PublicKey key{QByteArray(8, '\1'), QByteArray(32, '\2')};
    (void)qb::update::verify(key, input, input.left(64));
    (void)qb::update::compareVersions(QString::fromUtf8(input.left(64)), QStringLiteral("1.0.5"));

    // Lines: the trusted comment, the manifest's version, the package address.
    static const FixedKey signer;
    const QList<QByteArray> lines = input.split('\n');
    const QByteArray trusted = lines.value(0);
    (void)qb::update::signedFor(trusted);
    qb::update::Manifest manifest;
    manifest.version = QString::fromUtf8(lines.value(1));
    manifest.url = QString::fromUtf8(lines.value(2));
    manifest.signature = QString::fromUtf8(signer.sign(trusted));
    for (const char *platform : {"linux-x86_64", "linux-x86_64-deb"})
        (void)qb::update::checkBinding(signer.key(), manifest, QString::fromLatin1(platform), QStringLiteral("1.0.5"));
    return 0;
}
