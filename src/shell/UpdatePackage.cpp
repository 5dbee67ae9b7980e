/*
 * Checks update packages against minisign signatures using libsodium. parseManifest takes the
 * platform's url and decoded signature file from the manifest JSON, and parsePublicKey and
 * parseSignature split the key and signature files into fields. verify checks a package and its
 * trusted comment against the key. checkBinding checks that the signed comment names the
 * manifest's version, platform and file, and a version newer than the running one. libsodium is
 * initialised once, on the first verify or checkBinding call.
 */
#include "UpdatePackage.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>

#include <sodium.h>

namespace qb::update {

namespace {

// Strict Base64 of trimmed text; any invalid character gives an empty array, which callers treat
// as failure.
QByteArray fromBase64(const QByteArray &text)
{
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? decoded.decoded : QByteArray();
}

// The static runs sodium_init once per process; a negative result makes every later call fail too.
bool ready()
{
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// True only for a valid Ed25519 signature; the call reads 64 signature bytes and a 32-byte key,
// which is why callers pass fields cut to those sizes.
bool validSignature(const QByteArray &signature, const QByteArray &message, const QByteArray &key)
{
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       reinterpret_cast<const unsigned char *>(message.constData()), quint64(message.size()),
                                       reinterpret_cast<const unsigned char *>(key.constData()))
           == 0;
}

} // namespace

// Joins the lower-cased OS and CPU names with a hyphen, merging aliases: ("Darwin", "arm64") gives
// "darwin-aarch64", ("winnt", "AMD64") gives "windows-x86_64", and "linux" passes through
// unchanged.
QString platformKey(const QString &kernelType, const QString &cpuArchitecture)
{
    QString os = kernelType.toLower();
    if (os == QLatin1String("winnt") || os.startsWith(QLatin1String("windows")))
        os = QStringLiteral("windows");
    else if (os == QLatin1String("darwin") || os == QLatin1String("macos"))
        os = QStringLiteral("darwin");
    QString arch = cpuArchitecture.toLower();
    if (arch == QLatin1String("arm64"))
        arch = QStringLiteral("aarch64");
    else if (arch == QLatin1String("i386") || arch == QLatin1String("i686"))
        arch = QStringLiteral("x86");
    else if (arch == QLatin1String("amd64"))
        arch = QStringLiteral("x86_64");
    return os + QLatin1Char('-') + arch;
}

QString currentPlatformKey()
{
    return platformKey(QSysInfo::kernelType(), QSysInfo::currentCpuArchitecture());
}

// Returns -1, 0 or 1, or nothing when either string fails the pattern. A leading "v" and any
// "+build" part are ignored, and core numbers compare numerically, so 1.10.0 is newer than 1.9.0.
std::optional<int> compareVersions(const QString &a, const QString &b)
{
    static const QRegularExpression form(QStringLiteral(R"(^v?(\d+)\.(\d+)\.(\d+)(?:-([0-9A-Za-z.-]+))?(?:\+[0-9A-Za-z.-]+)?$)"));
    const auto ma = form.match(a.trimmed());
    const auto mb = form.match(b.trimmed());
    if (!ma.hasMatch() || !mb.hasMatch())
        return std::nullopt;
    for (int i = 1; i <= 3; ++i) {
        const qulonglong x = ma.captured(i).toULongLong();
        const qulonglong y = mb.captured(i).toULongLong();
        if (x != y)
            return x < y ? -1 : 1;
    }
    // A pre-release comes before its release; pre-releases compare field by field.
    const QString pa = ma.captured(4), pb = mb.captured(4);
    // A release outranks any pre-release of the same core: 1.2.0 is newer than 1.2.0-rc.1.
    if (pa.isEmpty() || pb.isEmpty())
        return pa.isEmpty() == pb.isEmpty() ? 0 : (pa.isEmpty() ? 1 : -1);
    const QStringList fa = pa.split(QLatin1Char('.')), fb = pb.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::min(fa.size(), fb.size()); ++i) {
        // Numeric fields compare as numbers and rank before alphanumeric ones, which compare as
        // strings: rc.2 < rc.10, and 1 < alpha; when every shared field matches, the shorter list
        // is older.
        bool na = false, nb = false;
        const qulonglong x = fa[i].toULongLong(&na), y = fb[i].toULongLong(&nb);
        if (na && nb && x != y)
            return x < y ? -1 : 1;
        if (na != nb)
            return na ? -1 : 1;
        if (!na && fa[i] != fb[i])
            return fa[i] < fb[i] ? -1 : 1;
    }
    return fa.size() == fb.size() ? 0 : (fa.size() < fb.size() ? -1 : 1);
}

