#include "OrderOutcomes.h"

#include "OrderStore.h"
#include "OrderTypes.h"

#include <client/api/RequestError.h>
#include <client/app/AppContext.h>
#include <client/app/EventBus.h>
#include <client/app/JsonNumber.h>
#include <client/app/NotificationService.h>
#include <client/app/Scheduler.h>
#include <client/app/SoundService.h>
#include <client/app/Tasks.h>
#include <client/realtime/PriceFormat.h>
#include <client/realtime/SymbolsStore.h>
#include <client/realtime/WsConnection.h>
#include <client/records/AccountScope.h>
#include <client/records/RecordReaders.h>
#include <client/records/TradingEvents.h>
#include <client/session/AuthStore.h>
#include <client/trading/TradeStore.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QSet>

#include <cmath>
#include <functional>

Q_LOGGING_CATEGORY(lcOutcomes, "qb.outcomes")

namespace qb {
namespace {

const QString kUnknown = QStringLiteral("unknown");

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

/// Whether every price `asked` names (as text or number) is what `held` has; a null asks for none.
bool hasPrices(const QJsonObject &asked, const std::function<std::optional<double>(const QString &)> &held)
{
    for (auto it = asked.begin(); it != asked.end(); ++it) {
        const std::optional<double> want = jsonNumber(it.value());
        const std::optional<double> have = held(it.key());
        if (want.has_value() != have.has_value())
            return false;
        if (want && std::abs(*want - *have) > 1e-9 * std::max(1.0, std::abs(*want)))
            return false;
    }
    return true;
}

bool sameVolume(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

} // namespace

namespace {

/// What an unknown order was, in the source language (`translated` false) or the interface's.
QString describeOrder(const UnknownOrder &u, bool translated)
{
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
    const QString what = u.type == OrderType::Market ? (translated ? sideText(u.side) : sideLabel(u.side))
        : translated                                 ? sideAndTypeText(u.side, u.type)
                                                     : QString::fromUtf8(sideAndTypeSource(u.side, u.type));
    return what + QLatin1Char(' ') + formatLots(u.volume) + QLatin1Char(' ') + u.symbol;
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
    return QJsonObject{{QStringLiteral("kind"), QLatin1String(kindName(kind))},
                       {QStringLiteral("key"), key},
                       {QStringLiteral("body"), body},
                       {QStringLiteral("account"), account},
                       {QStringLiteral("symbol"), symbol},
                       {QStringLiteral("side"), sideLabel(side)},
                       {QStringLiteral("type"), int(type)},
                       {QStringLiteral("volume"), volume},
                       {QStringLiteral("target"), targetId},
                       {QStringLiteral("sent_at"), double(sentAt)},
                       {QStringLiteral("known_before"), QJsonArray::fromStringList(knownBefore)}};
}

std::optional<UnknownOrder> UnknownOrder::fromJson(const QJsonValue &value)
{
    const QJsonObject o = value.toObject();
    UnknownOrder u;
    const QString kind = o.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("open"))
        u.kind = Kind::Open;
    else if (kind == QLatin1String("close"))
        u.kind = Kind::Close;
    else if (kind == QLatin1String("cancel"))
        u.kind = Kind::Cancel;
    else if (kind == QLatin1String("modify"))
        u.kind = Kind::Modify;
    else if (kind == QLatin1String("sltp"))
        u.kind = Kind::SlTp;
    else
        return std::nullopt;
    u.key = o.value(QStringLiteral("key")).toString();
    u.account = o.value(QStringLiteral("account")).toString();
    if (u.key.isEmpty() || u.account.isEmpty())
        return std::nullopt;
    u.body = o.value(QStringLiteral("body")).toObject();
    u.symbol = o.value(QStringLiteral("symbol")).toString();
    u.side = o.value(QStringLiteral("side")).toString() == QLatin1String("SELL") ? Side::Sell : Side::Buy;
    const int type = o.value(QStringLiteral("type")).toInt(0);
    u.type = type >= 0 && type <= 3 ? OrderType(type) : OrderType::Market;
    u.volume = o.value(QStringLiteral("volume")).toDouble();
    u.targetId = o.value(QStringLiteral("target")).toString();
    u.sentAt = qint64(o.value(QStringLiteral("sent_at")).toDouble());
    for (const QJsonValue &id : o.value(QStringLiteral("known_before")).toArray())
        u.knownBefore << id.toString();
    if (u.kind != Kind::Open && u.targetId.isEmpty())
        return std::nullopt;
    return u;
}

QList<OrderOutcome> reconcileOrders(const QList<UnknownOrder> &unknown, const QList<Position> &open,
                                    const QList<PendingOrder> &pending, qint64 windowMs)
{
    QList<OrderOutcome> out;
    QSet<QString> claimed; // "p:<id>" and "o:<id>": each record answers for one order only
    // Oldest first, so two identical orders take the records in the order they were sent.
    QList<UnknownOrder> sorted = unknown;
    std::stable_sort(sorted.begin(), sorted.end(), [](const UnknownOrder &a, const UnknownOrder &b) { return a.sentAt < b.sentAt; });
    for (const UnknownOrder &u : sorted) {
        OrderOutcome o{u, OrderOutcome::Result::NotExecuted, {}};
        if (u.kind != UnknownOrder::Kind::Open) {
            // A request on one record: its state now says whether it took effect.
            using R = OrderOutcome::Result;
            const auto position = std::find_if(open.begin(), open.end(), [&](const Position &p) { return p.id == u.targetId; });
            const auto order = std::find_if(pending.begin(), pending.end(), [&](const PendingOrder &p) { return p.id == u.targetId; });
            switch (u.kind) {
            case UnknownOrder::Kind::Close: o.result = position != open.end() ? R::NotClosed : R::Closed; break;
            case UnknownOrder::Kind::Cancel: o.result = order != pending.end() ? R::NotCancelled : R::Cancelled; break;
            case UnknownOrder::Kind::Modify:
                o.result = order != pending.end() && hasPrices(u.body, [&](const QString &field) {
                    return field == QLatin1String("limit_price") ? order->limitPrice : order->stopPrice;
                }) ? R::Modified : R::NotExecuted;
                break;
            case UnknownOrder::Kind::SlTp:
                o.result = position != open.end() && hasPrices(u.body, [&](const QString &field) {
                    return field == QLatin1String("stop_loss") ? position->stopLoss : position->takeProfit;
                }) ? R::Updated : R::NotExecuted;
                break;
            case UnknownOrder::Kind::Open: break;
            }
            o.matchedId = u.targetId;
            out << o;
            continue;
        }
        const auto fresh = [&](const QString &tag, const QString &id, qint64 at) {
            return !claimed.contains(tag + id) && !u.knownBefore.contains(id) && (at <= 0 || at >= u.sentAt - windowMs);
        };
        // A pending order names its client_order_id: that is the match.
        auto byId = std::find_if(pending.begin(), pending.end(), [&](const PendingOrder &p) {
            return !p.clientOrderId.isEmpty() && p.clientOrderId == u.key && !claimed.contains(QStringLiteral("o:") + p.id);
        });
        if (byId == pending.end() && u.type != OrderType::Market)
            byId = std::find_if(pending.begin(), pending.end(), [&](const PendingOrder &p) {
                return p.clientOrderId.isEmpty() && p.symbol.code == u.symbol && p.side == u.side && p.type == u.type
                    && sameVolume(p.volume, u.volume) && fresh(QStringLiteral("o:"), p.id, p.createdAt);
            });
        if (byId != pending.end()) {
            claimed.insert(QStringLiteral("o:") + byId->id);
            o.result = OrderOutcome::Result::Placed;
            o.matchedId = byId->id;
            out << o;
            continue;
        }
        // Positions carry no client_order_id: the earliest new one with the order's figures.
        const Position *match = nullptr;
        for (const Position &p : open)
            if (p.symbol.code == u.symbol && p.side == u.side && sameVolume(p.volume, u.volume)
                && fresh(QStringLiteral("p:"), p.id, p.openedAt) && (!match || p.openedAt < match->openedAt))
                match = &p;
        if (match) {
            claimed.insert(QStringLiteral("p:") + match->id);
            o.result = OrderOutcome::Result::Filled;
            o.matchedId = match->id;
        }
        out << o;
    }
    return out;
}

OrderOutcomes::OrderOutcomes(AppContext &ctx)
    // Kept across restarts by the main window only: two windows would both report them.
    : Store(QString::fromLatin1(id), QJsonObject{{kUnknown, QJsonArray{}}}, ctx.ownsSession() ? ctx.storage() : nullptr)
    , m_ctx(ctx)
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] { spawn(check(), [](const std::exception &) {}); });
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
    if (const int kept = int(unknown().size()); kept > 0)
        qCInfo(lcOutcomes).noquote() << "🔎" << kept << "order(s) with a lost answer kept from an earlier run";
}

