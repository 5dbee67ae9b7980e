/*
 * Keeps track of order actions (open, close, cancel, modify, SL/TP) whose server answer was lost,
 * and works out what happened to them. Each UnknownOrder is serialized to JSON in the store's
 * "unknown" list. report adds or replaces an entry by key and resolved removes one. check loads a
 * snapshot of the account and hands it with the entries to reconcileOrders, which matches each
 * entry to server records by client order id or, failing that, by figures within a time window.
 * Decided outcomes are emitted through settled. A check starts on reconnect, on the account's
 * login, after report, and after a failed load; it also reruns after a check interrupted by
 * another call and after a grace period while misses are pending. settleFromEvents settles opens
 * straight from stream events.
 */
#include "OrderOutcomes.h"

#include "OrderStore.h"
#include "OrderTypes.h"

#include <client/api/RequestError.h>
#include <client/app/AppContext.h>
#include <client/app/JsonNumber.h>
#include <client/app/NotificationService.h>
#include <client/app/Scheduler.h>
#include <client/app/Tasks.h>
#include <client/realtime/PriceFormat.h>
#include <client/realtime/TradingStream.h>
#include <client/realtime/WsConnection.h>
#include <client/records/AccountScope.h>
#include <client/records/RecordReaders.h>
#include <client/session/AuthStore.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcOutcomes, "qb.outcomes")

