#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <variant>

namespace qb::update {

/// The manifest's key of a platform: operating system ("linux", "darwin", "windows"), a dash,
/// architecture ("x86", "x86_64", "arm", "aarch64").
[[nodiscard]] QString platformKey(const QString &kernelType, const QString &cpuArchitecture);
/// The running platform's key.
[[nodiscard]] QString currentPlatformKey();

/// Semantic versions ("1.2.3", "1.2.3-beta.1"): <0, 0, >0; nothing when either is not one.
[[nodiscard]] std::optional<int> compareVersions(const QString &a, const QString &b);

/// What the manifest offers for one platform.
struct Manifest
{
    QString version;
    QString notes;
    QString pubDate;
    QString url;
    QString signature; // the signature file's text
    QJsonObject raw;
};
/// The manifest for `platform`, or why it cannot be used.
[[nodiscard]] std::variant<Manifest, QString> parseManifest(const QByteArray &json, const QString &platform);

struct PublicKey
{
    QByteArray keyId; // 8 bytes
    QByteArray key; // 32 bytes
};
/// The setting: the two-line public key file, Base64-encoded.
[[nodiscard]] std::optional<PublicKey> parsePublicKey(const QString &setting);

struct Signature
{
    bool prehashed = false; // "ED": BLAKE2b-512 of the file was signed; "Ed": the file itself
    QByteArray keyId;
    QByteArray signature; // 64 bytes
    QByteArray trustedComment;
    QByteArray globalSignature; // 64 bytes, over the signature and the trusted comment
};
/// A signature file (untrusted comment, signature, trusted comment, global signature).
[[nodiscard]] std::variant<Signature, QString> parseSignature(const QByteArray &file);

/// Empty when `data` carries a valid signature of `key`; otherwise why not.
[[nodiscard]] QString verify(const PublicKey &key, const QByteArray &signatureFile, const QByteArray &data);

/// What a package was signed for, as its trusted comment says ("version:…", "platform:…",
/// "file:…" among tab-separated "key:value" fields).
struct SignedFor
{
    QString version;
    QString platform;
    QString file;
};
[[nodiscard]] SignedFor signedFor(const QByteArray &trustedComment);

/// Empty when the manifest's package is signed by `key` for exactly the manifest's version, for
/// `platform` and for the file its address names, and that version is newer than `runningVersion`;
/// otherwise why not. Checks the trusted comment's own signature, so it needs no package bytes.
[[nodiscard]] QString checkBinding(const PublicKey &key, const Manifest &manifest, const QString &platform, const QString &runningVersion);

} // namespace qb::update
