#pragma once

#include "SymbolRef.h"
#include "TradingEnums.h"

#include <QList>
#include <QString>

#include <optional>

namespace qb {

/// Why the server closed a position.
enum class CloseReason { Unknown, Client, StopLoss, TakeProfit, StopOut };

/// One row of the trade history: a position the server closed.
struct ClosedPosition
{
    QString id;
    QString ticket;
    SymbolRef symbol;
    Side side = Side::Buy;
    double volume = 0;
    double entryPrice = 0;
    double exitPrice = 0;
    std::optional<double> stopLoss;
    std::optional<double> takeProfit;
    qint64 openedAt = 0; // epoch ms
    qint64 closedAt = 0;
    double swap = 0;
    double commission = 0;
    double profit = 0; // realized P&L
    QString comment;
    CloseReason closeReason = CloseReason::Unknown;

    friend bool operator==(const ClosedPosition &, const ClosedPosition &) = default;
};

/// One page of the history as the server pages it.
struct ClosedPositionsPage
{
    QList<ClosedPosition> rows;
    int page = 1;
    int pageSize = 50;
    int totalItems = 0;
    int totalPages = 0;
};

} // namespace qb
