#pragma once

#include "sim/AccountRecord.h"
#include "sim/TradingGroup.h"
#include "sim/MarketFeed.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <optional>

class QSqlQuery;
class SimDatabase;
class SymbolCatalog;

/// Accounts, sessions, orders and positions of the broker's trading server.
/// Every method that changes state writes it to the database before returning.
class TradingEngine final : public QObject
{
    Q_OBJECT
public:
    TradingEngine(SimDatabase &db, const SymbolCatalog &catalog, MarketFeed &feed, QObject *parent = nullptr);

    /// Fills an empty database from the seed document.
    void seed(const QJsonObject &seed);
    /// Loads accounts, groups, open positions and pending orders, and starts the engine timers.
    void load();

    // --- sessions -------------------------------------------------------------------
    struct Session
    {
        qint64 accountId = 0;
        QString loggedWith;
        qint64 createdAt = 0;
    };
    enum class SessionState { Valid, Unknown, Expired };
    /// Checks credentials; on success returns the login answer (account, token, roles,
    /// permissions, logged_with). Returns nullopt for wrong credentials.
    std::optional<QJsonObject> login(const QString &login, const QString &password);
    [[nodiscard]] std::optional<Session> session(const QString &token);
    /// Why a token is not valid: never issued (or from before a restart) versus ended.
    [[nodiscard]] SessionState sessionState(const QString &token);
    /// Ends every session at once, as if all tokens had expired (fault injection).
    int expireAllSessions();
    void setSessionLifetime(qint64 ms) { m_sessionLifetimeMs = ms; }
    [[nodiscard]] static QString tokenDigest(const QString &token);
    bool logout(const QString &token);
    /// Ends every session of an account at once (deactivation, deletion).
    void revokeAccountSessions(qint64 accountId);

    // --- accounts -------------------------------------------------------------------
    [[nodiscard]] const AccountRecord *account(qint64 id) const;
    [[nodiscard]] const AccountRecord *accountByLogin(qint64 login) const;
    [[nodiscard]] QList<AccountRecord> accountsOfClient(qint64 clientId) const;
    [[nodiscard]] QJsonObject accountJson(const AccountRecord &a) const;
    [[nodiscard]] QList<TradingGroup> groups() const { return m_groups.values(); }
    [[nodiscard]] const TradingGroup *group(int id) const;
    [[nodiscard]] QJsonObject groupJson(const TradingGroup &g) const;
    [[nodiscard]] static QJsonArray permissionsFor(const QStringList &roles, const QString &loggedWith);

    /// Creates an account; fields as the demo form sends them. clientId 0 makes a new holder.
    AccountRecord createAccount(const QJsonObject &fields, bool demo, qint64 clientId);
    AccountRecord updateAccount(qint64 id, const QJsonObject &fields);
    void deleteAccount(qint64 id);
    TradingGroup saveGroup(int id, const QJsonObject &fields);

    /// deposit / withdraw / credit; returns the movement record.
    QJsonObject moveMoney(qint64 accountId, const QString &type, double amount, const QString &comment);
    /// Movements page: {items, meta}.
    QJsonObject movements(qint64 accountId, int page, int perPage) const;

    // --- market as an account sees it --------------------------------------------------
    struct Prices
    {
        double bid = 0;
        double ask = 0;
        double mid = 0;
        double spreadPoints = 0;
    };
    /// Bid and ask with the account group's spread mark-up, computed as the client computes them.
    [[nodiscard]] Prices prices(qint64 accountId, int symbol);
    [[nodiscard]] QJsonArray spreadsFor(qint64 accountId) const;

    // --- trading ----------------------------------------------------------------------
    /// Places an order; answers the order record. Business refusals come back as a
    /// rejected order (status "rejected", reason) and as an order push.
    QJsonObject placeOrder(qint64 accountId, const QJsonObject &request);
    QJsonArray openPositions(qint64 accountId);
    QJsonObject closePosition(qint64 accountId, qint64 positionId, std::optional<double> qty);
    QJsonObject updateSlTp(qint64 accountId, qint64 positionId, const QJsonObject &body);
    QJsonArray pendingOrders(qint64 accountId);
    /// Every order of the account, newest first, whatever its status; only the one with
    /// `clientOrderId` when given.
    QJsonArray orders(qint64 accountId, const std::optional<QString> &clientOrderId, int limit) const;
    QJsonObject modifyPending(qint64 accountId, qint64 orderId, const QJsonObject &body);
    QJsonObject cancelPending(qint64 accountId, qint64 orderId);
    /// History page: {positions, pagination}.
    QJsonObject history(qint64 accountId, const QHash<QString, QString> &query) const;