namespace qb {
namespace {

// The store key of the serialized list; the constructor seeds it with an empty array.
const QString kUnknown = QStringLiteral("unknown");

// These strings are what toJson writes as "kind", and fromJson's table must list the same ones.
// The return after the switch covers values outside the enum.
const char *kindName(UnknownOrder::Kind kind)
{
    switch (kind) {
    case UnknownOrder::Kind::Open: return "open";
    case UnknownOrder::Kind::Close: return "close";
    case UnknownOrder::Kind::Cancel: return "cancel";
    case UnknownOrder::Kind::Modify: return "modify";
    case UnknownOrder::Kind::SlTp: return "sltp";
    }
    return "open";
}

// Both absent counts as equal and one absent as different. The tolerance is relative above 1: for
// want 1.2345 it is 1e-9, for want 25000 it is 2.5e-5.
bool samePrice(const std::optional<double> &want, const std::optional<double> &have)
{
    if (want.has_value() != have.has_value())
        return false;
    return !want || std::abs(*want - *have) <= 1e-9 * std::max(1.0, std::abs(*want));
}

// An absolute tolerance of 1e-9 on the volume.
bool sameVolume(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

/// Whether a level holds what a change asked for (an unchanged level asks for nothing).
bool holds(const LevelChange &asked, const std::optional<double> &level)
{
    switch (asked.kind) {
    case LevelChange::Kind::Unchanged: return true;
    case LevelChange::Kind::Removed: return !level;
    case LevelChange::Kind::Set: return samePrice(asked.price, level);
    }
    return true;
}

/// What an unknown order was, in the source language (`translated` false) or the interface's.
QString describeOrder(const UnknownOrder &u, bool translated)
{
    // QT_TRANSLATE_NOOP only marks the strings for extraction under this context. The translation
    // itself happens here at runtime when `translated` is true; otherwise the UTF-8 source text is
    // used, as in the log lines.
    const auto say = [translated](const char *text) {
        return translated ? QCoreApplication::translate("qb::OrderOutcomes", text) : QString::fromUtf8(text);
    };
    switch (u.kind) {
    case UnknownOrder::Kind::Close: return say(QT_TRANSLATE_NOOP("qb::OrderOutcomes", "close of position #%1")).arg(u.targetId);
    case UnknownOrder::Kind::Cancel: return say(QT_TRANSLATE_NOOP("qb::OrderOutcomes", "cancel of order #%1")).arg(u.targetId);
    case UnknownOrder::Kind::Modify: return say(QT_TRANSLATE_NOOP("qb::OrderOutcomes", "change of order #%1")).arg(u.targetId);
    case UnknownOrder::Kind::SlTp: return say(QT_TRANSLATE_NOOP("qb::OrderOutcomes", "SL/TP of position #%1")).arg(u.targetId);
    case UnknownOrder::Kind::Open: break;
    }
    const OrderRequest &o = u.order;
    // A market order is described by its side alone, any other type by side and type. Lots and the
    // symbol code follow in both cases.
    const QString what = o.type == OrderType::Market ? (translated ? sideText(o.side) : sideLabel(o.side))
        : translated                                 ? sideAndTypeText(o.side, o.type)
                                                     : QString::fromUtf8(sideAndTypeSource(o.side, o.type));
    return what + QLatin1Char(' ') + formatLots(o.volume) + QLatin1Char(' ') + o.symbol.code;
}

QJsonValue optionalNumber(const std::optional<double> &v)
{
    return v ? QJsonValue(*v) : QJsonValue();
}

// Unchanged becomes null, Removed the string "removed", and Set the number; levelFrom reads these
// three back.
QJsonValue levelJson(const LevelChange &l)
{
    switch (l.kind) {
    case LevelChange::Kind::Unchanged: return QJsonValue();
    case LevelChange::Kind::Removed: return QStringLiteral("removed");
    case LevelChange::Kind::Set: return l.price;
    }
    return QJsonValue();
}

// Anything that is neither "removed" nor a number, null included, reads as Unchanged.
LevelChange levelFrom(const QJsonValue &v)
{
    if (v.toString() == QLatin1String("removed"))
        return LevelChange::removed();
    const std::optional<double> price = jsonNumber(v);
    return price ? LevelChange::set(*price) : LevelChange::unchanged();
}

} // namespace

QString UnknownOrder::describe() const
{
    return describeOrder(*this, false);
}

QString UnknownOrder::describeText() const
{
    return describeOrder(*this, true);
}

QJsonObject UnknownOrder::toJson() const
{
    // Version 2 marks the flat layout whose prices fromJson reads directly. limit_price and
    // stop_price come from the order when it has them and from the requested change otherwise.
    // stop_loss and take_profit hold a LevelChange for SlTp and the order's own levels for every
    // other kind.
    return QJsonObject{{QStringLiteral("version"), 2},
                       {QStringLiteral("kind"), QLatin1String(kindName(kind))},
                       {QStringLiteral("key"), key},
                       {QStringLiteral("account"), account},
                       {QStringLiteral("symbol"), order.symbol.code},
                       {QStringLiteral("symbol_id"), order.symbol.id},
                       {QStringLiteral("digits"), order.symbol.digits},
                       {QStringLiteral("side"), sideLabel(order.side)},
                       {QStringLiteral("type"), int(order.type)},
                       {QStringLiteral("volume"), order.volume},
                       {QStringLiteral("limit_price"), optionalNumber(order.limitPrice ? order.limitPrice : change.limitPrice)},
                       {QStringLiteral("stop_price"), optionalNumber(order.stopPrice ? order.stopPrice : change.stopPrice)},
                       {QStringLiteral("stop_loss"), kind == Kind::SlTp ? levelJson(stopLoss) : optionalNumber(order.stopLoss)},
                       {QStringLiteral("take_profit"), kind == Kind::SlTp ? levelJson(takeProfit) : optionalNumber(order.takeProfit)},
                       {QStringLiteral("comment"), order.comment},
                       {QStringLiteral("target"), targetId},
                       {QStringLiteral("sent_at"), double(sentAt)},
                       {QStringLiteral("known_before"), QJsonArray::fromStringList(knownBefore)}};
}

// Returns nullopt for an unknown kind, a missing key or account, an open without an explicit side,
// symbol or positive volume, and any other kind without a target. unknown() silently drops such
// entries.
std::optional<UnknownOrder> UnknownOrder::fromJson(const QJsonValue &value)
{
    const QJsonObject o = value.toObject();
    UnknownOrder u;
    const QString kind = o.value(QStringLiteral("kind")).toString();
    static const std::pair<const char *, Kind> kKinds[] = {
        {"open", Kind::Open}, {"close", Kind::Close}, {"cancel", Kind::Cancel}, {"modify", Kind::Modify}, {"sltp", Kind::SlTp}};
    const auto found = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const auto &k) { return kind == QLatin1String(k.first); });
    if (found == std::end(kKinds))
        return std::nullopt;
    u.kind = found->second;
    u.key = o.value(QStringLiteral("key")).toString();
    u.account = o.value(QStringLiteral("account")).toString();
    if (u.key.isEmpty() || u.account.isEmpty())
        return std::nullopt;
    // Entries written before the version field kept the request body whole: its prices are read from there.
    const QJsonObject prices = o.contains(QStringLiteral("version")) ? o : o.value(QStringLiteral("body")).toObject();
    u.order.symbol.code = o.value(QStringLiteral("symbol")).toString();
    // The top-level integer comes first. Otherwise the number under "symbol_id" in the price
    // object is used (for version-2 entries that is the same object), or 0.
    u.order.symbol.id = o.value(QStringLiteral("symbol_id")).toInt(int(jsonNumber(prices.value(QStringLiteral("symbol_id"))).value_or(0)));
    u.order.symbol.digits = o.value(QStringLiteral("digits")).toInt(SymbolRef::kUnknownDigits);
    const QString side = o.value(QStringLiteral("side")).toString();
    // Only an open needs an explicit side; for the other kinds a missing or odd side defaults to
    // Buy below.
    if (side != QLatin1String("BUY") && side != QLatin1String("SELL") && u.kind == Kind::Open)
        return std::nullopt; // never guess the side of an order
    u.order.side = side == QLatin1String("SELL") ? Side::Sell : Side::Buy;
    const int type = o.value(QStringLiteral("type")).toInt(0);
    // Reads back int(order.type) as written by toJson; anything outside 0..3 becomes Market.
    u.order.type = type >= 0 && type <= 3 ? OrderType(type) : OrderType::Market;
    u.order.volume = o.value(QStringLiteral("volume")).toDouble();
    u.order.comment = o.value(QStringLiteral("comment")).toString();
    u.targetId = o.value(QStringLiteral("target")).toString();
    // sent_at is stored as a double and truncated back to whole milliseconds here.
    u.sentAt = qint64(o.value(QStringLiteral("sent_at")).toDouble());
    for (const QJsonValue &id : o.value(QStringLiteral("known_before")).toArray())
        u.knownBefore << id.toString();
    const std::optional<double> limit = jsonNumber(prices.value(QStringLiteral("limit_price")));
    const std::optional<double> stop = jsonNumber(prices.value(QStringLiteral("stop_price")));
    switch (u.kind) {
    case Kind::Open:
        // Written as !(volume > 0) so that NaN, zero and negative volumes are all rejected.
        if (u.order.symbol.code.isEmpty() || !(u.order.volume > 0))
            return std::nullopt;
        // The key doubles as the client order id, which reconcileOrders looks for on the server's
        // records.
        u.order.clientOrderId = u.key;
        u.order.limitPrice = limit;
        u.order.stopPrice = stop;
        u.order.stopLoss = jsonNumber(prices.value(QStringLiteral("stop_loss")));
        u.order.takeProfit = jsonNumber(prices.value(QStringLiteral("take_profit")));
        break;
    case Kind::Modify: u.change = PendingChange{limit, stop}; break;
    case Kind::SlTp:
        u.stopLoss = levelFrom(prices.value(QStringLiteral("stop_loss")));
        u.takeProfit = levelFrom(prices.value(QStringLiteral("take_profit")));
        break;
    case Kind::Close:
    case Kind::Cancel: break;
    }
    if (u.kind != Kind::Open && u.targetId.isEmpty())
        return std::nullopt;
    return u;
}

