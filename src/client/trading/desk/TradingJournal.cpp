/*
 * Keeps an in-memory log of the trading desk's actions and of the live connection's changes. The
 * constructor subscribes to the desk's started, finished and settled signals, to the connection's
 * state changes and to the catch-up's found changes. Each handler builds a JournalEntry and hands
 * it to add, which stamps the time, appends the entry, emits added and trims the oldest entries
 * past kMaxEntries. The helpers in the anonymous namespace map desk and result kinds onto the
 * journal's enums and compose the translated reason texts. m_sent ties onStarted to onEnded, so an
 * ending can tell whether its action was ever sent.
 */
#include "TradingJournal.h"

#include "TradingDesk.h"

#include <client/app/AppContext.h>
#include <client/app/Scheduler.h>
#include <client/realtime/PriceFormat.h>
#include <client/realtime/WsConnection.h>
#include <client/records/AccountScope.h>
#include <client/trading/OrderStore.h>
#include <client/trading/TradingSync.h>

namespace qb {
namespace {

using Action = JournalEntry::Action;
using Result = JournalEntry::Result;

// Maps each desk action kind to the journal action of the same name; the trailing return is
// reached only for a value outside the listed enumerators.
Action actionOf(DeskAction::Kind kind)
{
    switch (kind) {
    case DeskAction::Kind::Open:
        return Action::Open;
    case DeskAction::Kind::Close:
        return Action::Close;
    case DeskAction::Kind::ChangeLevels:
        return Action::ChangeLevels;
    case DeskAction::Kind::Modify:
        return Action::Modify;
    case DeskAction::Kind::Cancel:
        return Action::Cancel;
    }
    return Action::Open;
}

// Maps each result kind one to one; a value outside the listed enumerators falls back to Refused.
Result resultOf(ActionResult::Kind kind)
{
    switch (kind) {
    case ActionResult::Kind::Done:
        return Result::Done;
    case ActionResult::Kind::Refused:
        return Result::Refused;
    case ActionResult::Kind::Unknown:
        return Result::Unknown;
    case ActionResult::Kind::AlreadyGone:
        return Result::AlreadyGone;
    case ActionResult::Kind::Dropped:
        return Result::Dropped;
    }
    return Result::Refused;
}

QString accountText(const AccountTag &tag)
{
    // An empty tag gives a null string, so entries made before a login carry no account text.
    return tag.isEmpty() ? QString() : tag.text();
}

/// `text`, marked with QT_TRANSLATE_NOOP in this file's context, in the interface language.
QString say(const char *text)
{
    // tr here looks texts up in the TradingJournal context, which is why every marker in this file
    // names "qb::TradingJournal"; a marker under another context would not be found at translation
    // time.
    return TradingJournal::tr(text);
}

/// "SL 1.04000, TP 1.06000": the levels an action asks for.
QString levelsText(const LevelChange &stopLoss, const LevelChange &takeProfit, int digits)
{
    // Set formats the price with the symbol's digits; Unchanged breaks out to share the final
    // return, which also covers any unlisted kind.
    const auto level = [digits](const LevelChange &c) {
        switch (c.kind) {
        case LevelChange::Kind::Set:
            return formatPrice(c.price, digits);
        case LevelChange::Kind::Removed:
            return say(QT_TRANSLATE_NOOP("qb::TradingJournal", "removed"));
        case LevelChange::Kind::Unchanged:
            break;
        }
        return say(QT_TRANSLATE_NOOP("qb::TradingJournal", "unchanged"));
    };
    // For example, a stop loss Set at 1.04 with 5 digits and a removed take profit read "SL
    // 1.04000, TP removed".
    return say(QT_TRANSLATE_NOOP("qb::TradingJournal", "SL %1, TP %2")).arg(level(stopLoss), level(takeProfit));
}

/// What was asked for beyond the columns, as the action leaves.
QString sentText(const DeskAction &a)
{
    // Prices in the reason use the symbol's own precision, as the Price column does.
    const int digits = a.symbol.priceDigits();
    switch (a.kind) {
    case DeskAction::Kind::Open:
        // A resend's note takes precedence over any levels the order carries.
        if (a.resend)
            return say(QT_TRANSLATE_NOOP("qb::TradingJournal", "Sent again with its own client order id"));
        // If either level is set, both are printed; an open with neither gets an empty reason.
        if (a.order.stopLoss || a.order.takeProfit)
            return say(QT_TRANSLATE_NOOP("qb::TradingJournal", "SL %1, TP %2"))
                .arg(formatPrice(a.order.stopLoss, digits), formatPrice(a.order.takeProfit, digits));
        return {};
    case DeskAction::Kind::Close:
        // A positive order volume marks a partial close; otherwise the whole position closes and
        // nothing is added beyond the columns.
        return a.order.volume > 0 ? say(QT_TRANSLATE_NOOP("qb::TradingJournal", "Part of the position")) : QString();
    case DeskAction::Kind::ChangeLevels:
        return levelsText(a.stopLoss, a.takeProfit, digits);
    // Modify and Cancel add nothing beyond the columns at send time.
    case DeskAction::Kind::Modify:
    case DeskAction::Kind::Cancel:
        break;
    }
    return {};
}

/// What the server did, for an action that was done.
QString doneText(const DeskAction &a, const ActionResult &r)
{
    switch (a.kind) {
    case DeskAction::Kind::Open:
        // A filled open names its position when the server returned an id, and otherwise reads
        // "Filled". An unfilled open reads "Order #id placed", or stays empty when there is no id.
        if (r.gone == GoneHow::Filled)
            return r.resultId.isEmpty()
                ? say(QT_TRANSLATE_NOOP("qb::TradingJournal", "Filled"))
                : say(QT_TRANSLATE_NOOP("qb::TradingJournal", "Filled, position #%1")).arg(r.resultId);
        return r.resultId.isEmpty() ? QString()
                                    : say(QT_TRANSLATE_NOOP("qb::TradingJournal", "Order #%1 placed")).arg(r.resultId);
    case DeskAction::Kind::Close:
        // Partial and full closes are told apart by a.order.volume, as in sentText.
        return a.order.volume > 0 ? say(QT_TRANSLATE_NOOP("qb::TradingJournal", "Closed %1 of position #%2"))
                                        .arg(formatLots(a.volume), a.targetId)
                                  : say(QT_TRANSLATE_NOOP("qb::TradingJournal", "Position #%1 closed")).arg(a.targetId);
    case DeskAction::Kind::ChangeLevels:
        return say(QT_TRANSLATE_NOOP("qb::TradingJournal", "SL/TP of position #%1 updated")).arg(a.targetId);
    case DeskAction::Kind::Modify:
        return say(QT_TRANSLATE_NOOP("qb::TradingJournal", "Order #%1 updated")).arg(a.targetId);
    case DeskAction::Kind::Cancel:
        return say(QT_TRANSLATE_NOOP("qb::TradingJournal", "Order #%1 cancelled")).arg(a.targetId);
    }
    return {};
}

} // namespace

// The journal subscribes when it is constructed, so it holds only what happens afterwards.
// finished and settled share onEnded and differ only in the settlement flag.
TradingJournal::TradingJournal(AppContext &ctx)
    : m_ctx(ctx)
{
    TradingDesk &desk = TradingDesk::use(ctx);
    connect(&desk, &TradingDesk::started, this, &TradingJournal::onStarted);
    connect(&desk, &TradingDesk::finished, this,
        [this](const DeskAction &a, const ActionResult &r) { onEnded(a, r, false); });
    connect(&desk, &TradingDesk::settled, this,
        [this](const DeskAction &a, const ActionResult &r) { onEnded(a, r, true); });
    WsConnection &ws = WsConnection::use(ctx);
    connect(&ws, &WsConnection::stateChanged, this, &TradingJournal::onConnection);
    // What the catch-up after a reconnection found changed is journaled as it is told.
    connect(&TradingSync::use(ctx), &TradingSync::changeFound, this, [this](const QString &shown) {
        JournalEntry e;
        // The account is read from the current scope when the change is reported, since no action
        // carries it.
        e.account = accountText(AccountScope::use(m_ctx).account());
        e.action = Action::Connection;
        e.result = Result::Synchronised;
        e.reason = shown;
        add(std::move(e));
    });
}

TradingJournal::~TradingJournal() = default;

TradingJournal &TradingJournal::use(AppContext &ctx)
{
    return ctx.store<TradingJournal>();
}

void TradingJournal::clear()
{
    // Clearing an empty journal emits nothing, so views are not reset for no change.
    if (m_entries.isEmpty())
        return;
    m_entries.clear();
    Q_EMIT cleared();
}

void TradingJournal::add(JournalEntry entry)
{
    // Every entry is stamped here from the scheduler's clock, which overwrites any time the caller
    // set.
    entry.time = m_ctx.scheduler().now();
    m_entries.append(std::move(entry));
    // added is emitted before the trim below removes anything, so listeners see the new entry
    // first and then droppedOldest.
    Q_EMIT added(m_entries.constLast());
    if (m_entries.size() > kMaxEntries) {
        // add is the only method that grows the list, and each call trims it back to kMaxEntries,
        // so over is 1 here. The 5001st entry, for example, emits added and then droppedOldest(1).
        const int over = int(m_entries.size() - kMaxEntries);
        m_entries.remove(0, over);
        Q_EMIT droppedOldest(over);
    }
}

JournalEntry TradingJournal::entryOf(const DeskAction &a) const
{
    // Fills the columns shared by an action's sent and ended entries; the callers set result and
    // reason.
    JournalEntry e;
    e.account = accountText(a.account);
    e.action = actionOf(a.kind);
    e.actionId = a.id;
    e.symbol = a.symbol;
    // Close, levels, modify and cancel know their record only from this window's lists.
    if (a.kind == DeskAction::Kind::Open || !a.symbol.code.isEmpty())
        e.side = a.side;
    e.type = a.type;
    // A volume of zero or less stays unset rather than showing as 0.
    if (a.volume > 0)
        e.volume = a.volume;
    e.price = a.price;
    return e;
}

void TradingJournal::onStarted(const DeskAction &action)
{
    // The id is remembered so that onEnded can tell a sent action from one that ended before
    // leaving.
    m_sent.insert(action.id);
    JournalEntry e = entryOf(action);
    e.result = Result::Sent;
    e.reason = sentText(action);
    add(std::move(e));
}

void TradingJournal::onEnded(const DeskAction &action, const ActionResult &result, bool settlement)
{
    // An action refused before it left was never started: its end is its only entry.
    const bool wasSent = m_sent.remove(action.id);
    JournalEntry e = entryOf(action);
    e.result = resultOf(result.kind);
    e.settlement = settlement;
    // A price in the result replaces the price the action asked for.
    if (result.price)
        e.price = result.price; // the fill, or the price the server holds the order at
    switch (result.kind) {
    case ActionResult::Kind::Done:
        e.reason = doneText(action, result);
        break;
    case ActionResult::Kind::Refused:
        // The server's reason is turned into display text by OrderStore::shownError. A settlement
        // refused without a reason reads "Not executed", and a live refusal without a reason stays
        // empty.
        e.reason = !result.reason.isEmpty() ? OrderStore::shownError(result.reason)
            : settlement                    ? tr("Not executed")
                                            : QString();
        break;
    case ActionResult::Kind::Unknown:
        e.reason = tr("Answer lost; checking the outcome");
        break;
    case ActionResult::Kind::AlreadyGone:
        // The text for an action whose target was already gone is composed by
        // TradingDesk::marketText.
        e.reason = TradingDesk::marketText(action, result);
        break;
    case ActionResult::Kind::Dropped:
        // wasSent separates an answer that came back after the account changed from an action that
        // was held back before sending.
        e.reason = wasSent ? tr("Answered after an account change; not applied here")
                           : tr("Not sent: the account has changed");
        break;
    }
    if (settlement)
        e.reason = tr("%1 (found later)").arg(e.reason);
    add(std::move(e));
}

void TradingJournal::onConnection(const QString &state)
{
    JournalEntry e;
    e.account = accountText(AccountScope::use(m_ctx).account());
    e.action = Action::Connection;
    // The state is compared with fixed lowercase names; any other state adds no entry.
    if (state == QLatin1String("connected")) {
        e.result = Result::Connected;
    } else if (state == QLatin1String("connecting")) {
        e.result = Result::Connecting;
    } else if (state == QLatin1String("reconnecting")) {
        e.result = Result::Reconnecting;
        // The attempt count is read from the connection at the moment the state arrives.
        e.reason = tr("Attempt %1").arg(WsConnection::use(m_ctx).attemptCount());
    } else if (state == QLatin1String("disconnected")) {
        // A drop and a logout look the same here; the reconnection entries that follow a drop tell them apart.
        e.result = Result::Disconnected;
    } else {
        // Unknown states return before add, so they leave no trace in the journal.
        return;
    }
    add(std::move(e));
}

} // namespace qb
