#pragma once

#include <client/app/DeploymentConfig.h>
#include <client/app/ShellBridge.h>

#include <QObject>

namespace qb {

/// The shell's self-update: the manifest over HTTPS, the package downloaded with progress, its
/// minisign signature checked against the configured public key, then an atomic replace of the
/// installed executable (the old one kept beside it until the new one has started).
class Updater final : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kMaxManifestBytes = 1024 * 1024;
    static constexpr qint64 kMaxPackageBytes = 1024LL * 1024 * 1024;

    struct Settings
    {
        QString manifestUrl;
        QString publicKey; // the Base64 public key setting; empty: nothing is installed
        QString currentVersion;
        QString installTarget; // the executable (or AppImage) to replace
        QString platform; // the manifest's key of this platform
    };

    Updater(DeploymentConfig config, Settings settings, QObject *parent = nullptr);

    /// The manifest address of a central service.
    [[nodiscard]] static QString manifestUrlFor(const QString &centralUrl);
    /// The file to replace: the AppImage when running from one, else this executable.
    [[nodiscard]] static QString defaultInstallTarget();
    /// After a start of the new version: the previous executable is no longer needed.
    static void removeReplaced(const QString &installTarget);

    QCoro::Task<std::optional<UpdateHandle>> check();
    QCoro::Task<> downloadAndInstall(UpdateHandle update, std::function<void(UpdateEvent, qint64)> onEvent);
    /// Puts `bytes` in place of the target: written beside it, then swapped in by renames.
    static void install(const QString &target, const QByteArray &bytes);

private:
    DeploymentConfig m_config;
    Settings m_settings;
};

} // namespace qb