// No record, or a status of Pending, Triggered or Unknown, gives Unknown.
GoneHow goneHow(const std::optional<PendingOrder> &order)
{
    if (!order)
        return GoneHow::Unknown;
    switch (order->status) {
    case OrderStatus::Filled: return GoneHow::Filled;
    case OrderStatus::Cancelled: return GoneHow::CancelledElsewhere;
    case OrderStatus::Expired: return GoneHow::Expired;
    case OrderStatus::Rejected: return GoneHow::Rejected;
    case OrderStatus::Pending:
    case OrderStatus::Triggered:
    case OrderStatus::Unknown: break;
    }
    return GoneHow::Unknown;
}

// No record, or a close reason of Unknown, gives Unknown.
GoneHow goneHow(const std::optional<ClosedPosition> &position)
{
    if (!position)
        return GoneHow::Unknown;
    switch (position->closeReason) {
    case CloseReason::StopLoss: return GoneHow::ClosedByStopLoss;
    case CloseReason::TakeProfit: return GoneHow::ClosedByTakeProfit;
    case CloseReason::StopOut: return GoneHow::StoppedOut;
    case CloseReason::Client: return GoneHow::ClosedElsewhere;
    case CloseReason::Unknown: break;
    }
    return GoneHow::Unknown;
}

