#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

/// A quorbex-sim process on port 0 with its own data folder.
class SimProcess final
{
public:
    /// Starts the sim; dataDir empty means a fresh temporary folder owned by this object.
    /// childSetup runs in the child before the sim starts (resource limits, signal dispositions).
    explicit SimProcess(const QString &dataDir = {}, const QStringList &extraArgs = {}, const std::function<void()> &childSetup = {});
    ~SimProcess();

    [[nodiscard]] bool isReady() const { return !m_ready.isEmpty(); }
    [[nodiscard]] QString startError() const { return m_error; }
    [[nodiscard]] const QJsonObject &ready() const { return m_ready; }
    [[nodiscard]] QString baseUrl() const;
    [[nodiscard]] QString dataDir() const { return m_dataDir; }
    [[nodiscard]] QSslConfiguration tls() const { return m_tls; }
    [[nodiscard]] QString adminKey() const { return m_ready.value(QStringLiteral("admin_key")).toString(); }
    [[nodiscard]] qint64 pid() const { return m_process.processId(); }
    /// Stops the process and waits for it.
    void stop();

private:
    std::unique_ptr<QTemporaryDir> m_tempDir;
    QString m_dataDir;
    QProcess m_process;
    QJsonObject m_ready;
    QString m_error;
    QSslConfiguration m_tls;
};
