/*
 * Asks the central service how it rates this client's version, and drives one window's update flow
 * as a string state that listeners follow through changed. checkForUpdates goes through
 * version::checkVersion and VersionInfo::fromJson to map the answer's status to a state.
 * performUpdate asks the shell's updater, installs with progress from nextProgress, writes the
 * pending flags and restarts. At the next start, checkUpdateSuccess reads those flags and removes
 * them. Both coroutines hold a QPointer and stop after any await that outlived the object.
 */
#include "AppUpdate.h"

#include <client/api/CentralService.h>
#include <client/app/AppContext.h>
#include <client/app/DeploymentConfig.h>
#include <client/app/LocalStorage.h>
#include <client/app/NotificationService.h>
#include <client/app/ShellBridge.h>

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcUpdate, "qb.update")

namespace qb {

VersionInfo VersionInfo::fromJson(const QJsonObject &json)
{
    // Missing, null or non-string values give nullopt, so an absent download link or changelog
    // differs from an empty string; the four plain fields become empty strings instead.
    const auto optionalText = [&json](const char *key) -> std::optional<QString> {
        const QJsonValue v = json.value(QLatin1String(key));
        return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
    };
    // The braces follow the struct's field order: status, currentVersion, clientVersion,
    // minSupportedVersion, downloadUrl, changelog.
    return {json.value(QStringLiteral("status")).toString(),          json.value(QStringLiteral("current_version")).toString(),
            json.value(QStringLiteral("client_version")).toString(),  json.value(QStringLiteral("min_supported_version")).toString(),
            optionalText("download_url"),                              optionalText("changelog")};
}

namespace version {

QString platformForCheck(const QString &shellPlatform)
{
    // Reported as it is: another platform's name would fetch that platform's policy and download.
    if (shellPlatform == QLatin1String("windows") || shellPlatform == QLatin1String("macos") || shellPlatform == QLatin1String("linux"))
        return shellPlatform;
    qCWarning(lcUpdate).noquote() << QStringLiteral("Plataforma no reconocida: %1, usando 'windows' por defecto").arg(shellPlatform);
    return QStringLiteral("windows");
}

QString checkAddress(const QString &centralUrl, const QString &appKey, const QString &platform, const QString &clientVersion)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("app_key"), appKey);
    query.addQueryItem(QStringLiteral("platform"), platform);
    query.addQueryItem(QStringLiteral("version"), clientVersion);
    // The three items are fully encoded in the order app_key, platform, version. checkVersion uses
    // this address only for its log line; the request itself gets the same pairs as a separate
    // query list.
    return centralUrl + QStringLiteral("/api/version/check?") + query.toString(QUrl::FullyEncoded);
}

QCoro::Task<VersionInfo> checkVersion(AppContext &ctx, QString appKey, QString platform, QString clientVersion)
{
    const QString address = checkAddress(ctx.config().centralUrl, appKey, platform, clientVersion);
    qCInfo(lcUpdate).noquote() << "[VersionService] Checking version with backend:" << address << appKey << platform << clientVersion;
    try {
        QList<std::pair<QString, QString>> query;
        query.append({QString::fromLatin1("app_key"), appKey});
        query.append({QString::fromLatin1("platform"), platform});
        query.append({QString::fromLatin1("version"), clientVersion});
        QCoro::Task<QJsonValue> request = CentralService::getJson(ctx, ctx.config().centralUrl + QString::fromLatin1("/api/version/check"), query);
        const QJsonValue answer = co_await std::move(request);
        // An array, null or scalar answer is turned into an exception here, so the catch below
        // wraps it like any transport failure.
        if (!answer.isObject())
            throw std::runtime_error("the answer is not a JSON record");
        qCInfo(lcUpdate).noquote() << "[VersionService] Backend response:" << QJsonDocument(answer.toObject()).toJson(QJsonDocument::Compact);
        co_return VersionInfo::fromJson(answer.toObject());
    } catch (const std::exception &e) {
        qCWarning(lcUpdate).noquote() << "[VersionService] Error checking version:" << e.what();
        // Every failure leaves with the "Failed to check version: " prefix, so callers see one
        // message form.
        throw std::runtime_error(std::string("Failed to check version: ") + e.what());
    }
}

} // namespace version