QList<UnknownOrder> OrderOutcomes::unknown() const
{
    QList<UnknownOrder> out;
    for (const QJsonValue &v : get(kUnknown).toArray())
        if (auto u = UnknownOrder::fromJson(v))
            out << *u;
    return out;
}

void OrderOutcomes::store(const QList<UnknownOrder> &orders)
{
    QJsonArray list;
    for (const UnknownOrder &u : orders)
        list.append(u.toJson());
    set(kUnknown, list);
    Q_EMIT unknownChanged();
}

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
    store(orders);
    qCWarning(lcOutcomes).noquote() << "⚠️ Answer lost for" << order.describe() << "(" << order.key << "): checking";
    m_ctx.notifications().toastWarn(order.describeText(), tr("Sent — outcome unknown, checking…"), 6000);
    checkSoon(0);
}

UnknownOrder OrderOutcomes::openOrderFor(const QJsonObject &body) const
{
    UnknownOrder u;
    u.kind = UnknownOrder::Kind::Open;
    u.key = body.value(QStringLiteral("client_order_id")).toString();
    u.body = body;
    u.account = AccountScope::use(m_ctx).account().text();
    const TradeableSymbol *symbol = m_ctx.store<SymbolsStore>().findById(int(jsonNumber(body.value(QStringLiteral("symbol_id"))).value_or(0)));
    u.symbol = symbol ? symbol->code : QString();
    u.side = body.value(QStringLiteral("side")).toInt() == orderSideCode(Side::Sell) ? Side::Sell : Side::Buy;
    const int type = body.value(QStringLiteral("type")).toInt();
    u.type = type >= 0 && type <= 3 ? OrderType(type) : OrderType::Market;
    u.volume = jsonNumber(body.value(QStringLiteral("qty"))).value_or(0);
    return u;
}

