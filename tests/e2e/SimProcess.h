#pragma once

#include <shell/Shell.h>

#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace qb::test {

/// quorbex-sim on a free loopback port with its own data folder, for one test.
class SimProcess final
{
public:
    SimProcess();
    ~SimProcess();

    /// Starts the services and waits for their ready line; false (with the reason) on failure.
    bool start(QString *error, const QStringList &extraArgs = {});
    /// Stops the services and starts them again on the same port and data folder.
    bool restart(QString *error);
    void stop();

    [[nodiscard]] const QJsonObject &ready() const { return m_ready; }
    [[nodiscard]] QString value(const char *key) const { return m_ready.value(QLatin1String(key)).toVariant().toString(); }
    [[nodiscard]] QString dataDir() const { return m_dir.path(); }

    /// A terminal profile in `dataDir` that trusts these services and, when `scripted`, logs
    /// in to the demo account at start; secrets stay in memory. False (with the reason) on failure.
    bool terminalOptions(const QString &dataDir, bool scripted, ShellOptions *options, QString *error) const;
    /// A call to the services' admin interface (faults, feed controls); true when it succeeded.
    bool admin(const QString &path, const QJsonObject &body = {}, const QByteArray &method = QByteArrayLiteral("POST")) const;
    /// A JSON record the services answer at `path` (the update manifest, the admin status, say);
    /// empty on failure.
    [[nodiscard]] QJsonObject json(const QString &path) const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QJsonObject m_ready;
    QStringList m_extraArgs;
};

} // namespace qb::test
