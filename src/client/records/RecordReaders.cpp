/*
 * Turns the server's JSON records for positions, pending orders, order events, closed positions,
 * account figures and the logged-in user into the plain record structs, and maps their enum fields
 * to and from text. Each reader takes a QJsonValue, returns nothing for a record it cannot use
 * (and logs why under `lcRecords`), and fills every optional field with a default or an empty
 * optional instead of failing. List readers keep the readable rows and drop the rest. Id, time and
 * side readers are shared by the record readers and also exported for callers that read single
 * fields.
 */
#include "RecordReaders.h"

#include <client/app/JsonNumber.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <cmath>

// Defined here; AccountScope.cpp only declares it, so its log lines share this category.
Q_LOGGING_CATEGORY(lcRecords, "qb.records")

namespace qb {
namespace {

// A field as a finite number, or `fallback` when it is missing, not a number or infinite/NaN.
double number(const QJsonObject &o, const char *key, double fallback = 0)
{
    const auto v = jsonNumber(o.value(QLatin1String(key)));
    return v && std::isfinite(*v) ? *v : fallback;
}

// Like `number`, but a missing or non-finite value stays empty, so callers can tell "absent" from
// 0.
std::optional<double> optNumber(const QJsonObject &o, const char *key)
{
    const auto v = jsonNumber(o.value(QLatin1String(key)));
    if (v && std::isfinite(*v))
        return v;
    return std::nullopt;
}

/// A stop-loss or take-profit level: set only when positive.
std::optional<double> level(const QJsonObject &o, const char *key)
{
    const auto v = optNumber(o, key);
    // A level of 0 or below means "no level": e.g. `"sl": 0` gives an empty stop-loss, not a stop
    // at price 0.
    return v && *v > 0 ? v : std::nullopt;
}

/// The first of `keys` that the record carries.
QJsonValue first(const QJsonObject &o, std::initializer_list<const char *> keys)
{
    // Null counts as absent, so `{"position_id": null, "ticket": 7}` takes the ticket.
    for (const char *k : keys) {
        const QJsonValue v = o.value(QLatin1String(k));
        if (!v.isUndefined() && !v.isNull())
            return v;
    }
    // A default QJsonValue is null, which `sent` and `jsonNumber` callers treat as absent.
    return {};
}

/// The first of `keys` the record carries, as a finite number; 0 otherwise.
double firstNumber(const QJsonObject &o, std::initializer_list<const char *> keys)
{
    const auto v = jsonNumber(first(o, keys));
    return v && std::isfinite(*v) ? *v : 0;
}

SymbolRef symbolOf(const QJsonObject &o, const char *codeKey)
{
    SymbolRef s;
    s.code = o.value(QLatin1String(codeKey)).toString();
    // A missing or unreadable `symbol_id` gives 0, which OrderUpdate::appliedTo treats as
    // "unknown".
    s.id = int(number(o, "symbol_id"));
    // Digits outside 0..10 are ignored and the SymbolRef's own default stays.
    if (const auto d = optNumber(o, "digits"); d && *d >= 0 && *d <= 10)
        s.digits = int(*d);
    return s;
}

void skipped(const char *what, const QString &why)
{
    qCWarning(lcRecords).noquote() << "⚠️ Unreadable" << what << "record skipped:" << why;
}

void skipped(const char *what, const char *why)
{
    skipped(what, QString::fromUtf8(why));
}

// The test `first` applies: a key present with JSON null is treated as not sent.
bool sent(const QJsonValue &v)
{
    return !v.isUndefined() && !v.isNull();
}

/// A field's value for a log line: as sent, cut short.
QString shown(const QJsonValue &v)
{
    if (!sent(v))
        return QStringLiteral("missing");
    // Serialising a one-element array gives the value exactly as JSON text, e.g. `["abc"]`;
    // cutting the first and last character leaves `"abc"` with its quotes, so a string and a
    // number stay distinguishable in the log.
    QString text = QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1);
    text.chop(1);
    // Over 40 characters are cut to 40 plus an ellipsis, so one huge field cannot flood the log.
    return text.size() > 40 ? text.left(40) + QStringLiteral("…") : text;
}

/// A volume: a finite number above 0.
std::optional<double> volumeOf(const QJsonValue &v)
{
    const auto n = jsonNumber(v);
    return n && std::isfinite(*n) && *n > 0 ? n : std::nullopt;
}

/// What is wrong with the side and volume of record `id`; empty when nothing. Unless they are
/// `required` they may be left out, but never sent unreadable.
QString sideOrVolumeProblem(const QString &id, bool required, const std::optional<Side> &side, const QJsonValue &sideValue,
    const std::optional<double> &volume, const QJsonValue &volumeValue)
{
    QStringList problems;
    // A side is a problem when it is required, or when it was sent but did not read; leaving it
    // out is fine otherwise. Example: id "42", required, side missing, volume "abc" gives `42:
    // unreadable side missing, volume "abc"`.
    if (!side && (required || sent(sideValue)))
        problems << QStringLiteral("side ") + shown(sideValue);
    if (!volume && (required || sent(volumeValue)))
        problems << QStringLiteral("volume ") + shown(volumeValue);
    return problems.isEmpty() ? QString() : id + QStringLiteral(": unreadable ") + problems.join(QStringLiteral(", "));
}

} // namespace

