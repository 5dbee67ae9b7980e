#pragma once

#include "sim/ApiRouter.h"
#include "sim/FaultInjector.h"
#include "sim/SimOptions.h"
#include "sim/SymbolCatalog.h"
#include "sim/TlsMaterial.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QJsonObject>

#include <memory>

class BrokerApi;
class CentralService;
class MarketFeed;
class SimDatabase;
class TradingEngine;
class WsHub;

/// quorbex-sim's composition root: one loopback TLS port serving the broker's REST API and
/// WebSocket, the central service, the public-IP endpoint and the admin (fault) API.
class SimServer final : public QAbstractHttpServer
{
    Q_OBJECT
public:
    explicit SimServer(QObject *parent = nullptr);
    ~SimServer() override;

    /// Prepares state and starts listening; on success ready() describes where it is.
    bool start(const SimOptions &options, QString &error);
    [[nodiscard]] QJsonObject ready() const { return m_ready; }
    [[nodiscard]] quint16 port() const { return m_port; }

    static constexpr qint64 kMaxBodyBytes = 1024 * 1024;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    void dispatch(const HttpExchange &ex);
    void sendReply(const HttpExchange &ex, const HttpReply &reply);
    void acceptWebSockets();
    void registerAdminRoutes();
    void requireAdmin(const HttpExchange &ex) const;

    SimOptions m_options;
    SymbolCatalog m_catalog;
    TlsMaterial m_tls;
    FaultInjector m_faults;
    bool m_holdWebSockets = false; // new WebSocket upgrades refused while a test holds the connection down
    /// REST requests that reached the server, by "METHOD /path" (admin calls left out).
    QHash<QString, int> m_requestCounts;
    ApiRouter m_router;
    std::unique_ptr<SimDatabase> m_db;
    std::unique_ptr<MarketFeed> m_feed;
    std::unique_ptr<TradingEngine> m_engine;
    std::unique_ptr<WsHub> m_hub;
    std::unique_ptr<BrokerApi> m_broker;
    std::unique_ptr<CentralService> m_central;
    QString m_adminKey;
    QJsonObject m_ready;
    quint16 m_port = 0;
};
