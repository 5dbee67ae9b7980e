/*
 * Updates the shell from a signed manifest. check fetches the manifest over HTTPS and returns a
 * handle only for a newer version whose signature binding boundManifest accepts.
 * downloadAndInstall repeats that check from the handle's raw JSON, downloads under a size cap and
 * verifies the signature before writing anything. It then either runs the configured
 * package-manager command or replaces the target in place, leaving ".new", ".old" and a JSON
 * journal ".update" beside it, whose stage goes from "swapped" to "started". checkAtStart must run
 * at the next start and confirmStarted once the new version runs, or the start after that restores
 * ".old".
 */
#include "Updater.h"

#include "UpdatePackage.h"

#include <client/api/HttpTransport.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcoroprocess.h>

#include <stdexcept>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#endif

Q_LOGGING_CATEGORY(lcUpdater, "qb.updater")

namespace qb {

namespace {

// Every refusal in this file leaves by this exception, so the first failing step abandons the
// whole check, download or install and the awaiting caller receives the message.
[[noreturn]] void fail(const QString &why)
{
    throw std::runtime_error(why.toStdString());
}

// An unparsable or relative address fails as well as a non-HTTPS one; only the first 200
// characters of the address are echoed into the message.
void requireHttps(const QString &address, const char *what)
{
    const QUrl url(address);
    if (!url.isValid() || url.scheme() != QLatin1String("https"))
        fail(QStringLiteral("the %1 must be served over HTTPS: %2").arg(QLatin1String(what), address.left(200)));
}

// Re-serializes `raw` to compact JSON and parses it again for this platform, so a stored handle
// goes through the same parsing as a fresh download. It then needs a configured public key and
// checkBinding's approval; only after all of these does it write the key through `key`, which must
// not be null.
update::Manifest boundManifest(const QJsonObject &raw, const Updater::Settings &settings, update::PublicKey *key)
{
    const auto parsed = update::parseManifest(QJsonDocument(raw).toJson(QJsonDocument::Compact), settings.platform);
    if (const auto *why = std::get_if<QString>(&parsed))
        fail(*why);
    const std::optional<update::PublicKey> configured = update::parsePublicKey(settings.publicKey);
    if (!configured)
        fail(QStringLiteral("no valid update public key is configured: nothing is installed"));
    // The QString alternative has already left through fail above, so the variant holds the
    // Manifest here.
    const update::Manifest &manifest = std::get<update::Manifest>(parsed);
    // A signed build is refused unless it was signed for exactly what the manifest offers here.
    if (const QString refused = update::checkBinding(*configured, manifest, settings.platform, settings.currentVersion); !refused.isEmpty()) {
        qCWarning(lcUpdater).noquote() << "❌ Update package refused:" << refused;
        fail(QStringLiteral("update package refused: %1").arg(refused));
    }
    *key = *configured;
    return manifest;
}

// Data that reached the disk survives a crash; a rename alone does not promise that.
bool syncFile(QFileDevice &file)
{
    if (!file.flush())
        return false;
#ifdef Q_OS_UNIX
    return ::fsync(file.handle()) == 0;
#else
    return true;
#endif
}

// Syncs the folder that holds `path`, not `path` itself: for "/opt/qb/app" it opens "/opt/qb".
// That makes a rename, creation or removal in that folder durable. False when the folder cannot be
// opened or synced; elsewhere always true.
bool syncFolder(const QString &path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
#else
    Q_UNUSED(path);
    return true;
#endif
}

/// Moves `from` over `to` in one step: `to` is the old or the new file, never neither.
bool replaceFile(const QString &from, const QString &to)
{
#ifdef Q_OS_UNIX
    // rename replaces an existing `to` in one step, but only within one filesystem; ".new" and
    // ".old" are siblings of the target, so they share its folder.
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#else
    QFile::remove(to);
    return QFile::rename(from, to);
#endif
}

/// A second name for the running executable (a hard link), or a copy where links are not possible.
bool keepCopy(const QString &target, const QString &old)
{
    // A stale ".old" is removed first because link refuses an existing name.
    QFile::remove(old);
#ifdef Q_OS_UNIX
    // The hard link shares the running file's data; when ".new" is later renamed over the target,
    // the target names the new file while this name still holds the old bytes.
    if (::link(QFile::encodeName(target).constData(), QFile::encodeName(old).constData()) == 0)
        return true;
#endif
    // Where linking fails, a full copy is made, then reopened only to be flushed and synced to
    // disk.
    if (!QFile::copy(target, old))
        return false;
    QFile copy(old);
    return copy.open(QIODevice::ReadWrite) && syncFile(copy);
}

// The three working names are siblings of the target: "app" gives "app.old", "app.new" and
// "app.update".
QString oldPath(const QString &target) { return target + QStringLiteral(".old"); }
QString newPath(const QString &target) { return target + QStringLiteral(".new"); }
QString journalPath(const QString &target) { return target + QStringLiteral(".update"); }

// The replacement's record on disk: written as "swapped" by install, turned into "started" by
// checkAtStart, removed by confirmStarted, rollBack or a restore.
struct Journal
{
    QString version;
    QString stage; // "swapped": the new file is (about to be) in place; "started": it was started once
};

// A missing journal gives nullopt; at most 4096 bytes are read. An unparsable or truncated file
// still yields a Journal with empty version and stage, and since that stage is not "swapped",
// checkAtStart treats it as started and restores ".old".
std::optional<Journal> readJournal(const QString &target)
{
    QFile f(journalPath(target));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(f.read(4096)).object();
    return Journal{o.value(QStringLiteral("version")).toString(), o.value(QStringLiteral("stage")).toString()};
}

bool writeJournal(const QString &target, const Journal &journal)
{
    // QSaveFile writes a temporary file and commit renames it over the journal, so a crash leaves
    // the old or the new record whole; the folder sync then makes that rename durable.
    QSaveFile f(journalPath(target));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QJsonDocument(QJsonObject{{QStringLiteral("version"), journal.version}, {QStringLiteral("stage"), journal.stage}})
                .toJson(QJsonDocument::Compact));
    return f.commit() && syncFolder(target);
}

void removeJournal(const QString &target)
{
    // A failed removal is not reported; the folder is synced so a removal survives a crash.
    QFile::remove(journalPath(target));
    syncFolder(target);
}

} // namespace

