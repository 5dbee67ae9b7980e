#pragma once

#include <client/app/DeploymentConfig.h>
#include <client/app/SecretStore.h>
#include <client/app/ShellBridge.h>
#include <shell/Updater.h>

#include <QMap>
#include <QObject>
#include <QProcessEnvironment>
#include <QPointer>
#include <QSize>

#include <memory>

class QIcon;

namespace qb {

class LocalStorage;

/// The application icon from the packaged PNGs.
[[nodiscard]] QIcon appIcon();
class ShellWindow;

struct ShellOptions
{
    QString dataDir; // where local storage lives
    SecretStore::Mode secretMode = SecretStore::Mode::System;
    DeploymentConfig config = DeploymentConfig::defaults();
    // A scripted start: log in on this server once the main window is up.
    QString autoServer;
    QString autoLogin;
    QString autoPassword;
    /// The minisign public key updates must be signed with (Base64 of the key file); empty:
    /// updates are refused.
    QString updatePublicKey;
    /// The file an update replaces; empty: this executable, or the AppImage it runs from.
    QString installTarget;
    /// The command that hands an update to the system's package manager ("%1": the package).
    /// Empty: the package manager's command when it owns the executable, else a replace in place.
    QStringList packageInstaller;
    /// Where an update for the package manager is kept; empty: the user's cache folder.
    QString updateDownloadDir;
};

/// The desktop shell: owns the process-wide services and every native window by label,
/// and answers the client's commands.
class Shell final : public QObject, public ShellBridge
{
    Q_OBJECT
public:
    static constexpr auto kMainLabel = "main";
    /// Written when a window other than the main one has closed: {label, at}.
    static constexpr auto kWindowClosedKey = "quorbex:window-closed";
    static constexpr QSize kMainSize{1920, 1080};
    static constexpr QSize kMainMinimumSize{1280, 720};

    explicit Shell(ShellOptions options, QObject *parent = nullptr);
    ~Shell() override;

    /// Opens the main window; false with a reason when the shell cannot run.
    bool start(QString *error);

    QCoro::Task<ShellResult> invoke(const QString &command, const QJsonObject &args) override;
    /// The same commands, answered at once (all window work is on this thread).
    ShellResult invokeNow(const QString &command, const QJsonObject &args);

    [[nodiscard]] QString appVersion() const override;
    [[nodiscard]] QString platformName() const override;
    [[nodiscard]] QByteArray asset(const QString &path) const override;
    void closeWindow(const QString &label) override;
    /// Throws, with the previous version put back, when the new one cannot be started.
    void restart() override;
    QCoro::Task<std::optional<UpdateHandle>> checkUpdate() override;
    QCoro::Task<> downloadAndInstall(UpdateHandle update, std::function<void(UpdateEvent, qint64)> onEvent) override;
    /// What a restart runs: this program with its arguments, and the environment that
    /// carries a scripted start's password again (never on the command line).
    [[nodiscard]] QProcessEnvironment restartEnvironment() const;

    [[nodiscard]] ShellWindow *window(const QString &label) const;
    [[nodiscard]] QStringList windowLabels() const;
    [[nodiscard]] LocalStorage &storage() { return *m_storage; }
    [[nodiscard]] SecretStore &secrets() { return *m_secrets; }

private:
    [[nodiscard]] Updater::Settings updaterSettings() const;
    ShellResult createWindow(const QJsonObject &args);
    ShellResult closeOrFocus(const QString &command, const QJsonObject &args);
    ShellWindow *openWindow(const QString &label, const QString &url);

    ShellOptions m_options;
    QString m_restartPassword; // a scripted start's password, for the process a restart starts
    std::unique_ptr<LocalStorage> m_storage;
    bool m_shuttingDown = false;
    std::unique_ptr<SecretStore> m_secrets;
    QMap<QString, QPointer<ShellWindow>> m_windows;
};

} // namespace qb
