#pragma once

#include "SymbolRef.h"
#include "TradingEnums.h"

#include <QString>

#include <optional>

namespace qb {

/// A pending (limit, stop, stop-limit) order, from the pending-orders list or the order topic.
struct PendingOrder
{
    QString id;
    QString accountId;
    SymbolRef symbol;
    QString symbolName; // the server's display name, when it sends one
    Side side = Side::Buy;
    OrderType type = OrderType::Unknown;
    OrderStatus status = OrderStatus::Unknown;
    double volume = 0;
    std::optional<double> limitPrice;
    std::optional<double> stopPrice;
    std::optional<double> stopLoss;
    std::optional<double> takeProfit;
    bool triggered = false;
    QString reason;
    QString clientOrderId;
    QString positionId;
    std::optional<double> fillPrice;
    qint64 createdAt = 0; // epoch ms, 0 when unknown

    friend bool operator==(const PendingOrder &, const PendingOrder &) = default;
};

} // namespace qb
