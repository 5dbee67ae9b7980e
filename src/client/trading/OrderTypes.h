#pragma once

#include <QString>

namespace qb {

/// Codes sent in an order's `type`.
enum class OrderType { Market = 0, Limit = 1, Stop = 2, StopLimit = 3 };
/// Codes sent in an order's `side` (positions code their side differently).
enum class OrderSide { Buy = 0, Sell = 1 };

inline constexpr OrderType kOrderTypes[] = { OrderType::Market, OrderType::Limit, OrderType::Stop, OrderType::StopLimit };

/// "Market", "Limit", "Stop", "Stop Limit".
[[nodiscard]] QString orderTypeLabel(OrderType type);
[[nodiscard]] constexpr bool needsLimitPrice(OrderType type)
{
    return type == OrderType::Limit || type == OrderType::StopLimit;
}
[[nodiscard]] constexpr bool needsStopPrice(OrderType type)
{
    return type == OrderType::Stop || type == OrderType::StopLimit;
}

} // namespace qb