    // --- live figures -----------------------------------------------------------------
    [[nodiscard]] QJsonObject metrics(qint64 accountId);
    /// P&L figures per open position of the account, keyed by position id.
    [[nodiscard]] QJsonObject pnl(qint64 accountId);
    [[nodiscard]] QList<qint64> accountsWithOpenPositions() const;

signals:
    void positionEvent(qint64 accountId, const QString &type, const QJsonObject &position);
    void orderEvent(qint64 accountId, const QJsonObject &order);
    void tradeEvent(qint64 accountId, const QJsonObject &trade);
    /// A session ended (logout or account deletion); its WebSocket connections must go too.
    void sessionRevoked(const QString &tokenDigest);

private:
    struct Position
    {
        qint64 id = 0;
        qint64 accountId = 0;
        int symbol = 0; ///< catalog index
        int side = 1;   ///< 1 buy, 2 sell
        double qty = 0;
        double entry = 0;
        qint64 openedAt = 0;
        std::optional<double> sl;
        std::optional<double> tp;
        double financing = 0;
        double fees = 0;
        qint64 orderId = 0;
        QString comment;
    };
    struct Order
    {
        qint64 id = 0;
        qint64 accountId = 0;
        int symbol = 0;
        int side = 0; ///< 0 buy, 1 sell
        int type = 0; ///< 0 market, 1 limit, 2 stop, 3 stop-limit
        double qty = 0;
        std::optional<double> limitPrice;
        std::optional<double> stopPrice;
        std::optional<double> stopLoss;
        std::optional<double> takeProfit;
        QString status;
        QString reason;
        QString clientOrderId;
        QString comment;
        bool triggered = false;
        std::optional<double> fillPrice;
        qint64 positionId = 0;
        qint64 createdAt = 0;
        qint64 updatedAt = 0;
    };
    struct Valuation
    {
        double mark = 0;
        double pnl = 0;
        double pnlPct = 0;
        double net = 0;
        double margin = 0;
        double exposure = 0;
    };

    void addPending(const Order &o);
    void removePending(qint64 orderId);
    void onTick(const Tick &tick);
    void housekeeping();
    void fillOrder(Order &order, double price);
    void rejectOrder(Order &order, const QString &reason);
    void saveOrder(Order &order);
    Position openPosition(const Order &order, double price);
    QJsonObject finishClose(Position &p, double qty, double price, const QString &comment);
    void writeBalance(qint64 accountId, double balance, double credit);
    qint64 addMovement(qint64 accountId, const QString &type, double amount, double balanceAfter, double creditAfter, const QString &comment, qint64 at);
    void rollover(qint64 now);
    void expireSessions();
    void endSessions(const QStringList &digests);

    Valuation value(const Position &p);
    double marginFor(qint64 accountId, int symbol, double qty, double price);
    double toAccount(qint64 accountId, double amount, const QString &currency);
    double usdRate(const QString &currency);
    std::optional<QString> validateStops(int side, const Prices &px, std::optional<double> sl, std::optional<double> tp) const;
    QString volumeProblem(int symbol, double qty) const;
    std::optional<QString> pendingPriceProblem(const Order &o, const Prices &px) const;

    QJsonObject positionJson(const Position &p);
    QJsonObject orderJson(const Order &o) const;
    static const QString kOrderColumns;
    [[nodiscard]] Order orderFromRow(const QSqlQuery &row) const;
    QJsonObject closedPositionJson(const QSqlQuery &row) const;
    AccountRecord readAccount(const QSqlQuery &q) const;
    void seedHistory(const AccountRecord &a, int count, quint64 salt);

    SimDatabase &m_db;
    const SymbolCatalog &m_catalog;
    MarketFeed &m_feed;
    QHash<qint64, AccountRecord> m_accounts;
    QHash<int, TradingGroup> m_groups;
    QHash<qint64, Position> m_positions; ///< open only
    QHash<qint64, Order> m_pending;      ///< pending and triggered stop-limits
    QHash<int, QSet<qint64>> m_pendingBySymbol;
    QHash<QString, Session> m_sessions;  ///< by token digest
    QSet<QString> m_ended;               ///< digests of sessions that ended in this run
    qint64 m_sessionLifetimeMs = qint64(30) * 86'400'000;
    QTimer m_housekeeping;
};