Updater::Updater(DeploymentConfig config, Settings settings, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_settings(std::move(settings))
{
}

QString Updater::manifestUrlFor(const QString &centralUrl)
{
    // The path is appended as is, so a centralUrl ending in "/" gives a doubled slash.
    return centralUrl + QStringLiteral("/api/version/quorbex-trader-desk/latest.json");
}

QString Updater::defaultInstallTarget()
{
    // When the APPIMAGE variable names an image, that image file is what gets replaced rather than
    // the executable running from it.
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    return appImage.isEmpty() ? QCoreApplication::applicationFilePath() : appImage;
}

bool Updater::isPackageManaged(const QString &executable, const QString &dpkgInfoDir)
{
    // dpkg's "<package>.list" holds one installed path per line; a missing list or an empty
    // `executable` gives false.
    QFile list(QDir(dpkgInfoDir).filePath(QString::fromLatin1(kPackageName) + QStringLiteral(".list")));
    if (executable.isEmpty() || !list.open(QIODevice::ReadOnly))
        return false;
    const QString path = QFileInfo(executable).canonicalFilePath();
    while (!list.atEnd()) {
        const QString listed = QString::fromUtf8(list.readLine()).trimmed();
        // A line matches literally or after both sides are resolved to canonical paths, so an
        // install reached through a symbolic link still counts.
        if (!listed.isEmpty() && (listed == executable || QFileInfo(listed).canonicalFilePath() == path))
            return true;
    }
    return false;
}

QStringList Updater::defaultPackageInstaller()
{
    // handToPackageManager replaces each "%1" with the downloaded package's path; pkexec asks for
    // administrator rights.
    return {QStringLiteral("pkexec"), QStringLiteral("/usr/bin/apt-get"), QStringLiteral("install"), QStringLiteral("--yes"), QStringLiteral("%1")};
}

Updater::StartCheck Updater::checkAtStart(const QString &target)
{
    // Three cases: no journal, so leftovers are cleared; "swapped", the first start of the new
    // version; any other stage, a version that started before and never confirmed, so ".old" comes
    // back.
    const std::optional<Journal> journal = readJournal(target);
    if (!journal) {
        // No replacement was under way: whatever lies beside the target is a leftover.
        QFile::remove(newPath(target));
        if (QFile::remove(oldPath(target)))
            qCInfo(lcUpdater).noquote() << "🧹 Removed a leftover previous version:" << oldPath(target);
        return {};
    }
    if (journal->stage == QLatin1String("swapped")) {
        // The first start of the new version: it must confirm before the old one goes.
        writeJournal(target, {journal->version, QStringLiteral("started")});
        // A failed write is ignored here, leaving "swapped", so the next start again counts as the
        // first one.
        return {StartCheck::Outcome::Unconfirmed, journal->version};
    }
    // Started once and never confirmed: the previous version comes back.
    if (!QFile::exists(oldPath(target))) {
        qCWarning(lcUpdater).noquote() << "⚠️ The update to" << journal->version << "never confirmed, and no previous version is kept";
        removeJournal(target);
        return {};
    }
    // On failure the journal stays at "started", so every later start retries the restore.
    if (!replaceFile(oldPath(target), target) || !syncFolder(target)) {
        qCWarning(lcUpdater).noquote() << "❌ The previous version could not be restored over" << target;
        return {};
    }
    removeJournal(target);
    qCWarning(lcUpdater).noquote() << "⚠️ The update to" << journal->version << "never confirmed its start: the previous version is restored";
    return {StartCheck::Outcome::Restored, journal->version};
}

void Updater::confirmStarted(const QString &target)
{
    // Acts only in stage "started", so it does nothing without an update or before checkAtStart
    // has marked this start.
    const std::optional<Journal> journal = readJournal(target);
    if (!journal || journal->stage != QLatin1String("started"))
        return;
    // ".old" goes before the journal: a crash between them leaves "started" with no ".old", which
    // the next checkAtStart settles by only removing the journal.
    QFile::remove(oldPath(target));
    removeJournal(target);
    qCInfo(lcUpdater).noquote() << "✅ Version" << journal->version << "started: the previous one is no longer kept";
}

bool Updater::rollBack(const QString &target)
{
    // Needs a journal of any stage and an existing ".old"; when the rename or folder sync fails,
    // the journal stays in place.
    if (!readJournal(target) || !QFile::exists(oldPath(target)))
        return false;
    if (!replaceFile(oldPath(target), target) || !syncFolder(target))
        return false;
    removeJournal(target);
    qCWarning(lcUpdater).noquote() << "↩️ The previous version is back in place:" << target;
    return true;
}

QCoro::Task<std::optional<UpdateHandle>> Updater::check()
{
    // Every failure below leaves through fail; a manifest that is not newer ends with nullopt
    // instead.
    requireHttps(m_settings.manifestUrl, "update manifest");
    // The transport gets the deployment's TLS settings and kMaxManifestBytes, 1 MiB, as its size
    // limit.
    NetworkTransport transport(m_config.sslConfiguration(), NetworkTransport::kTimeoutMs, kMaxManifestBytes);
    HttpRequest request{QByteArrayLiteral("GET"), QUrl(m_settings.manifestUrl), {}, std::nullopt};
    QCoro::Task<HttpResponse> sending = transport.send(std::move(request));
    const HttpResponse response = co_await std::move(sending);
    // Status 0 is taken to mean no HTTP answer arrived, so the transport's error text is reported
    // instead of a code.
    if (response.status < 200 || response.status > 299)
        fail(response.status == 0 ? QStringLiteral("the update manifest could not be fetched: %1").arg(response.errorText)
                                  : QStringLiteral("the update manifest answered HTTP %1").arg(response.status));
    const auto parsed = update::parseManifest(response.body, m_settings.platform);
    if (const auto *why = std::get_if<QString>(&parsed))
        fail(*why);
    const update::Manifest &manifest = std::get<update::Manifest>(parsed);
    // A positive result means the manifest's version is newer: "1.3.0" against a running "1.2.9"
    // continues, while an equal "1.2.9" returns nullopt below.
    const std::optional<int> order = update::compareVersions(manifest.version, m_settings.currentVersion);
    if (!order)
        fail(QStringLiteral("the running version %1 is not a version").arg(m_settings.currentVersion));
    if (*order <= 0) {
        qCInfo(lcUpdater).noquote() << "ℹ️ The manifest offers" << manifest.version << "- not newer than" << m_settings.currentVersion;
        co_return std::nullopt;
    }
    // Offered only when its signature vouches for this version on this platform.
    update::PublicKey key;
    (void)boundManifest(manifest.raw, m_settings, &key);
    // The handle keeps the raw manifest JSON, so downloadAndInstall runs the binding check again
    // rather than relying on this one.
    co_return UpdateHandle{manifest.version, m_settings.currentVersion, manifest.pubDate, manifest.notes, manifest.raw};
}

QCoro::Task<> Updater::downloadAndInstall(UpdateHandle handle, std::function<void(UpdateEvent, qint64)> onEvent)
{
    update::PublicKey key;
    // The binding is checked again here, and it yields the key the final verify uses.
    const update::Manifest manifest = boundManifest(handle.rawJson, m_settings, &key);
    requireHttps(manifest.url, "update package");

    QNetworkAccessManager nam;
    QNetworkRequest request{QUrl(manifest.url)};
    request.setSslConfiguration(m_config.sslConfiguration());
    // Redirects from HTTPS to HTTP are not followed; a transfer that stalls for 60 seconds is
    // aborted.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(60000);
    QNetworkReply *reply = nam.get(request);
    QByteArray package;
    bool started = false;
    bool tooLarge = false;
    // The lambda captures this coroutine's locals by reference; they stay alive because the
    // coroutine stays suspended on waitForFinished until the reply ends.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        if (!started) {
            started = true;
            // The Started total is the Content-Length header, or 0 when the server sends none.
            onEvent(UpdateEvent::Started, reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
        }
        const QByteArray chunk = reply->readAll();
        // The cap is checked before appending: with kMaxPackageBytes at 1,073,741,824 and
        // 1,073,741,000 bytes held, a 1,000-byte chunk would make 1,073,742,000, so the reply is
        // aborted and the chunk dropped.
        if (package.size() + chunk.size() > kMaxPackageBytes) {
            tooLarge = true;
            reply->abort();
            return;
        }
        package += chunk;
        // Progress carries the size of this chunk, not the running total.
        onEvent(UpdateEvent::Progress, chunk.size());
    });
    co_await qCoro(reply).waitForFinished();
    package += reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString error = reply->errorString();
    const bool failed = reply->error() != QNetworkReply::NoError;
    reply->deleteLater();
    // Checked before the error test because the abort itself sets a reply error, and the size
    // message is the more precise one.
    if (tooLarge)
        fail(QStringLiteral("the update package is larger than %1 bytes").arg(kMaxPackageBytes));
    if (failed || status < 200 || status > 299)
        fail(QStringLiteral("the update package could not be downloaded: %1").arg(failed ? error : QStringLiteral("HTTP %1").arg(status)));

    // Nothing is written before the signature holds.
    const QString refused = update::verify(key, manifest.signature.toUtf8(), package);
    // The whole package is checked against the manifest's signature text with the bound key before
    // any byte reaches the disk.
    if (!refused.isEmpty()) {
        qCWarning(lcUpdater).noquote() << "❌ Update package refused:" << refused;
        fail(QStringLiteral("update package refused: %1").arg(refused));
    }
    // A configured installer command selects the package-manager path; the saved file takes the
    // last segment of the package address as its name.
    if (!m_settings.packageInstaller.isEmpty()) {
        QCoro::Task<> handing = handToPackageManager(std::move(package), QUrl(manifest.url).fileName());
        co_await std::move(handing);
    } else {
        // install returns only after the new file, the ".old" name and the journal are all on
        // disk.
        install(m_settings.installTarget, package, handle.version);
        qCInfo(lcUpdater).noquote() << "✅ Installed" << handle.version << "over" << m_settings.installTarget;
    }
    // Finished is reported only after one of the two paths succeeded, since failures leave by
    // exception.
    onEvent(UpdateEvent::Finished, 0);
}

