/*
 * Runs the desktop shell. The constructor opens local storage and the secret store, and start
 * handles an unconfirmed update, checks for the start page, preloads secrets and shows the main
 * window. Windows are kept in a label-keyed map of guarded pointers; when a window is destroyed
 * its entry is dropped, and a non-main window also gets a closed record written to shared storage.
 * Client commands arrive through invoke, which answers at once via invokeNow. Update checks,
 * installs and restarts each build a fresh Updater from settings derived from the options.
 */
#include "Shell.h"

#include <shell/AppIdentity.h>
#include "AssetStore.h"
#include "CommandArgs.h"
#include "DeviceInfo.h"
#include "ShellWindow.h"
#include "UpdatePackage.h"
#include "Updater.h"

#include <client/accounts/AutoLogin.h>
#include <client/app/LocalStorage.h>
#include <client/app/NotificationService.h>
#include <client/app/Tasks.h>
#include <client/instance/ClientInstance.h>
#include <client/session/SessionSecrets.h>
#include <client/app/Logging.h>
#include <client/app/StartupClock.h>

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QDir>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QUrl>

Q_LOGGING_CATEGORY(lcShell, "qb.shell")

namespace qb {

// A PNG that is not packaged or fails to decode gives an empty array, loadFromData fails, and that
// size is skipped, so the icon may hold fewer pixmaps or none.
QIcon appIcon()
{
    QIcon icon;
    for (const char *path : {"/icons/32x32.png", "/icons/128x128.png", "/icons/128x128@2x.png"}) {
        QPixmap pixmap;
        if (pixmap.loadFromData(AssetStore::file(QString::fromLatin1(path)).value_or(QByteArray())))
            icon.addPixmap(pixmap);
    }
    return icon;
}

Shell::Shell(ShellOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    // Without a data directory the storage gets an empty file name; start checks isOpen before
    // anything else uses it.
    const QString file = m_options.dataDir.isEmpty() ? QString() : QDir(m_options.dataDir).filePath(QStringLiteral("storage.sqlite"));
    m_storage = std::make_unique<LocalStorage>(file);
    markStartupStage("storage open");
    m_secrets = std::make_unique<SecretStore>(m_options.secretMode);
}

Shell::~Shell()
{
    // Set first so the destroyed handlers fired by the deletes below write no window-closed
    // records during teardown.
    m_shuttingDown = true;
    for (const auto &w : std::as_const(m_windows))
        delete w.data();
}

bool Shell::start(QString *error)
{
    // A replacement that never confirmed its start is undone before anything else runs.
    const Updater::Settings update = updaterSettings();
    // With a package installer configured, the start check is skipped and a default-constructed
    // StartCheck is used in its place.
    const Updater::StartCheck replaced =
        update.packageInstaller.isEmpty() ? Updater::checkAtStart(update.installTarget) : Updater::StartCheck{};
    markStartupStage("update check at start");
    if (!m_storage->isOpen()) {
        *error = QStringLiteral("local storage could not be opened in %1").arg(m_options.dataDir);
        return false;
    }
    if (!AssetStore::contains(QString::fromLatin1(AssetStore::kStartPage))) {
        *error = QStringLiteral("the packaged start page is missing");
        return false;
    }
    // Secrets are read before the first window, so a stored session opens logged in.
    QCoro::waitFor(SessionSecrets::preload(*m_secrets, *m_storage));
    markStartupStage("keychain read");
    ShellWindow *main = openWindow(QString::fromLatin1(kMainLabel), QStringLiteral("/"));
    main->setWindowTitle(QString::fromLatin1(identity::kProductName));
    // Both sizes are clamped to the primary screen's available area: on a 1366×728 area, 1920×1080
    // becomes 1366×728 while the 1280×720 minimum is kept.
    QSize size = kMainSize;
    QSize minimum = kMainMinimumSize;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QSize available = screen->availableSize();
        size = size.boundedTo(available);
        minimum = minimum.boundedTo(available);
    }
    main->setMinimumSize(minimum);
    main->resize(size);
    main->show();
    markStartupStage("main window shown");
    qCInfo(lcShell).noquote() << "✅" << identity::kProductName << identity::kVersion << "started";
    // An unconfirmed replacement is confirmed by a zero-delay timer, so it runs only once the
    // event loop starts, with the install target captured by value. A restored one is announced as
    // a warning toast on the main window's client.
    if (replaced.outcome == Updater::StartCheck::Outcome::Unconfirmed) {
        // The main window is up and has taken the update's success flags: once the event loop
        // runs, this version has started and the one it replaced can go.
        QTimer::singleShot(0, this, [target = update.installTarget] { Updater::confirmStarted(target); });
    } else if (replaced.outcome == Updater::StartCheck::Outcome::Restored) {
        main->client().context().notifications().toastWarn(
            tr("La versión %1 no confirmó su inicio tras la actualización: se restauró la versión anterior, que se usará desde el próximo inicio.")
                .arg(replaced.version),
            tr("Actualización deshecha"), 10000);
    }
    // The password is kept for restarts, then moved out of the options with std::exchange so the
    // options hold no copy; the login is handed to spawn once the main window exists.
    if (!m_options.autoServer.isEmpty()) {
        m_restartPassword = m_options.autoPassword;
        spawn(autoLogin(main->client().context(), m_options.autoServer, m_options.autoLogin,
                        std::exchange(m_options.autoPassword, QString())));
    }
    return true;
}

