/*
 * Runs the window's trading actions (open, close, stop loss and take profit change, pending order
 * modify and cancel) from the trader's request to the toast and bus events that tell how each
 * ended. The public entry points build a DeskAction with prepare and may ask for a confirmation.
 * start then spawns run, which checks the account, sends through send or sendOpen, and hands the
 * ActionResult to report. A lost answer is kept as an unknown order in OrderOutcomes, and when
 * that store settles it, reportSettled tells the outcome the same way. m_running holds actions in
 * flight for isBusy, and m_recent holds the last 16 that ended.
 */
#include "TradingDesk.h"

#include <client/api/ApiRequest.h>
#include <client/api/RequestError.h>
#include <client/app/AppContext.h>
#include <client/app/EventBus.h>
#include <client/app/NotificationService.h>
#include <client/app/Scheduler.h>
#include <client/app/SettingsStore.h>
#include <client/app/SoundService.h>
#include <client/app/Tasks.h>
#include <client/realtime/PriceFormat.h>
#include <client/realtime/SymbolsStore.h>
#include <client/realtime/TradingStream.h>
#include <client/records/AccountScope.h>
#include <client/records/RecordReaders.h>
#include <client/records/RecordWriters.h>
#include <client/trading/OrderOutcomes.h>
#include <client/trading/OrderStore.h>
#include <client/trading/OrderTypes.h>

#include <QDateTime>
#include <QLoggingCategory>
#include <QRandomGenerator>

Q_LOGGING_CATEGORY(lcDesk, "qb.desk")

namespace qb {
namespace {

using Kind = DeskAction::Kind;

// Source names used only in log lines; the trader never sees them.
const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::Open: return "open";
    case Kind::Close: return "close";
    case Kind::ChangeLevels: return "SL/TP change";
    case Kind::Modify: return "order change";
    case Kind::Cancel: return "cancel";
    }
    return "action";
}

// Close and ChangeLevels act on a position, Modify and Cancel on a pending order; Open has no
// target yet.
bool onPosition(Kind kind)
{
    return kind == Kind::Close || kind == Kind::ChangeLevels;
}

// Every other result field keeps its default, so sent is true and gone is Unknown.
ActionResult resultOf(ActionResult::Kind kind, QString reason = {})
{
    ActionResult r;
    r.kind = kind;
    r.reason = std::move(reason);
    return r;
}

// The inverse of deskKind below; together they keep unknown orders and desk actions on the same
// five kinds.
UnknownOrder::Kind unknownKind(Kind kind)
{
    switch (kind) {
    case Kind::Open: return UnknownOrder::Kind::Open;
    case Kind::Close: return UnknownOrder::Kind::Close;
    case Kind::ChangeLevels: return UnknownOrder::Kind::SlTp;
    case Kind::Modify: return UnknownOrder::Kind::Modify;
    case Kind::Cancel: return UnknownOrder::Kind::Cancel;
    }
    return UnknownOrder::Kind::Open;
}

Kind deskKind(UnknownOrder::Kind kind)
{
    switch (kind) {
    case UnknownOrder::Kind::Open: return Kind::Open;
    case UnknownOrder::Kind::Close: return Kind::Close;
    case UnknownOrder::Kind::SlTp: return Kind::ChangeLevels;
    case UnknownOrder::Kind::Modify: return Kind::Modify;
    case UnknownOrder::Kind::Cancel: return Kind::Cancel;
    }
    return Kind::Open;
}

/// What the market did instead, as the trader reads it (`translated`) or the log writes it.
QString goneText(const DeskAction &action, const ActionResult &result, bool translated)
{
    // The same texts serve the log, in the source language, and the toast, translated under the
    // TradingDesk context.
    const auto say = [translated](const char *text) {
        return translated ? TradingDesk::tr(text) : QString::fromUtf8(text);
    };
    const QString &id = action.targetId;
    // Position actions get position wording whatever the cause; any cause without a case of its
    // own, Unknown included, falls to the generic line.
    if (onPosition(action.kind)) {
        switch (result.gone) {
        case GoneHow::ClosedByStopLoss: return say(QT_TRANSLATE_NOOP("qb::TradingDesk", "Position #%1 was closed by its stop loss first")).arg(id);
        case GoneHow::ClosedByTakeProfit: return say(QT_TRANSLATE_NOOP("qb::TradingDesk", "Position #%1 was closed by its take profit first")).arg(id);
        case GoneHow::StoppedOut: return say(QT_TRANSLATE_NOOP("qb::TradingDesk", "Position #%1 was stopped out first")).arg(id);
        case GoneHow::ClosedElsewhere: return say(QT_TRANSLATE_NOOP("qb::TradingDesk", "Position #%1 had already been closed")).arg(id);
        default: return say(QT_TRANSLATE_NOOP("qb::TradingDesk", "Position #%1 is no longer open")).arg(id);
        }
    }
    switch (result.gone) {
    case GoneHow::Filled:
        // A fill names the new position only when its id is known, for example "Order #17 was
        // filled first: position #23 is open".
        return result.resultId.isEmpty() ? say(QT_TRANSLATE_NOOP("qb::TradingDesk", "Order #%1 was filled first")).arg(id)
                                         : say(QT_TRANSLATE_NOOP("qb::TradingDesk", "Order #%1 was filled first: position #%2 is open")).arg(id, result.resultId);
    case GoneHow::CancelledElsewhere: return say(QT_TRANSLATE_NOOP("qb::TradingDesk", "Order #%1 had already been cancelled")).arg(id);
    case GoneHow::Expired: return say(QT_TRANSLATE_NOOP("qb::TradingDesk", "Order #%1 had expired")).arg(id);
    case GoneHow::Rejected: return say(QT_TRANSLATE_NOOP("qb::TradingDesk", "Order #%1 had been rejected")).arg(id);
    default: return say(QT_TRANSLATE_NOOP("qb::TradingDesk", "Order #%1 is no longer pending")).arg(id);
    }
}

