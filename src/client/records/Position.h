#pragma once

#include "SymbolRef.h"
#include "TradingEnums.h"

#include <QString>

#include <optional>

namespace qb {

/// An open (or just closed) position as the server reports it on its position topic and in
/// its positions list.
struct Position
{
    QString id; // position_id; the key everything else uses
    QString ticket;
    QString accountId;
    QString orderId;
    SymbolRef symbol; // digits come from the catalogue, not the record
    Side side = Side::Buy;
    double volume = 0;
    double entryPrice = 0;
    std::optional<double> stopLoss; // set only when a positive level
    std::optional<double> takeProfit;
    qint64 openedAt = 0; // epoch ms, 0 when unknown
    double swap = 0;
    double commission = 0;
    double margin = 0;
    double pointValue = 0;
    double contractSize = 1;
    QString comment;
    PositionStatus status = PositionStatus::Open;
    // The server's own valuation, when a record carries it.
    std::optional<double> currentPrice;
    std::optional<double> pnl;
    std::optional<double> pnlPct;
    std::optional<double> netPnl;
    std::optional<double> netPnlPct;

    [[nodiscard]] bool isOpen() const { return status == PositionStatus::Open; }
    friend bool operator==(const Position &, const Position &) = default;
};

} // namespace qb
