/*
 * Exposes the simulated broker over HTTP. registerRoutes binds REST paths to lambdas that check
 * the bearer session, validate query or body fields, hand the work to TradingEngine, SymbolCatalog
 * or MarketFeed, and wrap the results with HttpReply::envelope. Access is checked in layers:
 * requireSession resolves the token, requireTrading demands a master login, and ownAccount,
 * holderAccount and changeableAccount decide which account ids a session may read or change.
 * Refusals are thrown as ApiError for ApiRouter::answer to turn into replies. Three AttemptLimiter
 * members keep state across requests: failed logins per login, failed logins per address, and demo
 * sign-ups per address.
 */
#include "sim/BrokerApi.h"

#include "sim/ApiError.h"
#include "sim/ApiRouter.h"
#include "sim/FieldReader.h"
#include "sim/MarketFeed.h"
#include "sim/SimLog.h"
#include "sim/SymbolCatalog.h"

#include <algorithm>
#include <QDateTime>
#include <QJsonArray>

namespace {

// Failed logins are counted over a 15-minute window; the 429 message quotes the same span.
constexpr qint64 kLoginWindowMs = 15 * 60'000;
// Per login: answers slow down after 5 failures and stop after 20 in the window.
constexpr int kLoginSlowAfter = 5;
// Logins are refused once the count reaches this value, not after it is exceeded.
constexpr int kLoginRefuseAfter = 20;
// Per address: every test and demo shares 127.0.0.1, so the address limits sit higher.
constexpr int kAddressSlowAfter = 20;
constexpr int kAddressRefuseAfter = 60;
// Upper bound for the reply delay that backoffMs computes.
constexpr int kMaxLoginDelayMs = 4000;
// Demo sign-ups are limited to 20 per address in each 10-minute window.
constexpr qint64 kSignupWindowMs = 10 * 60'000;
constexpr int kMaxSignupsPerWindow = 20;

// The delay starts at 250 ms once failures reach slowAfter and doubles with each further failure.
// The shift is capped at 5 and the result at kMaxLoginDelayMs. With slowAfter 5: 4 failures give
// 0, 5 give 250, 7 give 1000, 9 give 4000 (250<<4), and 10 or more give min(4000, 8000) = 4000.
int backoffMs(int failures, int slowAfter)
{
    if (failures < slowAfter)
        return 0;
    return std::min(kMaxLoginDelayMs, 250 << std::min(failures - slowAfter, 5));
}

// Id text that is not a whole number above zero, such as "0", "-3", "abc" or an empty string,
// becomes a 400 INVALID_FORMAT. The echoed text is cut to 40 characters.
qint64 parseId(const QString &text, const char *what)
{
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok || id <= 0)
        throw ApiError(400, QStringLiteral("INVALID_FORMAT"), QStringLiteral("%1 must be a positive whole number, got \"%2\"").arg(QLatin1String(what), text.left(40)));
    return id;
}