QString sideLabel(Side side)
{
    return side == Side::Buy ? QStringLiteral("BUY") : QStringLiteral("SELL");
}

QString orderTypeLabel(OrderType type)
{
    switch (type) {
    case OrderType::Market: return QStringLiteral("Market");
    case OrderType::Limit: return QStringLiteral("Limit");
    case OrderType::Stop: return QStringLiteral("Stop");
    case OrderType::StopLimit: return QStringLiteral("Stop Limit");
    case OrderType::Unknown: break;
    }
    return QStringLiteral("Unknown");
}

QString orderStatusText(OrderStatus status)
{
    switch (status) {
    case OrderStatus::Pending: return QStringLiteral("pending");
    case OrderStatus::Triggered: return QStringLiteral("triggered");
    case OrderStatus::Filled: return QStringLiteral("filled");
    case OrderStatus::Cancelled: return QStringLiteral("cancelled");
    case OrderStatus::Rejected: return QStringLiteral("rejected");
    case OrderStatus::Expired: return QStringLiteral("expired");
    case OrderStatus::Unknown: break;
    }
    return QStringLiteral("unknown");
}

bool isFinal(OrderStatus status)
{
    return status == OrderStatus::Filled || status == OrderStatus::Cancelled || status == OrderStatus::Rejected
        || status == OrderStatus::Expired;
}

// Numbers become their integer text (12.7 gives "12"); beyond ±9e15, where a double no longer
// holds every integer, and for NaN or infinity the id is empty, as it is for anything but a number
// or string.
QString readId(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (!std::isfinite(d) || std::abs(d) > 9.0e15)
            return {};
        return QString::number(qint64(d));
    }
    return value.isString() ? value.toString().trimmed() : QString();
}

// Digit-only ids go back as JSON numbers ("123" becomes 123), any other id as the string it is.
QJsonValue idForRequest(const QString &id)
{
    bool ok = false;
    const qint64 n = id.toLongLong(&ok);
    return ok ? QJsonValue(double(n)) : QJsonValue(id);
}

// Numbers are epoch ms when finite and under 1e15 in size; strings are tried first as integer ms,
// then as ISO 8601 with milliseconds. Anything else, or a failed parse, is 0, the records'
// "unknown" time.
qint64 readTime(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        return std::isfinite(d) && std::abs(d) < 1.0e15 ? qint64(d) : 0;
    }
    if (!value.isString())
        return 0;
    bool ok = false;
    const qint64 ms = value.toString().toLongLong(&ok);
    if (ok)
        return ms;
    const QDateTime when = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return when.isValid() ? when.toMSecsSinceEpoch() : 0;
}

namespace {

/// "buy"/"sell" in any case; nothing for any other value.
std::optional<Side> sideFromText(const QJsonValue &value)
{
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("buy"))
        return Side::Buy;
    if (text == QLatin1String("sell"))
        return Side::Sell;
    return std::nullopt;
}

} // namespace

// The position coding: 1 is buy, 0 or 2 is sell. Text "buy"/"sell" wins over a number.
std::optional<Side> readPositionSide(const QJsonValue &value)
{
    if (const auto named = sideFromText(value))
        return named;
    if (const auto code = jsonNumber(value)) {
        if (*code == 1)
            return Side::Buy;
        if (*code == 0 || *code == 2)
            return Side::Sell;
    }
    return std::nullopt;
}