// Decides one outcome per entry from the snapshot without changing any state. Outcomes come back
// in sentAt order, not in input order. windowMs is how long before an entry's sentAt a new server
// record may have been created and still be matched to it by figures.
QList<OrderOutcome> reconcileOrders(const QList<UnknownOrder> &unknown, const AccountSnapshot &now, qint64 windowMs)
{
    using R = OrderOutcome::Result;
    // Copies the first record whose id matches; the same lambda serves positions, pending orders
    // and closed positions.
    const auto findIn = [](const auto &list, const QString &id) {
        using Record = std::decay_t<decltype(list.front())>;
        const auto it = std::find_if(list.begin(), list.end(), [&](const Record &r) { return r.id == id; });
        return it == list.end() ? std::optional<Record>() : std::optional<Record>(*it);
    };
    const auto listedOrder = [&](const QString &id) {
        return now.orders ? findIn(*now.orders, id) : std::optional<PendingOrder>();
    };
    // The server lists client order ids: an order it does not list under its id was not placed.
    const bool idsListed = now.orders && std::any_of(now.orders->begin(), now.orders->end(), [](const PendingOrder &o) {
        return !o.clientOrderId.isEmpty();
    });

    QList<OrderOutcome> out;
    QSet<QString> claimed; // "p:<id>" and "o:<id>": each record answers for one order only
    // Oldest first, so two identical orders take the records in the order they were sent.
    QList<UnknownOrder> sorted = unknown;
    // stable_sort keeps the input order among entries sent in the same millisecond.
    std::stable_sort(sorted.begin(), sorted.end(), [](const UnknownOrder &a, const UnknownOrder &b) { return a.sentAt < b.sentAt; });
    for (const UnknownOrder &u : sorted) {
        // Starts as NotExecuted with the target as matchedId. Non-open kinds keep that id unless a
        // fill replaces it.
        OrderOutcome o{u, R::NotExecuted, u.targetId, GoneHow::Unknown, {}};
        const std::optional<Position> position = findIn(now.open, u.targetId);
        const std::optional<PendingOrder> pending = findIn(now.pending, u.targetId);
        // A record no longer there: what took it, from the order's status or the close reason.
        const auto gone = [&](bool isPosition) {
            o.result = R::Gone;
            if (isPosition) {
                o.gone = goneHow(findIn(now.closed, u.targetId));
            } else {
                const std::optional<PendingOrder> listed = listedOrder(u.targetId);
                o.gone = goneHow(listed);
                // A pending order that filled reports the position it opened rather than the
                // order.
                if (listed && o.gone == GoneHow::Filled)
                    o.matchedId = listed->positionId;
            }
        };
        switch (u.kind) {
        // A position still open means the close did not happen. A position no longer open whose
        // history entry is missing, or is a client close, counts as this close. A close by stop
        // loss, take profit or stop-out is reported as Gone with that reason.
        case UnknownOrder::Kind::Close:
            if (position) {
                o.result = R::NotClosed;
            } else {
                gone(true);
                // Closed by a client with no other reason given: the close that was sent.
                if (o.gone == GoneHow::ClosedElsewhere || o.gone == GoneHow::Unknown) {
                    o.result = R::Closed;
                    o.gone = GoneHow::Unknown;
                }
            }
            out << o;
            continue;
        // The same reasoning as a close: a vanished order with no status, or cancelled by a
        // client, counts as this cancel; filled, expired or rejected is Gone.
        case UnknownOrder::Kind::Cancel:
            if (pending) {
                o.result = R::NotCancelled;
            } else {
                gone(false);
                if (o.gone == GoneHow::CancelledElsewhere || o.gone == GoneHow::Unknown) {
                    o.result = R::Cancelled;
                    o.gone = GoneHow::Unknown;
                }
            }
            out << o;
            continue;
        case UnknownOrder::Kind::Modify:
            // Only the prices the change asked for are compared. Example: the change sets limit
            // 1.1000 and no stop, and the order now shows limit 1.1000 with any stop, so the
            // result is Modified.
            if (pending)
                o.result = (!u.change.limitPrice || samePrice(u.change.limitPrice, pending->limitPrice))
                        && (!u.change.stopPrice || samePrice(u.change.stopPrice, pending->stopPrice))
                    ? R::Modified
                    : R::NotExecuted;
            else
                gone(false);
            out << o;
            continue;
        case UnknownOrder::Kind::SlTp:
            if (position)
                o.result = holds(u.stopLoss, position->stopLoss) && holds(u.takeProfit, position->takeProfit) ? R::Updated : R::NotExecuted;
            else
                gone(true);
            out << o;
            continue;
        case UnknownOrder::Kind::Open: break;
        }
        // For an open, matchedId names the server record it was matched to, not a target.
        o.matchedId.clear();
        // The server's own record of the order, found by the id it was sent with.
        std::optional<PendingOrder> byId;
        // The pending list is searched first, then the full order list if the server returned one.
        // In each list the first record with the key wins.
        for (const PendingOrder &p : now.pending)
            if (p.clientOrderId == u.key && !byId)
                byId = p;
        if (!byId && now.orders)
            for (const PendingOrder &p : *now.orders)
                if (p.clientOrderId == u.key && !byId)
                    byId = p;
        if (byId) {
            // For a fill, matchedId is the order's positionId or, when that is empty, the open
            // position whose orderId is this order's id.
            switch (byId->status) {
            case OrderStatus::Filled: {
                o.result = R::Filled;
                o.matchedId = byId->positionId;
                if (o.matchedId.isEmpty())
                    if (const auto p = std::find_if(now.open.begin(), now.open.end(), [&](const Position &q) { return q.orderId == byId->id; });
                        p != now.open.end())
                        o.matchedId = p->id;
                break;
            }
            case OrderStatus::Rejected:
            case OrderStatus::Cancelled:
            case OrderStatus::Expired:
                o.result = R::NotExecuted;
                // Falls back to the status text when the server gave no reason.
                o.reason = byId->reason.isEmpty() ? orderStatusText(byId->status) : byId->reason;
                break;
            case OrderStatus::Pending:
            case OrderStatus::Triggered:
            case OrderStatus::Unknown:
                o.result = R::Placed;
                o.matchedId = byId->id;
                break;
            }
            // Claiming the records keeps the figure matching below from handing them to a later
            // entry.
            claimed.insert(QStringLiteral("o:") + byId->id);
            if (o.result == R::Filled && !o.matchedId.isEmpty())
                claimed.insert(QStringLiteral("p:") + o.matchedId);
            out << o;
            continue;
        }
        // If any listed order carries a client id, an entry not found by its key stays NotExecuted
        // rather than being matched by figures.
        if (idsListed) {
            out << o; // not there under its id: not placed (yet)
            continue;
        }
        // A server that keeps no client order ids: the earliest new record with the order's figures.
        const auto fresh = [&](const QString &tag, const QString &id, qint64 at) {
            return !claimed.contains(tag + id) && !u.knownBefore.contains(id) && (at <= 0 || at >= u.sentAt - windowMs);
        };
        // A non-market entry first looks for a matching pending order without a client id. If none
        // is found it falls through to the positions, which is also where a market entry goes.
        if (u.order.type != OrderType::Market) {
            const auto placed = std::find_if(now.pending.begin(), now.pending.end(), [&](const PendingOrder &p) {
                return p.clientOrderId.isEmpty() && p.symbol.code == u.order.symbol.code && p.side == u.order.side && p.type == u.order.type
                    && sameVolume(p.volume, u.order.volume) && fresh(QStringLiteral("o:"), p.id, p.createdAt);
            });
            if (placed != now.pending.end()) {
                claimed.insert(QStringLiteral("o:") + placed->id);
                o.result = R::Placed;
                o.matchedId = placed->id;
                out << o;
                continue;
            }
        }
        const Position *match = nullptr;
        // Among matching positions the earliest opened wins; the strict < keeps the first listed
        // on a tie.
        for (const Position &p : now.open)
            if (p.symbol.code == u.order.symbol.code && p.side == u.order.side && sameVolume(p.volume, u.order.volume)
                && fresh(QStringLiteral("p:"), p.id, p.openedAt) && (!match || p.openedAt < match->openedAt))
                match = &p;
        if (match) {
            claimed.insert(QStringLiteral("p:") + match->id);
            o.result = R::Filled;
            o.matchedId = match->id;
        }
        out << o;
    }
    return out;
}