// insert replaces any entry with the same label, which is why createWindow rejects a taken label
// first. The handler erases the entry only when its pointer is null, so a newer window registered
// under that label stays.
ShellWindow *Shell::openWindow(const QString &label, const QString &url)
{
    ProcessServices services{this, m_storage.get(), m_secrets.get(), &m_options.config};
    auto *window = new ShellWindow(label, QUrl(url), services);
    window->setWindowIcon(appIcon());
    m_windows.insert(label, window);
    connect(window, &QObject::destroyed, this, [this, label] {
        if (auto it = m_windows.find(label); it != m_windows.end() && it.value().isNull())
            m_windows.erase(it);
        // The windows that opened it learn of the closing through the storage they share.
        if (label != QLatin1String(kMainLabel) && !m_shuttingDown)
            m_storage->setValue(QString::fromLatin1(kWindowClosedKey),
                                QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("label"), label},
                                                                            {QStringLiteral("at"), QDateTime::currentMSecsSinceEpoch()}})
                                                      .toJson(QJsonDocument::Compact)));
    });
    return window;
}

QCoro::Task<ShellResult> Shell::invoke(const QString &command, const QJsonObject &args)
{
    // Completes with invokeNow's result without suspending, since all window work is synchronous
    // on this thread.
    co_return invokeNow(command, args);
}

// Dispatch is by exact name. get_hardware_info always answers a null hardware id and an empty MAC
// list; an unknown name fails with "command X not found".
ShellResult Shell::invokeNow(const QString &command, const QJsonObject &args)
{
    if (command == QLatin1String("create_window"))
        return createWindow(args);
    if (command == QLatin1String("close_window") || command == QLatin1String("focus_window"))
        return closeOrFocus(command, args);
    if (command == QLatin1String("get_device_info"))
        return ShellResult::success(DeviceInfo::read().toJson());
    if (command == QLatin1String("get_hardware_info"))
        return ShellResult::success(QJsonObject{{QStringLiteral("hardware_id"), QJsonValue::Null},
                                                {QStringLiteral("macs"), QJsonArray{}}});
    return ShellResult::failure(QStringLiteral("command %1 not found").arg(command));
}

ShellResult Shell::createWindow(const QJsonObject &json)
{
    // All six arguments are read before ok() is tested, so the dereferences below run only when
    // every value was present and correctly typed.
    CommandArgs args(QStringLiteral("create_window"), json);
    const auto label = args.text(QStringLiteral("label"));
    const auto url = args.text(QStringLiteral("url"));
    const auto width = args.number(QStringLiteral("width"));
    const auto height = args.number(QStringLiteral("height"));
    const auto title = args.text(QStringLiteral("title"));
    const auto center = args.boolean(QStringLiteral("center"));
    if (!args.ok())
        return ShellResult::failure(args.error());
    if (!isValidWindowLabel(*label))
        return ShellResult::failure(
            QStringLiteral("Window label must include only alphanumeric characters, `-`, `/`, `:` and `_`."));
    if (window(*label))
        return ShellResult::failure(QStringLiteral("a window with label `%1` already exists").arg(*label));
    // Sizes arrive as JSON doubles and int() truncates them: 800.9 resizes to 800.
    if (*width <= 0 || *height <= 0)
        return ShellResult::failure(QStringLiteral("invalid args for command `create_window`: width and height must be positive"));

    ShellWindow *w = openWindow(*label, *url);
    w->setWindowTitle(*title);
    w->resize(int(*width), int(*height));
    // Centering prefers the main window's screen over the primary one. For example, an 800×600
    // frame centred on a 1920×1040 area at the origin moves to (560, 220).
    if (*center) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        if (auto *main = window(QString::fromLatin1(kMainLabel)))
            screen = main->screen();
        if (screen) {
            QRect frame(QPoint(), w->size());
            frame.moveCenter(screen->availableGeometry().center());
            w->move(frame.topLeft());
        }
    }
    w->show();
    w->raise();
    w->activateWindow();
    return ShellResult::success();
}