// The pending-order coding differs from positions: 0 is buy, 1 is sell. Choose the reader by the
// record kind, not by the value.
std::optional<Side> readPendingSide(const QJsonValue &value)
{
    if (const auto named = sideFromText(value))
        return named;
    if (const auto code = jsonNumber(value)) {
        if (*code == 0)
            return Side::Buy;
        if (*code == 1)
            return Side::Sell;
    }
    return std::nullopt;
}

OrderType readOrderType(const QJsonValue &value)
{
    // Numeric codes 0..3 are cast to OrderType by value; any other number is Unknown.
    if (value.isDouble()) {
        const double code = value.toDouble();
        if (code == 0 || code == 1 || code == 2 || code == 3)
            return OrderType(int(code));
        return OrderType::Unknown;
    }
    QString text = value.toString().trimmed().toLower();
    // Separators are dropped before comparing, so "STOP_LIMIT", "stop limit" and "stop-limit" all
    // read as "stoplimit".
    text.remove(QLatin1Char('_')).remove(QLatin1Char(' ')).remove(QLatin1Char('-'));
    if (text == QLatin1String("market") || text == QLatin1String("0"))
        return OrderType::Market;
    if (text == QLatin1String("limit") || text == QLatin1String("1"))
        return OrderType::Limit;
    if (text == QLatin1String("stop") || text == QLatin1String("2"))
        return OrderType::Stop;
    if (text == QLatin1String("stoplimit") || text == QLatin1String("3"))
        return OrderType::StopLimit;
    return OrderType::Unknown;
}

OrderStatus readOrderStatus(const QJsonValue &value)
{
    // A non-string status reads as empty text and so as Unknown.
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("pending") || text == QLatin1String("new") || text == QLatin1String("open")
        || text == QLatin1String("placed"))
        return OrderStatus::Pending;
    if (text == QLatin1String("triggered"))
        return OrderStatus::Triggered;
    if (text == QLatin1String("filled"))
        return OrderStatus::Filled;
    if (text == QLatin1String("cancelled") || text == QLatin1String("canceled"))
        return OrderStatus::Cancelled;
    if (text == QLatin1String("rejected"))
        return OrderStatus::Rejected;
    if (text == QLatin1String("expired"))
        return OrderStatus::Expired;
    return OrderStatus::Unknown;
}

std::optional<Position> readPosition(const QJsonValue &value)
{
    if (!value.isObject()) {
        skipped("position", "not an object");
        return std::nullopt;
    }
    const QJsonObject o = value.toObject();
    Position p;
    // The id is the first of position_id, ticket and id; the ticket prefers ticket, so both are
    // set even when the record carries only one of them.
    p.id = readId(first(o, {"position_id", "ticket", "id"}));
    if (p.id.isEmpty()) {
        skipped("position", "no position_id");
        return std::nullopt;
    }
    p.ticket = readId(first(o, {"ticket", "position_id"}));
    p.accountId = readId(o.value(QLatin1String("account_id")));
    p.orderId = readId(o.value(QLatin1String("order_id")));
    p.symbol = symbolOf(o, "symbol");
    if (p.symbol.code.isEmpty()) {
        skipped("position", "no symbol");
        return std::nullopt;
    }
    const QJsonValue sideValue = o.value(QLatin1String("side"));
    const QJsonValue volumeValue = first(o, {"qty", "volume"});
    const auto side = readPositionSide(sideValue);
    const auto volume = volumeOf(volumeValue);
    // Positions require both side and volume; without them no valid Position can be built, so the
    // record is skipped.
    if (const QString problem = sideOrVolumeProblem(p.id, true, side, sideValue, volume, volumeValue); !problem.isEmpty()) {
        skipped("position", problem);
        return std::nullopt;
    }
    // Safe to dereference: with `required` true, an empty side or volume would have produced a
    // problem above.
    p.side = *side;
    p.volume = *volume;
    p.entryPrice = firstNumber(o, {"entry_avg", "entry_price"});
    p.stopLoss = level(o, "sl");
    p.takeProfit = level(o, "tp");
    p.openedAt = readTime(o.value(QLatin1String("opened_at")));
    p.swap = number(o, "financing_accrued");
    p.commission = number(o, "fees_accrued");
    p.margin = number(o, "margin");
    p.pointValue = number(o, "point_value");
    // A missing contract size is 1, matching the struct default, so sizes multiply through
    // unchanged.
    p.contractSize = number(o, "contract_size", 1);
    p.comment = o.value(QLatin1String("comment")).toString();
    // Only the exact text "closed" closes a position; any other or missing status reads as open.
    p.status = o.value(QLatin1String("status")).toString() == QLatin1String("closed") ? PositionStatus::Closed
                                                                                        : PositionStatus::Open;
    p.currentPrice = optNumber(o, "current_price");
    p.pnl = optNumber(o, "pnl");
    p.pnlPct = optNumber(o, "pnl_pct");
    p.netPnl = optNumber(o, "net_pnl");
    p.netPnlPct = optNumber(o, "net_pnl_pct");
    return p;
}