// A manifest with a platforms object takes url and signature from the entry for platform; without
// one, both come from the top level.
std::variant<Manifest, QString> parseManifest(const QByteArray &json, const QString &platform)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return QStringLiteral("the manifest is not a JSON record");
    const QJsonObject m = doc.object();
    Manifest out;
    out.raw = m;
    out.version = m.value(QStringLiteral("version")).toString();
    out.notes = m.value(QStringLiteral("notes")).toString();
    out.pubDate = m.value(QStringLiteral("pub_date")).toString();
    // Comparing the version with itself succeeds only when it matches the version pattern, so this
    // is a format check.
    if (!compareVersions(out.version, out.version))
        return QStringLiteral("the manifest's version \"%1\" is not a version").arg(out.version.left(40));
    if (!out.pubDate.isEmpty() && !QDateTime::fromString(out.pubDate, Qt::ISODate).isValid())
        return QStringLiteral("the manifest's pub_date is not a date");
    QJsonObject entry = m;
    if (m.contains(QStringLiteral("platforms"))) {
        const QJsonValue forUs = m.value(QStringLiteral("platforms")).toObject().value(platform);
        if (!forUs.isObject())
            return QStringLiteral("the manifest has no package for %1").arg(platform);
        entry = forUs.toObject();
    }
    out.url = entry.value(QStringLiteral("url")).toString();
    const QString signature = entry.value(QStringLiteral("signature")).toString();
    if (out.url.isEmpty() || signature.isEmpty())
        return QStringLiteral("the manifest's entry for %1 lacks its url or signature").arg(platform);
    // The signature file itself, Base64-encoded.
    const QByteArray file = fromBase64(signature.toLatin1());
    if (file.isEmpty())
        return QStringLiteral("the manifest's signature is not Base64");
    out.signature = QString::fromUtf8(file);
    return out;
}

// The setting is the Base64 of the whole key file. Exactly two non-blank lines must remain, and
// the second decodes to 42 bytes: a 2-byte "Ed" tag, an 8-byte key id and the 32-byte key.
std::optional<PublicKey> parsePublicKey(const QString &setting)
{
    const QByteArray file = fromBase64(setting.toLatin1());
    const QList<QByteArray> lines = file.split('\n');
    QList<QByteArray> content;
    for (const QByteArray &l : lines)
        if (!l.trimmed().isEmpty())
            content << l.trimmed();
    if (content.size() != 2)
        return std::nullopt;
    const QByteArray raw = fromBase64(content[1]);
    if (raw.size() != 42 || raw.left(2) != "Ed")
        return std::nullopt;
    return PublicKey{raw.mid(2, 8), raw.mid(10, 32)};
}

// Exactly four non-blank lines are required. The signature decodes to 74 bytes (a 2-byte tag, an
// 8-byte key id and a 64-byte signature); "ED" marks a signature over a hash of the data, "Ed" one
// over the data itself.
std::variant<Signature, QString> parseSignature(const QByteArray &file)
{
    QList<QByteArray> lines;
    for (const QByteArray &l : file.split('\n'))
        if (!l.trimmed().isEmpty())
            lines << l;
    if (lines.size() != 4 || !lines[0].startsWith("untrusted comment:") || !lines[2].startsWith("trusted comment: "))
        return QStringLiteral("the signature file is malformed");
    const QByteArray sig = fromBase64(lines[1]);
    const QByteArray global = fromBase64(lines[3]);
    if (sig.size() != 74 || global.size() != 64)
        return QStringLiteral("the signature file is malformed");
    Signature out;
    if (sig.left(2) == "ED")
        out.prehashed = true;
    else if (sig.left(2) != "Ed")
        return QStringLiteral("unknown signature algorithm");
    out.keyId = sig.mid(2, 8);
    out.signature = sig.mid(10, 64);
    // 17 is the length of the "trusted comment: " prefix. A trailing carriage return from CRLF
    // files is dropped because the global signature covers the exact comment bytes.
    QByteArray trusted = lines[2].mid(17);
    if (trusted.endsWith('\r'))
        trusted.chop(1);
    out.trustedComment = trusted;
    out.globalSignature = global;
    return out;
}