const char *goneTitle(const DeskAction &action, const ActionResult &result)
{
    if (onPosition(action.kind))
        return QT_TRANSLATE_NOOP("qb::TradingDesk", "Position Already Closed");
    return result.gone == GoneHow::Filled ? QT_TRANSLATE_NOOP("qb::TradingDesk", "Order Filled")
                                          : QT_TRANSLATE_NOOP("qb::TradingDesk", "Order No Longer Pending");
}

} // namespace

TradingDesk::TradingDesk(AppContext &ctx)
    : m_ctx(ctx)
{
    // Outcomes of unknown orders arrive whenever OrderOutcomes settles them, which can be long
    // after the action that sent them ended.
    connect(&ctx.store<OrderOutcomes>(), &OrderOutcomes::settled, this, &TradingDesk::reportSettled);
}

TradingDesk::~TradingDesk() = default;

TradingDesk &TradingDesk::use(AppContext &ctx)
{
    return ctx.store<TradingDesk>();
}

QString TradingDesk::newClientOrderId(qint64 nowMs)
{
    // For example, nowMs 1000 gives "order-1000-" followed by 9 characters, each drawn from these
    // 36 with the system generator.
    static constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString suffix;
    suffix.reserve(9);
    for (int i = 0; i < 9; ++i)
        suffix += QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(36)]);
    return QStringLiteral("order-%1-%2").arg(nowMs).arg(suffix);
}

QString TradingDesk::marketText(const DeskAction &action, const ActionResult &result)
{
    return goneText(action, result, true);
}

// Numbers every action, including ones that never start. It fills symbol, side, volume and, for
// orders, price from the copy this window holds; a record that is not found leaves them at their
// defaults.
DeskAction TradingDesk::prepare(Kind kind, const AccountTag &owner, const QString &targetId)
{
    DeskAction a;
    a.id = m_nextId++;
    a.kind = kind;
    a.account = owner;
    a.targetId = targetId;
    // What the record is, for the toasts and the journal: the copy this window holds.
    if (onPosition(kind)) {
        if (const std::optional<Position> p = TradingStream::use(m_ctx).getPositionById(targetId)) {
            a.symbol = p->symbol;
            a.side = p->side;
            a.volume = p->volume;
        }
    } else if (kind != Kind::Open) {
        for (const PendingOrder &o : m_ctx.store<OrderStore>().pendingOrders())
            if (o.id == targetId) {
                a.symbol = o.symbol;
                a.side = o.side;
                a.type = o.type;
                a.volume = o.volume;
                // A stop order waits at its stop price; every other type waits at its limit price.
                a.price = o.type == OrderType::Stop ? o.stopPrice : o.limitPrice;
            }
    }
    // Price digits are attached here, so toasts and request bodies format prices for the symbol.
    a.symbol = m_ctx.store<SymbolsStore>().withDigits(a.symbol);
    return a;
}

TradingDesk::ActionId TradingDesk::open(const AccountTag &owner, const OrderRequest &order)
{
    DeskAction a = prepare(Kind::Open, owner, {});
    a.order = order;
    // Cleared so that sendOpen makes a fresh client order id; only a resend keeps its id.
    a.order.clientOrderId.clear();
    a.order.symbol = m_ctx.store<SymbolsStore>().withDigits(order.symbol);
    a.symbol = a.order.symbol;
    a.side = order.side;
    a.type = order.type;
    a.volume = order.volume;
    // Market orders name no price; other types name their trigger price.
    a.price = order.type == OrderType::Market ? std::nullopt : order.triggerPrice();
    // When a similar order is still unknown, open returns 0 because nothing has started yet. If
    // the trader confirms, a copy starts later with the id prepared now.
    if (const auto like = m_ctx.store<OrderOutcomes>().similar(a.order, owner.text())) {
        // A second press while the first one's outcome is unknown could open two positions.
        ConfirmOptions ask;
        ask.header = tr("Order still being checked");
        ask.message = tr("An order for %1 %2 is still being checked. Send another?").arg(formatLots(like->order.volume), like->order.symbol.code);
        ask.acceptLabel = tr("Send another");
        ask.rejectLabel = tr("Cancel");
        QPointer<TradingDesk> self(this);
        // The desk may be destroyed before the toast is answered; the guarded pointer turns a late
        // confirmation into a no-op.
        ask.onConfirm = [self, a] {
            if (self)
                self->start(a);
        };
        m_ctx.notifications().toastConfirmation(ask);
        return 0;
    }
    return start(a);
}

