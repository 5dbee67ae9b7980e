#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <stdexcept>

namespace qb {

/// Outcome of a shell command: a value or an error text.
struct ShellResult
{
    bool ok = true;
    QJsonValue value;
    QString error;

    static ShellResult success(QJsonValue v = {}) { return {true, std::move(v), {}}; }
    static ShellResult failure(QString message) { return {false, {}, std::move(message)}; }
};

/// An update the shell's updater found: newer than the running version.
struct UpdateHandle
{
    QString version;
    QString currentVersion;
    QString date;
    QString body; // the release notes
    QJsonObject rawJson; // the whole manifest
};

/// What the updater reports while it downloads and installs.
enum class UpdateEvent { Started, Progress, Finished };

/// What the client may ask of the desktop shell. Client code never includes a shell
/// header; the shell implements this interface and hands it to every window.
class ShellBridge
{
public:
    virtual ~ShellBridge() = default;

    /// Runs one of the shell commands (create_window, close_window, focus_window,
    /// get_device_info, get_hardware_info) with named arguments.
    virtual QCoro::Task<ShellResult> invoke(const QString &command, const QJsonObject &args) = 0;

    [[nodiscard]] virtual QString appVersion() const = 0;
    /// "macos", "windows" or "linux".
    [[nodiscard]] virtual QString platformName() const = 0;
    /// A packaged file, decompressed; empty when the path names none.
    [[nodiscard]] virtual QByteArray asset(const QString &path) const = 0;
    /// Closes the window with this label (a window closing itself).
    virtual void closeWindow(const QString &label) = 0;
    /// Starts the installed executable anew and quits this process; throws, leaving this
    /// process running, when the new one cannot be started.
    virtual void restart() = 0;

    /// The update the manifest offers when it is newer than the running version; nothing when
    /// there is none. Throws when the manifest cannot be fetched or read.
    virtual QCoro::Task<std::optional<UpdateHandle>> checkUpdate()
    {
        throw std::runtime_error("this shell has no updater");
        co_return std::nullopt;
    }
    /// Downloads the update, verifies its signature and installs it. Throws on any failure;
    /// the running version is then left as it was. `length` is the content length for Started
    /// (0 when unknown) and the chunk's size for Progress.
    virtual QCoro::Task<> downloadAndInstall(UpdateHandle update, std::function<void(UpdateEvent event, qint64 length)> onEvent)
    {
        Q_UNUSED(update);
        Q_UNUSED(onEvent);
        throw std::runtime_error("this shell has no updater");
        co_return;
    }
};

} // namespace qb