QList<Position> readPositions(const QJsonArray &list)
{
    QList<Position> out;
    out.reserve(list.size());
    for (const QJsonValue &v : list)
        if (auto p = readPosition(v))
            out << std::move(*p);
    return out;
}

namespace {

/// The fields an order record and an order event share; id, side and volume are the caller's.
void readOrderFields(const QJsonObject &o, PendingOrder &p)
{
    // Reads into `p` without touching its id, side or volume, which readOrderHead set beforehand.
    p.accountId = readId(o.value(QLatin1String("account_id")));
    // The list names the symbol by `symbol_code` and shows `symbol` (a display name); the
    // order topic may send the code alone in `symbol`.
    p.symbol = symbolOf(o, o.contains(QLatin1String("symbol_code")) ? "symbol_code" : "symbol");
    // The display name is always taken from `symbol`, even when the code came from `symbol_code`
    // and both end up the same text.
    p.symbolName = o.value(QLatin1String("symbol")).toString();
    p.type = readOrderType(o.value(QLatin1String("type")));
    p.status = readOrderStatus(o.value(QLatin1String("status")));
    p.limitPrice = level(o, "limit_price");
    p.stopPrice = level(o, "stop_price");
    p.stopLoss = level(o, "stop_loss");
    p.takeProfit = level(o, "take_profit");
    const QJsonValue triggered = o.value(QLatin1String("triggered"));
    // Accepts a bool or a number (non-zero is true); a missing or other value is false.
    p.triggered = triggered.isBool() ? triggered.toBool() : jsonNumber(triggered).value_or(0) != 0;
    p.reason = o.value(QLatin1String("reason")).toString();
    p.clientOrderId = o.value(QLatin1String("client_order_id")).toString();
    p.positionId = readId(o.value(QLatin1String("position_id")));
    // Fill price uses `level`, so a 0 fill price reads as no fill.
    p.fillPrice = level(o, "fill_price");
    p.createdAt = readTime(o.value(QLatin1String("created_at")));
}

} // namespace

namespace {

/// An order record's id, side and volume, read once for every order reader. Nothing (logged
/// as `what`) without an id, or with a side or volume that is unreadable; `whole` asks for
/// both to be there.
struct OrderHead
{
    QJsonObject object;
    PendingOrder order; // the id, and the side and volume when both are there
    bool hasSideAndVolume = false;
};

// `whole` false lets an event omit side and volume; a side or volume that is sent must still read,
// else the event is skipped.
std::optional<OrderHead> readOrderHead(const QJsonValue &value, const char *what, bool whole)
{
    if (!value.isObject()) {
        skipped(what, "not an object");
        return std::nullopt;
    }
    OrderHead head;
    head.object = value.toObject();
    const QJsonObject &o = head.object;
    head.order.id = readId(first(o, {"order_id", "id"}));
    if (head.order.id.isEmpty()) {
        skipped(what, "no id");
        return std::nullopt;
    }
    const QJsonValue sideValue = o.value(QLatin1String("side"));
    const QJsonValue volumeValue = first(o, {"qty", "volume"});
    const auto side = readPendingSide(sideValue);
    const auto volume = volumeOf(volumeValue);
    if (const QString problem = sideOrVolumeProblem(head.order.id, whole, side, sideValue, volume, volumeValue); !problem.isEmpty()) {
        skipped(what, problem);
        return std::nullopt;
    }
    // Side and volume are kept only together; with one missing the head carries neither, and
    // hasSideAndVolume stays false.
    if (side && volume) {
        head.order.side = *side;
        head.order.volume = *volume;
        head.hasSideAndVolume = true;
    }
    return head;
}

} // namespace

