// Accounts, sessions, money movements and first-start seeding of the trading engine.
#include "sim/TradingEngine.h"

#include "sim/ApiError.h"
#include "sim/FieldReader.h"
#include "sim/SimCrypto.h"
#include "sim/SimDatabase.h"
#include "sim/SimLog.h"
#include "sim/SymbolCatalog.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlQuery>

#include <cmath>

namespace {

// Only these leverage values are accepted. createAccount and updateAccount reject any other value,
// and the account's group can cap it lower through its max_leverage.
const QList<int> kLeverages = {10, 25, 50, 100, 200, 300, 400, 500};

// Demo and live logins come from ranges of their own, so a login never tells a lie about its kind.
constexpr qint64 kDemoLoginFloor = 5'000'000;
// Automatic numbering starts here rather than at the floor. With no explicit login, the first demo
// account gets max(0 + 1, 5100001) = 5100001. Logins between the floor and this value can only
// come from an explicit login field.
constexpr qint64 kDemoLoginFirst = 5'100'001;
// The live floor is also the exclusive upper end of the demo range in createAccount, so demo
// logins run from 5000000 to 7999999.
constexpr qint64 kLiveLoginFloor = 8'000'000;
constexpr qint64 kLiveLoginFirst = 8'100'001;
// Exclusive upper bound of live logins, so the highest live login is 9999999998. When automatic
// numbering reaches it, createAccount throws 503 instead of handing out a login.
constexpr qint64 kLiveLoginEnd = 9'999'999'999;
// Upper limit of a demo account's opening balance. Live accounts are checked against their own
// 10,000,000 limit inside createAccount.
constexpr double kMaxDemoBalance = 1'000'000;

// Every created_at in the JSON replies uses this form: epoch milliseconds read as UTC and printed
// as ISO-8601 with milliseconds.
QString isoMs(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// Rounds to whole cents, halves away from zero as std::round does. For example 1.006 becomes
// 100.6, then 101, then 1.01, and 0.004 becomes 0.4, then 0, then 0.
double money(double v)
{
    return std::round(v * 100.0) / 100.0;
}

// A null QString binds as SQL NULL; text columns here are NOT NULL.
QString text(const QString &s)
{
    // Only a null string is replaced; an empty string is passed through as it is.
    return s.isNull() ? QStringLiteral("") : s;
}

} // namespace

// Seeding happens in two stages. Groups are inserted with their given ids, then load() runs, and
// only then are accounts created. createAccount checks group ids against m_groups, which the
// inserts alone never touch.
void TradingEngine::seed(const QJsonObject &seed)
{
    const qint64 now = MarketFeed::nowMs();
    // The group inserts are all-or-nothing: any exception rolls back every one of them and is
    // rethrown to the caller.
    m_db.begin();
    try {
        for (const QJsonValue &gv : seed.value(QStringLiteral("trading_groups")).toArray()) {
            const QJsonObject g = gv.toObject();
            // Missing values fall back as follows: currency to USD, max_leverage to 500, and
            // parent_id to 0 through toInt. is_demo is stored as 1 or 0, and the spreads array is
            // stored as compact JSON text.
            m_db.exec(QStringLiteral("INSERT INTO trading_groups(id, name, description, is_demo, currency, max_leverage, commission_per_lot, spreads, parent_id, created_at)"
                                     " VALUES(?,?,?,?,?,?,?,?,?,?)"),
                      {g.value(QStringLiteral("id")).toInt(), g.value(QStringLiteral("name")).toString(), g.value(QStringLiteral("description")).toString(),
                       g.value(QStringLiteral("is_demo")).toBool() ? 1 : 0, g.value(QStringLiteral("currency")).toString(QStringLiteral("USD")),
                       g.value(QStringLiteral("max_leverage")).toInt(500), g.value(QStringLiteral("commission_per_lot")).toDouble(),
                       QString::fromUtf8(QJsonDocument(g.value(QStringLiteral("spreads")).toArray()).toJson(QJsonDocument::Compact)),
                       g.value(QStringLiteral("parent_id")).toInt(), now});
        }
        m_db.commit();
    } catch (...) {
        m_db.rollback();
        throw;
    }
    load();
    for (const QJsonValue &av : seed.value(QStringLiteral("accounts")).toArray()) {
        const QJsonObject a = av.toObject();
        // Each seeded account goes through the same validation as an API request, so a bad entry
        // throws. Without is_demo the account is a demo one. Without client_id the value is 0, and
        // createAccount turns that into the next free client id.
        const AccountRecord rec = createAccount(a, a.value(QStringLiteral("is_demo")).toBool(true), a.value(QStringLiteral("client_id")).toInt());
        if (a.contains(QStringLiteral("roles"))) {
            QStringList roles;
            for (const QJsonValue &r : a.value(QStringLiteral("roles")).toArray())
                roles << r.toString();
            // The roles replace the default "trader" list in the row and in the cache alike. They
            // are stored comma-joined, which is the form readAccount splits.
            m_db.exec(QStringLiteral("UPDATE accounts SET roles = ? WHERE id = ?"), {roles.join(QLatin1Char(',')), rec.id});
            // This entry exists because createAccount has just inserted the new record into
            // m_accounts.
            m_accounts[rec.id].roles = roles;
        }
        const int history = a.value(QStringLiteral("history_positions")).toInt();
        if (history > 0)
            seedHistory(m_accounts.value(rec.id), history, quint64(rec.login));
    }
}

void TradingEngine::seedHistory(const AccountRecord &a, int count, quint64 salt)
{
    // Closed trades spread over the last fourteen months, priced from the same paths the
    // charts show, so a history row lines up with the candles at its times.
    const qint64 now = MarketFeed::nowMs();
    // 14 × 30 days in milliseconds, which is 420 days or 36,288,000,000 ms.
    const qint64 span = qint64(14) * 30 * 86'400'000;
    // The group may be missing. In that case the commission below counts as 0.
    const TradingGroup *g = group(a.groupId);
    // Running balance, starting from the balance createAccount stored. Each closed trade adds its
    // net result to it.
    double balance = a.balance;
    m_db.begin();
    try {
        // The generator state is derived from the salt alone. The sequence of draws depends only
        // on the login, while prices and dates still depend on the current time.
        quint64 h = salt * 0x9e3779b97f4a7c15ULL + 17;
        // An xorshift step using shifts 13, 7 and 17. The top 53 bits are scaled by 2^-53, so
        // every draw lies in [0, 1).
        auto next = [&h]() {
            h ^= h << 13;
            h ^= h >> 7;
            h ^= h << 17;
            return double(h >> 11) * 0x1.0p-53;
        };
        QList<qint64> opens;
        for (int i = 0; i < count; ++i)
            opens.append(now - span + qint64(next() * double(span - 7 * 86'400'000LL)));
        // Sorting makes the trades get written, and their ids rise, in order of opening time.
        std::sort(opens.begin(), opens.end());
        for (qint64 openedAt : opens) {
            // next() stays below 1, so the product is already below the catalog size. The modulo
            // only keeps the index inside the catalog.
            const int sym = int(next() * m_catalog.size()) % m_catalog.size();
            const SymbolDef &def = m_catalog.at(sym);
            // Trades are held from 5 minutes up to just under 4 days and 5 minutes.
            const qint64 closedAt = openedAt + 300'000 + qint64(next() * 4.0 * 86'400'000);
            // Side 1 buys and side 2 sells; each has about an even chance.
            const int side = next() < 0.5 ? 1 : 2;
            // The raw size ranges from 0.05 to 1.55 lots, is snapped to volumeStep and is never
            // below volumeMin. With a step of 0.01, a draw of 0.4 gives 0.05 + 0.6 = 0.65 lots.
            const double qty = std::max(def.volumeMin, std::round((0.05 + next() * 1.5) / def.volumeStep) * def.volumeStep);
            PricePath &path = m_feed.path(sym);
            const double half = def.spread / 2;
            const double openMid = path.priceAt(openedAt);
            const double closeMid = path.priceAt(closedAt);
            // A buy opens at mid plus half the spread and closes at mid minus half; a sell does
            // the opposite. Every seeded trade therefore pays the full spread, just as a live one
            // would.
            const double entry = path.round(side == 1 ? openMid + half : openMid - half);
            const double exit = path.round(side == 1 ? closeMid - half : closeMid + half);
            // The sign is flipped for sells, so a positive diff always means a winning trade.
            const double diff = side == 1 ? exit - entry : entry - exit;
            // The price difference is multiplied by lots and contract size, converted from the
            // symbol's quote currency into the account's currency, and rounded to cents.
            const double pnl = money(toAccount(a.id, diff * qty * def.contractSize, def.quoteCurrency));
            // The per-lot commission is charged twice, once on opening and once on closing, and is
            // booked as a negative amount.
            const double fees = money(-(g ? g->commissionPerLot : 0) * qty * 2);
            // Whole days held, truncated. A trade held 30 hours counts as 1 night, and one held 23
            // hours counts as none.
            const int nights = int((closedAt - openedAt) / 86'400'000);
            // The long or short swap rate per lot and night, times lots, times nights.
            const double financing = money((side == 1 ? def.swapLong : def.swapShort) * qty * nights);
            const double comment = next();
            // A draw below 0.15 marks the close as "sl", a draw from 0.15 to 0.35 as "tp", and
            // anything else as "client".
            const QString closeComment = comment < 0.15 ? QStringLiteral("sl") : comment < 0.35 ? QStringLiteral("tp") : QStringLiteral("client");
            // Seeded history rows have no stop loss or take profit and go straight in with status
            // closed.
            m_db.exec(QStringLiteral("INSERT INTO positions(account_id, symbol_id, side, qty, entry_avg, opened_at, sl, tp, financing, fees, status, exit_avg, closed_at, realized_pnl, close_comment)"
                                     " VALUES(?,?,?,?,?,?,NULL,NULL,?,?,'closed',?,?,?,?)"),
                      {a.id, def.id, side, qty, entry, openedAt, financing, fees, exit, closedAt, pnl, closeComment});
            // The balance is rounded after each trade, so balance_after on every movement is a
            // cent value.
            balance = money(balance + pnl + fees + financing);
            // One "trade" movement per position, carrying the net of P&L, fees and financing,
            // dated at the close. The credit is left unchanged.
            m_db.exec(QStringLiteral("INSERT INTO movements(account_id, type, amount, balance_after, credit_after, comment, created_at) VALUES(?,?,?,?,?,?,?)"),
                      {a.id, QStringLiteral("trade"), money(pnl + fees + financing), balance, a.credit, QStringLiteral("Closed position"), closedAt});
        }
        // Keep the account funded whatever the seeded trades made of it.
        if (balance < a.balance / 2) {
            // The top-up restores the starting balance exactly. A 10000 start that ends at 4000
            // gets a 6000 deposit dated one day before now. An end of 5000 or more gets no top-up.
            const double top = money(a.balance - balance);
            balance = a.balance;
            m_db.exec(QStringLiteral("INSERT INTO movements(account_id, type, amount, balance_after, credit_after, comment, created_at) VALUES(?,?,?,?,?,?,?)"),
                      {a.id, QStringLiteral("deposit"), top, balance, a.credit, QStringLiteral("Top-up"), now - 86'400'000});
        }
        // The account row gets the final balance inside the same transaction as the history.
        m_db.exec(QStringLiteral("UPDATE accounts SET balance = ? WHERE id = ?"), {balance, a.id});
        m_db.commit();
    } catch (...) {
        m_db.rollback();
        throw;
    }
    // The cached balance changes only after the commit succeeds, so a rollback leaves memory
    // matching the database.
    m_accounts[a.id].balance = balance;
}

// Columns are read by name, so the query can return them in any order. is_demo counts as true for
// any non-zero value, and an empty roles column gives an empty list because empty parts are
// skipped.
AccountRecord TradingEngine::readAccount(const QSqlQuery &q) const
{
    AccountRecord a;
    a.id = q.value(QStringLiteral("id")).toLongLong();
    a.login = q.value(QStringLiteral("login")).toLongLong();
    a.clientId = q.value(QStringLiteral("client_id")).toLongLong();
    a.firstName = q.value(QStringLiteral("first_name")).toString();
    a.lastName = q.value(QStringLiteral("last_name")).toString();
    a.email = q.value(QStringLiteral("email")).toString();
    a.phone = q.value(QStringLiteral("phone")).toString();
    a.countryId = q.value(QStringLiteral("country_id")).toInt();
    a.state = q.value(QStringLiteral("state")).toString();
    a.currency = q.value(QStringLiteral("currency")).toString();
    a.leverage = q.value(QStringLiteral("leverage")).toInt();
    a.balance = q.value(QStringLiteral("balance")).toDouble();
    a.credit = q.value(QStringLiteral("credit")).toDouble();
    a.groupId = q.value(QStringLiteral("group_id")).toInt();
    a.demo = q.value(QStringLiteral("is_demo")).toInt() != 0;
    a.roles = q.value(QStringLiteral("roles")).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    a.createdAt = q.value(QStringLiteral("created_at")).toLongLong();
    return a;
}

const AccountRecord *TradingEngine::account(qint64 id) const
{
    auto it = m_accounts.constFind(id);
    // The pointer refers into m_accounts and stays valid only until that hash is next changed.
    return it == m_accounts.constEnd() ? nullptr : &it.value();
}

// A linear scan of the cached accounts, returning the first login match. Deleted accounts are
// removed from the cache, so their logins are never found here.
const AccountRecord *TradingEngine::accountByLogin(qint64 login) const
{
    for (auto it = m_accounts.constBegin(); it != m_accounts.constEnd(); ++it) {
        if (it->login == login)
            return &it.value();
    }
    return nullptr;
}

// Returns copies sorted by id, so the order is oldest first, whatever the hash order is.
QList<AccountRecord> TradingEngine::accountsOfClient(qint64 clientId) const
{
    QList<AccountRecord> out;
    for (const AccountRecord &a : m_accounts) {
        if (a.clientId == clientId)
            out.append(a);
    }
    std::sort(out.begin(), out.end(), [](const AccountRecord &x, const AccountRecord &y) { return x.id < y.id; });
    return out;
}

const TradingGroup *TradingEngine::group(int id) const
{
    auto it = m_groups.constFind(id);
    return it == m_groups.constEnd() ? nullptr : &it.value();
}

QJsonObject TradingEngine::groupJson(const TradingGroup &g) const
{
    // A parent_id of 0 is reported as JSON null rather than 0.
    return QJsonObject{{QStringLiteral("id"), g.id},
                       {QStringLiteral("name"), g.name},
                       {QStringLiteral("description"), g.description},
                       {QStringLiteral("is_demo"), g.demo},
                       {QStringLiteral("currency"), g.currency},
                       {QStringLiteral("max_leverage"), g.maxLeverage},
                       {QStringLiteral("commission_per_lot"), g.commissionPerLot},
                       {QStringLiteral("parent_id"), g.parentId ? QJsonValue(g.parentId) : QJsonValue()},
                       {QStringLiteral("spreads"), g.spreads},
                       {QStringLiteral("created_at"), isoMs(g.createdAt)}};
}

QJsonObject TradingEngine::accountJson(const AccountRecord &a) const
{
    // group_name comes out empty when the account's group is missing from m_groups.
    const TradingGroup *g = group(a.groupId);
    return QJsonObject{{QStringLiteral("id"), a.id},
                       {QStringLiteral("login"), a.login},
                       {QStringLiteral("client_id"), a.clientId},
                       {QStringLiteral("name"), (a.firstName + QLatin1Char(' ') + a.lastName).trimmed()},
                       {QStringLiteral("first_name"), a.firstName},
                       {QStringLiteral("last_name"), a.lastName},
                       {QStringLiteral("email"), a.email},
                       {QStringLiteral("phone"), a.phone},
                       {QStringLiteral("country_id"), a.countryId ? QJsonValue(a.countryId) : QJsonValue()},
                       {QStringLiteral("state"), a.state},
                       {QStringLiteral("currency"), a.currency},
                       {QStringLiteral("leverage"), a.leverage},
                       {QStringLiteral("balance"), money(a.balance)},
                       {QStringLiteral("credit"), money(a.credit)},
                       {QStringLiteral("group_id"), a.groupId},
                       {QStringLiteral("group_name"), g ? g->name : QString()},
                       {QStringLiteral("is_demo"), a.demo},
                       {QStringLiteral("type"), a.demo ? QStringLiteral("demo") : QStringLiteral("real")},
                       {QStringLiteral("created_at"), isoMs(a.createdAt)}};
}

// Every session gets read access to the seven listed objects. Only a master-password session adds
// order, position, account and movement writes. The manager role adds trading-group access
// whatever the password.
QJsonArray TradingEngine::permissionsFor(const QStringList &roles, const QString &loggedWith)
{
    QJsonArray out;
    auto add = [&out](const char *action, const char *object) {
        out.append(QJsonObject{{QStringLiteral("action"), QLatin1String(action)}, {QStringLiteral("object"), QLatin1String(object)}});
    };
    // Read access is granted to every caller, including investor sessions.
    for (const char *object : {"symbols", "candles", "positions", "orders", "history", "accounts", "movements"})
        add("read", object);
    if (loggedWith == QLatin1String("master")) {
        add("create", "orders");
        add("update", "orders");
        add("delete", "orders");
        add("update", "positions");
        add("create", "accounts");
        add("create", "movements");
    }
    if (roles.contains(QStringLiteral("manager"))) {
        add("read", "trading-groups");
        add("create", "trading-groups");
        add("update", "trading-groups");
    }
    return out;
}

std::optional<QJsonObject> TradingEngine::login(const QString &loginText, const QString &password)
{
    bool ok = false;
    // Text that is not a whole number, empty text included, sets ok to false and is handled like
    // an unknown login.
    const qint64 loginNumber = loginText.trimmed().toLongLong(&ok);
    const AccountRecord *a = ok ? accountByLogin(loginNumber) : nullptr;
    if (!a) {
        // Same work as a real check so a wrong login and a wrong password look alike.
        SimCrypto::verifyPassword(m_db.meta(QStringLiteral("decoy_hash")), password);
        return std::nullopt;
    }
    // The hashes are read from the database rather than from the cache, which holds no password
    // data. If the row is missing, the login fails as unknown.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT password_hash, investor_hash FROM accounts WHERE id = ?"), {a->id});
    if (!q.next())
        return std::nullopt;
    QString loggedWith;
    // The master password is tried first. If both passwords are the same, the session is a master
    // one.
    if (SimCrypto::verifyPassword(q.value(0).toString(), password))
        loggedWith = QStringLiteral("master");
    else if (SimCrypto::verifyPassword(q.value(1).toString(), password))
        loggedWith = QStringLiteral("investor");
    else
        return std::nullopt;
    // The account state is checked only after a password matched. A wrong password yields nullopt
    // whatever the state, and a right one on an inactive account gets 403.
    if (a->state != QLatin1String("active"))
        throw ApiError(403, QStringLiteral("AUTH_ERROR"), QStringLiteral("Account is %1").arg(a->state));

    // Only the digest of the token is stored, in the database and in m_sessions. The plain token
    // is returned this once, and session() digests the presented token to find it.
    const QString token = SimCrypto::randomHex(32);
    const QString digest = SimCrypto::digestHex(token.toLatin1());
    m_db.exec(QStringLiteral("INSERT INTO sessions(token_digest, account_id, logged_with, created_at) VALUES(?,?,?,?)"),
              {digest, a->id, loggedWith, MarketFeed::nowMs()});
    // createdAt is the login time; session lifetime is measured from it.
    m_sessions.insert(digest, Session{a->id, loggedWith, MarketFeed::nowMs()});
    qCInfo(lcSim) << "Login of account" << a->login << "with" << loggedWith << "password";

    QStringList roles = a->roles;
    // An investor session loses the account's own roles, manager included, so permissionsFor
    // grants it only the read set.
    if (loggedWith == QLatin1String("investor"))
        roles = {QStringLiteral("investor")};
    return QJsonObject{{QStringLiteral("account"), accountJson(*a)},
                       {QStringLiteral("token"), token},
                       {QStringLiteral("roles"), QJsonArray::fromStringList(roles)},
                       {QStringLiteral("permissions"), permissionsFor(roles, loggedWith)},
                       {QStringLiteral("logged_with"), loggedWith}};
}

std::optional<TradingEngine::Session> TradingEngine::session(const QString &token)
{
    // Empty and overlong tokens are rejected before any hashing or lookup.
    if (token.isEmpty() || token.size() > 256)
        return std::nullopt;
    const QString digest = tokenDigest(token);
    auto it = m_sessions.find(digest);
    // A session whose account is gone or not active is refused but kept in m_sessions. Only
    // expiry, logout or revocation removes it.
    if (it == m_sessions.end() || !m_accounts.contains(it->accountId))
        return std::nullopt;
    if (m_accounts.value(it->accountId).state != QLatin1String("active"))
        return std::nullopt;
    // Lifetime counts from login, not from last use, so a session in constant use still ends on
    // time.
    if (MarketFeed::nowMs() - it->createdAt > m_sessionLifetimeMs) {
        m_sessions.erase(it);
        // Recording the digest in m_ended lets sessionState report Expired rather than Unknown for
        // this token later.
        m_ended.insert(digest);
        m_db.exec(QStringLiteral("DELETE FROM sessions WHERE token_digest = ?"), {digest});
        emit sessionRevoked(digest);
        return std::nullopt;
    }
    return *it;
}

TradingEngine::SessionState TradingEngine::sessionState(const QString &token)
{
    if (session(token))
        return SessionState::Valid;
    // session() above may itself have just moved an expired token into m_ended. Any token never
    // recorded there, including one refused for an inactive account, is Unknown.
    return m_ended.contains(tokenDigest(token)) ? SessionState::Expired : SessionState::Unknown;
}

void TradingEngine::endSessions(const QStringList &digests)
{
    // Memory is updated first, so the sessions end even if the database deletes below fail.
    for (const QString &d : digests) {
        m_sessions.remove(d);
        m_ended.insert(d);
    }
    try {
        for (const QString &d : digests)
            m_db.exec(QStringLiteral("DELETE FROM sessions WHERE token_digest = ?"), {d});
    } catch (const std::exception &e) {
        // Ended in memory all the same; load() drops rows of sessions past their lifetime.
        qCWarning(lcSim) << "Could not remove ended sessions:" << e.what();
    }
    // Signals are emitted only after memory and database are handled, for every digest, whether or
    // not its row was deleted.
    for (const QString &d : digests)
        emit sessionRevoked(d);
}

void TradingEngine::revokeAccountSessions(qint64 accountId)
{
    // Digests are collected first because endSessions removes them from m_sessions, which must not
    // change while being iterated.
    QStringList digests;
    for (auto it = m_sessions.constBegin(); it != m_sessions.constEnd(); ++it) {
        if (it->accountId == accountId)
            digests << it.key();
    }
    endSessions(digests);
}

void TradingEngine::expireSessions()
{
    const qint64 now = MarketFeed::nowMs();
    QStringList digests;
    // Same pattern as revokeAccountSessions: digests are collected in one pass, then ended
    // together.
    for (auto it = m_sessions.constBegin(); it != m_sessions.constEnd(); ++it) {
        if (now - it->createdAt > m_sessionLifetimeMs)
            digests << it.key();
    }
    // When nothing has expired, endSessions is skipped, along with its database work and signals.
    if (!digests.isEmpty())
        endSessions(digests);
}

int TradingEngine::expireAllSessions()
{
    // m_sessions is cleared before the single DELETE runs. Signals go out afterwards, one per
    // session, and the count returned is the number of sessions that were in memory.
    const QStringList digests = m_sessions.keys();
    m_sessions.clear();
    m_db.exec(QStringLiteral("DELETE FROM sessions"));
    for (const QString &d : digests) {
        m_ended.insert(d);
        emit sessionRevoked(d);
    }
    return int(digests.size());
}

QString TradingEngine::tokenDigest(const QString &token)
{
    // Uses the same digest as login stores, so a presented token maps to its session row.
    return SimCrypto::digestHex(token.toLatin1());
}

bool TradingEngine::logout(const QString &token)
{
    const QString digest = tokenDigest(token);
    // Returns false when no live session exists in memory, including for a token that has already
    // expired or been logged out.
    if (!m_sessions.remove(digest))
        return false;
    m_ended.insert(digest);
    m_db.exec(QStringLiteral("DELETE FROM sessions WHERE token_digest = ?"), {digest});
    emit sessionRevoked(digest);
    return true;
}

AccountRecord TradingEngine::createAccount(const QJsonObject &fields, bool demo, qint64 clientId)
{
    // Every failure goes through r.fail, and r.check() comes after all the field checks. Nothing
    // is written until every field has been checked.
    FieldReader r(fields);
    AccountRecord a;
    a.firstName = r.text(QStringLiteral("first_name"), 80).trimmed();
    a.lastName = r.text(QStringLiteral("last_name"), 80).trimmed();
    a.email = r.optText(QStringLiteral("email"), 120).value_or(QString()).trimmed();
    if (!a.email.isEmpty() && !QRegularExpression(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$")).match(a.email).hasMatch())
        r.fail(QStringLiteral("email"), QStringLiteral("Invalid email"));
    a.phone = r.optText(QStringLiteral("phone"), 40).value_or(QString());
    a.countryId = int(r.optInteger(QStringLiteral("country_id")).value_or(0));
    // state defaults to active, and only active or inactive may be given.
    a.state = r.optText(QStringLiteral("state"), 20).value_or(QStringLiteral("active"));
    if (a.state != QLatin1String("active") && a.state != QLatin1String("inactive"))
        r.fail(QStringLiteral("state"), QStringLiteral("must be active or inactive"));
    a.leverage = int(r.optInteger(QStringLiteral("leverage")).value_or(100));
    if (!kLeverages.contains(a.leverage))
        r.fail(QStringLiteral("leverage"), QStringLiteral("must be one of 10, 25, 50, 100, 200, 300, 400, 500"));
    // The default opening balance is 10000 for demo and 0 for live. It is rounded to cents before
    // the range checks.
    a.balance = money(r.optNumber(QStringLiteral("balance")).value_or(demo ? 10000 : 0));
    if (demo && (a.balance < 0 || a.balance > kMaxDemoBalance))
        r.fail(QStringLiteral("balance"), QStringLiteral("must be between 0 and 1,000,000 for a demo account"));
    else if (!demo && (a.balance < 0 || a.balance > 10'000'000))
        r.fail(QStringLiteral("balance"), QStringLiteral("must be between 0 and 10,000,000"));
    // The field is read with a length limit of 3, and only USD or EUR is accepted.
    a.currency = r.optText(QStringLiteral("currency"), 3).value_or(QStringLiteral("USD"));
    if (a.currency != QLatin1String("USD") && a.currency != QLatin1String("EUR"))
        r.fail(QStringLiteral("currency"), QStringLiteral("must be USD or EUR"));
    const QString master = r.text(QStringLiteral("master_password"), 128);
    // The six-character minimum applies only to a non-empty master password. The investor password
    // is optional, and when it is empty no hash is stored for it.
    if (!master.isEmpty() && master.size() < 6)
        r.fail(QStringLiteral("master_password"), QStringLiteral("Master password must be at least 6 characters"));
    const QString investor = r.optText(QStringLiteral("investor_password"), 128).value_or(QString());
    if (!investor.isEmpty() && investor.size() < 6)
        r.fail(QStringLiteral("investor_password"), QStringLiteral("Investor password must be at least 6 characters"));
    qint64 groupId = 0;
    // A group given by name must match exactly, case included; if several match, the last one
    // found wins. An unknown name leaves id 0 and ends in "Group is required".
    if (r.has(QStringLiteral("group"))) {
        for (const TradingGroup &g : std::as_const(m_groups)) {
            if (g.name == fields.value(QStringLiteral("group")).toString())
                groupId = g.id;
        }
    } else {
        // Without a group name, group_id is read as a required field.
        groupId = r.integer(QStringLiteral("group_id"));
    }
    // The group must exist, be of the same kind (demo or live) as the account, and allow the
    // chosen leverage.
    const TradingGroup *g = group(int(groupId));
    if (!g)
        r.fail(QStringLiteral("group_id"), QStringLiteral("Group is required"));
    else if (g->demo != demo)
        r.fail(QStringLiteral("group_id"), demo ? QStringLiteral("must be a demo group") : QStringLiteral("must be a live group"));
    else if (a.leverage > g->maxLeverage)
        r.fail(QStringLiteral("leverage"), QStringLiteral("the group allows at most 1:%1").arg(g->maxLeverage));
    // Each kind owns the half-open range [floor, end). For demo that is 5000000 to 7999999; for
    // live it is 8000000 upward, below kLiveLoginEnd.
    const qint64 floor = demo ? kDemoLoginFloor : kLiveLoginFloor;
    const qint64 end = demo ? kLiveLoginFloor : kLiveLoginEnd;
    const std::optional<qint64> wantedLogin = r.optInteger(QStringLiteral("login"));
    if (wantedLogin && (*wantedLogin < floor || *wantedLogin >= end))
        r.fail(QStringLiteral("login"), demo ? QStringLiteral("demo logins are from 5000000 to 7999999") : QStringLiteral("live logins start at 8000000"));
    else if (wantedLogin && m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE login = ?"), {*wantedLogin}).toInt() > 0)
        r.fail(QStringLiteral("login"), QStringLiteral("already exists"));
    r.check();

    a.groupId = int(groupId);
    a.demo = demo;
    a.roles = {QStringLiteral("trader")};
    a.createdAt = MarketFeed::nowMs();
    if (wantedLogin) {
        a.login = *wantedLogin;
    } else {
        // Deleted accounts keep their rows, so a login is never handed out twice.
        const qint64 maxLogin = m_db.scalar(QStringLiteral("SELECT COALESCE(MAX(login), 0) FROM accounts WHERE login >= ? AND login < ?"), {floor, end}).toLongLong();
        // Numbering continues above the highest login in the range. If the highest demo login is
        // 5100041, the next is 5100042; with none, max(1, 5100001) gives 5100001.
        a.login = std::max<qint64>(maxLogin + 1, demo ? kDemoLoginFirst : kLiveLoginFirst);
        if (a.login >= end)
            throw ApiError(503, QStringLiteral("SERVER_ERROR"), QStringLiteral("No free login left for this kind of account"));
    }
    // A client id of 0 or below makes the account a new client: one above the highest client_id of
    // any row, so 13 when the highest is 12.
    if (clientId <= 0)
        clientId = m_db.scalar(QStringLiteral("SELECT COALESCE(MAX(client_id), 0) + 1 FROM accounts")).toLongLong();
    a.clientId = clientId;
    // Both hashes are computed before the transaction opens.
    const QString masterHash = SimCrypto::hashPassword(master);
    const QString investorHash = investor.isEmpty() ? QString() : SimCrypto::hashPassword(investor);

    // The account row and its initial deposit are written together or not at all. Credit starts at
    // 0, and a country_id of 0 is stored as NULL.
    m_db.begin();
    try {
        QSqlQuery q = m_db.exec(QStringLiteral("INSERT INTO accounts(login, client_id, first_name, last_name, email, phone, country_id, state, currency, leverage, balance, credit, group_id, is_demo, roles, password_hash, investor_hash, created_at)"
                                               " VALUES(?,?,?,?,?,?,?,?,?,?,?,0,?,?,?,?,?,?)"),
                                {a.login, a.clientId, a.firstName, a.lastName, a.email, a.phone, a.countryId ? QVariant(a.countryId) : QVariant(),
                                 a.state, a.currency, a.leverage, a.balance, a.groupId, demo ? 1 : 0, a.roles.join(QLatin1Char(',')),
                                 masterHash, investorHash, a.createdAt});
        a.id = q.lastInsertId().toLongLong();
        // Only a positive opening balance gets an "Initial deposit" movement, so a zero-balance
        // live account starts with no movements.
        if (a.balance > 0)
            m_db.exec(QStringLiteral("INSERT INTO movements(account_id, type, amount, balance_after, credit_after, comment, created_at) VALUES(?,?,?,?,?,?,?)"),
                      {a.id, QStringLiteral("deposit"), a.balance, a.balance, 0.0, QStringLiteral("Initial deposit"), a.createdAt});
        m_db.commit();
    } catch (...) {
        m_db.rollback();
        throw;
    }
    // The cache gets the account only after the commit, with the id taken from the insert.
    m_accounts.insert(a.id, a);
    qCInfo(lcSim) << "Created" << (demo ? "demo" : "live") << "account" << a.login;
    return a;
}

AccountRecord TradingEngine::updateAccount(qint64 id, const QJsonObject &fields)
{
    if (!m_accounts.contains(id))
        throw ApiError(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Account %1 not found").arg(id));
    // A copy is edited, and the cache is replaced only after validation and the database write
    // succeed.
    AccountRecord a = m_accounts.value(id);
    FieldReader r(fields);
    // Fields that are absent keep their current values. Names and email are stored as given,
    // without the trimming createAccount applies.
    if (auto v = r.optText(QStringLiteral("first_name"), 80))
        a.firstName = *v;
    if (auto v = r.optText(QStringLiteral("last_name"), 80))
        a.lastName = *v;
    if (auto v = r.optText(QStringLiteral("email"), 120))
        a.email = *v;
    if (auto v = r.optText(QStringLiteral("phone"), 40))
        a.phone = *v;
    if (auto v = r.optInteger(QStringLiteral("leverage"))) {
        const TradingGroup *g = group(a.groupId);
        // The new leverage must be in kLeverages and no higher than the group's maximum. If the
        // group is missing, only the list check applies.
        if (!kLeverages.contains(int(*v)) || (g && *v > g->maxLeverage))
            r.fail(QStringLiteral("leverage"), QStringLiteral("not allowed for this account"));
        else
            a.leverage = int(*v);
    }
    if (auto v = r.optText(QStringLiteral("state"), 20)) {
        if (*v != QLatin1String("active") && *v != QLatin1String("inactive"))
            r.fail(QStringLiteral("state"), QStringLiteral("must be active or inactive"));
        else
            a.state = *v;
    }
    r.check();
    // All six editable columns are written each time, including the unchanged ones.
    m_db.exec(QStringLiteral("UPDATE accounts SET first_name=?, last_name=?, email=?, phone=?, leverage=?, state=? WHERE id=?"),
              {a.firstName, a.lastName, a.email, a.phone, a.leverage, a.state, id});
    // Sessions are revoked whenever the stored state is not active, so a repeated deactivation
    // revokes again without harm.
    m_accounts.insert(id, a);
    // A deactivated account stops trading at once, not at its next login.
    if (a.state != QLatin1String("active"))
        revokeAccountSessions(id);
    return a;
}

void TradingEngine::deleteAccount(qint64 id)
{
    if (!m_accounts.contains(id))
        throw ApiError(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Account %1 not found").arg(id));
    // This reference into m_accounts is used only before m_accounts.remove(id) below.
    const AccountRecord &a = m_accounts[id];
    QStringList left;
    if (money(a.balance) != 0)
        left << QStringLiteral("a balance of %1").arg(money(a.balance), 0, 'f', 2);
    if (money(a.credit) != 0)
        left << QStringLiteral("a credit of %1").arg(money(a.credit), 0, 'f', 2);
    if (std::any_of(m_positions.cbegin(), m_positions.cend(), [id](const Position &p) { return p.accountId == id; }))
        left << QStringLiteral("open positions");
    if (std::any_of(m_pending.cbegin(), m_pending.cend(), [id](const Order &o) { return o.accountId == id; }))
        left << QStringLiteral("pending orders");
    // Every obstacle is named in one 409. For example, a balance of 12.5 with open positions gives
    // "still has a balance of 12.50, open positions".
    if (!left.isEmpty())
        throw ApiError(409, QStringLiteral("ACCOUNT_NOT_EMPTY"), QStringLiteral("Account %1 still has %2; settle them before deleting it").arg(a.login).arg(left.join(QStringLiteral(", "))));
    // The row stays (marked deleted) so neither its id nor its login is ever given again.
    m_db.begin();
    try {
        // The sessions rows and the account change share one transaction. The state becomes
        // deleted and both password hashes are cleared.
        m_db.exec(QStringLiteral("DELETE FROM sessions WHERE account_id = ?"), {id});
        m_db.exec(QStringLiteral("UPDATE accounts SET state = 'deleted', deleted_at = ?, password_hash = '', investor_hash = '' WHERE id = ?"), {MarketFeed::nowMs(), id});
        m_db.commit();
    } catch (...) {
        m_db.rollback();
        throw;
    }
    // The database rows are already gone here. The call still ends the in-memory sessions, marks
    // them ended and emits their signals.
    revokeAccountSessions(id);
    // Once removed from the cache, the account is unknown to login, session and accountByLogin.
    m_accounts.remove(id);
    qCInfo(lcSim) << "Deleted account" << id;
}

TradingGroup TradingEngine::saveGroup(int id, const QJsonObject &fields)
{
    TradingGroup g;
    // An id of 0 creates a group, and any other id updates an existing one, which must be present
    // in m_groups.
    if (id) {
        if (!m_groups.contains(id))
            throw ApiError(404, QStringLiteral("GROUP_NOT_FOUND"), QStringLiteral("Trading group %1 not found").arg(id));
        g = m_groups.value(id);
    }
    FieldReader r(fields);
    // The name is required on create and optional on update. Either way it is trimmed before the
    // duplicate check.
    if (auto v = id ? r.optText(QStringLiteral("name"), 80) : std::optional<QString>(r.text(QStringLiteral("name"), 80)))
        g.name = v->trimmed();
    // Names must be unique ignoring case, so "Demo" clashes with "demo". The 409 is thrown here,
    // before r.check() reports any other field errors.
    for (const TradingGroup &other : std::as_const(m_groups)) {
        if (other.id != id && other.name.compare(g.name, Qt::CaseInsensitive) == 0)
            throw ApiError(409, QStringLiteral("GROUP_ALREADY_EXISTS"), QStringLiteral("A trading group named %1 already exists").arg(g.name));
    }
    if (auto v = r.optText(QStringLiteral("description"), 400))
        g.description = *v;
    if (fields.contains(QStringLiteral("is_demo")))
        g.demo = fields.value(QStringLiteral("is_demo")).toBool();
    // max_leverage is taken as given here, without the kLeverages check used for accounts.
    if (auto v = r.optInteger(QStringLiteral("max_leverage")))
        g.maxLeverage = int(*v);
    if (auto v = r.optNumber(QStringLiteral("commission_per_lot"))) {
        if (*v < 0)
            r.fail(QStringLiteral("commission_per_lot"), QStringLiteral("must not be negative"));
        g.commissionPerLot = *v;
    }
    // spreads is replaced only when an array is given; a value of any other type leaves the
    // current spreads alone.
    if (fields.value(QStringLiteral("spreads")).isArray())
        g.spreads = fields.value(QStringLiteral("spreads")).toArray();
    r.check();
    // Spreads are stored as compact JSON text, in the same form seed() writes.
    const QString spreads = QString::fromUtf8(QJsonDocument(g.spreads).toJson(QJsonDocument::Compact));
    if (id) {
        m_db.exec(QStringLiteral("UPDATE trading_groups SET name=?, description=?, is_demo=?, max_leverage=?, commission_per_lot=?, spreads=? WHERE id=?"),
                  {g.name, g.description, g.demo ? 1 : 0, g.maxLeverage, g.commissionPerLot, spreads, id});
    } else {
        g.createdAt = MarketFeed::nowMs();
        // A new group row gets no parent_id and takes its currency from g as constructed.
        QSqlQuery q = m_db.exec(QStringLiteral("INSERT INTO trading_groups(name, description, is_demo, currency, max_leverage, commission_per_lot, spreads, created_at) VALUES(?,?,?,?,?,?,?,?)"),
                                {g.name, g.description, g.demo ? 1 : 0, g.currency, g.maxLeverage, g.commissionPerLot, spreads, g.createdAt});
        g.id = q.lastInsertId().toInt();
    }
    // The cache is refreshed only after the single update or insert succeeds.
    m_groups.insert(g.id, g);
    return g;
}

void TradingEngine::writeBalance(qint64 accountId, double balance, double credit)
{
    // Updates only the row, with no rounding. Callers round the values and update m_accounts
    // themselves.
    m_db.exec(QStringLiteral("UPDATE accounts SET balance = ?, credit = ? WHERE id = ?"), {balance, credit, accountId});
}

qint64 TradingEngine::addMovement(qint64 accountId, const QString &type, double amount, double balanceAfter, double creditAfter, const QString &comment, qint64 at)
{
    // Amounts are rounded to cents at the point of storage, and a null comment is stored as an
    // empty string.
    QSqlQuery q = m_db.exec(QStringLiteral("INSERT INTO movements(account_id, type, amount, balance_after, credit_after, comment, created_at) VALUES(?,?,?,?,?,?,?)"),
                            {accountId, type, money(amount), money(balanceAfter), money(creditAfter), text(comment), at});
    return q.lastInsertId().toLongLong();
}

QJsonObject TradingEngine::moveMoney(qint64 accountId, const QString &type, double amount, const QString &comment)
{
    if (!m_accounts.contains(accountId))
        throw ApiError(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Account %1 not found").arg(accountId));
    // Checked after rounding to cents: 0.004 would otherwise be stored as a movement of 0.
    const double rounded = std::isfinite(amount) ? money(amount) : 0;
    // Non-finite input turns into 0 and is rejected along with anything that rounds to 0. -25.678
    // is taken as -25.68.
    if (rounded == 0 || std::fabs(rounded) > 10'000'000)
        throw ApiError(422, QStringLiteral("VALIDATION_ERROR"), QStringLiteral("The amount must be at least 0.01 in absolute value and at most 10,000,000"),
                       QJsonArray{QJsonObject{{QStringLiteral("field"), QStringLiteral("amount")}, {QStringLiteral("message"), QStringLiteral("must be a non-zero amount in cents, up to 10,000,000")}}});
    amount = rounded;
    AccountRecord a = m_accounts.value(accountId);
    // Any type other than deposit or withdraw is handled as a credit adjustment and stored under
    // that type.
    if (type == QLatin1String("deposit")) {
        if (amount < 0)
            throw ApiError(422, QStringLiteral("VALIDATION_ERROR"), QStringLiteral("A deposit must be positive"));
        a.balance += amount;
    } else if (type == QLatin1String("withdraw")) {
        if (amount < 0)
            throw ApiError(422, QStringLiteral("VALIDATION_ERROR"), QStringLiteral("A withdrawal must be positive"));
        // A withdrawal has to fit within both the balance and the free margin that metrics()
        // reports. The 1e-9 allows for floating-point noise.
        const double freeMargin = metrics(accountId).value(QStringLiteral("free_margin")).toDouble();
        if (amount > a.balance + 1e-9 || amount > freeMargin + 1e-9)
            throw ApiError(422, QStringLiteral("VALIDATION_ERROR"), QStringLiteral("Not enough free margin to withdraw %1").arg(amount, 0, 'f', 2));
        a.balance -= amount;
        // Withdrawals are stored as negative amounts. Taking 100 from 500 leaves a balance of 400
        // and records a movement of -100.
        amount = -amount;
    } else {
        // Credit may be assigned or taken back, never below zero.
        if (a.credit + amount < -1e-9)
            throw ApiError(422, QStringLiteral("VALIDATION_ERROR"), QStringLiteral("The credit cannot go below 0"));
        // A positive amount adds credit and a negative one takes it back. With a credit of 50, -50
        // is allowed and leaves 0, while -60 is refused.
        a.credit += amount;
    }
    a.balance = money(a.balance);
    a.credit = money(a.credit);
    const qint64 now = MarketFeed::nowMs();
    qint64 id = 0;
    // The balance update and its movement are committed together, so the movement's balance_after
    // always matches the row.
    m_db.begin();
    try {
        writeBalance(accountId, a.balance, a.credit);
        id = addMovement(accountId, type, amount, a.balance, a.credit, comment, now);
        m_db.commit();
    } catch (...) {
        m_db.rollback();
        throw;
    }
    // Only a stored movement changes what the account shows.
    m_accounts[accountId].balance = a.balance;
    // The reply's amount carries the stored sign, so withdrawals come back negative.
    m_accounts[accountId].credit = a.credit;
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("account_id"), accountId},
                       {QStringLiteral("type"), type},
                       {QStringLiteral("amount"), amount},
                       {QStringLiteral("balance_after"), a.balance},
                       {QStringLiteral("credit_after"), a.credit},
                       {QStringLiteral("comment"), comment},
                       {QStringLiteral("created_at"), isoMs(now)}};
}

QJsonObject TradingEngine::movements(qint64 accountId, int page, int perPage) const
{
    // The total counts all of the account's movements, not just the current page.
    const int total = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM movements WHERE account_id = ?"), {accountId}).toInt();
    // Newest first by id, with 1-based pages. Page 3 at 20 per page skips 40 rows.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT id, type, amount, balance_after, credit_after, comment, created_at FROM movements"
                                           " WHERE account_id = ? ORDER BY id DESC LIMIT ? OFFSET ?"),
                            {accountId, perPage, qint64(page - 1) * perPage});
    QJsonArray items;
    while (q.next()) {
        items.append(QJsonObject{{QStringLiteral("id"), q.value(0).toLongLong()},
                                 {QStringLiteral("account_id"), accountId},
                                 {QStringLiteral("type"), q.value(1).toString()},
                                 {QStringLiteral("amount"), q.value(2).toDouble()},
                                 {QStringLiteral("balance_after"), q.value(3).toDouble()},
                                 {QStringLiteral("credit_after"), q.value(4).toDouble()},
                                 {QStringLiteral("comment"), q.value(5).toString()},
                                 {QStringLiteral("created_at"), isoMs(q.value(6).toLongLong())}});
    }
    // This is a ceiling division with a minimum of 1. 41 rows at 20 per page give (41 + 19) / 20 =
    // 3 pages, and 0 rows still give 1.
    const int lastPage = std::max(1, (total + perPage - 1) / perPage);
    return QJsonObject{{QStringLiteral("items"), items},
                       {QStringLiteral("meta"), QJsonObject{{QStringLiteral("total"), total},
                                                            {QStringLiteral("page"), page},
                                                            {QStringLiteral("per_page"), perPage},
                                                            {QStringLiteral("last_page"), lastPage}}}};
}

QJsonArray TradingEngine::spreadsFor(qint64 accountId) const
{
    QJsonArray out;
    const AccountRecord *a = account(accountId);
    const TradingGroup *g = a ? group(a->groupId) : nullptr;
    // With no account or group, the list is empty.
    if (!g)
        return out;
    int n = 0;
    for (const QJsonValue &v : g->spreads) {
        const QJsonObject s = v.toObject();
        const QString code = s.value(QStringLiteral("symbol")).toString();
        const double points = s.value(QStringLiteral("spread_real_points")).toDouble();
        // Ids are built from the group id and the entry's position, since group spreads have no
        // ids of their own. The second entry of group 3 gets 3002.
        out.append(QJsonObject{{QStringLiteral("id"), g->id * 1000 + (++n)},
                               {QStringLiteral("group_id"), g->id},
                               {QStringLiteral("symbol"), code},
                               {QStringLiteral("symbol_id"), m_catalog.indexOfCode(code) >= 0 ? m_catalog.at(m_catalog.indexOfCode(code)).id : 0},
                               {QStringLiteral("spread_real_points"), points},
                               {QStringLiteral("spread_real_raw"), points * SymbolCatalog::pipSize(code)},
                               {QStringLiteral("spread_balance"), s.value(QStringLiteral("spread_balance")).toDouble(50)}});
    }
    return out;
}