TradingDesk::ActionId TradingDesk::close(const AccountTag &owner, const QString &positionId, std::optional<double> volume)
{
    // Returns 0 both for an empty id and while a close of the same position is running.
    if (positionId.isEmpty() || isBusy(Kind::Close, positionId))
        return 0; // a double click sends one close
    DeskAction a = prepare(Kind::Close, owner, positionId);
    // Below the position's volume it is a partial close (the volume rides in `order`); all of
    // it is a plain close.
    if (volume && *volume > 0 && (a.volume <= 0 || *volume < a.volume - 1e-9)) {
        a.volume = *volume;
        a.order.volume = *volume;
    }
    // Without a dialog to ask in, a confirmation would accept at once: the close goes now.
    if (!m_ctx.store<SettingsStore>().confirmClosePosition() || !m_ctx.notifications().hasConfirmHost()
        || !TradingStream::use(m_ctx).getPositionById(positionId))
        return start(a);
    // The dialog shows the volume with two decimals, then the symbol, the side and the position
    // id.
    ConfirmOptions options;
    options.header = tr("Close position");
    options.message = tr("Close %1 %2 %3 #%4?").arg(QString::number(a.volume, 'f', 2), a.symbol.code, sideText(a.side), positionId);
    options.acceptLabel = tr("Close");
    options.rejectLabel = tr("Cancel");
    options.checkLabel = tr("Don't ask again");
    AppContext &ctx = m_ctx;
    // Only a ticked box changes the setting, turning the confirmation off; an unticked box leaves
    // it as it was.
    options.onCheck = [&ctx](bool dontAsk) {
        if (dontAsk)
            ctx.store<SettingsStore>().setConfirmClosePosition(false);
    };
    QPointer<TradingDesk> self(this);
    options.onConfirm = [self, a] {
        // Checked again on confirmation, since another close of the same position may have started
        // while the dialog was open.
        if (self && !self->isBusy(Kind::Close, a.targetId))
            self->start(a);
    };
    m_ctx.notifications().toastConfirmation(std::move(options));
    return 0;
}

TradingDesk::ActionId TradingDesk::changeLevels(const AccountTag &owner, const QString &positionId, const LevelChange &stopLoss,
                                                const LevelChange &takeProfit)
{
    // There is no isBusy check here, so two level changes on one position can run at the same
    // time.
    DeskAction a = prepare(Kind::ChangeLevels, owner, positionId);
    a.stopLoss = stopLoss;
    a.takeProfit = takeProfit;
    return start(a);
}

TradingDesk::ActionId TradingDesk::modify(const AccountTag &owner, const QString &orderId, const PendingChange &change)
{
    DeskAction a = prepare(Kind::Modify, owner, orderId);
    a.change = change;
    // The order's price for the toasts: the new limit price if the change sets one, else the new
    // stop price, else none.
    a.price = change.limitPrice ? change.limitPrice : change.stopPrice;
    return start(a);
}

TradingDesk::ActionId TradingDesk::cancel(const AccountTag &owner, const QString &orderId)
{
    // A second cancel of the same order while one is running returns 0.
    if (isBusy(Kind::Cancel, orderId))
        return 0;
    return start(prepare(Kind::Cancel, owner, orderId));
}

TradingDesk::ActionId TradingDesk::sendAgain(const QString &key)
{
    // Only unknown open orders can be sent again. Their key is the client order id, which u.order
    // still carries, and the resend flag makes sendOpen keep it.
    for (const UnknownOrder &u : m_ctx.store<OrderOutcomes>().unknown()) {
        if (u.key != key || u.kind != UnknownOrder::Kind::Open)
            continue;
        const AccountTag current = AccountScope::use(m_ctx).account();
        // An order kept for another account returns 0 until that account is current.
        if (current.text() != u.account)
            return 0; // another account's order waits for its login
        qCInfo(lcDesk).noquote() << "🔁 Sending" << u.describe() << "again as" << key;
        DeskAction a = prepare(Kind::Open, current, {});
        a.order = u.order;
        a.symbol = m_ctx.store<SymbolsStore>().withDigits(u.order.symbol);
        a.order.symbol = a.symbol;
        a.side = u.order.side;
        a.type = u.order.type;
        a.volume = u.order.volume;
        a.resend = true;
        return start(a);
    }
    return 0;
}

bool TradingDesk::isBusy(Kind kind, const QString &targetId) const
{
    // An empty target id matches every running action of the given kind.
    return std::any_of(m_running.begin(), m_running.end(),
                       [&](const DeskAction &a) { return a.kind == kind && (targetId.isEmpty() || a.targetId == targetId); });
}

TradingDesk::ActionId TradingDesk::start(DeskAction action)
{
    const ActionId id = action.id;
    // The action runs in the background; its id is returned at once so callers can look it up
    // later through recent.
    spawn(run(std::move(action)), [](const std::exception &e) { qCWarning(lcDesk).noquote() << "❌ Trading action failed:" << e.what(); });
    return id;
}

