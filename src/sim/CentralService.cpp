/*
 * Runs the central service: a broker directory, per-application version policies, update manifests
 * with signed packages, generated broker logos and a public-IP lookup. setUp resets the broker
 * list with this server's own record first and loads or creates the signing key. It then applies
 * each seeded policy through setPolicy and builds the packages of each app in the seed's update
 * object. buildPackages writes one file per platform key into the packages directory and records
 * each file's signature text and each platform's file name. manifest and package read only those
 * two maps, and publishUpdate replaces an app's update record and rebuilds it. setUp replaces
 * m_brokers, so setBaseUrl has to run after it for broker logos to be completed, and manifest URLs
 * stay relative until a base URL is set.
 */
#include "sim/CentralService.h"

#include "sim/ApiError.h"
#include "sim/ApiRouter.h"
#include "sim/FieldReader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

namespace {

// "-deb": the Debian package that a package-managed install takes.
const QStringList kPlatformKeys = {QStringLiteral("darwin-aarch64"), QStringLiteral("darwin-x86_64"), QStringLiteral("windows-x86_64"),
                                   QStringLiteral("linux-x86_64"), QStringLiteral("linux-x86_64-deb")};

// A "-deb" platform gets a .deb with that suffix cut off, any other a .tar.gz: ("app", "1.0.6",
// "linux-x86_64-deb") gives "app-1.0.6-linux-x86_64.deb", and ("app", "1.0.6", "darwin-aarch64")
// gives "app-1.0.6-darwin-aarch64.tar.gz".
QString packageName(const QString &appKey, const QString &version, const QString &platform)
{
    if (platform.endsWith(QLatin1String("-deb")))
        return QStringLiteral("%1-%2-%3.deb").arg(appKey, version, platform.chopped(4));
    return QStringLiteral("%1-%2-%3.tar.gz").arg(appKey, version, platform);
}

/// The "file:" a minisign signature file's trusted comment names; empty when none.
QString signedFileName(const QString &signatureFile)
{
    // Only lines starting with the trusted-comment prefix are read; 17 is that prefix's length,
    // and the rest is split on tabs. The first "file:" field found wins, and a trusted comment
    // without one lets the scan go on to later lines.
    for (const QString &line : signatureFile.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("trusted comment: ")))
            continue;
        for (const QString &field : line.mid(17).split(QLatin1Char('\t')))
            if (field.startsWith(QLatin1String("file:")))
                return field.mid(5).trimmed();
    }
    return {};
}

QByteArray packageBytes(const QString &appKey, const QString &version, const QString &platform)
{
    // A stand-in archive: a readable header and deterministic filler large enough that
    // downloads report progress in several chunks.
    QByteArray out = QStringLiteral("QBXPKG1\n%1 %2 %3\n").arg(appKey, version, platform).toUtf8();
    // The filler is seeded from the header's hash, so the bytes differ by app, version and
    // platform. Each multiply-add step appends the top byte of the state, one byte per pass, so
    // the result is exactly 256 KiB.
    quint32 x = qHash(out);
    out.reserve(256 * 1024);
    while (out.size() < 256 * 1024) {
        x = x * 1664525u + 1013904223u;
        out.append(char(x >> 24));
    }
    return out;
}

} // namespace