QCoro::Task<> Updater::handToPackageManager(QByteArray package, QString fileName)
{
    // Without a configured folder, "updates" inside the application's cache location is used.
    const QString folder = m_settings.downloadDir.isEmpty()
                               ? QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("updates"))
                               : m_settings.downloadDir;
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("the update could not be kept in %1").arg(folder));
    // An address without a file name gives "update.deb".
    const QString path = QDir(folder).filePath(fileName.isEmpty() ? QStringLiteral("update.deb") : fileName);
    {
        QSaveFile out(path);
        // QSaveFile makes the package appear under its name only once fully written.
        if (!out.open(QIODevice::WriteOnly) || out.write(package) != package.size() || !out.commit())
            fail(QStringLiteral("the update could not be written to %1").arg(path));
    }
    QStringList command = m_settings.packageInstaller;
    // Each "%1" in any part becomes the path; the default becomes pkexec, apt-get, install, --yes
    // and the path.
    for (QString &part : command)
        part.replace(QStringLiteral("%1"), path);
    // The first part is the program; the list is non-empty because downloadAndInstall calls this
    // only with a non-empty packageInstaller.
    const QString program = command.takeFirst();
    // The program must be found on the search path or be an executable file itself.
    if (QStandardPaths::findExecutable(program).isEmpty() && !QFileInfo(program).isExecutable())
        fail(QStringLiteral("this installation is managed by the system's package manager: install %1 with it").arg(path));
    qCInfo(lcUpdater).noquote() << "📦 Handing the verified package to the package manager:" << path;
    // Parentless, and deleted later once its result has been read.
    auto *process = new QProcess;
    process->setProgram(program);
    process->setArguments(command);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start();
    // The administrator prompt waits for the user.
    const bool finished = co_await qCoro(process).waitForFinished(std::chrono::minutes(30));
    // A timeout or a crash counts as not having run.
    const bool ran = finished && process->exitStatus() == QProcess::NormalExit;
    const int code = process->exitCode();
    // Only the last 400 characters of the merged output are kept for the log.
    const QString output = QString::fromUtf8(process->readAll()).trimmed().right(400);
    // After a timeout the installer may still be running, so it is killed.
    if (process->state() != QProcess::NotRunning)
        process->kill();
    process->deleteLater();
    if (!ran || code != 0) {
        qCWarning(lcUpdater).noquote() << "❌ The package manager did not install" << path << "- exit" << code << output;
        // The verified package is not removed, so it can still be installed by hand.
        fail(QStringLiteral("the package manager did not install the update (exit %1); the verified package is kept at %2").arg(code).arg(path));
    }
    qCInfo(lcUpdater).noquote() << "✅ The package manager installed" << path;
}