QCoro::Task<ActionResult> TradingDesk::run(DeskAction action)
{
    // Actions built without prepare get their number here.
    if (action.id == 0)
        action.id = m_nextId++;
    action.startedAt = QDateTime::currentMSecsSinceEpoch();
    const AccountScope &scope = AccountScope::use(m_ctx);
    // An action prepared under one account never leaves under another; it is reported as Dropped
    // with sent set to false.
    if (!scope.isCurrent(action.account)) {
        // Shown under one account, asked for under another: nothing leaves.
        ActionResult dropped = resultOf(ActionResult::Kind::Dropped, QStringLiteral("not sent: the account is now ")
                                                                         + (scope.account().isEmpty() ? QStringLiteral("-") : scope.account().text()));
        dropped.sent = false;
        report(action, dropped);
        co_return dropped;
    }
    // Listed as running before the request, so isBusy sees it for the whole send.
    m_running.append(action);
    Q_EMIT started(action);
    ActionResult result;
    try {
        QCoro::Task<ActionResult> sending = send(action);
        result = co_await std::move(sending);
    } catch (const std::exception &e) {
        // Any exception that send does not handle itself becomes a Refused result carrying its
        // message.
        result = resultOf(ActionResult::Kind::Refused, QString::fromUtf8(e.what()));
    }
    // Removed before the report, so a listener reacting to the end finds the target free again.
    m_running.removeIf([&](const DeskAction &a) { return a.id == action.id; });
    // An Unknown result stays Unknown across an account change, because the unknown record keeps
    // the account the action was sent for.
    if (result.kind != ActionResult::Kind::Unknown && !scope.isCurrent(action.account)) {
        // The answer belongs to an account no longer shown: it is logged and journaled only.
        qCWarning(lcDesk).noquote() << "⚠️" << kindName(action.kind) << "of" << action.account.text() << "answered after an account change";
        result.reason = QStringLiteral("answered after an account change");
        result.kind = ActionResult::Kind::Dropped;
    }
    report(action, result);
    co_return result;
}

QCoro::Task<ActionResult> TradingDesk::send(DeskAction &action)
{
    if (action.kind == Kind::Open) {
        QCoro::Task<ActionResult> opening = sendOpen(action);
        co_return co_await std::move(opening);
    }
    OrderStore &orders = m_ctx.store<OrderStore>();
    const Endpoint *method = nullptr;
    QJsonObject params;
    std::optional<QJsonValue> body;
    // Each kind maps to an endpoint, its query parameters and, where needed, a body; a close has a
    // body only when it is partial.
    switch (action.kind) {
    case Kind::Close:
        method = &endpoint("order", "close");
        params = {{QStringLiteral("positionId"), action.targetId}};
        if (action.order.volume > 0)
            body = writeCloseVolume(action.order.volume);
        break;
    case Kind::ChangeLevels:
        method = &endpoint("order", "updateSlTp");
        params = {{QStringLiteral("accountId"), action.account.accountId}, {QStringLiteral("positionId"), action.targetId}};
        body = writeLevelChange(action.stopLoss, action.takeProfit, action.symbol.priceDigits());
        break;
    case Kind::Modify:
        method = &endpoint("orders", "updatePending");
        params = {{QStringLiteral("id"), action.targetId}};
        body = writePendingChange(action.change, action.symbol.priceDigits());
        break;
    case Kind::Cancel:
        method = &endpoint("orders", "cancelPending");
        params = {{QStringLiteral("id"), action.targetId}};
        break;
    case Kind::Open: break;
    }
    bool gone = false;
    try {
        QCoro::Task<QJsonValue> request = orders.send(method, std::move(params), std::move(body));
        co_await std::move(request);
    } catch (const RequestError &e) {
        // A lost answer may still have been carried out, so the action is kept as unknown, without
        // a snapshot of known records, and is not reported as a failure.
        if (e.isAnswerLost()) {
            keepUnknown(action, {});
            co_return resultOf(ActionResult::Kind::Unknown);
        }
        // A 404 means the target is gone; any other status is a refusal carrying the server's
        // message.
        if (e.status() != 404)
            co_return resultOf(ActionResult::Kind::Refused, e.message());
        gone = true;
    }
    if (gone) {
        // The record is gone: say what took it, never that this action did.
        QCoro::Task<ActionResult> lookup = whatHappened(action);
        co_return co_await std::move(lookup);
    }
    // The lists reload in the background; Done is returned without waiting for them.
    spawn(reloadAfter(action), [](const std::exception &e) { qCInfo(lcDesk).noquote() << "Reload after a trading action failed:" << e.what(); });
    co_return resultOf(ActionResult::Kind::Done);
}