// Seeds the store with an empty "unknown" list. The hooks below start a check only when entries
// exist.
OrderOutcomes::OrderOutcomes(AppContext &ctx)
    // Kept across restarts by the main window only: two windows would both report them.
    : Store(QString::fromLatin1(id), QJsonObject{{kUnknown, QJsonArray{}}}, ctx.ownsSession() ? ctx.storage() : nullptr)
    , m_ctx(ctx)
{
    // The outcome is looked for as soon as the connection is back.
    connect(&WsConnection::use(ctx), &WsConnection::stateChanged, this, [this](const QString &state) {
        if (state == QLatin1String("connected") && !unknown().isEmpty())
            checkSoon(0);
    });
    // Orders kept from an earlier run are checked when their account logs in.
    AccountScope::use(ctx).enrol(this, [] {}, [this] {
        if (!unknown().isEmpty())
            checkSoon(0);
    });
    // Stream events can settle an open before a full check runs.
    connect(&TradingStream::use(ctx), &TradingStream::ordersChanged, this, &OrderOutcomes::settleFromEvents);
    if (const int kept = int(unknown().size()); kept > 0)
        qCInfo(lcOutcomes).noquote() << "🔎" << kept << "order(s) with a lost answer kept from an earlier run";
}

// Parses the stored list afresh on every call. Entries fromJson rejects are skipped here, so the
// next store() drops them for good.
QList<UnknownOrder> OrderOutcomes::unknown() const
{
    QList<UnknownOrder> out;
    for (const QJsonValue &v : get(kUnknown).toArray())
        if (auto u = UnknownOrder::fromJson(v))
            out << *u;
    return out;
}

