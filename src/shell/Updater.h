#pragma once

#include <client/app/DeploymentConfig.h>
#include <client/app/ShellBridge.h>

#include <QObject>
#include <QStringList>

namespace qb {

/// The shell's self-update: the manifest over HTTPS, the package downloaded with progress, its
/// minisign signature checked against the configured public key and bound to the offered version,
/// this platform and its file name; then either a crash-safe replace of the installed executable
/// (the old one kept beside it until the new one has started) or, for an install the system's
/// package manager owns, the verified package handed to that package manager.
class Updater final : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kMaxManifestBytes = 1024 * 1024;
    static constexpr qint64 kMaxPackageBytes = 1024LL * 1024 * 1024;
    /// The Debian package that owns a package-managed install.
    static constexpr auto kPackageName = "quorbex-trader";

    struct Settings
    {
        QString manifestUrl;
        QString publicKey; // the Base64 public key setting; empty: nothing is installed
        QString currentVersion;
        QString installTarget; // the executable (or AppImage) to replace
        QString platform; // the manifest's key of this platform (and kind of install)
        /// A package-managed install: the command that installs a downloaded package, "%1" standing
        /// for its path. Empty: the executable is replaced in place.
        QStringList packageInstaller = {};
        QString downloadDir = {}; // where a package for the package manager is kept
    };

    /// What a start found of an earlier replacement.
    struct StartCheck
    {
        enum class Outcome { Nothing, Unconfirmed, Restored };
        Outcome outcome = Outcome::Nothing;
        QString version; // the version that was put in place
    };

    Updater(DeploymentConfig config, Settings settings, QObject *parent = nullptr);

    /// The manifest address of a central service.
    [[nodiscard]] static QString manifestUrlFor(const QString &centralUrl);
    /// The file to replace: the AppImage when running from one, else this executable.
    [[nodiscard]] static QString defaultInstallTarget();
    /// True when the system's package manager lists `executable` as a file of its package.
    [[nodiscard]] static bool isPackageManaged(const QString &executable, const QString &dpkgInfoDir = QStringLiteral("/var/lib/dpkg/info"));
    /// The package manager, through the administrator prompt.
    [[nodiscard]] static QStringList defaultPackageInstaller();

    /// At start, before any window: a replacement whose new version started once and never
    /// confirmed (it crashed, or the machine went down) is undone; a fresh one is marked started.
    static StartCheck checkAtStart(const QString &installTarget);
    /// The new version runs and has taken the update's success flags: the old one goes.
    static void confirmStarted(const QString &installTarget);
    /// Puts the previous version back (its restart failed); false when there was none to restore.
    static bool rollBack(const QString &installTarget);

    QCoro::Task<std::optional<UpdateHandle>> check();
    QCoro::Task<> downloadAndInstall(UpdateHandle update, std::function<void(UpdateEvent, qint64)> onEvent);
    /// Puts `bytes` in place of the target: written and flushed to disk beside it, the old one kept
    /// as ".old", then renamed over it in one step, so the target is always a whole executable.
    static void install(const QString &target, const QByteArray &bytes, const QString &version);

private:
    QCoro::Task<> handToPackageManager(QByteArray package, QString fileName);

    DeploymentConfig m_config;
    Settings m_settings;
};

} // namespace qb
