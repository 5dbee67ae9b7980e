#pragma once

#include <client/records/TradingEnums.h>

namespace qb {

inline constexpr OrderType kOrderTypes[] = { OrderType::Market, OrderType::Limit, OrderType::Stop, OrderType::StopLimit };

[[nodiscard]] constexpr bool needsLimitPrice(OrderType type)
{
    return type == OrderType::Limit || type == OrderType::StopLimit;
}
[[nodiscard]] constexpr bool needsStopPrice(OrderType type)
{
    return type == OrderType::Stop || type == OrderType::StopLimit;
}

} // namespace qb