// Returns an empty string on success, otherwise the first failing check in this order: library,
// format, key id, data signature, global signature.
QString verify(const PublicKey &key, const QByteArray &signatureFile, const QByteArray &data)
{
    if (!ready())
        return QStringLiteral("the signature library could not start");
    const auto parsed = parseSignature(signatureFile);
    if (const auto *why = std::get_if<QString>(&parsed))
        return *why;
    const Signature &s = std::get<Signature>(parsed);
    if (s.keyId != key.keyId)
        return QStringLiteral("the package was signed with another key");
    bool matches;
    if (s.prehashed) {
        // Prehashed signatures cover the unkeyed BLAKE2b digest of crypto_generichash_BYTES_MAX
        // (64) bytes.
        QByteArray digest(crypto_generichash_BYTES_MAX, '\0');
        crypto_generichash(reinterpret_cast<unsigned char *>(digest.data()), size_t(digest.size()),
                           reinterpret_cast<const unsigned char *>(data.constData()), quint64(data.size()), nullptr, 0);
        matches = validSignature(s.signature, digest, key.key);
    } else {
        matches = validSignature(s.signature, data, key.key);
    }
    if (!matches)
        return QStringLiteral("the signature does not match the package");
    // The trusted comment is signed too: together with the signature.
    if (!validSignature(s.globalSignature, s.signature + s.trustedComment, key.key))
        return QStringLiteral("the signature's trusted comment was altered");
    return {};
}

// Reads tab-separated name:value fields, splitting at the first colon. Fields with no name are
// skipped, unknown names are ignored, and a repeated name keeps its last value. For example,
// "version:1.4.0\tplatform:linux-x86_64\tfile:app.deb" fills all three.
SignedFor signedFor(const QByteArray &trustedComment)
{
    SignedFor out;
    for (const QByteArray &field : trustedComment.split('\t')) {
        const qsizetype colon = field.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = field.left(colon).trimmed();
        const QString value = QString::fromUtf8(field.mid(colon + 1)).trimmed();
        if (name == "version")
            out.version = value;
        else if (name == "platform")
            out.platform = value;
        else if (name == "file")
            out.file = value;
    }
    return out;
}

// Needs no package bytes: it checks only the global signature so the comment can be believed, then
// matches it to the manifest. A signed version equal to or older than the running one, or
// unparseable, is refused.
QString checkBinding(const PublicKey &key, const Manifest &manifest, const QString &platform, const QString &runningVersion)
{
    if (!ready())
        return QStringLiteral("the signature library could not start");
    const auto parsed = parseSignature(manifest.signature.toUtf8());
    if (const auto *why = std::get_if<QString>(&parsed))
        return *why;
    const Signature &s = std::get<Signature>(parsed);
    if (s.keyId != key.keyId)
        return QStringLiteral("the package was signed with another key");
    // What the comment says counts only once its own signature holds.
    if (!validSignature(s.globalSignature, s.signature + s.trustedComment, key.key))
        return QStringLiteral("the signature's trusted comment was altered");
    const SignedFor signedAs = signedFor(s.trustedComment);
    if (signedAs.version.isEmpty() || signedAs.platform.isEmpty() || signedAs.file.isEmpty())
        return QStringLiteral("the signature does not name the version, platform and file it was made for");
    if (signedAs.version != manifest.version)
        return QStringLiteral("the package is signed for version %1, not %2").arg(signedAs.version.left(40), manifest.version.left(40));
    if (signedAs.platform != platform)
        return QStringLiteral("the package is signed for %1, not %2").arg(signedAs.platform.left(40), platform);
    // The last path segment of the url, so ".../v1.4.0/app.deb?x=1" gives "app.deb".
    const QString file = QUrl(manifest.url).fileName();
    if (signedAs.file != file)
        return QStringLiteral("the package is signed as %1, not %2").arg(signedAs.file.left(120), file.left(120));
    const std::optional<int> order = compareVersions(signedAs.version, runningVersion);
    if (!order || *order <= 0)
        return QStringLiteral("the signed version %1 is not newer than the running %2").arg(signedAs.version.left(40), runningVersion.left(40));
    return {};
}

} // namespace qb::update
