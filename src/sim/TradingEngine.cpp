/*
 * Runs the simulated trading book: it loads groups, accounts, sessions, open positions and pending
 * orders from the database into in-memory maps, prices each symbol per account with the group's
 * spread markup, and values positions in the account currency. Order placement validates, then
 * fills market orders at once or parks pending ones in m_pending and the per-symbol index
 * m_pendingBySymbol. Feed ticks fire stop loss, take profit and pending triggers, and a one-second
 * housekeeping timer runs stop-out and the nightly financing rollover. Every state change is
 * written to the database inside a transaction first, and the in-memory copies are updated only
 * after the commit. Changes are announced through the orderEvent, positionEvent and tradeEvent
 * signals.
 */
#include "sim/TradingEngine.h"

#include "sim/ApiError.h"
#include "sim/FieldReader.h"
#include "sim/SimCrypto.h"
#include "sim/SimDatabase.h"
#include "sim/SimLog.h"
#include "sim/SymbolCatalog.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

#include <cmath>

namespace {

// Formats epoch milliseconds as an ISO 8601 UTC string with milliseconds, the form used for
// created_at and updated_at in order JSON.
QString isoMs(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

double money(double v)
{
    return std::round(v * 100.0) / 100.0;
}

// Rounds to six decimals, used for percentages, price changes and point values.
double round6(double v)
{
    return std::round(v * 1e6) / 1e6;
}

// An empty optional becomes JSON null, so absent levels show as null rather than as 0.
QJsonValue opt(const std::optional<double> &v)
{
    return v ? QJsonValue(*v) : QJsonValue();
}

// A null QString binds as SQL NULL; text columns here are NOT NULL.
QString text(const QString &s)
{
    // Maps a null string to an empty one so the NOT NULL text columns accept it.
    return s.isNull() ? QStringLiteral("") : s;
}

QVariant optVar(const std::optional<double> &v)
{
    // The empty case is a null QVariant that still carries the double type, so it binds as SQL
    // NULL in a REAL column.
    return v ? QVariant(*v) : QVariant(QMetaType::fromType<double>());
}

std::optional<double> optFrom(const QVariant &v)
{
    // Reverses optVar: a NULL column reads back as an empty optional, not as 0.
    return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
}

// Indexed by the order type code 0 to 3. placeOrder rejects any other type, so orderJson and the
// log lines can index this array directly.
const char *const kTypeNames[] = {"market", "limit", "stop", "stop_limit"};

// The rollover hour in UTC, turned into an offset from midnight in rollover().
constexpr qint64 kRolloverHourUtc = 22;
// Margin level in percent below which housekeeping closes positions; for example, equity 400
// against margin 1000 gives 40, which triggers a stop out.
constexpr double kStopOutLevel = 50.0;
// Limit on pending orders per account, counted across m_pending when a new pending order is
// placed.
constexpr int kMaxPendingPerAccount = 200;

} // namespace

// The engine holds references to the database, catalog and feed, so all three must outlive it.
TradingEngine::TradingEngine(SimDatabase &db, const SymbolCatalog &catalog, MarketFeed &feed, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_catalog(catalog)
    , m_feed(feed)
{
    // Every feed tick drives trigger processing in onTick.
    connect(&m_feed, &MarketFeed::ticked, this, &TradingEngine::onTick);
    // The timer is only started at the end of load(), so housekeeping never runs before the maps
    // are filled.
    connect(&m_housekeeping, &QTimer::timeout, this, &TradingEngine::housekeeping);
}

// Rebuilds all in-memory state from the database. It can be called again, because every map is
// cleared first.
void TradingEngine::load()
{
    m_accounts.clear();
    m_groups.clear();
    m_positions.clear();
    m_pending.clear();
    m_pendingBySymbol.clear();
    m_sessions.clear();
    // Stores the hash of a random 16-byte hex value under decoy_hash, only when no value is stored
    // yet.
    if (m_db.meta(QStringLiteral("decoy_hash")).isEmpty())
        m_db.setMeta(QStringLiteral("decoy_hash"), SimCrypto::hashPassword(SimCrypto::randomHex(16)));
    // Symbol codes in the database let history sort by code.
    m_db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS symbol_codes (id INTEGER PRIMARY KEY, code TEXT NOT NULL)"));
    // The temporary table is emptied and refilled from the catalog on each load, so history
    // sorting always matches the current symbol codes.
    m_db.exec(QStringLiteral("DELETE FROM symbol_codes"));
    for (const SymbolDef &s : m_catalog.symbols())
        m_db.exec(QStringLiteral("INSERT INTO symbol_codes(id, code) VALUES(?, ?)"), {s.id, s.code});

    // The spreads column holds JSON text; an unparsable value yields an empty array, which leaves
    // prices() without a markup for that group.
    QSqlQuery g = m_db.exec(QStringLiteral("SELECT id, name, description, is_demo, currency, max_leverage, commission_per_lot, spreads, parent_id, created_at FROM trading_groups"));
    while (g.next()) {
        TradingGroup t;
        t.id = g.value(0).toInt();
        t.name = g.value(1).toString();
        t.description = g.value(2).toString();
        t.demo = g.value(3).toInt() != 0;
        t.currency = g.value(4).toString();
        t.maxLeverage = g.value(5).toInt();
        t.commissionPerLot = g.value(6).toDouble();
        t.spreads = QJsonDocument::fromJson(g.value(7).toString().toUtf8()).array();
        t.parentId = g.value(8).toInt();
        t.createdAt = g.value(9).toLongLong();
        m_groups.insert(t.id, t);
    }
    // Soft-deleted accounts stay out of memory, so account() cannot find them and their requests
    // see no account.
    QSqlQuery a = m_db.exec(QStringLiteral("SELECT * FROM accounts WHERE deleted_at IS NULL"));
    while (a.next()) {
        const AccountRecord rec = readAccount(a);
        m_accounts.insert(rec.id, rec);
    }
    QSqlQuery s = m_db.exec(QStringLiteral("SELECT token_digest, account_id, logged_with, created_at FROM sessions"));
    while (s.next())
        m_sessions.insert(s.value(0).toString(), Session{s.value(1).toLongLong(), s.value(2).toString(), s.value(3).toLongLong()});
    QSqlQuery p = m_db.exec(QStringLiteral("SELECT id, account_id, symbol_id, side, qty, entry_avg, opened_at, sl, tp, financing, fees, order_id, comment FROM positions WHERE status = 'open'"));
    while (p.next()) {
        Position pos;
        pos.id = p.value(0).toLongLong();
        pos.accountId = p.value(1).toLongLong();
        pos.symbol = m_catalog.indexOfId(p.value(2).toInt());
        pos.side = p.value(3).toInt();
        pos.qty = p.value(4).toDouble();
        pos.entry = p.value(5).toDouble();
        pos.openedAt = p.value(6).toLongLong();
        pos.sl = optFrom(p.value(7));
        pos.tp = optFrom(p.value(8));
        pos.financing = p.value(9).toDouble();
        pos.fees = p.value(10).toDouble();
        pos.orderId = p.value(11).toLongLong();
        pos.comment = p.value(12).toString();
        // indexOfId gives a negative index for a symbol no longer in the catalog; such positions
        // stay in the database but are never valued or triggered.
        if (pos.symbol >= 0)
            m_positions.insert(pos.id, pos);
    }
    // Both pending and triggered stop-limit orders are live and go back into the pending maps.
    QSqlQuery o = m_db.exec(QStringLiteral("SELECT ") + kOrderColumns + QStringLiteral(" FROM orders WHERE status IN ('pending', 'triggered')"));
    while (o.next()) {
        const Order ord = orderFromRow(o);
        if (ord.symbol >= 0)
            addPending(ord);
    }
    // On a fresh database the rollover clock starts now, so the first housekeeping round charges
    // no past nights.
    if (m_db.meta(QStringLiteral("last_rollover")).isEmpty())
        m_db.setMeta(QStringLiteral("last_rollover"), QString::number(MarketFeed::nowMs()));
    // Housekeeping runs once per second from here on.
    m_housekeeping.start(1000);
}

// --- prices and money --------------------------------------------------------------------

TradingEngine::Prices TradingEngine::prices(qint64 accountId, int symbol)
{
    // Starts from the raw feed quote and adds the account group's markup for this symbol, if it
    // has one.
    const Tick t = m_feed.quote(symbol);
    const SymbolDef &def = m_catalog.at(symbol);
    double markup = 0;
    double balance = 0.5;
    const AccountRecord *a = account(accountId);
    if (const TradingGroup *g = a ? group(a->groupId) : nullptr) {
        // The group's spreads array is scanned in full, so if a symbol is listed more than once,
        // the last entry wins.
        for (const QJsonValue &v : g->spreads) {
            const QJsonObject s = v.toObject();
            if (s.value(QStringLiteral("symbol")).toString() == def.code) {
                markup = s.value(QStringLiteral("spread_real_points")).toDouble();
                // spread_balance is a percentage, defaulting to 50, of the total spread placed
                // below mid on the bid side.
                balance = s.value(QStringLiteral("spread_balance")).toDouble(50) / 100.0;
            }
        }
    }
    // Same arithmetic as the terminal's quote pipeline, so what the user sees is what fills.
    const double total = t.spreadPoints + markup;
    // Without a markup the split is always even, whatever the balance says. Example: 10 feed
    // points plus 5 markup is 15 points; with a pip size of 0.0001 that is 0.0015, and a balance
    // of 80 puts the bid 0.0012 below mid and the ask 0.0003 above it.
    const double share = markup > 0 ? balance : 0.5;
    const double raw = total * SymbolCatalog::pipSize(def.code);
    PricePath &path = m_feed.path(symbol);
    Prices p;
    p.mid = t.mid;
    p.spreadPoints = total;
    // A total of zero or less falls back to the feed's own bid and ask instead of building prices
    // around mid.
    if (total > 0) {
        p.bid = path.round(t.mid - raw * share);
        p.ask = path.round(t.mid + raw * (1 - share));
    } else {
        p.bid = t.bid;
        p.ask = t.ask;
    }
    return p;
}

// Gives the value of one unit of the currency in USD, using a direct XXXUSD pair or the inverse of
// a USDXXX pair. An unknown currency, or a zero USDXXX mid, falls back to 1.0. For example, EURUSD
// at 1.10 gives 1.10, and USDJPY at 150 gives 1/150.
double TradingEngine::usdRate(const QString &currency)
{
    if (currency.isEmpty() || currency == QLatin1String("USD"))
        return 1.0;
    int idx = m_catalog.indexOfCode(currency + QStringLiteral("USD"));
    if (idx >= 0)
        return m_feed.quote(idx).mid;
    idx = m_catalog.indexOfCode(QStringLiteral("USD") + currency);
    if (idx >= 0) {
        const double mid = m_feed.quote(idx).mid;
        return mid > 0 ? 1.0 / mid : 1.0;
    }
    return 1.0;
}

// Converts through USD: amount × rate(from) / rate(to). For example, 1000 JPY into a EUR account
// is 1000 × (1/150) / 1.10, about 6.06. Without an account, the target currency is USD.
double TradingEngine::toAccount(qint64 accountId, double amount, const QString &currency)
{
    const AccountRecord *a = account(accountId);
    const QString target = a ? a->currency : QStringLiteral("USD");
    if (currency == target)
        return amount;
    return amount * usdRate(currency) / usdRate(target);
}

// Margin is notional value over leverage, converted to the account currency.
double TradingEngine::marginFor(qint64 accountId, int symbol, double qty, double price)
{
    const SymbolDef &def = m_catalog.at(symbol);
    const AccountRecord *a = account(accountId);
    // The effective leverage is the lowest of the account's (100 without an account), the symbol's
    // maximum and the group's maximum.
    double leverage = std::min<double>(a ? a->leverage : 100, def.maxLeverage);
    if (const TradingGroup *g = a ? group(a->groupId) : nullptr)
        leverage = std::min<double>(leverage, g->maxLeverage);
    // std::max keeps a zero or negative leverage from dividing by zero. Example: 0.5 lots × 100000
    // × 1.10 = 55000 in quote currency, which is 550 at leverage 100.
    return toAccount(accountId, qty * def.contractSize * price, def.quoteCurrency) / std::max(1.0, leverage);
}

// Marks a long position at the bid and a short at the ask, the prices it would close at, so the
// floating figures equal what a close would realise.
TradingEngine::Valuation TradingEngine::value(const Position &p)
{
    const SymbolDef &def = m_catalog.at(p.symbol);
    const Prices px = prices(p.accountId, p.symbol);
    Valuation v;
    v.mark = p.side == 1 ? px.bid : px.ask;
    // diff is signed so that profit is positive for either side.
    const double diff = p.side == 1 ? v.mark - p.entry : p.entry - v.mark;
    v.pnl = money(toAccount(p.accountId, diff * p.qty * def.contractSize, def.quoteCurrency));
    v.pnlPct = p.entry > 0 ? round6(diff / p.entry * 100) : 0;
    // Net adds the accrued financing and fees, which are stored as signed amounts (costs are
    // negative), to the price P&L.
    v.net = money(v.pnl + p.financing + p.fees);
    // Margin is taken at the entry price, not the mark, so it stays fixed while the position is
    // open.
    v.margin = money(marginFor(p.accountId, p.symbol, p.qty, p.entry));
    v.exposure = money(toAccount(p.accountId, p.qty * def.contractSize * v.mark, def.quoteCurrency));
    return v;
}

// --- records -----------------------------------------------------------------------------

QJsonObject TradingEngine::positionJson(const Position &p)
{
    const SymbolDef &def = m_catalog.at(p.symbol);
    const Valuation v = value(p);
    // point_value / contract_size is the money one unit of price moves per lot; lot_size
    // carries the real contract size.
    const double pointValue = round6(toAccount(p.accountId, def.contractSize, def.quoteCurrency));
    return QJsonObject{{QStringLiteral("position_id"), p.id},
                       {QStringLiteral("ticket"), p.id},
                       {QStringLiteral("account_id"), p.accountId},
                       {QStringLiteral("order_id"), p.orderId},
                       {QStringLiteral("symbol"), def.code},
                       {QStringLiteral("symbol_id"), def.id},
                       {QStringLiteral("side"), p.side},
                       {QStringLiteral("qty"), p.qty},
                       {QStringLiteral("volume"), p.qty},
                       {QStringLiteral("entry_avg"), p.entry},
                       {QStringLiteral("opened_at"), p.openedAt},
                       {QStringLiteral("sl"), opt(p.sl)},
                       {QStringLiteral("tp"), opt(p.tp)},
                       {QStringLiteral("financing_accrued"), money(p.financing)},
                       {QStringLiteral("fees_accrued"), money(p.fees)},
                       {QStringLiteral("status"), QStringLiteral("open")},
                       // No current_price/pnl here: a record carrying them is shown as is, while
                       // the live figures come every 250 ms on positions:pnl.
                       {QStringLiteral("margin"), v.margin},
                       {QStringLiteral("point_value"), pointValue},
                       {QStringLiteral("contract_size"), 1},
                       {QStringLiteral("lot_size"), def.contractSize},
                       {QStringLiteral("comment"), p.comment}};
}

// Builds JSON from a positions row read by column name, so any query that selects the named
// columns works, including the SELECT * and p.* queries here.
QJsonObject TradingEngine::closedPositionJson(const QSqlQuery &q) const
{
    const int idx = m_catalog.indexOfId(q.value(QStringLiteral("symbol_id")).toInt());
    // A symbol missing from the catalog leaves the code empty, but the row is still returned.
    const QString code = idx >= 0 ? m_catalog.at(idx).code : QString();
    const double realized = q.value(QStringLiteral("realized_pnl")).toDouble();
    const double financing = q.value(QStringLiteral("financing")).toDouble();
    const double fees = q.value(QStringLiteral("fees")).toDouble();
    return QJsonObject{{QStringLiteral("position_id"), q.value(QStringLiteral("id")).toLongLong()},
                       {QStringLiteral("ticket"), q.value(QStringLiteral("id")).toLongLong()},
                       {QStringLiteral("account_id"), q.value(QStringLiteral("account_id")).toLongLong()},
                       {QStringLiteral("order_id"), q.value(QStringLiteral("order_id")).isNull() ? QJsonValue() : QJsonValue(q.value(QStringLiteral("order_id")).toLongLong())},
                       {QStringLiteral("symbol"), code},
                       {QStringLiteral("symbol_id"), q.value(QStringLiteral("symbol_id")).toInt()},
                       {QStringLiteral("side"), q.value(QStringLiteral("side")).toInt()},
                       {QStringLiteral("qty"), q.value(QStringLiteral("qty")).toDouble()},
                       {QStringLiteral("volume"), q.value(QStringLiteral("qty")).toDouble()},
                       {QStringLiteral("entry_avg"), q.value(QStringLiteral("entry_avg")).toDouble()},
                       {QStringLiteral("exit_avg"), q.value(QStringLiteral("exit_avg")).toDouble()},
                       {QStringLiteral("opened_at"), q.value(QStringLiteral("opened_at")).toLongLong()},
                       {QStringLiteral("closed_at"), q.value(QStringLiteral("closed_at")).toLongLong()},
                       {QStringLiteral("sl"), q.value(QStringLiteral("sl")).isNull() ? QJsonValue() : QJsonValue(q.value(QStringLiteral("sl")).toDouble())},
                       {QStringLiteral("tp"), q.value(QStringLiteral("tp")).isNull() ? QJsonValue() : QJsonValue(q.value(QStringLiteral("tp")).toDouble())},
                       {QStringLiteral("financing_accrued"), financing},
                       {QStringLiteral("fees_accrued"), fees},
                       {QStringLiteral("realized_pnl"), realized},
                       {QStringLiteral("net_pnl"), money(realized + financing + fees)},
                       {QStringLiteral("close_comment"), q.value(QStringLiteral("close_comment")).toString()},
                       {QStringLiteral("comment"), q.value(QStringLiteral("comment")).toString()},
                       {QStringLiteral("status"), QStringLiteral("closed")}};
}

// Requires o.symbol to be a valid catalog index and o.type to be 0 to 3; callers filter on the
// symbol index before calling.
QJsonObject TradingEngine::orderJson(const Order &o) const
{
    const SymbolDef &def = m_catalog.at(o.symbol);
    return QJsonObject{{QStringLiteral("id"), o.id},
                       {QStringLiteral("order_id"), o.id},
                       {QStringLiteral("account_id"), o.accountId},
                       {QStringLiteral("symbol"), def.displayName},
                       {QStringLiteral("symbol_code"), def.code},
                       {QStringLiteral("symbol_id"), def.id},
                       {QStringLiteral("side"), o.side == 0 ? QStringLiteral("buy") : QStringLiteral("sell")},
                       {QStringLiteral("type"), QLatin1String(kTypeNames[o.type])},
                       {QStringLiteral("qty"), o.qty},
                       {QStringLiteral("limit_price"), opt(o.limitPrice)},
                       {QStringLiteral("stop_price"), opt(o.stopPrice)},
                       {QStringLiteral("stop_loss"), opt(o.stopLoss)},
                       {QStringLiteral("take_profit"), opt(o.takeProfit)},
                       {QStringLiteral("status"), o.status},
                       {QStringLiteral("reason"), o.reason.isEmpty() ? QJsonValue() : QJsonValue(o.reason)},
                       {QStringLiteral("client_order_id"), o.clientOrderId.isEmpty() ? QJsonValue() : QJsonValue(o.clientOrderId)},
                       {QStringLiteral("comment"), o.comment},
                       {QStringLiteral("fill_price"), opt(o.fillPrice)},
                       {QStringLiteral("position_id"), o.positionId ? QJsonValue(o.positionId) : QJsonValue()},
                       {QStringLiteral("created_at"), isoMs(o.createdAt)},
                       {QStringLiteral("updated_at"), isoMs(o.updatedAt)}};
}

// Inserts when the id is 0 and takes the new row id; otherwise it rewrites every column. updatedAt
// is refreshed on every save.
void TradingEngine::saveOrder(Order &o)
{
    o.updatedAt = MarketFeed::nowMs();
    // The value order must match the column lists of both the INSERT and the UPDATE statements
    // below.
    const QVariantList values = {o.accountId, m_catalog.at(o.symbol).id, o.side, o.type, o.qty, optVar(o.limitPrice), optVar(o.stopPrice),
                                 optVar(o.stopLoss), optVar(o.takeProfit), o.status, o.reason.isEmpty() ? QVariant() : QVariant(o.reason),
                                 o.clientOrderId.isEmpty() ? QVariant() : QVariant(o.clientOrderId), text(o.comment), o.triggered ? 1 : 0,
                                 optVar(o.fillPrice), o.positionId ? QVariant(o.positionId) : QVariant(), o.createdAt, o.updatedAt};
    if (o.id == 0) {
        QSqlQuery q = m_db.exec(QStringLiteral("INSERT INTO orders(account_id, symbol_id, side, type, qty, limit_price, stop_price, stop_loss, take_profit, status, reason, client_order_id, comment, triggered, fill_price, position_id, created_at, updated_at)"
                                               " VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                                values);
        // From here on, the order's id is the database row id, which the pending maps use as their
        // key.
        o.id = q.lastInsertId().toLongLong();
    } else {
        QVariantList v = values;
        // The id binds last, for the WHERE clause.
        v.append(o.id);
        m_db.exec(QStringLiteral("UPDATE orders SET account_id=?, symbol_id=?, side=?, type=?, qty=?, limit_price=?, stop_price=?, stop_loss=?, take_profit=?, status=?, reason=?, client_order_id=?, comment=?, triggered=?, fill_price=?, position_id=?, created_at=?, updated_at=? WHERE id=?"),
                  v);
    }
}

// --- validation ----------------------------------------------------------------------------

QString TradingEngine::volumeProblem(int symbol, double qty) const
{
    // Returns an empty string when the volume is acceptable, otherwise a message for the client.
    const SymbolDef &s = m_catalog.at(symbol);
    // The 1e-9 tolerance keeps a value such as 0.01 typed by a user from failing a 0.01 minimum
    // through rounding.
    if (qty < s.volumeMin - 1e-9)
        return QStringLiteral("Invalid volume: the minimum for %1 is %2").arg(s.code).arg(s.volumeMin);
    if (qty > s.volumeMax + 1e-9)
        return QStringLiteral("Invalid volume: the maximum for %1 is %2").arg(s.code).arg(s.volumeMax);
    const double steps = qty / s.volumeStep;
    // The volume must be a whole number of steps within 1e-6. With a step of 0.01, 0.15 gives 15
    // steps and passes, while 0.155 gives 15.5 and fails.
    if (std::fabs(steps - std::round(steps)) > 1e-6)
        return QStringLiteral("Invalid volume: %1 moves in steps of %2").arg(s.code).arg(s.volumeStep);
    return {};
}

// A stop loss must sit on the losing side of the reference price and a take profit on the winning
// side. A missing level is not checked.
std::optional<QString> TradingEngine::validateStops(int side, const Prices &px, std::optional<double> sl, std::optional<double> tp) const
{
    // side: 1 buy, 2 sell (position coding); a buy is closed at the bid, a sell at the ask.
    const double ref = side == 1 ? px.bid : px.ask;
    // A zero or negative level is always invalid.
    if (sl && (*sl <= 0 || (side == 1 ? *sl >= ref : *sl <= ref)))
        return QStringLiteral("Invalid stop loss %1: it must be %2 the current %3 %4")
            .arg(*sl).arg(side == 1 ? QStringLiteral("below") : QStringLiteral("above"), side == 1 ? QStringLiteral("bid") : QStringLiteral("ask")).arg(ref);
    if (tp && (*tp <= 0 || (side == 1 ? *tp <= ref : *tp >= ref)))
        return QStringLiteral("Invalid take profit %1: it must be %2 the current %3 %4")
            .arg(*tp).arg(side == 1 ? QStringLiteral("above") : QStringLiteral("below"), side == 1 ? QStringLiteral("bid") : QStringLiteral("ask")).arg(ref);
    return std::nullopt;
}

// Checks that a pending price is on the side where the order cannot fill immediately: a buy limit
// below the ask, a sell limit above the bid, a buy stop above the ask, a sell stop below the bid.
std::optional<QString> TradingEngine::pendingPriceProblem(const Order &o, const Prices &px) const
{
    const bool buy = o.side == 0;
    if (o.type == 1 && o.limitPrice) {
        if (*o.limitPrice <= 0 || (buy ? *o.limitPrice >= px.ask : *o.limitPrice <= px.bid))
            return QStringLiteral("Invalid price: a %1 limit must be %2 the current %3 %4")
                .arg(buy ? QStringLiteral("buy") : QStringLiteral("sell"), buy ? QStringLiteral("below") : QStringLiteral("above"),
                     buy ? QStringLiteral("ask") : QStringLiteral("bid"))
                .arg(buy ? px.ask : px.bid);
    }
    // Once a stop-limit has triggered, its stop price is no longer checked, because the market has
    // already passed it.
    if ((o.type == 2 || o.type == 3) && o.stopPrice && !o.triggered) {
        if (*o.stopPrice <= 0 || (buy ? *o.stopPrice <= px.ask : *o.stopPrice >= px.bid))
            return QStringLiteral("Invalid price: a %1 stop must be %2 the current %3 %4")
                .arg(buy ? QStringLiteral("buy") : QStringLiteral("sell"), buy ? QStringLiteral("above") : QStringLiteral("below"),
                     buy ? QStringLiteral("ask") : QStringLiteral("bid"))
                .arg(buy ? px.ask : px.bid);
    }
    // For a stop-limit, the limit price only has to be positive; it may lie on either side of the
    // market.
    if (o.type == 3 && o.limitPrice && *o.limitPrice <= 0)
        return QStringLiteral("Invalid price: the limit price must be positive");
    return std::nullopt;
}

// --- orders ---------------------------------------------------------------------------------

void TradingEngine::addPending(const Order &o)
{
    m_pending.insert(o.id, o);
    m_pendingBySymbol[o.symbol].insert(o.id);
}

void TradingEngine::removePending(qint64 orderId)
{
    // Ids that are not pending are ignored, so rejecting a market order that was never pending is
    // harmless.
    auto it = m_pending.find(orderId);
    if (it == m_pending.end())
        return;
    auto bySymbol = m_pendingBySymbol.find(it->symbol);
    if (bySymbol != m_pendingBySymbol.end()) {
        bySymbol->remove(orderId);
        // Empty per-symbol sets are erased, so onTick's lookup stays empty for symbols without
        // orders.
        if (bySymbol->isEmpty())
            m_pendingBySymbol.erase(bySymbol);
    }
    m_pending.erase(it);
}

// The column order here defines the row indices that orderFromRow reads; the two must change
// together.
const QString TradingEngine::kOrderColumns = QStringLiteral(
    "id, account_id, symbol_id, side, type, qty, limit_price, stop_price, stop_loss, take_profit, status, reason, client_order_id, comment, "
    "triggered, fill_price, position_id, created_at, updated_at");

TradingEngine::Order TradingEngine::orderFromRow(const QSqlQuery &row) const
{
    Order o;
    o.id = row.value(0).toLongLong();
    o.accountId = row.value(1).toLongLong();
    // An unknown symbol gives a negative index, which callers test before using the order.
    o.symbol = m_catalog.indexOfId(row.value(2).toInt());
    o.side = row.value(3).toInt();
    o.type = row.value(4).toInt();
    o.qty = row.value(5).toDouble();
    o.limitPrice = optFrom(row.value(6));
    o.stopPrice = optFrom(row.value(7));
    o.stopLoss = optFrom(row.value(8));
    o.takeProfit = optFrom(row.value(9));
    o.status = row.value(10).toString();
    o.reason = row.value(11).toString();
    o.clientOrderId = row.value(12).toString();
    o.comment = row.value(13).toString();
    o.triggered = row.value(14).toInt() != 0;
    o.fillPrice = optFrom(row.value(15));
    // A NULL position_id reads as 0, which orderJson shows as null.
    o.positionId = row.value(16).toLongLong();
    o.createdAt = row.value(17).toLongLong();
    o.updatedAt = row.value(18).toLongLong();
    return o;
}

// Newest orders come first, up to the limit. Rows whose symbol has left the catalog are dropped,
// so fewer than limit may be returned.
QJsonArray TradingEngine::orders(qint64 accountId, const std::optional<QString> &clientOrderId, int limit) const
{
    QString sql = QStringLiteral("SELECT ") + kOrderColumns + QStringLiteral(" FROM orders WHERE account_id = ?");
    QVariantList binds{accountId};
    if (clientOrderId) {
        sql += QStringLiteral(" AND client_order_id = ?");
        binds << *clientOrderId;
    }
    sql += QStringLiteral(" ORDER BY id DESC LIMIT ?");
    binds << limit;
    QSqlQuery rows = m_db.exec(sql, binds);
    QJsonArray out;
    while (rows.next()) {
        const Order o = orderFromRow(rows);
        if (o.symbol >= 0)
            out.append(orderJson(o));
    }
    return out;
}

// Idempotent on client_order_id: a repeated id returns the stored order, marked duplicate, without
// placing anything. Otherwise the request is validated, rejected with a stored reason, filled at
// market, or stored as pending.
QJsonObject TradingEngine::placeOrder(qint64 accountId, const QJsonObject &request)
{
    FieldReader r(request);
    const std::optional<QString> clientOrderId = r.optText(QStringLiteral("client_order_id"), 64);
    // The client order id is checked on its own first, so the duplicate lookup runs only on an
    // acceptable value.
    r.check();
    if (clientOrderId) {
        QSqlQuery q = m_db.exec(QStringLiteral("SELECT id FROM orders WHERE account_id = ? AND client_order_id = ?"), {accountId, *clientOrderId});
        if (q.next()) {
            // A repeat of a request already handled: answer the original outcome again.
            QSqlQuery row = m_db.exec(QStringLiteral("SELECT ") + kOrderColumns + QStringLiteral(" FROM orders WHERE id = ?"), {q.value(0)});
            // The id was just found in the same table, so this row exists.
            row.next();
            const Order o = orderFromRow(row);
            QJsonObject out = orderJson(o);
            out.insert(QStringLiteral("duplicate"), true);
            return out;
        }
    }

    Order o;
    o.accountId = accountId;
    const qint64 symbolId = r.integer(QStringLiteral("symbol_id"));
    o.symbol = m_catalog.indexOfId(int(symbolId));
    // The symbol is flagged only when the field was sent; a missing field is left to FieldReader's
    // own handling.
    if (r.has(QStringLiteral("symbol_id")) && o.symbol < 0)
        r.fail(QStringLiteral("symbol_id"), QStringLiteral("unknown symbol %1").arg(symbolId));
    o.side = int(r.integer(QStringLiteral("side")));
    if (o.side != 0 && o.side != 1)
        r.fail(QStringLiteral("side"), QStringLiteral("must be 0 (buy) or 1 (sell)"));
    o.type = int(r.integer(QStringLiteral("type")));
    if (o.type < 0 || o.type > 3)
        r.fail(QStringLiteral("type"), QStringLiteral("must be 0 (market), 1 (limit), 2 (stop) or 3 (stop limit)"));
    const qint64 tif = r.optInteger(QStringLiteral("tif")).value_or(0);
    if (tif < 0 || tif > 3)
        r.fail(QStringLiteral("tif"), QStringLiteral("must be 0 to 3"));
    o.qty = r.number(QStringLiteral("qty"));
    if (r.has(QStringLiteral("qty")) && o.qty <= 0)
        r.fail(QStringLiteral("qty"), QStringLiteral("must be positive"));
    o.limitPrice = r.optNumber(QStringLiteral("limit_price"));
    o.stopPrice = r.optNumber(QStringLiteral("stop_price"));
    o.stopLoss = r.optNumber(QStringLiteral("stop_loss"));
    o.takeProfit = r.optNumber(QStringLiteral("take_profit"));
    o.comment = r.optText(QStringLiteral("comment"), 64).value_or(QString());
    // Limit and stop-limit orders need a limit price, and stop and stop-limit orders need a stop
    // price; the later code dereferences these without further checks.
    if ((o.type == 1 || o.type == 3) && !o.limitPrice)
        r.fail(QStringLiteral("limit_price"), QStringLiteral("is required for this order type"));
    if ((o.type == 2 || o.type == 3) && !o.stopPrice)
        r.fail(QStringLiteral("stop_price"), QStringLiteral("is required for this order type"));
    r.check();
    // Prices that do not belong to the type are dropped, so a market order sent with a limit price
    // stores neither price.
    if (o.type == 0) {
        o.limitPrice.reset();
        o.stopPrice.reset();
    } else if (o.type == 1) {
        o.stopPrice.reset();
    } else if (o.type == 2) {
        o.limitPrice.reset();
    }

    o.clientOrderId = clientOrderId.value_or(QString());
    o.createdAt = MarketFeed::nowMs();
    o.status = QStringLiteral("pending");
    // One price snapshot is used for every check and for the market fill.
    const Prices px = prices(accountId, o.symbol);

    QString problem = volumeProblem(o.symbol, o.qty);
    // Market orders skip the pending price and margin checks here; fillOrder checks margin for
    // them at the fill price.
    if (problem.isEmpty() && o.type != 0)
        problem = pendingPriceProblem(o, px).value_or(QString());
    if (problem.isEmpty() && o.type != 0) {
        int open = 0;
        for (const Order &other : std::as_const(m_pending))
            open += other.accountId == accountId ? 1 : 0;
        // Too many pending orders throws an API error and stores nothing, unlike the validation
        // problems below, which store a rejected order.
        if (open >= kMaxPendingPerAccount)
            throw ApiError(422, QStringLiteral("TOO_MANY_PENDING_ORDERS"),
                           QStringLiteral("An account may hold at most %1 pending orders; cancel some first").arg(kMaxPendingPerAccount));
        // Checked again at the fill; here it stops orders the account could never carry.
        const double trigger = o.type == 2 ? *o.stopPrice : *o.limitPrice;
        const double needed = marginFor(accountId, o.symbol, o.qty, trigger);
        const double free = metrics(accountId).value(QStringLiteral("free_margin")).toDouble();
        if (needed > free)
            problem = QStringLiteral("Not enough free margin: %1 needed, %2 free").arg(needed, 0, 'f', 2).arg(free, 0, 'f', 2);
    }
    if (problem.isEmpty()) {
        // Stops are checked against the price the position would open at.
        Prices ref = px;
        if (o.type != 0) {
            const double trigger = o.type == 2 ? *o.stopPrice : *o.limitPrice;
            // For a pending order both bid and ask are set to the trigger, so stops are checked
            // against the expected entry rather than the current market.
            ref.bid = trigger;
            ref.ask = trigger;
        }
        // The order side is mapped to position coding here (0 buy → 1, 1 sell → 2).
        problem = validateStops(o.side == 0 ? 1 : 2, ref, o.stopLoss, o.takeProfit).value_or(QString());
    }
    if (!problem.isEmpty()) {
        // Rejections are saved with a reason, so a retry with the same client_order_id returns
        // this rejection as a duplicate.
        rejectOrder(o, problem);
        return orderJson(o);
    }
    if (o.type == 0) {
        // A buy fills at the ask and a sell at the bid.
        fillOrder(o, o.side == 0 ? px.ask : px.bid);
        return orderJson(o);
    }
    // Saving first gives the order its id, which addPending needs as the map key.
    saveOrder(o);
    addPending(o);
    qCInfo(lcSim) << "Pending" << kTypeNames[o.type] << "order" << o.id << "for account" << accountId;
    emit orderEvent(accountId, orderJson(o));
    return orderJson(o);
}

// Marks the order rejected, stores it (inserting it if new), and drops it from the pending maps if
// it was there.
void TradingEngine::rejectOrder(Order &o, const QString &reason)
{
    o.status = QStringLiteral("rejected");
    o.reason = reason;
    saveOrder(o);
    removePending(o.id);
    qCInfo(lcSim) << "Rejected order" << o.id << "of account" << o.accountId << ":" << reason;
    emit orderEvent(o.accountId, orderJson(o));
}

// Shared by market fills and by pending orders that fire in onTick.
void TradingEngine::fillOrder(Order &o, double price)
{
    // Margin is checked at fill time, as a real book would.
    const QJsonObject m = metrics(o.accountId);
    const double needed = marginFor(o.accountId, o.symbol, o.qty, price);
    const AccountRecord *a = account(o.accountId);
    const TradingGroup *g = a ? group(a->groupId) : nullptr;
    const double commission = (g ? g->commissionPerLot : 0) * o.qty;
    // The opening commission is taken out of free margin before the comparison, because it is
    // charged at once as position fees.
    if (m.value(QStringLiteral("free_margin")).toDouble() - commission < needed) {
        rejectOrder(o, QStringLiteral("Not enough free margin: %1 needed, %2 free")
                           .arg(needed, 0, 'f', 2)
                           .arg(m.value(QStringLiteral("free_margin")).toDouble(), 0, 'f', 2));
        return;
    }
    // The order update, the position insert and the link back to the position commit together or
    // not at all.
    m_db.begin();
    try {
        o.status = QStringLiteral("filled");
        o.fillPrice = price;
        saveOrder(o);
        const Position p = openPosition(o, price);
        o.positionId = p.id;
        // The second save stores position_id, known only once openPosition has inserted the row.
        saveOrder(o);
        m_db.commit();
        // The in-memory maps change only after the commit succeeds.
        removePending(o.id);
        m_positions.insert(p.id, p);
    } catch (...) {
        m_db.rollback();
        // After a rollback the exception goes back to the caller; onTick logs it, and the order
        // stays pending in memory.
        throw;
    }
    // Reads the position back from the map for the events; it was inserted just above.
    const Position &p = m_positions[o.positionId];
    qCInfo(lcSim) << "Filled order" << o.id << "into position" << p.id << "at" << price;
    emit orderEvent(o.accountId, orderJson(o));
    emit positionEvent(o.accountId, QStringLiteral("position.opened"), positionJson(p));
    emit tradeEvent(o.accountId, QJsonObject{{QStringLiteral("trade_id"), QStringLiteral("%1-open").arg(p.id)},
                                             {QStringLiteral("order_id"), o.id},
                                             {QStringLiteral("position_id"), p.id},
                                             {QStringLiteral("symbol"), m_catalog.at(o.symbol).code},
                                             {QStringLiteral("side"), o.side == 0 ? QStringLiteral("buy") : QStringLiteral("sell")},
                                             {QStringLiteral("qty"), o.qty},
                                             {QStringLiteral("price"), price},
                                             {QStringLiteral("commission"), money(-commission)},
                                             {QStringLiteral("kind"), QStringLiteral("open")},
                                             {QStringLiteral("ts"), MarketFeed::nowMs()}});
}

// Inserts the open position row with the order's stops and comment; the caller must already hold a
// database transaction.
TradingEngine::Position TradingEngine::openPosition(const Order &o, double price)
{
    Position p;
    p.accountId = o.accountId;
    p.symbol = o.symbol;
    // Converts order side coding (0 buy, 1 sell) to position coding (1 buy, 2 sell).
    p.side = o.side == 0 ? 1 : 2;
    p.qty = o.qty;
    p.entry = price;
    p.openedAt = MarketFeed::nowMs();
    p.sl = o.stopLoss;
    p.tp = o.takeProfit;
    const AccountRecord *a = account(o.accountId);
    const TradingGroup *g = a ? group(a->groupId) : nullptr;
    // The opening commission is booked as negative fees right away, so the position starts with a
    // negative net.
    p.fees = money(-(g ? g->commissionPerLot : 0) * o.qty);
    p.orderId = o.id;
    p.comment = o.comment;
    QSqlQuery q = m_db.exec(QStringLiteral("INSERT INTO positions(account_id, symbol_id, side, qty, entry_avg, opened_at, sl, tp, financing, fees, status, order_id, comment)"
                                           " VALUES(?,?,?,?,?,?,?,?,0,?,'open',?,?)"),
                            {p.accountId, m_catalog.at(p.symbol).id, p.side, p.qty, p.entry, p.openedAt, optVar(p.sl), optVar(p.tp), p.fees, p.orderId, text(p.comment)});
    p.id = q.lastInsertId().toLongLong();
    return p;
}

// Positions are listed in ascending id order, that is, oldest first.
QJsonArray TradingEngine::openPositions(qint64 accountId)
{
    QList<qint64> ids;
    for (const Position &p : std::as_const(m_positions)) {
        if (p.accountId == accountId)
            ids.append(p.id);
    }
    std::sort(ids.begin(), ids.end());
    QJsonArray out;
    for (qint64 id : ids)
        out.append(positionJson(m_positions[id]));
    return out;
}

// Closes the whole position, or part of it when qty is given, at the current closing price, as a
// client request.
QJsonObject TradingEngine::closePosition(qint64 accountId, qint64 positionId, std::optional<double> qty)
{
    auto it = m_positions.find(positionId);
    if (it == m_positions.end() || it->accountId != accountId)
        throw ApiError(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Position %1 not found or already closed").arg(positionId));
    Position &p = *it;
    double closeQty = qty.value_or(p.qty);
    // Volumes down to 1e-9 above the position size count as the full size.
    if (closeQty <= 0 || closeQty > p.qty + 1e-9)
        throw ApiError(422, QStringLiteral("VALIDATION_ERROR"), QStringLiteral("Close volume must be above 0 and at most %1").arg(p.qty));
    if (closeQty < p.qty - 1e-9) {
        const QString problem = volumeProblem(p.symbol, closeQty);
        // In a partial close, both the closed part and the remainder must meet the symbol's volume
        // rules. Example: closing 0.3 of 1.0 checks 0.3 and 0.7 against the minimum and the step.
        if (!problem.isEmpty() || !volumeProblem(p.symbol, p.qty - closeQty).isEmpty())
            throw ApiError(422, QStringLiteral("VALIDATION_ERROR"), problem.isEmpty() ? QStringLiteral("The remaining volume would be below the minimum") : problem);
    } else {
        // A close volume within 1e-9 of the whole is snapped to the exact size, so finishClose
        // takes the full-close path.
        closeQty = p.qty;
    }
    const Prices px = prices(accountId, p.symbol);
    return finishClose(p, closeQty, p.side == 1 ? px.bid : px.ask, QStringLiteral("client"));
}

// Realises P&L on qty at price, credits the account balance, and either closes the row or splits
// it into a closed row plus a smaller open one. Callers pass the side's closing price.
QJsonObject TradingEngine::finishClose(Position &p, double qty, double price, const QString &comment)
{
    const SymbolDef &def = m_catalog.at(p.symbol);
    const AccountRecord *a = account(p.accountId);
    const TradingGroup *g = a ? group(a->groupId) : nullptr;
    // Accrued fees and financing are shared out by the fraction closed.
    const double share = qty / p.qty;
    const double diff = p.side == 1 ? price - p.entry : p.entry - price;
    const double realized = money(toAccount(p.accountId, diff * qty * def.contractSize, def.quoteCurrency));
    // The closed part carries its share of the fees plus the closing commission. Example: closing
    // 0.4 of 1 lot with accrued fees of -7 and 7 per lot gives -2.8 - 2.8 = -5.6, leaving -4.2 on
    // the rest.
    const double fees = money(p.fees * share - (g ? g->commissionPerLot : 0) * qty);
    const double financing = money(p.financing * share);
    const qint64 now = MarketFeed::nowMs();
    const bool full = qty >= p.qty - 1e-9;
    const qint64 accountId = p.accountId;
    const qint64 positionId = p.id;
    // Starts as the position's own id and becomes the new closed row on a partial close; it is
    // used for the trade id and for reading the closed record back.
    qint64 closedRowId = p.id;

    // Takes a copy, so the stored balance is not changed until after the commit.
    const AccountRecord acc = m_accounts.value(accountId);
    const double newBalance = money(acc.balance + realized + fees + financing);
    Position rest = p;
    if (!full) {
        // The remaining volume is rounded to 8 decimals to stop floating drift across repeated
        // partial closes.
        rest.qty = std::round((p.qty - qty) * 1e8) / 1e8;
        rest.fees = money(p.fees * (1 - share));
        rest.financing = money(p.financing * (1 - share));
    }
    m_db.begin();
    try {
        if (full) {
            m_db.exec(QStringLiteral("UPDATE positions SET status='closed', exit_avg=?, closed_at=?, realized_pnl=?, close_comment=?, fees=?, financing=? WHERE id=?"),
                      {price, now, realized, comment, fees, financing, p.id});
        } else {
            // A partial close writes a separate closed row with the closed volume and its shares
            // of the costs, then shrinks the original row.
            QSqlQuery q = m_db.exec(QStringLiteral("INSERT INTO positions(account_id, symbol_id, side, qty, entry_avg, opened_at, sl, tp, financing, fees, status, exit_avg, closed_at, realized_pnl, close_comment, order_id, comment)"
                                                   " VALUES(?,?,?,?,?,?,?,?,?,?,'closed',?,?,?,?,?,?)"),
                                    {p.accountId, def.id, p.side, qty, p.entry, p.openedAt, optVar(p.sl), optVar(p.tp), financing, fees, price, now,
                                     realized, comment, p.orderId, QStringLiteral("partial close of #%1").arg(p.id)});
            closedRowId = q.lastInsertId().toLongLong();
            m_db.exec(QStringLiteral("UPDATE positions SET qty=?, fees=?, financing=? WHERE id=?"), {rest.qty, rest.fees, rest.financing, p.id});
        }
        // The balance write and the account movement are in the same transaction as the position
        // change.
        writeBalance(accountId, newBalance, acc.credit);
        addMovement(accountId, QStringLiteral("trade"), realized + fees + financing, newBalance, acc.credit, QStringLiteral("Closed position #%1").arg(positionId), now);
        m_db.commit();
    } catch (...) {
        m_db.rollback();
        throw;
    }
    // Memory follows only what was stored.
    m_accounts[accountId].balance = newBalance;
    if (!full)
        p = rest;
    QSqlQuery row = m_db.exec(QStringLiteral("SELECT * FROM positions WHERE id = ?"), {closedRowId});
    row.next();
    const QJsonObject closed = closedPositionJson(row);
    qCInfo(lcSim) << (full ? "Closed" : "Partially closed") << "position" << positionId << "at" << price << "(" << comment << ")";
    // The trade id combines the position id and the closed row id, so each partial close gets its
    // own id. The side is the opposite of the position's, because closing a buy is a sell.
    emit tradeEvent(accountId, QJsonObject{{QStringLiteral("trade_id"), QStringLiteral("%1-close-%2").arg(positionId).arg(closedRowId)},
                                           {QStringLiteral("order_id"), p.orderId},
                                           {QStringLiteral("position_id"), positionId},
                                           {QStringLiteral("symbol"), def.code},
                                           {QStringLiteral("side"), p.side == 1 ? QStringLiteral("sell") : QStringLiteral("buy")},
                                           {QStringLiteral("qty"), qty},
                                           {QStringLiteral("price"), price},
                                           {QStringLiteral("realized_pnl"), realized},
                                           {QStringLiteral("kind"), QStringLiteral("close")},
                                           {QStringLiteral("ts"), now}});
    if (full) {
        // The position must be removed only after its last use above, because p refers to the map
        // entry.
        m_positions.remove(positionId);
        emit positionEvent(accountId, QStringLiteral("position.closed"), closed);
        return closed;
    }
    const QJsonObject remaining = positionJson(p);
    emit positionEvent(accountId, QStringLiteral("position.partiallyClosed"), remaining);
    return QJsonObject{{QStringLiteral("closed"), closed}, {QStringLiteral("position"), remaining}};
}

// Changes a position's stop loss and take profit; each level can be kept, set or removed.
QJsonObject TradingEngine::updateSlTp(qint64 accountId, qint64 positionId, const QJsonObject &body)
{
    auto it = m_positions.find(positionId);
    if (it == m_positions.end() || it->accountId != accountId)
        throw ApiError(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Position %1 not found or already closed").arg(positionId));
    Position &p = *it;
    FieldReader r(body);
    // Absent keeps the level; null, "" or 0 removes it.
    auto level = [&](const QString &key, std::optional<double> current) -> std::optional<double> {
        if (!body.contains(key))
            return current;
        const QJsonValue v = body.value(key);
        if (v.isNull() || (v.isString() && v.toString().trimmed().isEmpty()))
            return std::nullopt;
        const std::optional<double> d = r.optNumber(key);
        return d && *d == 0 ? std::nullopt : d;
    };
    const std::optional<double> sl = level(QStringLiteral("stop_loss"), p.sl);
    const std::optional<double> tp = level(QStringLiteral("take_profit"), p.tp);
    r.check();
    const Prices px = prices(accountId, p.symbol);
    // Only levels that actually change are validated, so a level the price has already passed does
    // not block editing the other one.
    if (const auto problem = validateStops(p.side, px, sl != p.sl ? sl : std::nullopt, tp != p.tp ? tp : std::nullopt))
        throw ApiError(422, QStringLiteral("VALIDATION_ERROR"), *problem);
    // Writing the row before the in-memory change keeps memory in step with the database.
    m_db.exec(QStringLiteral("UPDATE positions SET sl=?, tp=? WHERE id=?"), {optVar(sl), optVar(tp), p.id});
    p.sl = sl;
    p.tp = tp;
    const QJsonObject json = positionJson(p);
    emit positionEvent(accountId, QStringLiteral("position.updated"), json);
    return json;
}

// Pending orders are listed newest first, the reverse of openPositions.
QJsonArray TradingEngine::pendingOrders(qint64 accountId)
{
    QList<qint64> ids;
    for (const Order &o : std::as_const(m_pending)) {
        if (o.accountId == accountId)
            ids.append(o.id);
    }
    std::sort(ids.begin(), ids.end(), std::greater<>());
    QJsonArray out;
    for (qint64 id : ids)
        out.append(orderJson(m_pending[id]));
    return out;
}

// Edits run on a copy, which replaces the stored order only after every check and the save have
// passed.
QJsonObject TradingEngine::modifyPending(qint64 accountId, qint64 orderId, const QJsonObject &body)
{
    auto it = m_pending.find(orderId);
    if (it == m_pending.end() || it->accountId != accountId)
        throw ApiError(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Pending order %1 not found").arg(orderId));
    Order changed = *it;
    FieldReader r(body);
    if (auto v = r.optNumber(QStringLiteral("limit_price"))) {
        if (changed.type != 1 && changed.type != 3)
            r.fail(QStringLiteral("limit_price"), QStringLiteral("this order has no limit price"));
        changed.limitPrice = v;
    }
    if (auto v = r.optNumber(QStringLiteral("stop_price"))) {
        if (changed.type != 2 && changed.type != 3)
            r.fail(QStringLiteral("stop_price"), QStringLiteral("this order has no stop price"));
        else if (changed.triggered && (!changed.stopPrice || std::fabs(*v - *changed.stopPrice) > 1e-9))
            // The terminal sends both prices back; only a real change of a spent stop is refused.
            r.fail(QStringLiteral("stop_price"), QStringLiteral("the stop has already triggered"));
        changed.stopPrice = v;
    }
    // A key that is present replaces the level with whatever optNumber returns for it; an absent
    // key keeps the level.
    if (body.contains(QStringLiteral("stop_loss")))
        changed.stopLoss = r.optNumber(QStringLiteral("stop_loss"));
    if (body.contains(QStringLiteral("take_profit")))
        changed.takeProfit = r.optNumber(QStringLiteral("take_profit"));
    if (auto v = r.optNumber(QStringLiteral("qty")))
        changed.qty = *v;
    r.check();
    const Prices px = prices(accountId, changed.symbol);
    QString problem = volumeProblem(changed.symbol, changed.qty);
    if (problem.isEmpty())
        problem = pendingPriceProblem(changed, px).value_or(QString());
    if (problem.isEmpty()) {
        // The same rule as at placement: stops against the price the position would open at.
        Prices ref = px;
        // Stop orders use the stop price and the other types use the limit price as the expected
        // entry, the same rule as placeOrder.
        const std::optional<double> trigger = changed.type == 2 ? changed.stopPrice : changed.limitPrice;
        if (trigger)
            ref.bid = ref.ask = *trigger;
        problem = validateStops(changed.side == 0 ? 1 : 2, ref, changed.stopLoss, changed.takeProfit).value_or(QString());
    }
    if (!problem.isEmpty())
        throw ApiError(422, QStringLiteral("VALIDATION_ERROR"), problem);
    saveOrder(changed);
    *it = changed;
    emit orderEvent(accountId, orderJson(*it));
    return orderJson(*it);
}

// Stores the order as cancelled, then drops it from both pending maps.
QJsonObject TradingEngine::cancelPending(qint64 accountId, qint64 orderId)
{
    auto it = m_pending.find(orderId);
    if (it == m_pending.end() || it->accountId != accountId)
        throw ApiError(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Pending order %1 not found").arg(orderId));
    Order o = *it;
    o.status = QStringLiteral("cancelled");
    o.reason = QStringLiteral("cancelled by client");
    saveOrder(o);
    removePending(orderId);
    emit orderEvent(accountId, orderJson(o));
    return orderJson(o);
}

// Pages through the account's closed positions with optional symbol and closing-day filters,
// sorted by a whitelisted column with the id as tie-breaker.
QJsonObject TradingEngine::history(qint64 accountId, const QHash<QString, QString> &query) const
{
    QJsonObject q;
    // The string query parameters go into a JSON object so that FieldReader can apply the same
    // rules as for JSON bodies.
    for (auto it = query.constBegin(); it != query.constEnd(); ++it)
        q.insert(it.key(), it.value());
    FieldReader r(q);
    const qint64 page = r.optInteger(QStringLiteral("page")).value_or(1);
    const qint64 pageSize = r.optInteger(QStringLiteral("page_size")).value_or(50);
    if (page < 1)
        r.fail(QStringLiteral("page"), QStringLiteral("must be 1 or more"));
    if (pageSize < 1 || pageSize > 500)
        r.fail(QStringLiteral("page_size"), QStringLiteral("must be from 1 to 500"));
    // Maps each allowed sort name to its SQL column. Only these fixed strings are placed into the
    // ORDER BY text, because a column name cannot be bound as a parameter.
    static const QHash<QString, QString> sortColumns = {{QStringLiteral("opened_at"), QStringLiteral("p.opened_at")},
                                                        {QStringLiteral("closed_at"), QStringLiteral("p.closed_at")},
                                                        {QStringLiteral("symbol"), QStringLiteral("c.code")},
                                                        {QStringLiteral("ticket"), QStringLiteral("p.id")},
                                                        {QStringLiteral("volume"), QStringLiteral("p.qty")},
                                                        {QStringLiteral("realized_pnl"), QStringLiteral("p.realized_pnl")}};
    const QString sortBy = r.optText(QStringLiteral("sort_by")).value_or(QStringLiteral("opened_at"));
    if (!sortColumns.contains(sortBy))
        r.fail(QStringLiteral("sort_by"), QStringLiteral("must be one of opened_at, closed_at, symbol, ticket, volume, realized_pnl"));
    // The sort order is compared in lower case, so ASC and Desc are accepted.
    const QString sortOrder = r.optText(QStringLiteral("sort_order")).value_or(QStringLiteral("desc")).toLower();
    if (sortOrder != QLatin1String("asc") && sortOrder != QLatin1String("desc"))
        r.fail(QStringLiteral("sort_order"), QStringLiteral("must be asc or desc"));
    const std::optional<qint64> symbolId = r.optInteger(QStringLiteral("symbol_id"));
    auto day = [&](const QString &key, bool end) -> std::optional<qint64> {
        const std::optional<QString> text = r.optText(key, 10);
        if (!text)
            return std::nullopt;
        const QDate d = QDate::fromString(*text, Qt::ISODate);
        if (!d.isValid()) {
            r.fail(key, QStringLiteral("must be a date YYYY-MM-DD"));
            return std::nullopt;
        }
        // Bounds are whole UTC days on the closing time, both inclusive.
        return QDateTime(end ? d.addDays(1) : d, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() - (end ? 1 : 0);
    };
    const std::optional<qint64> from = day(QStringLiteral("from_date"), false);
    const std::optional<qint64> to = day(QStringLiteral("to_date"), true);
    r.check();

    QString where = QStringLiteral(" WHERE p.account_id = ? AND p.status = 'closed'");
    QVariantList binds = {accountId};
    if (symbolId) {
        where += QStringLiteral(" AND p.symbol_id = ?");
        binds << *symbolId;
    }
    if (from) {
        where += QStringLiteral(" AND p.closed_at >= ?");
        binds << *from;
    }
    if (to) {
        where += QStringLiteral(" AND p.closed_at <= ?");
        binds << *to;
    }
    // The join on symbol_codes lets the symbol sort use the code; it is a LEFT JOIN, so rows for
    // unknown symbols still appear.
    const QString fromClause = QStringLiteral(" FROM positions p LEFT JOIN symbol_codes c ON c.id = p.symbol_id");
    // The count uses the same filters without paging.
    const int total = m_db.scalar(QStringLiteral("SELECT COUNT(*)") + fromClause + where, binds).toInt();
    QVariantList pageBinds = binds;
    // The offset is (page - 1) × pageSize; for example, page 3 of 50 skips 100 rows.
    pageBinds << pageSize << (page - 1) * pageSize;
    // The id breaks ties so pages never overlap or skip rows.
    QSqlQuery rows = m_db.exec(QStringLiteral("SELECT p.*") + fromClause + where + QStringLiteral(" ORDER BY ") + sortColumns.value(sortBy) + QLatin1Char(' ') +
                                   sortOrder + QStringLiteral(", p.id ") + sortOrder + QStringLiteral(" LIMIT ? OFFSET ?"),
                               pageBinds);
    QJsonArray positions;
    while (rows.next())
        positions.append(closedPositionJson(rows));
    // A ceiling division: 101 rows at 50 per page give 3 pages, and 0 rows give 0.
    const qint64 totalPages = (total + pageSize - 1) / pageSize;
    return QJsonObject{{QStringLiteral("positions"), positions},
                       {QStringLiteral("pagination"), QJsonObject{{QStringLiteral("page"), page},
                                                                  {QStringLiteral("page_size"), pageSize},
                                                                  {QStringLiteral("total_items"), total},
                                                                  {QStringLiteral("total_pages"), totalPages}}}};
}

// --- live figures ---------------------------------------------------------------------------

QJsonObject TradingEngine::metrics(qint64 accountId)
{
    // An unknown account gives an empty object, so callers reading free_margin from it get 0.
    const AccountRecord *a = account(accountId);
    if (!a)
        return {};
    double floating = 0;
    double margin = 0;
    int open = 0;
    for (const Position &p : std::as_const(m_positions)) {
        if (p.accountId != accountId)
            continue;
        const Valuation v = value(p);
        // The floating figure uses net values, so accrued financing and fees count toward equity.
        floating += v.net;
        margin += v.margin;
        ++open;
    }
    // Credit counts toward equity but is reported separately from the balance.
    const double equity = money(a->balance + a->credit + floating);
    return QJsonObject{{QStringLiteral("balance"), money(a->balance)},
                       {QStringLiteral("credit"), money(a->credit)},
                       {QStringLiteral("equity"), equity},
                       {QStringLiteral("margin"), money(margin)},
                       {QStringLiteral("free_margin"), money(equity - margin)},
                       {QStringLiteral("margin_level"), margin > 0 ? std::round(equity / margin * 10000) / 100 : 0.0},
                       {QStringLiteral("total_pnl"), money(floating)},
                       {QStringLiteral("leverage"), a->leverage},
                       {QStringLiteral("currency"), a->currency},
                       {QStringLiteral("open_positions"), open},
                       {QStringLiteral("timestamp"), MarketFeed::nowMs()}};
}

// Live figures per open position, keyed by the position id as a string.
QJsonObject TradingEngine::pnl(qint64 accountId)
{
    QJsonObject out;
    for (const Position &p : std::as_const(m_positions)) {
        if (p.accountId != accountId)
            continue;
        const Valuation v = value(p);
        const double change = p.side == 1 ? v.mark - p.entry : p.entry - v.mark;
        out.insert(QString::number(p.id), QJsonObject{{QStringLiteral("mark"), v.mark},
                                                       {QStringLiteral("spread"), prices(accountId, p.symbol).spreadPoints},
                                                       {QStringLiteral("change"), round6(v.mark - p.entry)},
                                                       {QStringLiteral("change_pct"), p.entry > 0 ? round6(change / p.entry * 100) : 0.0},
                                                       {QStringLiteral("pnl"), v.pnl},
                                                       {QStringLiteral("pnl_pct"), v.pnlPct},
                                                       {QStringLiteral("exposure"), v.exposure}});
    }
    return out;
}

// Each account appears once, in the order its first position is met.
QList<qint64> TradingEngine::accountsWithOpenPositions() const
{
    QList<qint64> out;
    for (const Position &p : std::as_const(m_positions)) {
        if (!out.contains(p.accountId))
            out.append(p.accountId);
    }
    return out;
}

// --- triggers -------------------------------------------------------------------------------

void TradingEngine::onTick(const Tick &tick)
{
    // Position ids and order ids are collected before acting, because finishClose and fillOrder
    // modify m_positions and m_pending during the loops.
    QList<qint64> positionIds;
    for (const Position &p : std::as_const(m_positions)) {
        // Only positions with a stop loss or a take profit can fire.
        if (p.symbol == tick.symbol && (p.sl || p.tp))
            positionIds.append(p.id);
    }
    // Only this symbol's orders: a tick never walks every pending order of every account.
    const QList<qint64> orderIds = m_pendingBySymbol.value(tick.symbol).values();
    if (positionIds.isEmpty() && orderIds.isEmpty())
        return;
    // The BackgroundScope object is held for the rest of the method.
    const SimDatabase::BackgroundScope background(m_db);
    try {
        for (qint64 id : positionIds) {
            auto it = m_positions.find(id);
            // A position closed earlier in this tick is skipped.
            if (it == m_positions.end())
                continue;
            const Prices px = prices(it->accountId, it->symbol);
            const bool buy = it->side == 1;
            const double closeAt = buy ? px.bid : px.ask;
            // The stop loss is tested before the take profit, and at most one of them closes the
            // position per tick.
            if (it->sl && (buy ? closeAt <= *it->sl : closeAt >= *it->sl))
                finishClose(*it, it->qty, closeAt, QStringLiteral("sl"));
            else if (it->tp && (buy ? closeAt >= *it->tp : closeAt <= *it->tp))
                finishClose(*it, it->qty, closeAt, QStringLiteral("tp"));
        }
        for (qint64 id : orderIds) {
            auto it = m_pending.find(id);
            // Orders filled or removed since the ids were collected are skipped.
            if (it == m_pending.end())
                continue;
            Order o = *it;
            const Prices px = prices(o.accountId, o.symbol);
            const bool buy = o.side == 0;
            const double at = buy ? px.ask : px.bid;
            // When a stop-limit's stop is reached, it becomes triggered and is saved, and it can
            // then fill on this same tick if the limit is also met.
            if (o.type == 3 && !o.triggered && (buy ? at >= *o.stopPrice : at <= *o.stopPrice)) {
                o.triggered = true;
                o.status = QStringLiteral("triggered");
                saveOrder(o);
                *it = o;
                emit orderEvent(o.accountId, orderJson(o));
            }
            bool fill = false;
            // A limit or triggered stop-limit fills when the price reaches the limit or better; a
            // plain stop fills when the price reaches the stop. Market orders never reach this
            // map.
            if (o.type == 1 || (o.type == 3 && o.triggered))
                fill = buy ? at <= *o.limitPrice : at >= *o.limitPrice;
            else if (o.type == 2)
                fill = buy ? at >= *o.stopPrice : at <= *o.stopPrice;
            if (fill)
                fillOrder(o, at);
        }
    } catch (const std::exception &e) {
        // The first failure ends this tick's processing; ids not yet handled are looked at again
        // on later ticks.
        qCWarning(lcSim) << "Trigger processing failed:" << e.what();
    }
}

// Runs once per second: session expiry, then stop out, then financing rollover, each guarded so
// that a failure in one does not stop the next.
void TradingEngine::housekeeping()
{
    const SimDatabase::BackgroundScope background(m_db);
    expireSessions();
    try {
        // Stop out: below the level, close the worst position until the account recovers.
        for (qint64 accountId : accountsWithOpenPositions()) {
            // Closes at most 100 positions per account per round, and recomputes the margin level
            // after each close.
            for (int guard = 0; guard < 100; ++guard) {
                const QJsonObject m = metrics(accountId);
                const double margin = m.value(QStringLiteral("margin")).toDouble();
                // Accounts that use no margin, or whose level is at or above the stop-out level,
                // are left alone.
                if (margin <= 0 || m.value(QStringLiteral("margin_level")).toDouble() >= kStopOutLevel)
                    break;
                qint64 worst = 0;
                double worstPnl = 0;
                for (const Position &p : std::as_const(m_positions)) {
                    if (p.accountId != accountId)
                        continue;
                    const double net = value(p).net;
                    // Picks the position with the lowest net value; the first one seen wins ties.
                    if (worst == 0 || net < worstPnl) {
                        worst = p.id;
                        worstPnl = net;
                    }
                }
                if (!worst)
                    break;
                Position &p = m_positions[worst];
                const Prices px = prices(accountId, p.symbol);
                // The stop-out close uses the normal closing price for the side.
                finishClose(p, p.qty, p.side == 1 ? px.bid : px.ask, QStringLiteral("stop out"));
            }
        }
    } catch (const std::exception &e) {
        qCWarning(lcSim) << "Stop-out check failed:" << e.what();
    }
    try {
        rollover(MarketFeed::nowMs());
    } catch (const std::exception &e) {
        // Nothing was applied; the next round tries the same nights again.
        qCWarning(lcSim) << "Financing rollover postponed:" << e.what();
    }
}

// Charges each position the swap for every rollover passed since last_rollover, writing all
// changes and the new mark in one transaction.
void TradingEngine::rollover(qint64 now)
{
    // Daily financing at the rollover hour, triple on Wednesdays; every night missed while the
    // server was down is charged once, to positions that were open at that night's rollover.
    const qint64 last = m_db.meta(QStringLiteral("last_rollover")).toLongLong();
    const qint64 dayMs = 86'400'000;
    const qint64 hourMs = kRolloverHourUtc * 3'600'000;
    // latest is the most recent rollover instant computed from now, using the rollover hour as the
    // day boundary; if it is not newer than the stored mark, there is nothing to do.
    const qint64 latest = alignDown(now - hourMs, dayMs) + hourMs;
    if (last >= latest)
        return;
    QList<qint64> nights;
    // Walks back one day at a time from latest to the stored mark, capped at 3660 nights;
    // prepending keeps the list in ascending time.
    for (qint64 r = latest; r > last && nights.size() < 3660; r -= dayMs)
        nights.prepend(r);
    QHash<qint64, double> financing;
    for (const Position &p : std::as_const(m_positions)) {
        const SymbolDef &def = m_catalog.at(p.symbol);
        double total = p.financing;
        for (qint64 night : std::as_const(nights)) {
            // A night only counts for positions opened before it.
            if (p.openedAt >= night)
                continue;
            // Wednesday, day 3 of the week, is charged three times. Example: 2 lots long with
            // swapLong -1.5 over one ordinary night and one Wednesday gives -3 + -9 = -12.
            const double factor = QDateTime::fromMSecsSinceEpoch(night, Qt::UTC).date().dayOfWeek() == 3 ? 3.0 : 1.0;
            total += (p.side == 1 ? def.swapLong : def.swapShort) * p.qty * factor;
        }
        // Only positions whose rounded total changes are written.
        if (money(total) != p.financing)
            financing.insert(p.id, money(total));
    }
    m_db.begin();
    try {
        for (auto it = financing.constBegin(); it != financing.constEnd(); ++it)
            m_db.exec(QStringLiteral("UPDATE positions SET financing=? WHERE id=?"), {it.value(), it.key()});
        // The new mark commits with the financing updates, so after a failure neither has changed
        // and the same nights are retried.
        m_db.setMeta(QStringLiteral("last_rollover"), QString::number(latest));
        m_db.commit();
    } catch (...) {
        m_db.rollback();
        throw;
    }
    // Memory is updated only after the commit, and only for positions still open.
    for (auto it = financing.constBegin(); it != financing.constEnd(); ++it) {
        auto p = m_positions.find(it.key());
        if (p != m_positions.end())
            p->financing = it.value();
    }
    qCInfo(lcSim) << "Financing rollover of" << nights.size() << "night(s) on" << financing.size() << "position(s)";
}
