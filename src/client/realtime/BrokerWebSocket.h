#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <optional>

namespace qb {

class AppContext;
class WsConnection;

/// Binds the window's connection to the selected broker and the session token
/// (`useBrokerWebSocket`): connects when both are there, re-targets on a change and
/// disconnects when either goes.
class BrokerWebSocket final : public QObject
{
    Q_OBJECT
public:
    explicit BrokerWebSocket(AppContext &ctx);

    /// The window's binding, created (and watching) on first use.
    static BrokerWebSocket &use(AppContext &ctx);

    [[nodiscard]] WsConnection &connection() const { return m_connection; }
    /// The URL for the selected broker and token; nothing without a broker that has a server.
    [[nodiscard]] std::optional<QString> websocketUrl() const;
    [[nodiscard]] QJsonObject selectedBroker() const;
    void connectToBroker();
    void disconnectFromBroker();

private:
    void follow();

    AppContext &m_ctx;
    WsConnection &m_connection;
};

} // namespace qb
