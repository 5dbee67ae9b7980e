#pragma once
// Stand-ins for the desktop shell and the network socket, for the benchmarks and fuzzers
// that run client code without windows or a server.

#include <client/app/ShellBridge.h>
#include <client/realtime/WsSocket.h>

namespace qb::headless {

/// A shell that refuses every command.
class NoShell final : public ShellBridge
{
public:
    QCoro::Task<ShellResult> invoke(const QString &, const QJsonObject &) override { co_return ShellResult::failure({}); }
    [[nodiscard]] QString appVersion() const override { return QStringLiteral("1.0.5"); }
    [[nodiscard]] QString platformName() const override { return QStringLiteral("linux"); }
    [[nodiscard]] QByteArray asset(const QString &) const override { return {}; }
    void closeWindow(const QString &) override { }
    void restart() override { }
};

/// A socket that is always open and swallows what the client sends.
class OpenSocket final : public WsSocket
{
public:
    void open(const QUrl &) override { }
    bool sendText(const QString &) override { return true; }
    void close() override { }
    [[nodiscard]] bool isActive() const override { return true; }
    [[nodiscard]] bool isOpen() const override { return true; }
    void openNow() { Q_EMIT opened(); }
};

} // namespace qb::headless
