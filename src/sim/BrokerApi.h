#pragma once

#include "sim/AttemptLimiter.h"
#include "sim/HttpExchange.h"
#include "sim/TradingEngine.h"

class ApiRouter;
class MarketFeed;
class SymbolCatalog;

/// REST endpoints of the broker's trading server, under "/app".
class BrokerApi final
{
public:
    BrokerApi(TradingEngine &engine, const SymbolCatalog &catalog, MarketFeed &feed);

    void registerRoutes(ApiRouter &router);

private:
    TradingEngine::Session requireSession(const HttpExchange &ex) const;
    /// The session's own account id when id names it; 403 otherwise.
    qint64 ownAccount(const TradingEngine::Session &s, const QString &idText) const;
    /// An account of the same holder as the session's account; 403/404 otherwise.
    qint64 holderAccount(const TradingEngine::Session &s, const QString &idText) const;
    static void requireTrading(const TradingEngine::Session &s);
    /// A manager's master session: the broker's staff.
    [[nodiscard]] bool isStaff(const TradingEngine::Session &s) const;
    /// An account the session may change: its own (master session) or any, for staff.
    qint64 changeableAccount(const TradingEngine::Session &s, const QString &idText) const;

    HttpReply login(const HttpExchange &ex);
    HttpReply candles(const HttpExchange &ex);

    TradingEngine &m_engine;
    const SymbolCatalog &m_catalog;
    MarketFeed &m_feed;
    AttemptLimiter m_failedByLogin;
    AttemptLimiter m_failedByAddress;
    AttemptLimiter m_signups;
};