// Each side must be one to four dot-separated groups of one to five digits, with no prefix or
// suffix; five digits keep toInt within int. Missing groups count as 0, so "1.0" equals "1.0.0",
// while "1.0.10" against "1.0.9" gives 1 because 10 > 9. The result is -1, 0 or 1.
std::optional<int> CentralService::compareVersions(const QString &a, const QString &b)
{
    static const QRegularExpression re(QStringLiteral("^\\d{1,5}(\\.\\d{1,5}){0,3}$"));
    if (!re.match(a).hasMatch() || !re.match(b).hasMatch())
        return std::nullopt;
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    // The loop runs to the longer list; value(i, "0") pads the shorter one.
    for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const int x = pa.value(i, QStringLiteral("0")).toInt();
        const int y = pb.value(i, QStringLiteral("0")).toInt();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// This server's broker always comes first in the directory, ahead of the seed's other_brokers. Any
// failure returns at once and leaves the state filled up to that point.
bool CentralService::setUp(const QJsonObject &seed, const QJsonObject &ownBroker, const QString &dataDir, const QString &keyFile, QString &error)
{
    m_brokers = QJsonArray{ownBroker};
    for (const QJsonValue &b : seed.value(QStringLiteral("other_brokers")).toArray())
        m_brokers.append(b);
    m_update = seed.value(QStringLiteral("update")).toObject();
    m_packageDir = QDir(dataDir).filePath(QStringLiteral("packages"));
    if (!m_signer.loadOrCreate(keyFile, error))
        return false;
    // Policies are applied before any package is built; one bad policy stops setup before packages
    // exist.
    const QJsonObject policies = seed.value(QStringLiteral("version_policy")).toObject();
    for (auto it = policies.constBegin(); it != policies.constEnd(); ++it) {
        if (!setPolicy(it.key(), it.value().toObject(), error))
            return false;
    }
    for (auto it = m_update.constBegin(); it != m_update.constEnd(); ++it) {
        if (!buildPackages(it.key(), error))
            return false;
    }
    return true;
}

// Each of the five platform keys gets a file and a signature. Only the platform named by a
// non-empty given signature reuses it; the others are signed here. m_packageNames is replaced only
// on success, while signatures recorded before a failure stay in m_signatures.
bool CentralService::buildPackages(const QString &appKey, QString &error)
{
    const QJsonObject u = m_update.value(appKey).toObject();
    const QString version = u.value(QStringLiteral("version")).toString();
    // A signature made elsewhere (a release build, or a replayed one) is served as given.
    const QString givenPlatform = u.value(QStringLiteral("platform")).toString();
    const QString givenSignature = u.value(QStringLiteral("signature")).toString();
    QDir().mkpath(m_packageDir);
    QHash<QString, QString> names;
    for (const QString &platform : kPlatformKeys) {
        const bool given = !givenSignature.isEmpty() && platform == givenPlatform;
        QString name = packageName(appKey, version, platform);
        // A given signature names its own file, so the package is stored and served under that
        // name, which keeps the signed name and the download URL the same.
        if (given && !signedFileName(givenSignature).isEmpty())
            name = signedFileName(givenSignature);
        const QString path = QDir(m_packageDir).filePath(name);
        // A published file (a real build, in end-to-end tests) or the stand-in archive.
        QByteArray bytes = packageBytes(appKey, version, platform);
        // A package_file, when set, supplies the bytes for every platform, not only the given one,
        // and is read again on each pass; a read failure aborts the whole build.
        if (const QString file = u.value(QStringLiteral("package_file")).toString(); !file.isEmpty()) {
            QFile source(file);
            if (!source.open(QIODevice::ReadOnly)) {
                error = QStringLiteral("cannot read the package file %1").arg(file);
                return false;
            }
            bytes = source.readAll();
        }
        // No copy is written when the destination is the published file itself. An empty
        // package_file never equals the destination, so the bytes are written.
        if (QFileInfo(path) != QFileInfo(u.value(QStringLiteral("package_file")).toString())) {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
                error = QStringLiteral("cannot write %1").arg(path);
                return false;
            }
        }
        names.insert(platform, name);
        // A given signature is stored as it is for its file, and the next platform follows without
        // signing.
        if (given) {
            m_signatures.insert(name, givenSignature);
            continue;
        }
        // Each signature names the version, platform and file it was made for.
        const QString trusted = QStringLiteral("timestamp:%1\tfile:%2\tversion:%3\tplatform:%4\thashed")
                                    .arg(QDateTime::currentSecsSinceEpoch())
                                    .arg(name, version, platform);
        // Each signature is made over the exact bytes just written, keyed by the file name that
        // manifest and package look up.
        m_signatures.insert(name, m_signer.sign(bytes, trusted));
    }
    m_packageNames.insert(appKey, names);
    return true;
}