// Rewrites the whole list and emits unknownChanged even when nothing changed.
void OrderOutcomes::store(const QList<UnknownOrder> &orders)
{
    QJsonArray list;
    for (const UnknownOrder &u : orders)
        list.append(u.toJson());
    set(kUnknown, list);
    Q_EMIT unknownChanged();
}

// Replaces any entry with the same key and clears its miss count, so the counting starts over. A
// toast is shown for 6000 ms and a check is scheduled at once.
void OrderOutcomes::report(const UnknownOrder &order)
{
    QList<UnknownOrder> orders = unknown();
    bool replaced = false;
    for (UnknownOrder &u : orders)
        if (u.key == order.key) {
            // A re-send keeps what was known when the order first left.
            const QStringList before = u.knownBefore;
            const qint64 sentAt = u.sentAt;
            u = order;
            u.knownBefore = before;
            u.sentAt = sentAt;
            replaced = true;
        }
    if (!replaced)
        orders << order;
    m_misses.remove(order.key);
    store(orders);
    qCWarning(lcOutcomes).noquote() << "⚠️ Answer lost for" << order.describe() << "(" << order.key << "): checking";
    m_ctx.notifications().toastWarn(order.describeText(), tr("Sent — outcome unknown, checking…"), 6000);
    checkSoon(0);
}

