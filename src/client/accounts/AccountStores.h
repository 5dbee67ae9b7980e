#pragma once

#include <client/app/Store.h>

#include <QJsonArray>
#include <QJsonObject>

#include <qcoro/qcorotask.h>

namespace qb {

class AppContext;
struct Endpoint;

/// Store "account": the trading server's account records. Every operation sets `isLoading`
/// while it runs, logs a failure and passes it on.
class AccountStore final : public Store
{
    Q_OBJECT
public:
    static constexpr auto id = "account";

    explicit AccountStore(AppContext &ctx);

    [[nodiscard]] QJsonArray accounts() const { return get(QStringLiteral("accounts")).toArray(); }
    [[nodiscard]] QJsonValue account() const { return get(QStringLiteral("account")); }
    [[nodiscard]] QJsonObject meta() const { return get(QStringLiteral("meta")).toObject(); }
    [[nodiscard]] bool isLoading() const { return get(QStringLiteral("isLoading")).toBool(); }

    QCoro::Task<QJsonValue> getAccounts(QJsonObject query);
    QCoro::Task<QJsonValue> createAccount(QJsonObject body);
    QCoro::Task<QJsonValue> createAccountDemo(QJsonObject body);
    QCoro::Task<QJsonValue> updateAccount(QJsonObject body);
    QCoro::Task<QJsonValue> deleteAccount(QJsonValue accountId);
    QCoro::Task<QJsonValue> getDetailsAccount(QJsonValue accountId);
    QCoro::Task<QJsonValue> getByLogin(QJsonValue login);

private:
    QCoro::Task<QJsonValue> run(const char *what, const Endpoint &endpoint, QJsonObject params, std::optional<QJsonValue> body);
    void append(const QJsonValue &record);
    /// Replaces the record with the same id, or appends it.
    void upsert(const QJsonObject &record);

    AppContext &m_ctx;
    int m_running = 0;
};

/// Store "tradingGroup": the broker's trading groups; the demo form reads the demo ones.
class TradingGroupStore final : public Store
{
    Q_OBJECT
public:
    static constexpr auto id = "tradingGroup";

    explicit TradingGroupStore(AppContext &ctx);

    [[nodiscard]] QJsonArray tradingGroups() const { return get(QStringLiteral("tradingGroups")).toArray(); }
    [[nodiscard]] QJsonArray treeTradingGroups() const { return get(QStringLiteral("treeTradingGroups")).toArray(); }
    [[nodiscard]] QJsonValue currentTradingGroup() const { return get(QStringLiteral("currentTradingGroup")); }
    [[nodiscard]] bool isLoading() const { return get(QStringLiteral("isLoading")).toBool(); }
    void setCurrentTradingGroup(const QJsonValue &group) { set(QStringLiteral("currentTradingGroup"), group); }

    QCoro::Task<QJsonValue> getDemosTradingGroups();
    QCoro::Task<QJsonValue> getTradingGroups(QJsonObject query = {});
    QCoro::Task<QJsonValue> getTradingGroupTree();
    QCoro::Task<QJsonValue> createTradingGroup(QJsonObject body);
    QCoro::Task<QJsonValue> updateTradingGroup(QJsonValue groupId, QJsonObject body);

private:
    QCoro::Task<QJsonValue> run(const Endpoint &endpoint, QJsonObject params, std::optional<QJsonValue> body);

    AppContext &m_ctx;
    int m_running = 0;
};

/// Store "balance": one account's money movements page by page and the money operations.
/// Emptied on every account switch (see `installAccountSwitchReset`).
class BalanceStore final : public Store
{
    Q_OBJECT
public:
    static constexpr auto id = "balance";

    explicit BalanceStore(AppContext &ctx);

    [[nodiscard]] QJsonArray movements() const { return get(QStringLiteral("movements")).toArray(); }
    [[nodiscard]] QJsonObject meta() const { return get(QStringLiteral("meta")).toObject(); }
    [[nodiscard]] double balanceAccount() const { return get(QStringLiteral("balanceAccount")).toDouble(); }
    [[nodiscard]] bool isLoading() const { return get(QStringLiteral("isLoading")).toBool(); }

    QCoro::Task<QJsonValue> getHistoryBalances(QJsonValue accountId, QJsonObject query = {});
    QCoro::Task<QJsonValue> deposit(QJsonValue accountId, QJsonObject body);
    QCoro::Task<QJsonValue> withdraw(QJsonValue accountId, QJsonObject body);
    QCoro::Task<QJsonValue> assignCredit(QJsonValue accountId, QJsonObject body);
    void resetBalance();

private:
    QCoro::Task<QJsonValue> operate(const Endpoint &operation, const char *name, QJsonValue accountId, QJsonObject body);

    AppContext &m_ctx;
    int m_running = 0;
};

/// Every "account:switched" of the window resets the balance store (once per window, at start).
void installAccountSwitchReset(AppContext &ctx);
void resetAllAccountData(AppContext &ctx);

} // namespace qb