std::optional<UnknownOrder> OrderOutcomes::similar(const QJsonObject &openBody) const
{
    const UnknownOrder asked = openOrderFor(openBody);
    if (asked.symbol.isEmpty())
        return std::nullopt;
    for (const UnknownOrder &u : unknown())
        if (u.kind == UnknownOrder::Kind::Open && u.account == asked.account && u.symbol == asked.symbol && u.side == asked.side
            && sameVolume(u.volume, asked.volume))
            return u;
    return std::nullopt;
}

void OrderOutcomes::resolved(const QString &key)
{
    QList<UnknownOrder> orders = unknown();
    const qsizetype before = orders.size();
    orders.removeIf([&](const UnknownOrder &u) { return u.key == key; });
    if (orders.size() != before)
        store(orders);
}

void OrderOutcomes::sendAgain(const QString &key)
{
    for (const UnknownOrder &u : unknown()) {
        if (u.key != key || u.kind != UnknownOrder::Kind::Open)
            continue;
        qCInfo(lcOutcomes).noquote() << "🔁 Sending" << u.describe() << "again as" << key;
        // The same client_order_id: the server answers with what it did, or does it now, once.
        spawn(m_ctx.store<TradeStore>().openTrade(u.body, TradeStore::Resend), [](const std::exception &) {});
        return;
    }
}

void OrderOutcomes::checkSoon(int ms)
{
    m_retry.start(ms);
}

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
    QList<Position> open;
    QList<PendingOrder> pending;
    try {
        auto &orders = m_ctx.store<OrderStore>();
        QCoro::Task<QJsonValue> positionsTask = orders.loadOpenOrders(userId);
        const QJsonValue positions = co_await std::move(positionsTask);
        const QJsonValue list = positions.toObject().value(QStringLiteral("positions"));
        if (!list.isArray())
            throw RequestError(QStringLiteral("The server's answer has no list of positions"));
        open = readPositions(list.toArray());
        QCoro::Task<bool> pendingTask = orders.loadPendingOrders();
        if (!co_await std::move(pendingTask))
            throw RequestError(QStringLiteral("The pending orders belong to another account now"));
        pending = orders.pendingOrders();
    } catch (const std::exception &e) {
        m_checking = false;
        qCInfo(lcOutcomes).noquote() << "Outcome check failed, trying again:" << e.what();
        checkSoon(kRetryMs);
        co_return;
    }
    m_checking = false;
    if (!AccountScope::use(m_ctx).isCurrent(account)) {
        checkSoon(0);
        co_return;
    }
    // Only the orders still unknown now: a re-send may have answered meanwhile.
    QList<UnknownOrder> still;
    const QList<UnknownOrder> now = unknown();
    for (const UnknownOrder &u : mine)
        if (std::any_of(now.begin(), now.end(), [&](const UnknownOrder &n) { return n.key == u.key; }))
            still << u;
    const QList<OrderOutcome> outcomes = reconcileOrders(still, open, pending, kWindowMs);
    QList<UnknownOrder> left = now;
    for (const OrderOutcome &o : outcomes) {
        left.removeIf([&](const UnknownOrder &u) { return u.key == o.order.key; });
        announce(o);
    }
    store(left);
    if (std::exchange(m_checkAgain, false))
        checkSoon(0);
}

