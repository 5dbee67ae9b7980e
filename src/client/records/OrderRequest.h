#pragma once

#include "SymbolRef.h"
#include "TradingEnums.h"

#include <QString>

#include <optional>

namespace qb {

/// A new order as the trader asked for it. Prices are written at the symbol's digits when
/// it is sent; the client order id is set by the desk as the order leaves (and kept when it
/// is sent again).
struct OrderRequest
{
    SymbolRef symbol;
    Side side = Side::Buy;
    OrderType type = OrderType::Market;
    double volume = 0;
    std::optional<double> limitPrice;
    std::optional<double> stopPrice;
    std::optional<double> stopLoss;
    std::optional<double> takeProfit;
    QString comment;
    QString clientOrderId;

    /// The price a pending order waits for (limit price for limits, stop price for stops).
    [[nodiscard]] std::optional<double> triggerPrice() const
    {
        return type == OrderType::Limit || type == OrderType::StopLimit ? limitPrice : stopPrice;
    }
    friend bool operator==(const OrderRequest &, const OrderRequest &) = default;
};

} // namespace qb
