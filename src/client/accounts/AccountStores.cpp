/*
 * Keeps three client-side stores (accounts, trading groups, balance movements) in step with the
 * server's account endpoints. Every request goes through the shared `request` helper, which counts
 * the store's requests in flight and keeps its `isLoading` flag up while any of them runs. Reads
 * that fill a list note the current account before sending and leave the store untouched if
 * another account became current before the answer arrived, though the answer is still returned to
 * the caller. The account and trading-group stores reset themselves through the account scope; the
 * balance store is reset only once `installAccountSwitchReset` has wired it to both the bus and
 * the scope.
 */
#include "AccountStores.h"

#include <client/api/ApiRequest.h>
#include <client/api/EndpointCatalog.h>
#include <client/api/RequestError.h>
#include <client/app/AppContext.h>
#include <client/records/AccountScope.h>
#include <client/records/TradingEvents.h>
#include <client/app/EventBus.h>

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAccounts, "qb.accounts")

namespace qb {

namespace {

// Pagination meta used as the initial state and whenever an answer carries no `meta` of its own.
const QJsonObject kDefaultMeta{{QStringLiteral("total"), 0}, {QStringLiteral("page"), 1}, {QStringLiteral("per_page"), 10}, {QStringLiteral("last_page"), 1}};

/// Runs one request with the store's loading flag up while any of its requests runs.
QCoro::Task<QJsonValue> request(AppContext &ctx, Store &store, int &running, const Endpoint &endpoint, QJsonObject params,
                                std::optional<QJsonValue> body)
{
    // The counter goes up before the flag is raised, so overlapping requests share one flag: with
    // two running the count is 2, the first to finish drops it to 1 and the flag stays true, the
    // second drops it to 0 and clears it.
    ++running;
    store.set(QStringLiteral("isLoading"), true);
    try {
        ApiCall call;
        call.method = &endpoint;
        call.params = std::move(params);
        call.body = std::move(body);
        QCoro::Task<QJsonValue> sending = apiRequest(ctx, std::move(call));
        const QJsonValue answer = co_await std::move(sending);
        store.set(QStringLiteral("isLoading"), --running > 0);
        co_return answer;
    } catch (...) {
        // The failure path decrements exactly once as well, so a failed request never leaves the
        // flag stuck up; the exception is rethrown unchanged.
        store.set(QStringLiteral("isLoading"), --running > 0);
        throw;
    }
}

QString idText(const QJsonValue &v)
{
    return v.isDouble() ? QString::number(qint64(v.toDouble())) : v.toVariant().toString();
}

} // namespace

AccountStore::AccountStore(AppContext &ctx)
    : Store(QString::fromLatin1(id),
            QJsonObject{{QStringLiteral("accounts"), QJsonArray{}},
                        {QStringLiteral("account"), QJsonValue::Null},
                        {QStringLiteral("isLoading"), false},
                        {QStringLiteral("meta"), kDefaultMeta}},
            nullptr)
    , m_ctx(ctx)
{
    // The server's account records are those of the session's broker.
    AccountScope::use(ctx).enrol(this, [this] { reset(); });
}

// Only errors derived from std::exception are logged with `what`; any other exception passes
// through unlogged. Both kinds are rethrown.
QCoro::Task<QJsonValue> AccountStore::run(const char *what, const Endpoint &endpoint, QJsonObject params, std::optional<QJsonValue> body)
{
    try {
        QCoro::Task<QJsonValue> task = request(m_ctx, *this, m_running, endpoint, std::move(params), std::move(body));
        co_return co_await std::move(task);
    } catch (const std::exception &e) {
        qCWarning(lcAccounts).noquote() << "❌ Error" << what << e.what();
        throw;
    }
}

// Appends without looking for an existing id, so the same record appended twice is listed twice.
void AccountStore::append(const QJsonValue &record)
{
    QJsonArray list = accounts();
    list.append(record);
    set(QStringLiteral("accounts"), list);
}

// Replaces only the first record whose id text matches and keeps its position; with no match the
// record goes to the end.
void AccountStore::upsert(const QJsonObject &record)
{
    QJsonArray list = accounts();
    const QString key = idText(record.value(QStringLiteral("id")));
    for (qsizetype i = 0; i < list.size(); ++i)
        if (idText(list.at(i).toObject().value(QStringLiteral("id"))) == key) {
            list.replace(i, record);
            set(QStringLiteral("accounts"), list);
            return;
        }
    list.append(record);
    set(QStringLiteral("accounts"), list);
}

QCoro::Task<QJsonValue> AccountStore::getAccounts(QJsonObject query)
{
    // Taken before the await so the check below compares against the account the request was sent
    // for. An empty tag skips the check.
    const AccountTag asked = AccountScope::use(m_ctx).account();
    QCoro::Task<QJsonValue> task = run("loading accounts:", endpoint("accounts", "list"), std::move(query), std::nullopt);
    const QJsonValue answer = co_await std::move(task);
    if (!asked.isEmpty() && !AccountScope::use(m_ctx).isCurrent(asked)) {
        qCInfo(lcAccounts).noquote() << "Answer for another account dropped";
        co_return answer;
    }
    const QJsonObject o = answer.toObject();
    // A missing `items` stores an empty list, and a missing `meta` falls back to the defaults.
    patch({{QStringLiteral("accounts"), o.value(QStringLiteral("items")).toArray()},
           {QStringLiteral("meta"), o.contains(QStringLiteral("meta")) ? o.value(QStringLiteral("meta")) : QJsonValue(kDefaultMeta)}});
    co_return answer;
}

QCoro::Task<QJsonValue> AccountStore::createAccount(QJsonObject body)
{
    // The new record is appended only after the request succeeds; on failure the exception
    // propagates and the list is unchanged.
    QCoro::Task<QJsonValue> task = run("creating account:", endpoint("accounts", "create"), {}, QJsonValue(body));
    const QJsonValue answer = co_await std::move(task);
    append(answer);
    co_return answer;
}

QCoro::Task<QJsonValue> AccountStore::createAccountDemo(QJsonObject body)
{
    QCoro::Task<QJsonValue> task = run("creating demo account:", endpoint("accounts", "createDemo"), {}, QJsonValue(body));
    const QJsonValue answer = co_await std::move(task);
    append(answer);
    co_return answer;
}

QCoro::Task<QJsonValue> AccountStore::updateAccount(QJsonObject body)
{
    QJsonObject params;
    // The body's `id` becomes the request parameter, and the whole body, id included, is still
    // sent.
    params.insert(QStringLiteral("id"), body.value(QStringLiteral("id")));
    QCoro::Task<QJsonValue> task = run("updating account:", endpoint("accounts", "update"), params, QJsonValue(body));
    const QJsonValue answer = co_await std::move(task);
    upsert(answer.toObject());
    co_return answer;
}

QCoro::Task<QJsonValue> AccountStore::deleteAccount(QJsonValue accountId)
{
    QJsonObject params;
    params.insert(QStringLiteral("id"), accountId);
    QCoro::Task<QJsonValue> task = run("deleting account:", endpoint("accounts", "delete"), params, std::nullopt);
    const QJsonValue answer = co_await std::move(task);
    // Rebuilds the list without every entry whose id text matches, so duplicates are removed
    // together; ids are compared through `idText`, so 7 and "7" match.
    QJsonArray kept;
    for (const QJsonValue &a : accounts())
        if (idText(a.toObject().value(QStringLiteral("id"))) != idText(accountId))
            kept.append(a);
    set(QStringLiteral("accounts"), kept);
    co_return answer;
}

QCoro::Task<QJsonValue> AccountStore::getDetailsAccount(QJsonValue accountId)
{
    QJsonObject params;
    params.insert(QStringLiteral("id"), accountId);
    QCoro::Task<QJsonValue> task = run("loading account:", endpoint("accounts", "details"), params, std::nullopt);
    const QJsonValue answer = co_await std::move(task);
    set(QStringLiteral("account"), answer);
    co_return answer;
}

QCoro::Task<QJsonValue> AccountStore::getByLogin(QJsonValue login)
{
    QJsonObject params;
    params.insert(QStringLiteral("login"), login);
    QCoro::Task<QJsonValue> task = run("finding account:", endpoint("accounts", "findByParam"), params, std::nullopt);
    // Leaves the store's data alone; only the loading flag moves.
    co_return co_await std::move(task);
}

TradingGroupStore::TradingGroupStore(AppContext &ctx)
    : Store(QString::fromLatin1(id),
            QJsonObject{{QStringLiteral("treeTradingGroups"), QJsonArray{}},
                        {QStringLiteral("tradingGroups"), QJsonArray{}},
                        {QStringLiteral("currentTradingGroup"), QJsonValue::Null},
                        {QStringLiteral("isLoading"), false}},
            nullptr)
    , m_ctx(ctx)
{
    // Trading groups are the broker's: another account's broker has its own.
    AccountScope::use(ctx).enrol(this, [this] { reset(); });
}

// Unlike the account store's `run`, failures are not logged here, only rethrown.
QCoro::Task<QJsonValue> TradingGroupStore::run(const Endpoint &endpoint, QJsonObject params, std::optional<QJsonValue> body)
{
    QCoro::Task<QJsonValue> task = request(m_ctx, *this, m_running, endpoint, std::move(params), std::move(body));
    co_return co_await std::move(task);
}

QCoro::Task<QJsonValue> TradingGroupStore::getDemosTradingGroups()
{
    const AccountTag asked = AccountScope::use(m_ctx).account();
    QCoro::Task<QJsonValue> task = run(endpoint("tradingGroup", "listDemo"), {}, std::nullopt);
    const QJsonValue answer = co_await std::move(task);
    if (!asked.isEmpty() && !AccountScope::use(m_ctx).isCurrent(asked)) {
        qCInfo(lcAccounts).noquote() << "Answer for another account dropped";
        co_return answer;
    }
    // A list, or a page whose `data` is the list.
    set(QStringLiteral("tradingGroups"), answer.isArray() ? answer.toArray() : answer.toObject().value(QStringLiteral("data")).toArray());
    co_return answer;
}

QCoro::Task<QJsonValue> TradingGroupStore::getTradingGroups(QJsonObject query)
{
    const AccountTag asked = AccountScope::use(m_ctx).account();
    QCoro::Task<QJsonValue> task = run(endpoint("tradingGroup", "list"), std::move(query), std::nullopt);
    const QJsonValue answer = co_await std::move(task);
    if (!asked.isEmpty() && !AccountScope::use(m_ctx).isCurrent(asked)) {
        qCInfo(lcAccounts).noquote() << "Answer for another account dropped";
        co_return answer;
    }
    set(QStringLiteral("tradingGroups"), answer.toObject().value(QStringLiteral("data")).toArray());
    co_return answer;
}

QCoro::Task<QJsonValue> TradingGroupStore::getTradingGroupTree()
{
    const AccountTag asked = AccountScope::use(m_ctx).account();
    QCoro::Task<QJsonValue> task = run(endpoint("tradingGroup", "tree"), {}, std::nullopt);
    const QJsonValue answer = co_await std::move(task);
    if (!asked.isEmpty() && !AccountScope::use(m_ctx).isCurrent(asked)) {
        qCInfo(lcAccounts).noquote() << "Answer for another account dropped";
        co_return answer;
    }
    set(QStringLiteral("treeTradingGroups"), answer.toArray());
    co_return answer;
}

QCoro::Task<QJsonValue> TradingGroupStore::createTradingGroup(QJsonObject body)
{
    // Creating and updating groups leave the stored lists as they are.
    QCoro::Task<QJsonValue> task = run(endpoint("tradingGroup", "create"), {}, QJsonValue(body));
    co_return co_await std::move(task);
}

QCoro::Task<QJsonValue> TradingGroupStore::updateTradingGroup(QJsonValue groupId, QJsonObject body)
{
    QJsonObject params;
    params.insert(QStringLiteral("id"), groupId);
    QCoro::Task<QJsonValue> task = run(endpoint("tradingGroup", "update"), params, QJsonValue(body));
    co_return co_await std::move(task);
}

// Nothing is enrolled here; resets reach this store through `installAccountSwitchReset`.
BalanceStore::BalanceStore(AppContext &ctx)
    : Store(QString::fromLatin1(id),
            QJsonObject{{QStringLiteral("movements"), QJsonArray{}},
                        {QStringLiteral("isLoading"), false},
                        {QStringLiteral("meta"), kDefaultMeta},
                        {QStringLiteral("balanceAccount"), 0}},
            nullptr)
    , m_ctx(ctx)
{
}

QCoro::Task<QJsonValue> BalanceStore::getHistoryBalances(QJsonValue accountId, QJsonObject query)
{
    query.insert(QStringLiteral("id"), accountId);
    const AccountTag asked = AccountScope::use(m_ctx).account();
    // Calls `request` directly, so a failure is not logged here; `operate` logs the failures of
    // its reloads.
    QCoro::Task<QJsonValue> task = request(m_ctx, *this, m_running, endpoint("accounts", "movements"), std::move(query), std::nullopt);
    const QJsonValue answer = co_await std::move(task);
    if (!asked.isEmpty() && !AccountScope::use(m_ctx).isCurrent(asked)) {
        qCInfo(lcAccounts).noquote() << "Answer for another account dropped";
        co_return answer;
    }
    const QJsonObject o = answer.toObject();
    patch({{QStringLiteral("movements"), o.value(QStringLiteral("items")).toArray()},
           {QStringLiteral("meta"), o.contains(QStringLiteral("meta")) ? o.value(QStringLiteral("meta")) : QJsonValue(kDefaultMeta)}});
    co_return answer;
}

// Runs the operation, then reloads the history with the operation's body plus the account id as
// the query, and returns the operation's answer, not the reload's. The two requests run one after
// the other, so the loading flag drops between them. If the reload fails, its exception is logged
// under `name` and rethrown even though the operation itself went through.
QCoro::Task<QJsonValue> BalanceStore::operate(const Endpoint &operation, const char *name, QJsonValue accountId, QJsonObject body)
{
    try {
        QJsonObject params;
        params.insert(QStringLiteral("id"), accountId);
        QCoro::Task<QJsonValue> task = request(m_ctx, *this, m_running, operation, params, QJsonValue(body));
        const QJsonValue answer = co_await std::move(task);
        // The operation's own fields become the reload's query.
        QCoro::Task<QJsonValue> reload = getHistoryBalances(accountId, body);
        co_await std::move(reload);
        co_return answer;
    } catch (const std::exception &e) {
        qCWarning(lcAccounts).noquote() << "❌ Error in" << name << e.what();
        throw;
    }
}

QCoro::Task<QJsonValue> BalanceStore::deposit(QJsonValue accountId, QJsonObject body)
{
    QCoro::Task<QJsonValue> task = operate(endpoint("accounts", "deposit"), "deposit", std::move(accountId), std::move(body));
    co_return co_await std::move(task);
}

QCoro::Task<QJsonValue> BalanceStore::withdraw(QJsonValue accountId, QJsonObject body)
{
    QCoro::Task<QJsonValue> task = operate(endpoint("accounts", "withdraw"), "withdraw", std::move(accountId), std::move(body));
    co_return co_await std::move(task);
}

QCoro::Task<QJsonValue> BalanceStore::assignCredit(QJsonValue accountId, QJsonObject body)
{
    QCoro::Task<QJsonValue> task = operate(endpoint("accounts", "assignCredit"), "assignCredit", std::move(accountId), std::move(body));
    co_return co_await std::move(task);
}

// Clears the data but not the loading flag or the in-flight count, so a request still running can
// patch `movements` afterwards unless its account check drops it.
void BalanceStore::resetBalance()
{
    qCInfo(lcAccounts).noquote() << "💰 Resetting balance store...";
    patch({{QStringLiteral("movements"), QJsonArray{}},
           {QStringLiteral("meta"), kDefaultMeta},
           {QStringLiteral("balanceAccount"), 0}});
}

// Only the balance store is reset here; the account and trading-group stores reset through their
// own enrolment with the account scope.
void resetAllAccountData(AppContext &ctx)
{
    qCInfo(lcAccounts).noquote() << "🔄 Resetting all account data...";
    ctx.store<BalanceStore>().resetBalance();
    qCInfo(lcAccounts).noquote() << "✅ All account data reset complete";
}

void installAccountSwitchReset(AppContext &ctx)
{
    // Both handlers capture `ctx` by reference, so the context must outlive them. One switch can
    // trigger both, and resetting twice ends in the same state as resetting once.
    BalanceStore &balance = ctx.store<BalanceStore>();
    // Announced while the old session is still current, then confirmed by the account scope
    // (which also covers a logout and a session another window changed).
    ctx.bus().subscribe<AccountSwitched>(&balance, [&ctx](const AccountSwitched &) { resetAllAccountData(ctx); });
    AccountScope::use(ctx).enrol(&balance, [&ctx] { resetAllAccountData(ctx); });
}

} // namespace qb
