#pragma once

#include <client/records/AccountTag.h>
#include <client/records/OrderRequest.h>
#include <client/records/PendingChange.h>
#include <client/records/TradingEvents.h>

#include <QString>

#include <optional>

namespace qb {

/// What the market did to a record before (or instead of) the trader's action.
enum class GoneHow {
    Unknown, ///< no longer there; the server does not say why
    Filled, ///< a pending order became a position
    ClosedByStopLoss,
    ClosedByTakeProfit,
    StoppedOut,
    ClosedElsewhere, ///< closed by a client: another terminal, or this one's earlier request
    CancelledElsewhere,
    Expired,
    Rejected,
};

/// How one trading action ended.
struct ActionResult
{
    enum class Kind {
        Done, ///< the server did it
        Refused, ///< the server (or the terminal, before sending) said no; `reason` says why
        Unknown, ///< the answer was lost; being checked
        AlreadyGone, ///< the market took the record first; `gone` says how
        Dropped, ///< the account changed: not sent, or its answer no longer belongs here
    };
    Kind kind = Kind::Done;
    QString reason; // Refused: the server's words; Dropped: what happened, for the log
    GoneHow gone = GoneHow::Unknown;
    /// Open: the position (filled) or order (placed) it made; AlreadyGone by a fill: the position.
    QString resultId;
    std::optional<double> price; // open: the fill price, or the price a pending order waits at
    bool sent = true; // false when it never left: refused or dropped before sending

    [[nodiscard]] bool isDone() const { return kind == Kind::Done; }
};

/// One trading action as the desk runs it: what, on which record, for which account.
struct DeskAction
{
    enum class Kind { Open, Close, ChangeLevels, Modify, Cancel };
    quint64 id = 0;
    Kind kind = Kind::Open;
    AccountTag account;
    QString targetId; // close, levels: the position; modify, cancel: the order
    SymbolRef symbol;
    Side side = Side::Buy;
    OrderType type = OrderType::Market;
    double volume = 0;
    std::optional<double> price; // the price asked for, where the action names one
    OrderRequest order; // open
    PendingChange change; // modify
    LevelChange stopLoss; // levels
    LevelChange takeProfit;
    qint64 startedAt = 0; // epoch ms
    bool resend = false; // an unknown order sent again with its own client order id
};

/// Bus event: a trading action ended; published once, by the desk.
struct TradeActionFinished
{
    static constexpr auto kName = "trade:action-finished";
    DeskAction action;
    ActionResult result;
};

} // namespace qb