// Copies the query parameters into a JSON object, so query strings go through the same FieldReader
// checks as JSON bodies.
QJsonObject queryObject(const HttpExchange &ex)
{
    QJsonObject o;
    for (auto it = ex.query().constBegin(); it != ex.query().constEnd(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Times go on the wire as UTC ISO-8601 with milliseconds.
QString iso(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// A missing page falls back to 1 and a missing per_page to the given default. Out-of-range values
// are recorded on the reader, so check reports them together with any parse errors. The int
// narrowing happens only after check has passed, when per_page lies within 1..500.
std::pair<int, int> paging(const HttpExchange &ex, int defaultPerPage)
{
    FieldReader r(queryObject(ex));
    const qint64 page = r.optInteger(QStringLiteral("page")).value_or(1);
    const qint64 perPage = r.optInteger(QStringLiteral("per_page")).value_or(defaultPerPage);
    if (page < 1)
        r.fail(QStringLiteral("page"), QStringLiteral("must be 1 or more"));
    if (perPage < 1 || perPage > 500)
        r.fail(QStringLiteral("per_page"), QStringLiteral("must be from 1 to 500"));
    r.check();
    return {int(page), int(perPage)};
}

} // namespace

// Both login limiters share the 15-minute window; the sign-up limiter uses its own 10-minute
// window.
BrokerApi::BrokerApi(TradingEngine &engine, const SymbolCatalog &catalog, MarketFeed &feed)
    : m_engine(engine)
    , m_catalog(catalog)
    , m_feed(feed)
    , m_failedByLogin(kLoginWindowMs)
    , m_failedByAddress(kLoginWindowMs)
    , m_signups(kSignupWindowMs)
{
}

// Staff means the account has the manager role and the session was opened with the master login.
// An investor session on a manager account is not staff, and a missing account gives false.
bool BrokerApi::isStaff(const TradingEngine::Session &s) const
{
    const AccountRecord *a = m_engine.account(s.accountId);
    return a && s.loggedWith == QLatin1String("master") && a->roles.contains(QStringLiteral("manager"));
}

// Read-only sessions are refused before the id is even parsed. A session may always change its own
// account. Any other id needs staff and must exist, so a non-staff session gets 403 without
// learning whether the id exists.
qint64 BrokerApi::changeableAccount(const TradingEngine::Session &s, const QString &idText) const
{
    requireTrading(s);
    const qint64 id = parseId(idText, "account id");
    if (id == s.accountId)
        return id;
    if (!isStaff(s))
        throw ApiError(403, QStringLiteral("INSUFFICIENT_PERMISSIONS"), QStringLiteral("Account %1 can be changed only from its own session").arg(id));
    if (!m_engine.account(id))
        throw ApiError(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Account %1 not found").arg(id));
    return id;
}

// An unknown token is told apart from one the engine reports as expired, so a client can see that
// it must log in again. Both cases answer 401.
TradingEngine::Session BrokerApi::requireSession(const HttpExchange &ex) const
{
    const QString token = ex.bearerToken();
    if (token.isEmpty())
        throw ApiError(401, QStringLiteral("UNAUTHORIZED"), QStringLiteral("Missing bearer token"));
    if (const std::optional<TradingEngine::Session> s = m_engine.session(token))
        return *s;
    if (m_engine.sessionState(token) == TradingEngine::SessionState::Expired)
        throw ApiError(401, QStringLiteral("TOKEN_EXPIRED"), QStringLiteral("The session has ended; log in again"));
    throw ApiError(401, QStringLiteral("UNAUTHORIZED"), QStringLiteral("The session token is not valid"));
}

// Only the session's own account passes. Other accounts of the same holder are refused here,
// unlike in holderAccount.
qint64 BrokerApi::ownAccount(const TradingEngine::Session &s, const QString &idText) const
{
    const qint64 id = parseId(idText, "account id");
    if (id != s.accountId)
        throw ApiError(403, QStringLiteral("INSUFFICIENT_PERMISSIONS"), QStringLiteral("This session cannot access account %1").arg(id));
    return id;
}

// Any account of the same holder (equal clientId) passes. An unknown id and a foreign id give the
// same 403, so the answer does not reveal which ids exist.
qint64 BrokerApi::holderAccount(const TradingEngine::Session &s, const QString &idText) const
{
    const qint64 id = parseId(idText, "account id");
    const AccountRecord *own = m_engine.account(s.accountId);
    const AccountRecord *other = m_engine.account(id);
    if (!own || !other || other->clientId != own->clientId)
        throw ApiError(403, QStringLiteral("INSUFFICIENT_PERMISSIONS"), QStringLiteral("This session cannot access account %1").arg(id));
    return id;
}

// Any login other than master, such as an investor login, is read-only.
void BrokerApi::requireTrading(const TradingEngine::Session &s)
{
    if (s.loggedWith != QLatin1String("master"))
        throw ApiError(403, QStringLiteral("INSUFFICIENT_PERMISSIONS"), QStringLiteral("Investor access is read-only"));
}

// The body is validated before any limiter is read, so malformed requests neither count as
// failures nor reach the engine.
HttpReply BrokerApi::login(const HttpExchange &ex)
{
    const QJsonObject body = ex.jsonBody();
    FieldReader r(body);
    const QString loginText = r.text(QStringLiteral("login"), 32);
    const QString password = r.text(QStringLiteral("password"), 256);
    // meta is optional, and null counts as absent. Any other non-object value is a field error.
    if (body.contains(QStringLiteral("meta")) && !body.value(QStringLiteral("meta")).isObject() && !body.value(QStringLiteral("meta")).isNull())
        r.fail(QStringLiteral("meta"), QStringLiteral("must be an object"));
    r.check();
    // Only failures count, so the many good logins of tests and terminals never trip a limit.
    const qint64 now = MarketFeed::nowMs();
    // The limiter key is the trimmed login cut to 32 characters, so " 1001" and "1001" share one
    // counter.
    const QString loginKey = loginText.trimmed().left(32);
    const QString addressKey = ex.remoteAddress().toString();
    const int byLogin = m_failedByLogin.count(loginKey, now);
    const int byAddress = m_failedByAddress.count(addressKey, now);
    // This is checked before the password is tried. Once either counter is full, even the right
    // password gets 429 until old failures drop out of the window.
    if (byLogin >= kLoginRefuseAfter || byAddress >= kAddressRefuseAfter) {
        qCWarning(lcSim) << "Login refused after repeated failures (" << byLogin << "for the login," << byAddress << "from the address )";
        throw ApiError(429, QStringLiteral("TOO_MANY_ATTEMPTS"), QStringLiteral("Too many failed logins; try again in 15 minutes"));
    }
    // The stronger of the two slowdowns applies. For example, 6 failures for the login and 22 from
    // the address give max(500, 1000) = 1000 ms.
    const int delayMs = std::max(backoffMs(byLogin, kLoginSlowAfter), backoffMs(byAddress, kAddressSlowAfter));
    const std::optional<QJsonObject> answer = m_engine.login(loginText, password);
    HttpReply reply;
    // A failure is recorded on both counters, so one address cycling through many logins still
    // reaches the address limit.
    if (!answer) {
        m_failedByLogin.record(loginKey, now);
        m_failedByAddress.record(addressKey, now);
        // Wrong credentials are an application outcome, not a transport failure.
        QJsonObject o{{QStringLiteral("statusCode"), QStringLiteral("INVALID_CREDENTIALS")},
                      {QStringLiteral("message"), QStringLiteral("Invalid login or password")},
                      {QStringLiteral("data"), QJsonValue()}};
        reply = HttpReply::json(o);
    } else {
        // A success clears only the per-login counter; failures from the same address keep
        // counting.
        m_failedByLogin.clear(loginKey);
        reply = HttpReply::envelope(*answer);
    }
    // Held back without blocking: other clients are served meanwhile.
    reply.delayMs = delayMs;
    return reply;
}

HttpReply BrokerApi::candles(const HttpExchange &ex)
{
    // The session is checked but not used, since candles are not tied to an account.
    requireSession(ex);
    FieldReader r(queryObject(ex));
    const qint64 symbolId = r.integer(QStringLiteral("symbol_id"));
    const QString tfText = r.text(QStringLiteral("timeframe"), 8);
    const qint64 limit = r.optInteger(QStringLiteral("limit")).value_or(1000);
    const int symbol = m_catalog.indexOfId(int(symbolId));
    // An unknown id is flagged only when symbol_id was present in the query.
    if (r.has(QStringLiteral("symbol_id")) && symbol < 0)
        r.fail(QStringLiteral("symbol_id"), QStringLiteral("unknown symbol %1").arg(symbolId));
    Timeframe tf = Timeframe::M1;
    if (r.has(QStringLiteral("timeframe")) && !parseTimeframe(tfText, tf))
        r.fail(QStringLiteral("timeframe"), QStringLiteral("must be one of 1m, 5m, 15m, 1h, 4h, 1d"));
    if (limit < 1 || limit > 5000)
        r.fail(QStringLiteral("limit"), QStringLiteral("must be from 1 to 5000"));
    // before is read first as epoch milliseconds and then as ISO-8601 text; anything else is a
    // field error.
    std::optional<qint64> before;
    if (r.has(QStringLiteral("before"))) {
        const QString b = ex.queryValue(QStringLiteral("before"));
        bool ok = false;
        const qint64 ms = b.toLongLong(&ok);
        if (ok) {
            before = ms;
        } else {
            const QDateTime dt = QDateTime::fromString(b, Qt::ISODateWithMs);
            if (dt.isValid())
                before = dt.toMSecsSinceEpoch();
            else
                r.fail(QStringLiteral("before"), QStringLiteral("must be an ISO-8601 time or epoch milliseconds"));
        }
    }
    r.check();

    const qint64 now = MarketFeed::nowMs();
    const qint64 step = timeframeMs(tf);
    // Far-off times mean "before everything" or "now"; clamping keeps the arithmetic in range.
    if (before)
        before = std::clamp<qint64>(*before, PricePath::kEpochMs, now + step);
    // The symbol index is valid here because check has already refused unknown ids.
    PricePath &path = m_feed.path(symbol);
    const qint64 oldest = path.historyStart(tf, now);
    // Only closed bars: the bar in progress arrives on the ohlc topic.
    qint64 end = alignDown(now, step);
    // end becomes the first bar boundary after before-1. With 1m bars, before at 10:03:30 gives
    // 10:04 and before exactly at 10:03:00 gives 10:03. It never passes the last closed boundary.
    if (before)
        end = std::min(end, alignDown(*before - 1, step) + step);
    // start is at most limit steps back from end and never earlier than the history start. For
    // example, 1h bars with end 12:00 and limit 3 give start 09:00.
    const qint64 start = std::max(oldest, end - step * limit);
    // end can fall to or below start when before lies before the available history; no bars are
    // fetched then.
    const QList<Bar> bars = end > start ? path.bars(tf, start, end) : QList<Bar>();
    QJsonArray data;
    for (const Bar &b : bars) {
        data.append(QJsonObject{{QStringLiteral("Timestamp"), iso(b.ts)},
                                {QStringLiteral("Open"), path.round(b.o)},
                                {QStringLiteral("High"), path.round(b.h)},
                                {QStringLiteral("Low"), path.round(b.l)},
                                {QStringLiteral("Close"), path.round(b.c)},
                                {QStringLiteral("Volume"), b.v}});
    }
    // has_more holds while the first bar returned is later than the history start. Passing
    // oldest_timestamp as the next before sets end to that bar's time, which pages further back.
    QJsonObject meta{{QStringLiteral("has_more"), !bars.isEmpty() && bars.first().ts > oldest},
                     {QStringLiteral("oldest_timestamp"), bars.isEmpty() ? QJsonValue() : QJsonValue(iso(bars.first().ts))},
                     {QStringLiteral("symbol"), m_catalog.at(symbol).code},
                     {QStringLiteral("symbol_id"), symbolId},
                     {QStringLiteral("timeframe"), QLatin1String(timeframeCode(tf))},
                     {QStringLiteral("count"), data.size()}};
    return HttpReply::envelope(QJsonObject{{QStringLiteral("data"), data}, {QStringLiteral("meta"), meta}});
}

void BrokerApi::registerRoutes(ApiRouter &router)
{
    const QString get = QStringLiteral("GET");
    const QString post = QStringLiteral("POST");
    const QString put = QStringLiteral("PUT");
    const QString del = QStringLiteral("DELETE");

    // --- auth -------------------------------------------------------------------------------
    router.add(post, QStringLiteral("/app/auth/login"), [this](const HttpExchange &ex, const RouteParams &) { return login(ex); });
    // requireSession runs first, so an invalid or expired token gets 401 instead of a silent
    // logout.
    router.add(post, QStringLiteral("/app/acc/auth/logout"), [this](const HttpExchange &ex, const RouteParams &) {
        requireSession(ex);
        m_engine.logout(ex.bearerToken());
        return HttpReply::envelope(QJsonObject{{QStringLiteral("logged_out"), true}});
    });
    router.add(get, QStringLiteral("/app/auth/me"), [this](const HttpExchange &ex, const RouteParams &) {
        const auto s = requireSession(ex);
        // The session's account is rendered with the same accountJson used by every other account
        // route.
        return HttpReply::envelope(m_engine.accountJson(*m_engine.account(s.accountId)));
    });

    // --- accounts ---------------------------------------------------------------------------
    router.add(get, QStringLiteral("/app/acc/account"), [this](const HttpExchange &ex, const RouteParams &) {
        const auto s = requireSession(ex);
        // The list covers every account of the session's holder, 10 per page by default.
        const auto [page, perPage] = paging(ex, 10);
        const QList<AccountRecord> all = m_engine.accountsOfClient(m_engine.account(s.accountId)->clientId);
        QJsonArray items;
        // The holder's accounts are sliced by page: page 2 with per_page 10 starts at index 10. A
        // page past the end gives empty items but still reports the totals.
        for (qsizetype i = qsizetype(page - 1) * perPage; i < all.size() && items.size() < perPage; ++i)
            items.append(m_engine.accountJson(all.at(i)));
        const int total = int(all.size());
        // last_page is total divided by per_page, rounded up, and at least 1. For example, 23
        // accounts at 10 per page give 3, and none give 1.
        return HttpReply::envelope(QJsonObject{{QStringLiteral("items"), items},
                                               {QStringLiteral("meta"), QJsonObject{{QStringLiteral("total"), total},
                                                                                    {QStringLiteral("page"), page},
                                                                                    {QStringLiteral("per_page"), perPage},
                                                                                    {QStringLiteral("last_page"), std::max(1, (total + perPage - 1) / perPage)}}}});
    });
    router.add(post, QStringLiteral("/app/acc/account"), [this](const HttpExchange &ex, const RouteParams &) {
        const auto s = requireSession(ex);
        // Opening a live account needs a master session, and the new account joins the session's
        // holder.
        requireTrading(s);
        const QJsonObject body = ex.jsonBody();
        // Money reaches a live account only through staff.
        if (!isStaff(s) && body.contains(QStringLiteral("balance")) && FieldReader(body).optNumber(QStringLiteral("balance")).value_or(0) != 0)
            throw ApiError(403, QStringLiteral("INSUFFICIENT_PERMISSIONS"), QStringLiteral("A live account opens empty; deposits to live accounts are made by the broker's staff"));
        // The false flag here, and true on the demo route, separates live from demo creation.
        const AccountRecord created = m_engine.createAccount(body, false, m_engine.account(s.accountId)->clientId);
        HttpReply reply = HttpReply::envelope(m_engine.accountJson(created));
        // A creation answers 201 instead of the envelope's status.
        reply.status = 201;
        return reply;
    });
    router.add(post, QStringLiteral("/app/acc/accounts-demo"), [this](const HttpExchange &ex, const RouteParams &) {
        // Offered on the sign-in screen too: a token is optional and only links the new
        // account to the same holder.
        qint64 clientId = 0;
        // A token that is sent must be valid and carry a master login; without a token, clientId 0
        // is passed to the engine.
        if (!ex.bearerToken().isEmpty()) {
            const auto s = requireSession(ex);
            requireTrading(s);
            clientId = m_engine.account(s.accountId)->clientId;
        }
        const qint64 now = MarketFeed::nowMs();
        const QString address = ex.remoteAddress().toString();
        // The quota is checked before creation but recorded only after createAccount returns.
        // Refused or failed requests therefore do not use up the address's quota.
        if (m_signups.count(address, now) >= kMaxSignupsPerWindow)
            throw ApiError(429, QStringLiteral("TOO_MANY_REQUESTS"), QStringLiteral("Too many demo accounts opened from this address; try again in 10 minutes"));
        const AccountRecord created = m_engine.createAccount(ex.jsonBody(), true, clientId);
        m_signups.record(address, now);
        HttpReply reply = HttpReply::envelope(m_engine.accountJson(created));
        reply.status = 201;
        return reply;
    });
    router.add(get, QStringLiteral("/app/acc/accounts-find"), [this](const HttpExchange &ex, const RouteParams &) {
        // Any valid session may search, but only within its own holder.
        const auto s = requireSession(ex);
        FieldReader r(queryObject(ex));
        const qint64 login = r.integer(QStringLiteral("login"));
        r.check();
        const AccountRecord *a = m_engine.accountByLogin(login);
        // An account of another holder gets the same 404 as an unknown login.
        if (!a || a->clientId != m_engine.account(s.accountId)->clientId)
            throw ApiError(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No account with login %1").arg(login));
        return HttpReply::envelope(m_engine.accountJson(*a));
    });
    router.add(get, QStringLiteral("/app/acc/account/{id}"), [this](const HttpExchange &ex, const RouteParams &p) {
        // Reading one account is open to any session of the same holder, investor sessions
        // included.
        const qint64 id = holderAccount(requireSession(ex), p.value(QStringLiteral("id")));
        return HttpReply::envelope(m_engine.accountJson(*m_engine.account(id)));
    });
    router.add(put, QStringLiteral("/app/acc/account/{id}"), [this](const HttpExchange &ex, const RouteParams &p) {
        // Changes go through changeableAccount: the session's own account, or any existing account
        // for staff.
        const qint64 id = changeableAccount(requireSession(ex), p.value(QStringLiteral("id")));
        return HttpReply::envelope(m_engine.accountJson(m_engine.updateAccount(id, ex.jsonBody())));
    });
    router.add(del, QStringLiteral("/app/acc/account/{id}"), [this](const HttpExchange &ex, const RouteParams &p) {
        // Deleting its own (empty) account ends the session too.
        const qint64 id = changeableAccount(requireSession(ex), p.value(QStringLiteral("id")));
        m_engine.deleteAccount(id);
        return HttpReply::envelope(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("deleted"), true}});
    });
    // Maps each URL suffix to the movement type passed to moveMoney; assign-credit posts the type
    // credit.
    const QList<QPair<QString, QString>> moneyOps = {{QStringLiteral("deposit"), QStringLiteral("deposit")},
                                                     {QStringLiteral("withdraw"), QStringLiteral("withdraw")},
                                                     {QStringLiteral("assign-credit"), QStringLiteral("credit")}};
    for (const auto &[path, type] : moneyOps) {
        // Copied into the capture: clang 14 cannot capture a structured binding.
        router.add(post, QStringLiteral("/app/acc/account/{id}/") + path, [this, type = type](const HttpExchange &ex, const RouteParams &p) {
            const auto s = requireSession(ex);
            const qint64 id = changeableAccount(s, p.value(QStringLiteral("id")));
            // Non-staff may move money only on demo accounts, while staff may on any account;
            // changeableAccount has already checked the target.
            if (!m_engine.account(id)->demo && !isStaff(s))
                throw ApiError(403, QStringLiteral("INSUFFICIENT_PERMISSIONS"), QStringLiteral("Deposits, withdrawals and credit on live accounts are made by the broker's staff"));
            FieldReader r(ex.jsonBody());
            // amount is required; comment is optional and at most 200 characters.
            const double amount = r.number(QStringLiteral("amount"));
            const QString comment = r.optText(QStringLiteral("comment"), 200).value_or(QString());
            r.check();
            return HttpReply::envelope(m_engine.moveMoney(id, type, amount, comment));
        });
    }
    router.add(get, QStringLiteral("/app/acc/account/{id}/movements"), [this](const HttpExchange &ex, const RouteParams &p) {
        // Movements are readable for any account of the same holder and are paged 10 per page by
        // default.
        const qint64 id = holderAccount(requireSession(ex), p.value(QStringLiteral("id")));
        const auto [page, perPage] = paging(ex, 10);
        return HttpReply::envelope(m_engine.movements(id, page, perPage));
    });

    // --- trading groups and spreads ----------------------------------------------------------
    router.add(get, QStringLiteral("/app/acc/trading-groups-demos"), [this](const HttpExchange &, const RouteParams &) {
        // This route needs no session and lists only demo groups, sorted by id for a stable order.
        QJsonArray out;
        QList<TradingGroup> groups = m_engine.groups();
        std::sort(groups.begin(), groups.end(), [](const TradingGroup &a, const TradingGroup &b) { return a.id < b.id; });
        for (const TradingGroup &g : groups) {
            if (g.demo)
                out.append(m_engine.groupJson(g));
        }
        return HttpReply::envelope(out);
    });
    router.add(get, QStringLiteral("/app/acc/trading-groups"), [this](const HttpExchange &ex, const RouteParams &) {
        // All groups, demo and live, sorted by id, with their count in meta.
        requireSession(ex);
        QJsonArray out;
        QList<TradingGroup> groups = m_engine.groups();
        std::sort(groups.begin(), groups.end(), [](const TradingGroup &a, const TradingGroup &b) { return a.id < b.id; });
        for (const TradingGroup &g : groups)
            out.append(m_engine.groupJson(g));
        return HttpReply::envelope(QJsonObject{{QStringLiteral("data"), out},
                                               {QStringLiteral("meta"), QJsonObject{{QStringLiteral("total"), out.size()}}}});
    });
    router.add(get, QStringLiteral("/app/acc/trading-groups/tree"), [this](const HttpExchange &ex, const RouteParams &) {
        requireSession(ex);
        // The two roots are fixed, Demo first and Live second. Each group becomes a childless leaf
        // keyed "group-<id>" under the root that matches its demo flag.
        QJsonArray demo;
        QJsonArray live;
        QList<TradingGroup> groups = m_engine.groups();
        std::sort(groups.begin(), groups.end(), [](const TradingGroup &a, const TradingGroup &b) { return a.id < b.id; });
        for (const TradingGroup &g : groups) {
            const QJsonObject node{{QStringLiteral("key"), QStringLiteral("group-%1").arg(g.id)},
                                   {QStringLiteral("label"), g.name},
                                   {QStringLiteral("data"), m_engine.groupJson(g)},
                                   {QStringLiteral("children"), QJsonArray()}};
            (g.demo ? demo : live).append(node);
        }
        return HttpReply::envelope(QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("demo")}, {QStringLiteral("label"), QStringLiteral("Demo")}, {QStringLiteral("children"), demo}},
                                              QJsonObject{{QStringLiteral("key"), QStringLiteral("live")}, {QStringLiteral("label"), QStringLiteral("Live")}, {QStringLiteral("children"), live}}});
    });
    // Requires the manager role and a master login, the same two conditions that isStaff tests.
    auto requireManager = [this](const HttpExchange &ex) {
        const auto s = requireSession(ex);
        if (!m_engine.account(s.accountId)->roles.contains(QStringLiteral("manager")) || s.loggedWith != QLatin1String("master"))
            throw ApiError(403, QStringLiteral("INSUFFICIENT_PERMISSIONS"), QStringLiteral("Only managers can change trading groups"));
    };
    router.add(post, QStringLiteral("/app/acc/trading-groups"), [this, requireManager](const HttpExchange &ex, const RouteParams &) {
        requireManager(ex);
        // 0 is passed where the PUT route passes the group id from the path; the reply is 201.
        HttpReply reply = HttpReply::envelope(m_engine.groupJson(m_engine.saveGroup(0, ex.jsonBody())));
        reply.status = 201;
        return reply;
    });
    router.add(put, QStringLiteral("/app/acc/priv/trading-groups/{id}"), [this, requireManager](const HttpExchange &ex, const RouteParams &p) {
        requireManager(ex);
        // The group id comes from the path and is narrowed to int for saveGroup.
        return HttpReply::envelope(m_engine.groupJson(m_engine.saveGroup(int(parseId(p.value(QStringLiteral("id")), "group id")), ex.jsonBody())));
    });
    router.add(get, QStringLiteral("/app/acc/spreads"), [this](const HttpExchange &ex, const RouteParams &) {
        // Spreads are chosen for the session's own account.
        return HttpReply::envelope(m_engine.spreadsFor(requireSession(ex).accountId));
    });

    // --- market data --------------------------------------------------------------------------
    router.add(get, QStringLiteral("/app/md/symbols"), [this](const HttpExchange &ex, const RouteParams &) {
        requireSession(ex);
        // search matches code, displayName or description as a case-insensitive substring.
        // category must match as a whole, case-insensitively. An empty filter matches everything.
        const QString search = ex.queryValue(QStringLiteral("search")).trimmed();
        const QString category = ex.queryValue(QStringLiteral("category")).trimmed();
        QJsonArray out;
        for (const SymbolDef &s : m_catalog.symbols()) {
            if (!search.isEmpty() && !s.code.contains(search, Qt::CaseInsensitive) && !s.displayName.contains(search, Qt::CaseInsensitive)
                && !s.description.contains(search, Qt::CaseInsensitive))
                continue;
            if (!category.isEmpty() && s.category.compare(category, Qt::CaseInsensitive) != 0)
                continue;
            out.append(QJsonObject{{QStringLiteral("id"), s.id},
                                   {QStringLiteral("code"), s.code},
                                   {QStringLiteral("displayName"), s.displayName},
                                   {QStringLiteral("description"), s.description},
                                   {QStringLiteral("category"), s.category},
                                   {QStringLiteral("baseCurrency"), s.baseCurrency},
                                   {QStringLiteral("quoteCurrency"), s.quoteCurrency},
                                   {QStringLiteral("digits"), s.digits},
                                   {QStringLiteral("tickSize"), s.tickSize},
                                   {QStringLiteral("contractSize"), s.contractSize},
                                   {QStringLiteral("volumeMin"), s.volumeMin},
                                   {QStringLiteral("volumeMax"), s.volumeMax},
                                   {QStringLiteral("volumeStep"), s.volumeStep},
                                   {QStringLiteral("maxLeverage"), s.maxLeverage},
                                   {QStringLiteral("swapLong"), s.swapLong},
                                   {QStringLiteral("swapShort"), s.swapShort},
                                   {QStringLiteral("enabled"), true}});
        }
        // All matches are sent as a single page, so per_page equals the count and last_page is 1.
        return HttpReply::envelope(QJsonObject{{QStringLiteral("data"), out},
                                               {QStringLiteral("meta"), QJsonObject{{QStringLiteral("total"), out.size()},
                                                                                    {QStringLiteral("page"), 1},
                                                                                    {QStringLiteral("per_page"), out.size()},
                                                                                    {QStringLiteral("last_page"), 1}}}});
    });
    // The explicit return type is needed because the body only throws, so no return type could be
    // deduced. The session check still runs first: invalid tokens get 401 and valid ones 403.
    router.add(put, QStringLiteral("/app/md/symbols/{id}"), [this](const HttpExchange &ex, const RouteParams &) -> HttpReply {
        requireSession(ex);
        throw ApiError(403, QStringLiteral("INSUFFICIENT_PERMISSIONS"), QStringLiteral("The symbol table is managed by the broker"));
    });
    router.add(get, QStringLiteral("/app/md/groups/tree"), [this](const HttpExchange &ex, const RouteParams &) {
        requireSession(ex);
        QJsonArray roots;
        QHash<QString, int> index;
        // Categories become roots in the order they first appear. QJsonArray holds values, so each
        // root is copied out, its children are extended, and the root is written back.
        for (const SymbolDef &s : m_catalog.symbols()) {
            if (!index.contains(s.category)) {
                index.insert(s.category, int(roots.size()));
                roots.append(QJsonObject{{QStringLiteral("key"), s.category}, {QStringLiteral("label"), s.category}, {QStringLiteral("children"), QJsonArray()}});
            }
            QJsonObject root = roots.at(index.value(s.category)).toObject();
            QJsonArray children = root.value(QStringLiteral("children")).toArray();
            children.append(QJsonObject{{QStringLiteral("key"), s.code}, {QStringLiteral("label"), s.displayName}, {QStringLiteral("data"), QJsonObject{{QStringLiteral("id"), s.id}}}});
            root.insert(QStringLiteral("children"), children);
            roots.replace(index.value(s.category), root);
        }
        return HttpReply::envelope(roots);
    });
    router.add(get, QStringLiteral("/app/md/candles/snapshot"), [this](const HttpExchange &ex, const RouteParams &) { return candles(ex); });

    // --- trading ----------------------------------------------------------------------------
    router.add(post, QStringLiteral("/app/te/trading/orders"), [this](const HttpExchange &ex, const RouteParams &) {
        // account_id in the body must equal the session's account. The whole body, including that
        // field, then goes to placeOrder.
        const auto s = requireSession(ex);
        requireTrading(s);
        const QJsonObject body = ex.jsonBody();
        FieldReader r(body);
        const qint64 accountId = r.integer(QStringLiteral("account_id"));
        r.check();
        if (accountId != s.accountId)
            throw ApiError(403, QStringLiteral("INSUFFICIENT_PERMISSIONS"), QStringLiteral("This session cannot trade on account %1").arg(accountId));
        return HttpReply::envelope(m_engine.placeOrder(s.accountId, body));
    });
    router.add(get, QStringLiteral("/app/te/accounts/{id}/positions"), [this](const HttpExchange &ex, const RouteParams &p) {
        // Open positions are shown only for the session's own account.
        const qint64 id = ownAccount(requireSession(ex), p.value(QStringLiteral("id")));
        return HttpReply::envelope(QJsonObject{{QStringLiteral("positions"), m_engine.openPositions(id)}});
    });
    router.add(get, QStringLiteral("/app/te/accounts/{id}/positions/history"), [this](const HttpExchange &ex, const RouteParams &p) {
        const qint64 id = ownAccount(requireSession(ex), p.value(QStringLiteral("id")));
        // The raw query map goes to the engine, which handles any history filters.
        return HttpReply::envelope(m_engine.history(id, ex.query()));
    });
    // The path names no account, so the engine receives the session's account together with the
    // position id. An absent qty is passed on as an empty optional.
    router.add(post, QStringLiteral("/app/te/trading/positions/{positionId}/close"), [this](const HttpExchange &ex, const RouteParams &p) {
        const auto s = requireSession(ex);
        requireTrading(s);
        const qint64 positionId = parseId(p.value(QStringLiteral("positionId")), "position id");
        FieldReader r(ex.jsonBody());
        const std::optional<double> qty = r.optNumber(QStringLiteral("qty"));
        r.check();
        return HttpReply::envelope(m_engine.closePosition(s.accountId, positionId, qty));
    });
    router.add(post, QStringLiteral("/app/te/accounts/{accountId}/positions/{positionId}/sltp"), [this](const HttpExchange &ex, const RouteParams &p) {
        const auto s = requireSession(ex);
        requireTrading(s);
        // Both ids in the path are checked: the account must be the session's own, and the
        // position id must be positive.
        const qint64 id = ownAccount(s, p.value(QStringLiteral("accountId")));
        const qint64 positionId = parseId(p.value(QStringLiteral("positionId")), "position id");
        return HttpReply::envelope(m_engine.updateSlTp(id, positionId, ex.jsonBody()));
    });
    // The terminal names the account by its login in the order lists; the id is accepted too.
    const auto ordersOf = [this](const HttpExchange &ex) {
        const auto s = requireSession(ex);
        // account_id is optional. When present, it may be either the login or the id of the
        // session's own account. The session's account id is returned in both cases.
        if (ex.hasQuery(QStringLiteral("account_id"))) {
            const qint64 value = parseId(ex.queryValue(QStringLiteral("account_id")), "account_id");
            const AccountRecord *own = m_engine.account(s.accountId);
            if (value != own->login && value != own->id)
                throw ApiError(403, QStringLiteral("INSUFFICIENT_PERMISSIONS"), QStringLiteral("This session cannot access account %1").arg(value));
        }
        return s.accountId;
    };
    router.add(get, QStringLiteral("/app/te/orders/pending"), [this, ordersOf](const HttpExchange &ex, const RouteParams &) {
        return HttpReply::envelope(QJsonObject{{QStringLiteral("orders"), m_engine.pendingOrders(ordersOf(ex))}});
    });
    router.add(get, QStringLiteral("/app/te/orders"), [this, ordersOf](const HttpExchange &ex, const RouteParams &) {
        const qint64 account = ordersOf(ex);
        std::optional<QString> clientOrderId;
        if (ex.hasQuery(QStringLiteral("client_order_id")))
            clientOrderId = ex.queryValue(QStringLiteral("client_order_id")).left(64);
        int limit = 200;
        if (ex.hasQuery(QStringLiteral("limit")))
            limit = int(std::clamp<qint64>(parseId(ex.queryValue(QStringLiteral("limit")), "limit"), 1, 1000));
        return HttpReply::envelope(QJsonObject{{QStringLiteral("orders"), m_engine.orders(account, clientOrderId, limit)}});
    });
    router.add(put, QStringLiteral("/app/te/orders/pending/{id}"), [this](const HttpExchange &ex, const RouteParams &p) {
        const auto s = requireSession(ex);
        requireTrading(s);
        // Pending orders are changed only on the session's account, and only from a master
        // session.
        return HttpReply::envelope(m_engine.modifyPending(s.accountId, parseId(p.value(QStringLiteral("id")), "order id"), ex.jsonBody()));
    });
    router.add(del, QStringLiteral("/app/te/orders/pending/{id}"), [this](const HttpExchange &ex, const RouteParams &p) {
        const auto s = requireSession(ex);
        requireTrading(s);
        // Cancelling follows the same rule: the session's account, from a master session.
        return HttpReply::envelope(m_engine.cancelPending(s.accountId, parseId(p.value(QStringLiteral("id")), "order id")));
    });
}
