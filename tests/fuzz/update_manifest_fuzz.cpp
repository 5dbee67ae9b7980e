// The updater's readers on untrusted bytes: the manifest (for a few platform keys), the
// signature file, the public key setting, and a verification against a fixed key.
#include <shell/UpdatePackage.h>

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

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
    return 0;
}