void OrderOutcomes::announce(const OrderOutcome &outcome)
{
    using R = OrderOutcome::Result;
    const bool done = outcome.result == R::Filled || outcome.result == R::Placed || outcome.result == R::Closed
        || outcome.result == R::Cancelled || outcome.result == R::Modified || outcome.result == R::Updated;
    const char *title = nullptr;
    const char *text = nullptr; // %1: the order as described, or the id found
    switch (outcome.result) {
    case R::Filled: title = QT_TR_NOOP("Filled"); text = QT_TR_NOOP("%1 (position #%2)"); break;
    case R::Placed: title = QT_TR_NOOP("Placed"); text = QT_TR_NOOP("%1 (order #%2)"); break;
    case R::NotExecuted: title = QT_TR_NOOP("Not executed"); break;
    case R::Closed: title = QT_TR_NOOP("Position Closed"); text = QT_TR_NOOP("Position #%1 closed"); break;
    case R::NotClosed: title = QT_TR_NOOP("Not executed"); text = QT_TR_NOOP("Position #%1 is still open"); break;
    case R::Cancelled: title = QT_TR_NOOP("Order Cancelled"); text = QT_TR_NOOP("Order #%1 cancelled"); break;
    case R::NotCancelled: title = QT_TR_NOOP("Not executed"); text = QT_TR_NOOP("Order #%1 is still pending"); break;
    case R::Modified: title = QT_TR_NOOP("Order Modified"); text = QT_TR_NOOP("Order #%1 has been updated"); break;
    case R::Updated: title = QT_TR_NOOP("Updated"); text = QT_TR_NOOP("SL/TP of position #%1 updated"); break;
    }
    // The log keeps the source texts; the trader reads them in the interface language.
    const auto phrase = [&](const QString &pattern, const QString &what) {
        if (!text)
            return what; // not executed: the order itself says what did not happen
        const bool named = outcome.result == R::Filled || outcome.result == R::Placed;
        return named ? pattern.arg(what, outcome.matchedId) : pattern.arg(outcome.matchedId);
    };
    const QString logged = phrase(QString::fromUtf8(text), outcome.order.describe());
    const QString shown = phrase(text ? tr(text) : QString(), outcome.order.describeText());
    qCInfo(lcOutcomes).noquote() << (done ? "✅" : "ℹ️") << "Outcome of" << outcome.order.describe() << "(" << outcome.order.key
                                 << "):" << title << logged;
    if (done) {
        m_ctx.notifications().toastSuccess(shown, tr(title), 5000);
        m_ctx.store<SoundService>().playSuccess();
    } else {
        m_ctx.notifications().toastWarn(shown, tr(title), 6000);
    }
    if (outcome.result == R::Closed)
        m_ctx.bus().publish(PositionClosed{outcome.matchedId});
    if (outcome.result == R::Updated) {
        // Rows and chart lines take the levels the server holds.
        const auto level = [&](const char *field) {
            const QJsonValue v = outcome.order.body.value(QLatin1String(field));
            if (v.isUndefined())
                return LevelChange::unchanged();
            const std::optional<double> price = jsonNumber(v);
            return price ? LevelChange::set(*price) : LevelChange::removed();
        };
        m_ctx.bus().publish(PositionSlTpUpdated{outcome.matchedId, level("stop_loss"), level("take_profit")});
    }
    m_ctx.bus().publish(OrderOutcomeKnown{outcome});
}

} // namespace qb