std::optional<PendingOrder> readPendingOrder(const QJsonValue &value)
{
    // Listed orders must carry side and volume, since a PendingOrder without them has no meaning.
    std::optional<OrderHead> head = readOrderHead(value, "pending order", true);
    if (!head)
        return std::nullopt;
    readOrderFields(head->object, head->order);
    return std::move(head->order);
}

std::optional<OrderUpdate> readOrderUpdate(const QJsonValue &value)
{
    // A status change may leave the side and volume out; one it sends must be readable.
    std::optional<OrderHead> head = readOrderHead(value, "order event", false);
    if (!head)
        return std::nullopt;
    OrderUpdate u;
    u.id = head->order.id;
    PendingOrder &p = head->order;
    // The fields are copied into the update before `p` is moved into `u.order`; moving first would
    // leave the copies reading a moved-from order.
    readOrderFields(head->object, p);
    u.status = p.status;
    u.accountId = p.accountId;
    u.reason = p.reason;
    u.clientOrderId = p.clientOrderId;
    u.positionId = p.positionId;
    u.fillPrice = p.fillPrice;
    u.limitPrice = p.limitPrice;
    u.stopPrice = p.stopPrice;
    // The whole order is attached only when side and volume were there, which
    // OrderUpdate::appliedTo uses to choose between replacing and patching the held order.
    if (head->hasSideAndVolume)
        u.order = std::move(p);
    return u;
}

std::optional<PendingOrder> readOrderEvent(const QJsonValue &value)
{
    std::optional<OrderUpdate> update = readOrderUpdate(value);
    // Nothing for an event that is only a status change, as well as for an unreadable one.
    return update ? std::move(update->order) : std::nullopt;
}

QList<PendingOrder> readPendingOrders(const QJsonArray &list)
{
    QList<PendingOrder> out;
    out.reserve(list.size());
    for (const QJsonValue &v : list)
        if (auto p = readPendingOrder(v))
            out << std::move(*p);
    return out;
}

CloseReason readCloseReason(const QString &closeComment)
{
    // Underscores count as spaces, so "STOP_LOSS" and "stop loss" both give StopLoss.
    const QString c = closeComment.trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char(' '));
    if (c == QLatin1String("sl") || c == QLatin1String("stop loss"))
        return CloseReason::StopLoss;
    if (c == QLatin1String("tp") || c == QLatin1String("take profit"))
        return CloseReason::TakeProfit;
    if (c == QLatin1String("stop out") || c == QLatin1String("stopout") || c == QLatin1String("so"))
        return CloseReason::StopOut;
    if (c == QLatin1String("client") || c == QLatin1String("user") || c == QLatin1String("manual"))
        return CloseReason::Client;
    return CloseReason::Unknown;
}

std::optional<ClosedPosition> readClosedPosition(const QJsonValue &value)
{
    if (!value.isObject()) {
        skipped("closed position", "not an object");
        return std::nullopt;
    }
    const QJsonObject o = value.toObject();
    ClosedPosition c;
    // Closed rows fall back from position_id to id before ticket, unlike open positions.
    c.id = readId(first(o, {"position_id", "id", "ticket"}));
    if (c.id.isEmpty()) {
        skipped("closed position", "no id");
        return std::nullopt;
    }
    c.ticket = readId(first(o, {"ticket", "position_id", "id"}));
    const QJsonValue sideValue = o.value(QLatin1String("side"));
    // Here `volume` is tried before `qty`, the reverse of open positions.
    const QJsonValue volumeValue = first(o, {"volume", "qty"});
    const auto side = readPositionSide(sideValue);
    const auto volume = volumeOf(volumeValue);
    if (const QString problem = sideOrVolumeProblem(c.id, true, side, sideValue, volume, volumeValue); !problem.isEmpty()) {
        skipped("closed position", problem);
        return std::nullopt;
    }
    c.symbol = symbolOf(o, "symbol");
    c.side = *side;
    c.volume = *volume;
    // Closed rows read only `entry_avg`, with no `entry_price` fallback.
    c.entryPrice = number(o, "entry_avg");
    c.exitPrice = number(o, "exit_avg");
    c.stopLoss = level(o, "sl");
    c.takeProfit = level(o, "tp");
    c.openedAt = readTime(o.value(QLatin1String("opened_at")));
    c.closedAt = readTime(o.value(QLatin1String("closed_at")));
    c.swap = number(o, "financing_accrued");
    c.commission = number(o, "fees_accrued");
    c.profit = number(o, "realized_pnl");
    c.comment = o.value(QLatin1String("close_comment")).toString();
    // The reason is read from `close_comment` alone, before the comment falls back to `comment`,
    // so a plain comment never sets a close reason.
    c.closeReason = readCloseReason(c.comment);
    if (c.comment.isEmpty())
        c.comment = o.value(QLatin1String("comment")).toString();
    return c;
}