// compareVersions(version, version) is nullopt only when version is malformed, so it serves as a
// format check. The app key may not contain '/' because it becomes part of file names and URL
// paths. pub_date defaults to the current UTC time.
bool CentralService::publishUpdate(const QString &appKey, const QJsonObject &update, QString &error)
{
    const QString version = update.value(QStringLiteral("version")).toString();
    const QString pubDate = update.value(QStringLiteral("pub_date")).toString(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    if (!compareVersions(version, version) || appKey.isEmpty() || appKey.size() > 64 || appKey.contains(QLatin1Char('/'))) {
        error = QStringLiteral("version must look like 1.0.6 and the app key must be a plain name");
        return false;
    }
    if (!QDateTime::fromString(pubDate, Qt::ISODate).isValid()) {
        error = QStringLiteral("pub_date must be an ISO-8601 date and time");
        return false;
    }
    QString signature;
    if (update.contains(QStringLiteral("signature"))) {
        // The manifest's form: the Base64 of the signature file.
        const auto decoded = QByteArray::fromBase64Encoding(update.value(QStringLiteral("signature")).toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        signature = decoded ? QString::fromUtf8(decoded.decoded) : QString();
        if (signature.isEmpty() || !kPlatformKeys.contains(update.value(QStringLiteral("platform")).toString())
            || update.value(QStringLiteral("package_file")).toString().isEmpty()) {
            error = QStringLiteral("a given signature needs its package_file and one of the platforms %1").arg(kPlatformKeys.join(QStringLiteral(", ")));
            return false;
        }
    }
    // The record is replaced before buildPackages runs, so a build failure still leaves the new
    // version in m_update.
    m_update.insert(appKey, QJsonObject{{QStringLiteral("version"), version},
                                        {QStringLiteral("notes"), update.value(QStringLiteral("notes")).toString()},
                                        {QStringLiteral("pub_date"), pubDate},
                                        {QStringLiteral("package_file"), update.value(QStringLiteral("package_file")).toString()},
                                        {QStringLiteral("platform"), update.value(QStringLiteral("platform")).toString()},
                                        {QStringLiteral("signature"), signature}});
    return buildPackages(appKey, error);
}

// forced_below defaults to min_supported_version. The three comparisons only check that each field
// is a version; their order is not compared. Each blocked entry must also be a version. The stored
// copy carries the resolved forced_below so that versionCheck can read it directly. The app key is
// checked after the versions.
bool CentralService::setPolicy(const QString &appKey, const QJsonObject &policy, QString &error)
{
    const QString current = policy.value(QStringLiteral("current_version")).toString();
    const QString minimum = policy.value(QStringLiteral("min_supported_version")).toString();
    const QString forcedBelow = policy.value(QStringLiteral("forced_below")).toString(minimum);
    if (!compareVersions(current, minimum) || !compareVersions(forcedBelow, current)) {
        error = QStringLiteral("current_version, min_supported_version and forced_below must be versions such as 1.0.5");
        return false;
    }
    for (const QJsonValue &v : policy.value(QStringLiteral("blocked_versions")).toArray()) {
        if (!compareVersions(v.toString(), current)) {
            error = QStringLiteral("blocked_versions must hold versions");
            return false;
        }
    }
    if (appKey.isEmpty() || appKey.size() > 64) {
        error = QStringLiteral("app key must be 1 to 64 characters");
        return false;
    }
    QJsonObject p = policy;
    p.insert(QStringLiteral("forced_below"), forcedBelow);
    m_policies.insert(appKey, p);
    return true;
}

// Query parameters are copied into a JSON object so that FieldReader can validate them. limit
// defaults to 10 and must be between 1 and 100. An empty search text matches every broker;
// otherwise the name or slug must contain it, ignoring case.
HttpReply CentralService::search(const HttpExchange &ex) const
{
    QJsonObject q;
    for (auto it = ex.query().constBegin(); it != ex.query().constEnd(); ++it)
        q.insert(it.key(), it.value());
    FieldReader r(q);
    const qint64 limit = r.optInteger(QStringLiteral("limit")).value_or(10);
    if (limit < 1 || limit > 100)
        r.fail(QStringLiteral("limit"), QStringLiteral("must be from 1 to 100"));
    const QString text = r.optText(QStringLiteral("search"), 100).value_or(QString()).trimmed();
    r.check();
    QJsonArray found;
    for (const QJsonValue &v : m_brokers) {
        const QJsonObject b = v.toObject();
        if (!text.isEmpty() && !b.value(QStringLiteral("name")).toString().contains(text, Qt::CaseInsensitive)
            && !b.value(QStringLiteral("slug")).toString().contains(text, Qt::CaseInsensitive))
            continue;
        // Matches beyond the limit are dropped, so "total" counts the returned brokers, at most
        // limit, not every match.
        if (found.size() < limit)
            found.append(b);
    }
    return HttpReply::json(QJsonObject{{QStringLiteral("data"), found}, {QStringLiteral("total"), found.size()}});
}

// These platform names (macos, windows, linux) differ from the package platform keys. Echoed input
// is cut to 32 or 64 characters in error messages.
HttpReply CentralService::versionCheck(const HttpExchange &ex) const
{
    const QString appKey = ex.queryValue(QStringLiteral("app_key"));
    const QString platform = ex.queryValue(QStringLiteral("platform"));
    const QString version = ex.queryValue(QStringLiteral("version"));
    if (appKey.isEmpty() || platform.isEmpty() || version.isEmpty())
        throw ApiError(400, QStringLiteral("REQUIRED_FIELD"), QStringLiteral("app_key, platform and version are required"));
    if (platform != QLatin1String("macos") && platform != QLatin1String("windows") && platform != QLatin1String("linux"))
        throw ApiError(400, QStringLiteral("VALIDATION_ERROR"), QStringLiteral("Unknown platform %1").arg(platform.left(32)));
    if (!m_policies.contains(appKey))
        throw ApiError(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Unknown application %1").arg(appKey.left(64)));
    const QJsonObject p = m_policies.value(appKey).toObject();
    const QString current = p.value(QStringLiteral("current_version")).toString();
    const QString minimum = p.value(QStringLiteral("min_supported_version")).toString();
    const std::optional<int> vsCurrent = compareVersions(version, current);
    if (!vsCurrent)
        throw ApiError(400, QStringLiteral("INVALID_FORMAT"), QStringLiteral("version must look like 1.0.5"));
    // Dereferencing here and for forced_below relies on setPolicy having accepted both values as
    // versions; version itself passed the check above.
    bool blocked = *compareVersions(version, minimum) < 0;
    for (const QJsonValue &b : p.value(QStringLiteral("blocked_versions")).toArray())
        blocked = blocked || compareVersions(version, b.toString()) == 0;
    // BLOCKED comes before FORCED_UPDATE, then OPTIONAL_UPDATE, then OK. With current 1.0.5, min
    // 1.0.2, forced_below 1.0.3 and blocked [1.0.4]: 1.0.1 and 1.0.4 are BLOCKED, 1.0.2 is
    // FORCED_UPDATE, 1.0.3 is OPTIONAL_UPDATE, and 1.0.5 or 1.0.6 is OK.
    QString status = QStringLiteral("OK");
    if (blocked)
        status = QStringLiteral("BLOCKED");
    else if (*compareVersions(version, p.value(QStringLiteral("forced_below")).toString()) < 0)
        status = QStringLiteral("FORCED_UPDATE");
    else if (*vsCurrent < 0)
        status = QStringLiteral("OPTIONAL_UPDATE");
    QJsonObject out{{QStringLiteral("status"), status},
                    {QStringLiteral("app_key"), appKey},
                    {QStringLiteral("platform"), platform},
                    {QStringLiteral("current_version"), current},
                    {QStringLiteral("client_version"), version},
                    {QStringLiteral("min_supported_version"), minimum}};
    // download_url and changelog are added only when the policy holds them as non-empty strings.
    for (const char *key : {"download_url", "changelog"}) {
        const QString v = p.value(QLatin1String(key)).toString();
        if (!v.isEmpty())
            out.insert(QLatin1String(key), v);
    }
    return HttpReply::json(out);
}

// A platform without a recorded name falls back to the computed package name. The URL is built on
// m_baseUrl. A name without a stored signature yields an empty Base64 signature.
HttpReply CentralService::manifest(const QString &appKey) const
{
    if (!m_update.contains(appKey))
        throw ApiError(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No update published for %1").arg(appKey.left(64)));
    const QJsonObject u = m_update.value(appKey).toObject();
    const QString version = u.value(QStringLiteral("version")).toString();
    QJsonObject platforms;
    const QHash<QString, QString> names = m_packageNames.value(appKey);
    for (const QString &platform : kPlatformKeys) {
        const QString name = names.value(platform, packageName(appKey, version, platform));
        // The updater takes the signature file itself, Base64-encoded.
        platforms.insert(platform, QJsonObject{{QStringLiteral("url"), QStringLiteral("%1/api/version/%2/packages/%3").arg(m_baseUrl, appKey, name)},
                                               {QStringLiteral("signature"), QString::fromLatin1(m_signatures.value(name).toUtf8().toBase64())}});
    }
    return HttpReply::json(QJsonObject{{QStringLiteral("version"), version},
                                       {QStringLiteral("notes"), u.value(QStringLiteral("notes")).toString()},
                                       {QStringLiteral("pub_date"), u.value(QStringLiteral("pub_date")).toString()},
                                       {QStringLiteral("platforms"), platforms}});
}

// A file is served only when it has a recorded signature and either starts with "appKey-" or is
// one of this app's recorded names. Since m_signatures holds only names that buildPackages wrote,
// the path stays within those files. Every package, .deb included, is labelled application/gzip.
HttpReply CentralService::package(const QString &appKey, const QString &file) const
{
    if (!m_signatures.contains(file) || !(file.startsWith(appKey + QLatin1Char('-')) || m_packageNames.value(appKey).values().contains(file)))
        throw ApiError(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such package"));
    QFile f(QDir(m_packageDir).filePath(file));
    if (!f.open(QIODevice::ReadOnly))
        throw ApiError(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such package"));
    return HttpReply{200, f.readAll(), "application/gzip", 0};
}

// The file name must be a broker's slug plus ".svg". Initials are the uppercased first letters of
// the first two words that start with a letter: "North Star Markets" gives "NS", and "3 Oaks
// Trading" gives "OT".
HttpReply CentralService::logo(const QString &file) const
{
    // Round badge with the broker's initials, coloured from its slug.
    for (const QJsonValue &v : m_brokers) {
        const QJsonObject b = v.toObject();
        const QString slug = b.value(QStringLiteral("slug")).toString();
        if (file != slug + QStringLiteral(".svg"))
            continue;
        QString initials;
        for (const QString &word : b.value(QStringLiteral("name")).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (word.front().isLetter() && initials.size() < 2)
                initials += word.front().toUpper();
        }
        // The hue comes from the slug's hash, between 0 and 359, so one slug always gets the same
        // colour within a run.
        const int hue = int(qHash(slug) % 360);
        const QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">"
                                           "<circle cx=\"32\" cy=\"32\" r=\"32\" fill=\"hsl(%1,55%,42%)\"/>"
                                           "<text x=\"32\" y=\"41\" font-family=\"Inter,sans-serif\" font-size=\"24\" font-weight=\"600\" "
                                           "text-anchor=\"middle\" fill=\"#ffffff\">%2</text></svg>")
                                .arg(hue)
                                .arg(initials.toHtmlEscaped());
        return HttpReply{200, svg.toUtf8(), "image/svg+xml", 0};
    }
    throw ApiError(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such logo"));
}

// Only brokers with an empty logo get a URL under this base, so calling this again does not change
// logos already filled.
void CentralService::setBaseUrl(const QString &url)
{
    m_baseUrl = url;
    // Brokers without a logo of their own get a badge served from here.
    for (qsizetype i = 0; i < m_brokers.size(); ++i) {
        QJsonObject b = m_brokers.at(i).toObject();
        if (b.value(QStringLiteral("logo")).toString().isEmpty())
            b.insert(QStringLiteral("logo"), QStringLiteral("%1/broker/logos/%2.svg").arg(url, b.value(QStringLiteral("slug")).toString()));
        m_brokers.replace(i, b);
    }
}

void CentralService::registerRoutes(ApiRouter &router)
{
    const QString get = QStringLiteral("GET");
    router.add(get, QStringLiteral("/broker/logos/{file}"), [this](const HttpExchange &, const RouteParams &p) { return logo(p.value(QStringLiteral("file"))); });
    router.add(get, QStringLiteral("/broker/search"), [this](const HttpExchange &ex, const RouteParams &) { return search(ex); });
    router.add(get, QStringLiteral("/api/version/check"), [this](const HttpExchange &ex, const RouteParams &) { return versionCheck(ex); });
    router.add(get, QStringLiteral("/api/version/{app}/latest.json"), [this](const HttpExchange &, const RouteParams &p) { return manifest(p.value(QStringLiteral("app"))); });
    router.add(get, QStringLiteral("/api/version/{app}/packages/{file}"), [this](const HttpExchange &, const RouteParams &p) {
        return package(p.value(QStringLiteral("app")), p.value(QStringLiteral("file")));
    });
    // The {app} segment is ignored; every app gets the same public key.
    router.add(get, QStringLiteral("/api/version/{app}/minisign.pub"), [this](const HttpExchange &, const RouteParams &) {
        return HttpReply{200, m_signer.publicKeyFile().toUtf8(), "text/plain", 0};
    });
    // An IPv4-mapped IPv6 peer is reported in dotted IPv4 form, and any other address as it is.
    router.add(get, QStringLiteral("/ip"), [](const HttpExchange &ex, const RouteParams &) {
        QHostAddress a = ex.remoteAddress();
        bool ok = false;
        const QHostAddress v4(a.toIPv4Address(&ok));
        return HttpReply::json(QJsonObject{{QStringLiteral("ip"), ok ? v4.toString() : a.toString()}});
    });
}