QCoro::Task<ActionResult> TradingDesk::sendOpen(DeskAction &action)
{
    OrderOutcomes &outcomes = m_ctx.store<OrderOutcomes>();
    // A resend keeps the id it was first sent with; every other open gets a new one.
    if (!action.resend || action.order.clientOrderId.isEmpty())
        action.order.clientOrderId = newClientOrderId(m_ctx.scheduler().now());
    // What the account holds as the order leaves: a record found later that is not among
    // these may be this order's (for a server that keeps no client order ids).
    QStringList knownBefore;
    for (const Position &p : TradingStream::use(m_ctx).openPositions())
        knownBefore << p.id;
    for (const PendingOrder &p : m_ctx.store<OrderStore>().pendingOrders())
        knownBefore << p.id;
    QJsonObject body = writeOrderRequest(action.order, action.account.accountId);
    QJsonValue answer;
    try {
        QCoro::Task<QJsonValue> request = m_ctx.store<OrderStore>().send(&endpoint("trade", "open"), {}, QJsonValue(body));
        answer = co_await std::move(request);
    } catch (const RequestError &e) {
        // For an open, the unknown record also keeps the snapshot of the ids the account held
        // before sending.
        if (e.isAnswerLost()) {
            // It may have been executed: never "Order Failed" for it.
            keepUnknown(action, knownBefore);
            co_return resultOf(ActionResult::Kind::Unknown);
        }
        co_return resultOf(ActionResult::Kind::Refused, e.message());
    }
    // An answer came, so OrderOutcomes is told this client order id is resolved before the answer
    // is read.
    outcomes.resolved(action.order.clientOrderId);
    // An answer that does not read as an order update still counts as Done, with no result id, and
    // announceDone then shows nothing.
    const std::optional<OrderUpdate> placed = readOrderUpdate(answer);
    ActionResult result = resultOf(ActionResult::Kind::Done);
    if (placed && placed->status == OrderStatus::Rejected) {
        // Accepted as a request, refused as an order: the stream's rejection report tells it once.
        TradingStream::use(m_ctx).reportRejection(placed->id, placed->reason);
        // The result is Refused with gone set to Rejected, so report skips its own error toast and
        // sound.
        result = resultOf(ActionResult::Kind::Refused, placed->reason.isEmpty() ? QStringLiteral("Order rejected") : placed->reason);
        result.gone = GoneHow::Rejected;
        co_return result;
    }
    if (placed) {
        const bool filled = placed->status == OrderStatus::Filled;
        // What the server took is what is told: its symbol, volume and type where it names them.
        if (const std::optional<PendingOrder> &order = placed->order) {
            if (!order->symbol.code.isEmpty())
                action.symbol.code = order->symbol.code;
            if (order->volume > 0)
                action.volume = order->volume;
            if (!filled && order->type != OrderType::Unknown)
                action.type = order->type;
        }
        // A fill reports the position's id when the server names one, else the order's id.
        result.resultId = filled && !placed->positionId.isEmpty() ? placed->positionId : placed->id;
        // The price the server holds the order at, else the one asked for.
        const std::optional<double> held
            = action.type == OrderType::Limit || action.type == OrderType::StopLimit ? placed->limitPrice : placed->stopPrice;
        // Example: a stop order asked at 1.2000 that the server holds at 1.2001 reports 1.2001;
        // without a held price it reports 1.2000. A fill reports the fill price.
        result.price = filled ? placed->fillPrice : held ? held : action.order.triggerPrice();
        // Here Unknown only means "not filled"; announceDone and publishEvents read it together
        // with Done.
        result.gone = filled ? GoneHow::Filled : GoneHow::Unknown;
    }
    co_return result;
}

QCoro::Task<ActionResult> TradingDesk::whatHappened(const DeskAction &action)
{
    // Starts as AlreadyGone with an unknown cause; each lookup below may name the cause.
    ActionResult result = resultOf(ActionResult::Kind::AlreadyGone);
    OrderStore &orders = m_ctx.store<OrderStore>();
    try {
        if (onPosition(action.kind)) {
            // For positions, the account's recently closed list says how this one ended; when it
            // is not in the list, goneHow is given no record.
            QCoro::Task<QList<ClosedPosition>> reading = orders.loadRecentlyClosed(action.account.accountId);
            const QList<ClosedPosition> closed = co_await std::move(reading);
            const auto it = std::find_if(closed.begin(), closed.end(), [&](const ClosedPosition &c) { return c.id == action.targetId; });
            result.gone = goneHow(it == closed.end() ? std::nullopt : std::optional<ClosedPosition>(*it));
        } else {
            QCoro::Task<std::optional<QList<PendingOrder>>> reading = orders.loadOrders();
            const std::optional<QList<PendingOrder>> listed = co_await std::move(reading);
            // For orders, an order missing from the list, or a list that could not be read, leaves
            // the cause unknown; a fill also gives the position it opened.
            if (listed) {
                const auto it = std::find_if(listed->begin(), listed->end(), [&](const PendingOrder &o) { return o.id == action.targetId; });
                if (it != listed->end()) {
                    result.gone = goneHow(std::optional<PendingOrder>(*it));
                    if (result.gone == GoneHow::Filled)
                        result.resultId = it->positionId;
                }
            }
        }
    } catch (const std::exception &e) {
        // A failed lookup is only logged, and the result stays AlreadyGone.
        qCInfo(lcDesk).noquote() << "Could not read what became of" << action.targetId << ":" << e.what();
    }
    // The record left the lists: they are read again so no view shows it as still there.
    spawn(reloadAfter(action), [](const std::exception &) {});
    co_return result;
}

QCoro::Task<> TradingDesk::reloadAfter(DeskAction action)
{
    // The account is checked before and after reading, so positions of an earlier account never
    // reach the stream.
    if (!AccountScope::use(m_ctx).isCurrent(action.account))
        co_return;
    OrderStore &orders = m_ctx.store<OrderStore>();
    // Position actions reload positions into the stream, and order actions reload pending orders;
    // an open reloads nothing here.
    if (onPosition(action.kind)) {
        QCoro::Task<QList<Position>> reading = orders.loadPositions(action.account.accountId);
        const QList<Position> positions = co_await std::move(reading);
        if (AccountScope::use(m_ctx).isCurrent(action.account))
            TradingStream::use(m_ctx).loadInitialPositions(positions);
    } else if (action.kind != Kind::Open) {
        QCoro::Task<bool> reading = orders.loadPendingOrders();
        co_await std::move(reading);
    }
}