AppUpdate::AppUpdate(AppContext &ctx, QString appKey, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_appKey(std::move(appKey))
{
}

void AppUpdate::setState(const QString &state)
{
    m_state = state;
    Q_EMIT changed();
}

QCoro::Task<> AppUpdate::checkForUpdates()
{
    // The old error is cleared before the "checking" change is emitted, so listeners never see a
    // stale message with the new state.
    m_error.reset();
    setState(QString::fromLatin1("checking"));
    // The object can be destroyed while a request is pending; each resumption checks self before
    // touching members.
    const QPointer<AppUpdate> self(this);
    try {
        if (!m_ctx.hasShell())
            throw std::runtime_error("no shell in this window");
        const QString platform = version::platformForCheck(m_ctx.shell().platformName());
        const QString clientVersion = m_ctx.shell().appVersion();
        qCInfo(lcUpdate).noquote() << "[useAppUpdate] Checking for updates:" << m_appKey << platform << clientVersion;
        QCoro::Task<VersionInfo> check = version::checkVersion(m_ctx, m_appKey, platform, clientVersion);
        VersionInfo info = co_await std::move(check);
        if (!self)
            co_return;
        // The screens name the running version even when the answer leaves it out.
        if (info.clientVersion.isEmpty())
            info.clientVersion = clientVersion;
        // The answer is kept even when its status is unknown, so the screens can still show its
        // versions.
        m_info = info;
        if (info.status == QLatin1String("OK")) {
            qCInfo(lcUpdate).noquote() << "[useAppUpdate] App is up to date";
            setState(QString::fromLatin1("idle"));
        } else if (info.status == QLatin1String("OPTIONAL_UPDATE")) {
            qCInfo(lcUpdate).noquote() << "[useAppUpdate] Optional update available:" << info.currentVersion;
            setState(QString::fromLatin1("available"));
        } else if (info.status == QLatin1String("FORCED_UPDATE")) {
            qCInfo(lcUpdate).noquote() << "[useAppUpdate] Forced update required:" << info.currentVersion;
            setState(QString::fromLatin1("forced"));
        } else if (info.status == QLatin1String("BLOCKED")) {
            qCInfo(lcUpdate).noquote() << "[useAppUpdate] Version blocked, cannot continue";
            setState(QString::fromLatin1("blocked"));
        } else {
            // An unknown status is treated like "OK": logged, then idle with no error.
            qCWarning(lcUpdate).noquote() << "[useAppUpdate] Unknown status:" << info.status;
            setState(QString::fromLatin1("idle"));
        }
    } catch (const std::exception &e) {
        qCWarning(lcUpdate).noquote() << "[useAppUpdate] Error checking version:" << e.what();
        // When the object is gone, the failure is only logged.
        if (!self)
            co_return;
        const QString message = QString::fromUtf8(e.what());
        // An exception with an empty message still leaves a readable error.
        m_error = message.isEmpty() ? QString::fromUtf8("Error al verificar la versión") : message;
        setState(QString::fromLatin1("error"));
    }
}

int AppUpdate::nextProgress(int progress, int event)
{
    // An int outside the enum matches no case and returns progress unchanged. Example: from 85,
    // two Progress events give 90 and then 95, and a third stays at 95 until Finished sets 100.
    switch (UpdateEvent(event)) {
    case UpdateEvent::Started: return 0;
    case UpdateEvent::Progress: return std::min(progress + 5, 95);
    case UpdateEvent::Finished: return 100;
    }
    return progress;
}

QCoro::Task<> AppUpdate::performUpdate()
{
    m_progress = 0;
    setState(QString::fromLatin1("updating"));
    qCInfo(lcUpdate).noquote() << "[useAppUpdate] Checking the updater for the published package...";
    if (m_info)
        qCInfo(lcUpdate).noquote() << "[useAppUpdate] Version info from backend:" << m_info->status << m_info->currentVersion;
    const QPointer<AppUpdate> self(this);
    // Set only once this run has written the pending flags, so the catch removes flags it wrote
    // and never ones another run left.
    bool flagsWritten = false;
    try {
        if (!m_ctx.hasShell())
            throw std::runtime_error("no shell in this window");
        QCoro::Task<std::optional<UpdateHandle>> asking = m_ctx.shell().checkUpdate();
        const std::optional<UpdateHandle> update = co_await std::move(asking);
        if (!self)
            co_return;
        // No package is not an error: the state returns to idle with no message.
        if (!update) {
            qCInfo(lcUpdate).noquote() << "[useAppUpdate] No update available through the updater: the endpoint offered nothing,"
                                          " the signature check failed, or the manifest's version is not newer than this one";
            setState(QString::fromLatin1("idle"));
            co_return;
        }
        qCInfo(lcUpdate).noquote() << "[useAppUpdate] Update found:" << update->version << update->date << "running" << update->currentVersion
                                   << update->body;
        // The callback captures the QPointer, not this, because the updater may report after the
        // object is gone; the byte count is ignored.
        QCoro::Task<> installing = m_ctx.shell().downloadAndInstall(*update, [self](UpdateEvent event, qint64) {
            if (!self)
                return;
            self->m_progress = nextProgress(self->m_progress, int(event));
            Q_EMIT self->changed();
        });
        co_await std::move(installing);
        if (!self)
            co_return;
        qCInfo(lcUpdate).noquote() << "[useAppUpdate] Update installed successfully, restarting app...";
        // Without storage the restart still happens, but the next start finds no flags and reports
        // no update.
        if (LocalStorage *storage = m_ctx.storage()) {
            storage->setValue(QString::fromLatin1(kPendingKey), QString::fromLatin1("true"));
            storage->setValue(QString::fromLatin1(kVersionKey), update->version);
            flagsWritten = true;
        }
        // The flags are written before the restart call; if anything after them throws, the catch
        // removes them again.
        m_ctx.shell().restart();
    } catch (const std::exception &e) {
        qCWarning(lcUpdate).noquote() << "[useAppUpdate] Error installing update:" << e.what();
        if (!self)
            co_return;
        // No new version started: nothing may claim one did at the next start.
        if (LocalStorage *storage = m_ctx.storage(); storage && flagsWritten) {
            // Both keys go together, so a half-written claim cannot remain.
            storage->remove(QString::fromLatin1(kPendingKey));
            storage->remove(QString::fromLatin1(kVersionKey));
        }
        const QString message = QString::fromUtf8(e.what());
        m_error = message.isEmpty() ? QString::fromUtf8("Error al instalar la actualización") : message;
        setState(QString::fromLatin1("error"));
        // The overlay is gone; the user, who asked for the update, learns why it did not happen.
        m_ctx.notifications().toastError(*m_error, tr("Error al instalar la actualización"));
    }
}

void AppUpdate::dismissUpdate()
{
    // Only an optional update can be dismissed; forced, blocked and every other state stay as they
    // are.
    if (m_state == QLatin1String("available"))
        setState(QStringLiteral("idle"));
}

void AppUpdate::clearError()
{
    m_error.reset();
    // When the state is not "error", changed is emitted anyway so listeners drop the message that
    // was cleared.
    if (m_state == QLatin1String("error"))
        setState(QStringLiteral("idle"));
    else
        Q_EMIT changed();
}

AppUpdate::Success AppUpdate::checkUpdateSuccess(LocalStorage *storage)
{
    // Only the exact value "true" counts; no storage, a missing key or any other value returns
    // wasUpdated false and leaves the keys untouched.
    if (!storage || storage->value(QString::fromLatin1(kPendingKey)) != std::optional<QString>(QStringLiteral("true")))
        return {};
    const QString version = storage->value(QString::fromLatin1(kVersionKey)).value_or(QString());
    // Removing both keys means the first caller takes the confirmation and every later call
    // returns empty.
    storage->remove(QString::fromLatin1(kPendingKey));
    storage->remove(QString::fromLatin1(kVersionKey));
    qCInfo(lcUpdate).noquote() << "[useAppUpdate] ✅ Update successful! New version:" << version;
    // An empty or missing version becomes nullopt, while wasUpdated stays true.
    return {true, version.isEmpty() ? std::nullopt : std::optional<QString>(version)};
}

} // namespace qb
