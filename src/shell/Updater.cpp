#include "Updater.h"

#include "UpdatePackage.h"

#include <client/api/HttpTransport.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>

#include <stdexcept>

Q_LOGGING_CATEGORY(lcUpdater, "qb.updater")

namespace qb {

namespace {

[[noreturn]] void fail(const QString &why)
{
    throw std::runtime_error(why.toStdString());
}

void requireHttps(const QString &address, const char *what)
{
    const QUrl url(address);
    if (!url.isValid() || url.scheme() != QLatin1String("https"))
        fail(QStringLiteral("the %1 must be served over HTTPS: %2").arg(QLatin1String(what), address.left(200)));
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
    return centralUrl + QStringLiteral("/api/version/quorbex-trader-desk/latest.json");
}

QString Updater::defaultInstallTarget()
{
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    return appImage.isEmpty() ? QCoreApplication::applicationFilePath() : appImage;
}

void Updater::removeReplaced(const QString &installTarget)
{
    const QString old = installTarget + QStringLiteral(".old");
    if (QFile::exists(old) && QFile::remove(old))
        qCInfo(lcUpdater).noquote() << "🧹 Removed the previous version:" << old;
}

QCoro::Task<std::optional<UpdateHandle>> Updater::check()
{
    requireHttps(m_settings.manifestUrl, "update manifest");
    NetworkTransport transport(m_config.sslConfiguration(), NetworkTransport::kTimeoutMs, kMaxManifestBytes);
    HttpRequest request{QByteArrayLiteral("GET"), QUrl(m_settings.manifestUrl), {}, std::nullopt};
    QCoro::Task<HttpResponse> sending = transport.send(std::move(request));
    const HttpResponse response = co_await std::move(sending);
    if (response.status < 200 || response.status > 299)
        fail(response.status == 0 ? QStringLiteral("the update manifest could not be fetched: %1").arg(response.errorText)
                                  : QStringLiteral("the update manifest answered HTTP %1").arg(response.status));
    const auto parsed = update::parseManifest(response.body, m_settings.platform);
    if (const auto *why = std::get_if<QString>(&parsed))
        fail(*why);
    const update::Manifest &manifest = std::get<update::Manifest>(parsed);
    const std::optional<int> order = update::compareVersions(manifest.version, m_settings.currentVersion);
    if (!order)
        fail(QStringLiteral("the running version %1 is not a version").arg(m_settings.currentVersion));
    if (*order <= 0) {
        qCInfo(lcUpdater).noquote() << "ℹ️ The manifest offers" << manifest.version << "- not newer than" << m_settings.currentVersion;
        co_return std::nullopt;
    }
    co_return UpdateHandle{manifest.version, m_settings.currentVersion, manifest.pubDate, manifest.notes, manifest.raw};
}

QCoro::Task<> Updater::downloadAndInstall(UpdateHandle handle, std::function<void(UpdateEvent, qint64)> onEvent)
{
    const auto parsed = update::parseManifest(QJsonDocument(handle.rawJson).toJson(QJsonDocument::Compact), m_settings.platform);
    if (const auto *why = std::get_if<QString>(&parsed))
        fail(*why);
    const update::Manifest manifest = std::get<update::Manifest>(parsed);
    requireHttps(manifest.url, "update package");
    const std::optional<update::PublicKey> key = update::parsePublicKey(m_settings.publicKey);
    if (!key)
        fail(QStringLiteral("no valid update public key is configured: nothing is installed"));

    QNetworkAccessManager nam;
    QNetworkRequest request{QUrl(manifest.url)};
    request.setSslConfiguration(m_config.sslConfiguration());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(60000);
    QNetworkReply *reply = nam.get(request);
    QByteArray package;
    bool started = false;
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        if (!started) {
            started = true;
            onEvent(UpdateEvent::Started, reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
        }
        const QByteArray chunk = reply->readAll();
        if (package.size() + chunk.size() > kMaxPackageBytes) {
            tooLarge = true;
            reply->abort();
            return;
        }
        package += chunk;
        onEvent(UpdateEvent::Progress, chunk.size());
    });
    co_await qCoro(reply).waitForFinished();
    package += reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString error = reply->errorString();
    const bool failed = reply->error() != QNetworkReply::NoError;
    reply->deleteLater();
    if (tooLarge)
        fail(QStringLiteral("the update package is larger than %1 bytes").arg(kMaxPackageBytes));
    if (failed || status < 200 || status > 299)
        fail(QStringLiteral("the update package could not be downloaded: %1").arg(failed ? error : QStringLiteral("HTTP %1").arg(status)));

    // Nothing is written before the signature holds.
    const QString refused = update::verify(*key, manifest.signature.toUtf8(), package);
    if (!refused.isEmpty()) {
        qCWarning(lcUpdater).noquote() << "❌ Update package refused:" << refused;
        fail(QStringLiteral("update package refused: %1").arg(refused));
    }
    install(m_settings.installTarget, package);
    qCInfo(lcUpdater).noquote() << "✅ Installed" << handle.version << "over" << m_settings.installTarget;
    onEvent(UpdateEvent::Finished, 0);
}

void Updater::install(const QString &target, const QByteArray &bytes)
{
    const QString fresh = target + QStringLiteral(".new");
    const QString old = target + QStringLiteral(".old");
    QFile::remove(fresh);
    {
        QFile out(fresh);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
            out.remove();
            fail(QStringLiteral("the new version could not be written beside %1").arg(target));
        }
        out.close();
    }
    const QFileDevice::Permissions keep = QFile::exists(target) ? QFileInfo(target).permissions() : QFileDevice::Permissions();
    QFile::setPermissions(fresh, keep | QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                     | QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // The running executable moves aside (a running file may be renamed), the new one takes its name.
    QFile::remove(old);
    if (QFile::exists(target) && !QFile::rename(target, old)) {
        QFile::remove(fresh);
        fail(QStringLiteral("%1 could not be moved aside").arg(target));
    }
    if (!QFile::rename(fresh, target)) {
        QFile::rename(old, target); // the running version stays
        QFile::remove(fresh);
        fail(QStringLiteral("the new version could not take the place of %1").arg(target));
    }
}

} // namespace qb