void TradingDesk::keepUnknown(const DeskAction &action, const QStringList &knownBefore)
{
    UnknownOrder u;
    u.kind = unknownKind(action.kind);
    // Indexed by DeskAction::Kind in declaration order, Open first. For example, a cancel of order
    // 42 is kept as "cancel:42", while an open is kept under its client order id.
    static const char *const kTags[] = {"", "close:", "sltp:", "modify:", "cancel:"};
    u.key = action.kind == Kind::Open ? action.order.clientOrderId : QLatin1String(kTags[int(action.kind)]) + action.targetId;
    u.account = action.account.text(); // the account it was sent for, even if switched since
    u.order = action.order;
    u.targetId = action.targetId;
    u.change = action.change;
    u.stopLoss = action.stopLoss;
    u.takeProfit = action.takeProfit;
    u.sentAt = action.startedAt;
    u.knownBefore = knownBefore;
    m_ctx.store<OrderOutcomes>().report(u);
}

std::optional<std::pair<DeskAction, ActionResult>> TradingDesk::recent(ActionId id) const
{
    // Id 0, which is returned for actions that never started, matches nothing.
    for (const auto &ended : m_recent)
        if (id != 0 && ended.first.id == id)
            return ended;
    return std::nullopt;
}

void TradingDesk::report(const DeskAction &action, const ActionResult &result)
{
    // Keeps the last 16 ended actions, dropping the oldest first.
    static constexpr qsizetype kRecent = 16;
    m_recent.append({action, result});
    if (m_recent.size() > kRecent)
        m_recent.removeFirst();
    auto &notes = m_ctx.notifications();
    using R = ActionResult::Kind;
    switch (result.kind) {
    case R::Done: announceDone(action, result); break;
    case R::Refused: {
        qCWarning(lcDesk).noquote() << "❌" << kindName(action.kind) << (action.targetId.isEmpty() ? QString() : QLatin1Char('#') + action.targetId)
                                    << "refused:" << result.reason;
        if (action.kind == Kind::Open && result.gone == GoneHow::Rejected)
            break; // the stream's rejection report has told it, with the sound
        m_ctx.store<SoundService>().playError();
        // Indexed by DeskAction::Kind in declaration order, one text per kind; used only when the
        // refusal carries no reason.
        static const char *const kFailed[] = {QT_TR_NOOP("Failed to open trade"), QT_TR_NOOP("Failed to close position"),
                                              QT_TR_NOOP("Failed to update SL/TP"), QT_TR_NOOP("Failed to modify order"),
                                              QT_TR_NOOP("Failed to cancel order")};
        // A reason from the server goes through OrderStore::shownError before it is shown.
        const QString shown = result.reason.isEmpty() ? tr(kFailed[int(action.kind)]) : OrderStore::shownError(result.reason);
        notes.toastError(shown, action.kind == Kind::Open ? tr("Order Failed") : tr("Error"), 6000);
        break;
    }
    case R::Unknown: break; // the record of unknown orders has told it as it kept the order
    case R::AlreadyGone:
        qCInfo(lcDesk).noquote() << "ℹ️" << kindName(action.kind) << "not done:" << goneText(action, result, false);
        // Logged in the source language and toasted translated, with a title that depends on
        // whether the record was a position or an order.
        notes.toastWarn(goneText(action, result, true), tr(goneTitle(action, result)), 6000);
        break;
    case R::Dropped:
        qCWarning(lcDesk).noquote() << "⛔" << kindName(action.kind) << (action.targetId.isEmpty() ? QString() : QLatin1Char('#') + action.targetId)
                                    << "of" << action.account.text() << "dropped:" << result.reason;
        // Only actions that were never sent get a toast; answers dropped after an account change
        // are only logged.
        if (!result.sent)
            notes.toastWarn(action.kind == Kind::Open ? tr("Not sent: the account has changed")
                                : onPosition(action.kind) ? tr("Not sent: position #%1 belongs to another account").arg(action.targetId)
                                                          : tr("Not sent: order #%1 belongs to another account").arg(action.targetId),
                            tr("Warning"), 5000);
        break;
    }
    // Dropped actions publish no record events, but the finished signal and the bus event go out
    // for every result.
    if (result.kind != R::Dropped)
        publishEvents(action, result);
    Q_EMIT finished(action, result);
    m_ctx.bus().publish(TradeActionFinished{action, result});
}