void Updater::install(const QString &target, const QByteArray &bytes, const QString &version)
{
    // Order: write and sync ".new", keep the running file as ".old", record "swapped", rename,
    // sync the folder. Each failure undoes the earlier steps before failing.
    const QString fresh = newPath(target);
    // A stale ".new" from an interrupted install is removed first.
    QFile::remove(fresh);
    {
        QFile out(fresh);
        // The data is synced before any rename, so a crash never leaves the target naming an
        // incomplete file.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !syncFile(out)) {
            // remove closes and deletes the partial file.
            out.remove();
            fail(QStringLiteral("the new version could not be written beside %1").arg(target));
        }
        // The target's permissions are kept, and read and execute for everyone plus owner write
        // are added: a target at 0700 gives 0755, and with no target the result is 0755. A failed
        // setPermissions is not reported.
        const QFileDevice::Permissions keep = QFile::exists(target) ? QFileInfo(target).permissions() : QFileDevice::Permissions();
        out.setPermissions(keep | QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                           | QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    // The running version stays under a second name until the new one confirms its start.
    if (QFile::exists(target) && !keepCopy(target, oldPath(target))) {
        QFile::remove(fresh);
        fail(QStringLiteral("the running version could not be kept beside %1").arg(target));
    }
    // The journal is on disk before the rename, so any crash after the rename finds it at the next
    // start.
    if (!writeJournal(target, {version, QStringLiteral("swapped")})) {
        QFile::remove(fresh);
        QFile::remove(oldPath(target));
        fail(QStringLiteral("the update could not be recorded beside %1").arg(target));
    }
    // The undo removes ".new", the journal and ".old"; the target itself is untouched.
    if (!replaceFile(fresh, target)) {
        QFile::remove(fresh);
        removeJournal(target);
        QFile::remove(oldPath(target));
        fail(QStringLiteral("the new version could not take the place of %1").arg(target));
    }
    // The swap has already happened, so a failed folder sync is only logged.
    if (!syncFolder(target))
        qCWarning(lcUpdater).noquote() << "⚠️ The folder of" << target << "could not be flushed to disk";
}

} // namespace qb