// An unknown label succeeds with no effect, so closing or focusing an already-closed window is not
// an error. close() returns false when the window ignores the close event; otherwise
// WA_DeleteOnClose leads to its deletion.
ShellResult Shell::closeOrFocus(const QString &command, const QJsonObject &json)
{
    CommandArgs args(command, json);
    const auto label = args.text(QStringLiteral("label"));
    if (!args.ok())
        return ShellResult::failure(args.error());
    ShellWindow *w = window(*label);
    if (!w)
        return ShellResult::success(); // nothing to do for a window that is not open
    if (command == QLatin1String("close_window")) {
        if (!w->close())
            return ShellResult::failure(QStringLiteral("window `%1` refused to close").arg(*label));
    } else {
        if (w->isMinimized())
            w->showNormal();
        w->raise();
        w->activateWindow();
        w->setFocus(Qt::ActiveWindowFocusReason);
    }
    return ShellResult::success();
}

QString Shell::appVersion() const
{
    return QString::fromLatin1(identity::kVersion);
}

QString Shell::platformName() const
{
    return qb::platformName();
}

QByteArray Shell::asset(const QString &path) const
{
    return AssetStore::file(path).value_or(QByteArray());
}

void Shell::closeWindow(const QString &label)
{
    if (ShellWindow *w = window(label))
        w->close();
}

QProcessEnvironment Shell::restartEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The first start took the password out of the environment; the new process reads it
    // the same way, or its scripted start would refuse to run.
    if (!m_restartPassword.isEmpty())
        environment.insert(QStringLiteral("QUORBEX_PASSWORD"), m_restartPassword);
    return environment;
}

QCoro::Task<std::optional<UpdateHandle>> Shell::checkUpdate()
{
    // The task is stored before co_await so the local Updater, kept in this coroutine frame, lives
    // until the check completes.
    Updater updater(m_options.config, updaterSettings());
    QCoro::Task<std::optional<UpdateHandle>> checking = updater.check();
    co_return co_await std::move(checking);
}

QCoro::Task<> Shell::downloadAndInstall(UpdateHandle update, std::function<void(UpdateEvent, qint64)> onEvent)
{
    Updater updater(m_options.config, updaterSettings());
    QCoro::Task<> installing = updater.downloadAndInstall(std::move(update), std::move(onEvent));
    co_await std::move(installing);
}

// The installer is the explicit one, or else the default one when the target is package-managed.
// With any installer the platform key gains "-deb", so "linux-x86_64" becomes "linux-x86_64-deb".
Updater::Settings Shell::updaterSettings() const
{
    Updater::Settings settings{Updater::manifestUrlFor(m_options.config.centralUrl), m_options.updatePublicKey, appVersion(),
                               m_options.installTarget.isEmpty() ? Updater::defaultInstallTarget() : m_options.installTarget,
                               update::currentPlatformKey()};
    settings.packageInstaller = m_options.packageInstaller;
    if (settings.packageInstaller.isEmpty() && Updater::isPackageManaged(settings.installTarget))
        settings.packageInstaller = Updater::defaultPackageInstaller();
    // The package manager takes the platform's Debian package, not a bare executable.
    if (!settings.packageInstaller.isEmpty())
        settings.platform += QStringLiteral("-deb");
    settings.downloadDir = m_options.updateDownloadDir;
    return settings;
}

// Starts the install target detached, with this process's arguments minus the program name and the
// restart environment, then quits. On failure it logs, rolls back only when no package installer
// is used, and throws with the launcher's error text.
void Shell::restart()
{
    // The installed file: after an update, the new version (and an AppImage rather than its mount).
    const Updater::Settings settings = updaterSettings();
    const QString program = settings.installTarget;
    QProcess process;
    process.setProgram(program);
    process.setArguments(QCoreApplication::arguments().mid(1));
    process.setProcessEnvironment(restartEnvironment());
    if (!process.startDetached()) {
        const QString why = process.errorString();
        qCWarning(lcShell).noquote() << "❌ Restart failed: could not start" << program << "-" << why;
        // A version that cannot start must not stay installed: the running one goes back in its place.
        const bool restored = settings.packageInstaller.isEmpty() && Updater::rollBack(program);
        throw std::runtime_error(QStringLiteral("the new version could not be started (%1: %2)%3")
                                     .arg(program, why, restored ? QStringLiteral("; this version stays installed") : QString())
                                     .toStdString());
    }
    QCoreApplication::quit();
}

// A window that is gone yields null, because its QPointer entry reads as nullptr until the entry
// is erased.
ShellWindow *Shell::window(const QString &label) const
{
    const auto it = m_windows.find(label);
    return it == m_windows.end() ? nullptr : it.value().data();
}

// Skips entries whose window has been deleted but whose entry has not yet been erased.
QStringList Shell::windowLabels() const
{
    QStringList out;
    for (auto it = m_windows.begin(); it != m_windows.end(); ++it)
        if (it.value())
            out << it.key();
    return out;
}

} // namespace qb