void TradingDesk::announceDone(const DeskAction &action, const ActionResult &result)
{
    auto &notes = m_ctx.notifications();
    const int digits = action.symbol.priceDigits();
    const QString volume = formatLots(action.volume);
    const QString code = action.symbol.code;
    // The log keeps the source texts; the trader reads them in the interface language.
    const auto tell = [&](const char *title, const char *text, const auto &fill) {
        qCInfo(lcDesk).noquote() << "✅" << fill(QString::fromUtf8(text));
        notes.toastSuccess(fill(tr(text)), tr(title), 4000);
    };
    switch (action.kind) {
    case Kind::Open: {
        // A filled open that has a price reads "Bought" or "Sold", followed by the volume, the
        // symbol code and the fill price.
        if (result.gone == GoneHow::Filled && result.price) {
            const QString price = formatPrice(result.price, digits);
            tell(QT_TR_NOOP("Order Filled"), isBuy(action.side) ? QT_TR_NOOP("Bought %1 %2 at %3") : QT_TR_NOOP("Sold %1 %2 at %3"),
                 [&](const QString &t) { return t.arg(volume, code, price); });
            return;
        }
        if (result.resultId.isEmpty())
            return; // the answer names nothing to show; the lists and the sound still tell
        // A market order placed without a fill shows no price; other types show the price carried
        // in the result.
        const std::optional<double> at = action.type == OrderType::Market ? std::nullopt : result.price;
        const QString price = at ? formatPrice(at, digits) : QString();
        const char *placed = at ? QT_TR_NOOP("Order #%1 placed: %2 %3 %4 at %5") : QT_TR_NOOP("Order #%1 placed: %2 %3 %4");
        // The log line is built from source texts and the toast from translations; both fill the
        // same four arguments and add the price only when there is one.
        qCInfo(lcDesk).noquote() << "✅" << [&] {
            const QString t = QString::fromUtf8(placed).arg(result.resultId, QString::fromUtf8(sideAndTypeSource(action.side, action.type)), volume, code);
            return at ? t.arg(price) : t;
        }();
        const QString shown = tr(placed).arg(result.resultId, sideAndTypeText(action.side, action.type), volume, code);
        notes.toastSuccess(at ? shown.arg(price) : shown, tr("Order Placed"), 4000);
        return;
    }
    case Kind::Close:
        // A positive order volume marks a partial close, and the toast names the volume closed.
        if (action.order.volume > 0)
            tell(QT_TR_NOOP("Position Closed"), QT_TR_NOOP("Closed %1 of position #%2"),
                 [&](const QString &t) { return t.arg(volume, action.targetId); });
        else
            tell(QT_TR_NOOP("Position Closed"), QT_TR_NOOP("Position #%1 closed successfully"), [&](const QString &t) { return t.arg(action.targetId); });
        return;
    case Kind::ChangeLevels: {
        // Example: a stop loss Set to 1.2345 with the take profit Unchanged, on a 5-digit symbol,
        // reads "Stop Loss updated to 1.23450". Any other combination gives the general text.
        const bool onlyStop = action.takeProfit.kind == LevelChange::Kind::Unchanged && action.stopLoss.kind == LevelChange::Kind::Set;
        const bool onlyTake = action.stopLoss.kind == LevelChange::Kind::Unchanged && action.takeProfit.kind == LevelChange::Kind::Set;
        if (onlyStop || onlyTake) {
            const QString level = QString::number(onlyStop ? action.stopLoss.price : action.takeProfit.price, 'f', digits);
            tell(QT_TR_NOOP("Updated"), onlyStop ? QT_TR_NOOP("Stop Loss updated to %1") : QT_TR_NOOP("Take Profit updated to %1"),
                 [&](const QString &t) { return t.arg(level); });
        } else {
            tell(QT_TR_NOOP("Success"), QT_TR_NOOP("SL/TP updated successfully"), [](const QString &t) { return t; });
        }
        return;
    }
    case Kind::Modify:
        tell(QT_TR_NOOP("Order Modified"), QT_TR_NOOP("Order #%1 has been updated"), [&](const QString &t) { return t.arg(action.targetId); });
        return;
    case Kind::Cancel:
        tell(QT_TR_NOOP("Order Cancelled"), QT_TR_NOOP("Order #%1 has been cancelled"), [&](const QString &t) { return t.arg(action.targetId); });
        return;
    }
}

void TradingDesk::publishEvents(const DeskAction &action, const ActionResult &result)
{
    EventBus &bus = m_ctx.bus();
    const bool done = result.kind == ActionResult::Kind::Done;
    switch (action.kind) {
    case Kind::Open:
        // Only an open that placed a pending order, and was not filled, publishes
        // OrderPendingCreated.
        if (done && action.type != OrderType::Market && result.gone != GoneHow::Filled)
            bus.publish(OrderPendingCreated{action.symbol, action.side, action.type});
        break;
    case Kind::Close:
        // Closed by this action or by the market first: either way the position is gone.
        if ((done && action.order.volume <= 0) || result.kind == ActionResult::Kind::AlreadyGone)
            bus.publish(PositionClosed{action.targetId});
        break;
    // A levels change on a position that is already gone reports the position as closed, as a
    // close would.
    case Kind::ChangeLevels:
        if (done)
            bus.publish(PositionSlTpUpdated{action.targetId, action.stopLoss, action.takeProfit});
        else if (result.kind == ActionResult::Kind::AlreadyGone)
            bus.publish(PositionClosed{action.targetId});
        break;
    case Kind::Modify:
    // Order modify and cancel publish no record event here.
    case Kind::Cancel: break;
    }
}