// Returns the first open entry of the same account, symbol, side and volume; price and type are
// not compared. An empty symbol never matches.
std::optional<UnknownOrder> OrderOutcomes::similar(const OrderRequest &order, const QString &account) const
{
    if (order.symbol.code.isEmpty())
        return std::nullopt;
    for (const UnknownOrder &u : unknown())
        if (u.kind == UnknownOrder::Kind::Open && u.account == account && u.order.symbol.code == order.symbol.code
            && u.order.side == order.side && sameVolume(u.order.volume, order.volume))
            return u;
    return std::nullopt;
}

// Removes every entry with the key and forgets its misses; the store is rewritten only if
// something was removed.
void OrderOutcomes::resolved(const QString &key)
{
    QList<UnknownOrder> orders = unknown();
    const qsizetype before = orders.size();
    orders.removeIf([&](const UnknownOrder &u) { return u.key == key; });
    m_misses.remove(key);
    if (orders.size() != before)
        store(orders);
}

// Cancelling the scheduled check first collapses repeated calls into one timer, and the latest
// delay wins. Exceptions from check are swallowed by the empty handler.
void OrderOutcomes::checkSoon(qint64 ms)
{
    m_ctx.scheduler().cancel(m_timer);
    m_timer = m_ctx.scheduler().singleShot(ms, this, [this] { spawn(check(), [](const std::exception &) {}); });
}

// Builds a snapshot from stream events alone and reconciles only the opens of the current account
// whose key appears in some event; all other entries wait for check().
void OrderOutcomes::settleFromEvents()
{
    const QString account = AccountScope::use(m_ctx).account().text();
    const QList<UnknownOrder> mine = unknown();
    if (mine.isEmpty())
        return;
    AccountSnapshot events;
    events.orders = QList<PendingOrder>();
    for (const OrderUpdate &u : TradingStream::use(m_ctx).orders()) {
        // What the events say of each order, whole or as a status change.
        PendingOrder o = u.appliedTo(u.order.value_or(PendingOrder{}));
        o.id = u.id;
        if (u.status != OrderStatus::Unknown)
            o.status = u.status;
        if (!u.clientOrderId.isEmpty())
            o.clientOrderId = u.clientOrderId;
        if (!u.positionId.isEmpty())
            o.positionId = u.positionId;
        if (!u.reason.isEmpty())
            o.reason = u.reason;
        // Without a client order id an event cannot be tied to an entry, so it is left out.
        if (!o.clientOrderId.isEmpty())
            events.orders->append(o);
    }
    if (events.orders->isEmpty())
        return;
    events.open = TradingStream::use(m_ctx).openPositions(); // a fill that names no position is found by its order
    QList<UnknownOrder> named;
    for (const UnknownOrder &u : mine)
        if (u.kind == UnknownOrder::Kind::Open && u.account == account
            && std::any_of(events.orders->begin(), events.orders->end(), [&](const PendingOrder &o) { return o.clientOrderId == u.key; }))
            named << u;
    if (named.isEmpty())
        return;
    QList<UnknownOrder> left = mine;
    // Each entry here has an event under its key, so reconcileOrders decides it from that record's
    // status, and no miss counting applies.
    for (const OrderOutcome &o : reconcileOrders(named, events, kWindowMs)) {
        left.removeIf([&](const UnknownOrder &u) { return u.key == o.order.key; });
        m_misses.remove(o.order.key);
        qCInfo(lcOutcomes).noquote() << "📨 An order event settles" << o.order.describe() << "(" << o.order.key << ")";
        Q_EMIT settled(o);
    }
    store(left);
}