ClosedPositionsPage readClosedPositionsPage(const QJsonObject &data)
{
    ClosedPositionsPage page;
    for (const QJsonValue &v : data.value(QLatin1String("positions")).toArray())
        if (auto c = readClosedPosition(v))
            page.rows << std::move(*c);
    const QJsonObject paging = data.value(QLatin1String("pagination")).toObject();
    // A paging figure outside 0 up to 1e9 (or missing) takes the fallback, so the int cast cannot
    // overflow.
    const auto whole = [&paging](const char *key, int fallback) {
        const double v = number(paging, key, fallback);
        return v >= 0 && v < 1.0e9 ? int(v) : fallback;
    };
    // Page and page size are at least 1. Example: no `pagination` object and 3 rows give page 1,
    // size 50, 3 items and 1 page; no rows give 0 items and 0 pages.
    page.page = std::max(1, whole("page", 1));
    page.pageSize = std::max(1, whole("page_size", 50));
    page.totalItems = whole("total_items", int(page.rows.size()));
    page.totalPages = whole("total_pages", page.totalItems > 0 ? 1 : 0);
    return page;
}

std::optional<AccountFigures> readAccountFigures(const QJsonValue &value)
{
    if (!value.isObject()) {
        skipped("account figures", "not an object");
        return std::nullopt;
    }
    const QJsonObject o = value.toObject();
    AccountFigures f;
    f.balance = number(o, "balance");
    f.equity = number(o, "equity");
    f.margin = number(o, "margin");
    f.freeMargin = number(o, "free_margin");
    f.totalPnl = number(o, "total_pnl");
    // A level over no margin is undefined; servers send 0 or nothing for it then.
    if (const auto level = optNumber(o, "margin_level"); level && (f.margin > 0 || *level > 0))
        f.marginLevel = level;
    return f;
}

// A non-object reads as an empty object, giving a user whose isEmpty() is true instead of nothing.
LoggedUser readLoggedUser(const QJsonValue &value)
{
    const QJsonObject o = value.toObject();
    LoggedUser u;
    u.id = readId(o.value(QLatin1String("id")));
    u.login = readId(o.value(QLatin1String("login")));
    u.name = o.value(QLatin1String("name")).toString();
    u.email = o.value(QLatin1String("email")).toString();
    u.currency = o.value(QLatin1String("currency")).toString();
    // `type` decides when it is "demo" or "real"; only otherwise is a boolean `is_demo` used, and
    // any other value leaves demo unknown.
    const QString type = o.value(QLatin1String("type")).toString().toLower();
    if (type == QLatin1String("demo") || type == QLatin1String("real"))
        u.demo = type == QLatin1String("demo");
    else if (const QJsonValue demo = o.value(QLatin1String("is_demo")); demo.isBool())
        u.demo = demo.toBool();
    u.balance = optNumber(o, "balance");
    return u;
}

// Writes `demo` as `is_demo` and leaves empty and unknown fields out, so readLoggedUser reads the
// object back to an equal user.
QJsonObject toJson(const LoggedUser &user)
{
    QJsonObject o{{QStringLiteral("id"), user.id}, {QStringLiteral("login"), user.login}};
    if (!user.name.isEmpty())
        o.insert(QStringLiteral("name"), user.name);
    if (!user.email.isEmpty())
        o.insert(QStringLiteral("email"), user.email);
    if (!user.currency.isEmpty())
        o.insert(QStringLiteral("currency"), user.currency);
    if (user.demo)
        o.insert(QStringLiteral("is_demo"), *user.demo);
    if (user.balance)
        o.insert(QStringLiteral("balance"), *user.balance);
    return o;
}

} // namespace qb