// Rebuilt from the unknown record under the current account, with id 0, so recent never finds it.
// For actions on a record, side and volume come from prepare's lookup, and the symbol does too
// when that lookup found one.
void TradingDesk::reportSettled(const OrderOutcome &outcome)
{
    using O = OrderOutcome::Result;
    const UnknownOrder &u = outcome.order;
    DeskAction a;
    a.kind = deskKind(u.kind);
    a.account = AccountScope::use(m_ctx).account();
    a.targetId = u.targetId;
    a.order = u.order;
    a.change = u.change;
    a.stopLoss = u.stopLoss;
    a.takeProfit = u.takeProfit;
    a.symbol = m_ctx.store<SymbolsStore>().withDigits(u.order.symbol);
    a.side = u.order.side;
    a.type = u.order.type;
    a.volume = u.order.volume;
    a.startedAt = u.sentAt;
    if (a.kind != Kind::Open) {
        const DeskAction known = prepare(a.kind, a.account, a.targetId);
        a.symbol = known.symbol.code.isEmpty() ? a.symbol : known.symbol;
        a.side = known.side;
        a.volume = known.volume;
    }
    ActionResult result;
    result.resultId = outcome.matchedId;
    result.reason = outcome.reason;
    // Title and text for each outcome; NotExecuted and Gone have no text.
    const char *title = nullptr;
    const char *text = nullptr; // %1: the order as described, or the id found
    switch (outcome.result) {
    case O::Filled: title = QT_TR_NOOP("Filled"); text = QT_TR_NOOP("%1 (position #%2)"); break;
    case O::Placed: title = QT_TR_NOOP("Placed"); text = QT_TR_NOOP("%1 (order #%2)"); break;
    case O::NotExecuted: title = QT_TR_NOOP("Not executed"); break;
    case O::Closed: title = QT_TR_NOOP("Position Closed"); text = QT_TR_NOOP("Position #%1 closed"); break;
    case O::NotClosed: title = QT_TR_NOOP("Not executed"); text = QT_TR_NOOP("Position #%1 is still open"); break;
    case O::Cancelled: title = QT_TR_NOOP("Order Cancelled"); text = QT_TR_NOOP("Order #%1 cancelled"); break;
    case O::NotCancelled: title = QT_TR_NOOP("Not executed"); text = QT_TR_NOOP("Order #%1 is still pending"); break;
    case O::Modified: title = QT_TR_NOOP("Order Modified"); text = QT_TR_NOOP("Order #%1 has been updated"); break;
    case O::Updated: title = QT_TR_NOOP("Updated"); text = QT_TR_NOOP("SL/TP of position #%1 updated"); break;
    case O::Gone: break;
    }
    switch (outcome.result) {
    case O::Filled:
    case O::Placed:
    case O::Closed:
    case O::Cancelled:
    case O::Modified:
    // Outcomes confirming the action happened count as Done, and those confirming it did not count
    // as Refused; Gone becomes AlreadyGone with the cause OrderOutcomes found.
    case O::Updated: result.kind = ActionResult::Kind::Done; break;
    case O::NotExecuted:
    case O::NotClosed:
    case O::NotCancelled: result.kind = ActionResult::Kind::Refused; break;
    case O::Gone:
        result.kind = ActionResult::Kind::AlreadyGone;
        result.gone = outcome.gone;
        break;
    }
    // A fill sets gone to Filled, so listeners read the result as an open that became a position.
    if (outcome.result == O::Filled)
        result.gone = GoneHow::Filled;
    auto &notes = m_ctx.notifications();
    if (result.kind == ActionResult::Kind::AlreadyGone) {
        qCInfo(lcDesk).noquote() << "ℹ️ Outcome of" << u.describe() << "(" << u.key << "):" << goneText(a, result, false);
        notes.toastWarn(goneText(a, result, true), tr(goneTitle(a, result)), 6000);
    } else {
        // The log keeps the source texts; the trader reads them in the interface language.
        const auto phrase = [&](const QString &pattern, const QString &what) {
            // Without a text (NotExecuted), the description is shown, followed by the reason when
            // there is one.
            if (!text)
                return outcome.reason.isEmpty() ? what : what + QStringLiteral(": ") + outcome.reason;
            const bool named = outcome.result == O::Filled || outcome.result == O::Placed;
            // Filled and Placed put the description first and the found id second, as in "%1
            // (order #%2)". The others use only the id, as in "Order #42 cancelled".
            return named ? pattern.arg(what, outcome.matchedId) : pattern.arg(outcome.matchedId);
        };
        const bool done = result.kind == ActionResult::Kind::Done;
        qCInfo(lcDesk).noquote() << (done ? "✅" : "ℹ️") << "Outcome of" << u.describe() << "(" << u.key << "):" << title
                                 << phrase(QString::fromUtf8(text), u.describe());
        const QString shown = phrase(text ? tr(text) : QString(), u.describeText());
        if (done) {
            notes.toastSuccess(shown, tr(title), 5000);
            // Only settled successes play the success sound; other outcomes only show a warning.
            m_ctx.store<SoundService>().playSuccess();
        } else {
            notes.toastWarn(shown, tr(title), 6000);
        }
    }
    // This path bypasses report, so the result is not added to m_recent and gets no second toast,
    // but the same events go out as for any action.
    publishEvents(a, result);
    Q_EMIT settled(a, result);
    m_ctx.bus().publish(TradeActionFinished{a, result});
}

} // namespace qb