// Loads positions, pending orders, the optional full order list and, on request, recent closes,
// one after another. If loadPendingOrders returns false this throws, and check() retries later. An
// empty optional in now.orders means the client-id path in reconcileOrders is not taken.
QCoro::Task<AccountSnapshot> OrderOutcomes::snapshot(QString userId, bool withHistory)
{
    OrderStore &orders = m_ctx.store<OrderStore>();
    AccountSnapshot now;
    QCoro::Task<QList<Position>> positions = orders.loadPositions(userId);
    now.open = co_await std::move(positions);
    QCoro::Task<bool> pending = orders.loadPendingOrders();
    if (!co_await std::move(pending))
        throw RequestError(QStringLiteral("The pending orders belong to another account now"));
    now.pending = orders.pendingOrders();
    QCoro::Task<std::optional<QList<PendingOrder>>> listed = orders.loadOrders();
    now.orders = co_await std::move(listed);
    if (withHistory) {
        QCoro::Task<QList<ClosedPosition>> closed = orders.loadRecentlyClosed(userId);
        now.closed = co_await std::move(closed);
    }
    co_return now;
}

// A call made while a check runs only sets m_checkAgain; the running check schedules the rerun
// when it ends. Only the current account's entries are read.
QCoro::Task<> OrderOutcomes::check()
{
    if (m_checking) {
        m_checkAgain = true;
        co_return;
    }
    const AccountTag account = AccountScope::use(m_ctx).account();
    const QString userId = m_ctx.store<AuthStore>().loggedUser().id;
    QList<UnknownOrder> mine;
    for (const UnknownOrder &u : unknown())
        if (u.account == account.text())
            mine << u;
    if (mine.isEmpty() || account.isEmpty() || userId.isEmpty())
        co_return; // another account's orders wait for its login
    m_checking = true;
    AccountSnapshot now;
    try {
        // History is loaded only when a close or SL/TP entry needs the close reason.
        const bool withHistory = std::any_of(mine.begin(), mine.end(), [](const UnknownOrder &u) {
            return u.kind == UnknownOrder::Kind::Close || u.kind == UnknownOrder::Kind::SlTp;
        });
        QCoro::Task<AccountSnapshot> reading = snapshot(userId, withHistory);
        now = co_await std::move(reading);
    } catch (const std::exception &e) {
        m_checking = false;
        qCInfo(lcOutcomes).noquote() << "Outcome check failed, trying again:" << e.what();
        checkSoon(kRetryMs);
        co_return;
    }
    m_checking = false;
    // The account changed while the snapshot loaded, so the snapshot is dropped and a fresh check
    // is scheduled.
    if (!AccountScope::use(m_ctx).isCurrent(account)) {
        checkSoon(0);
        co_return;
    }
    // Only the orders still unknown now: a re-send or an event may have settled some meanwhile.
    QList<UnknownOrder> still;
    const QList<UnknownOrder> current = unknown();
    for (const UnknownOrder &u : mine)
        if (std::any_of(current.begin(), current.end(), [&](const UnknownOrder &n) { return n.key == u.key; }))
            still << u;
    QList<UnknownOrder> left = current;
    const qint64 at = m_ctx.scheduler().now();
    // Only a check on a live connection may call an order not done: the server may be cut off.
    const bool healthy = WsConnection::use(m_ctx).isConnected();
    bool waiting = false;
    for (const OrderOutcome &o : reconcileOrders(still, now, kWindowMs)) {
        // A miss is counted only on a live connection, and at most once per kGraceMs. An entry
        // settles as a miss only after kMisses counts; until then it stays stored and a later
        // check is scheduled.
        if (o.isMiss()) {
            // The server may still act on it: a miss counts once per grace period.
            Miss &miss = m_misses[o.order.key];
            if (healthy && (miss.count == 0 || at - miss.at >= kGraceMs)) {
                ++miss.count;
                miss.at = at;
            }
            if (miss.count < kMisses) {
                waiting = true;
                continue;
            }
        }
        // A settled entry is removed from the list as read after the load, not as read before it.
        left.removeIf([&](const UnknownOrder &u) { return u.key == o.order.key; });
        m_misses.remove(o.order.key);
        Q_EMIT settled(o);
    }
    store(left);
    // A rerun requested during the check takes precedence over the grace wait; checkSoon would
    // replace that timer anyway.
    if (std::exchange(m_checkAgain, false))
        checkSoon(0);
    else if (waiting)
        checkSoon(kGraceMs);
}

} // namespace qb
