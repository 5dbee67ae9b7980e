#pragma once

#include <client/records/TradingEnums.h>

#include <QString>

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

// The side and type words the trading screens show, in the interface language. The records'
// own labels (`sideLabel`, `orderTypeLabel`) stay as they are for logs and saved state.

/// "BUY" / "SELL" as a table or a badge shows a side.
[[nodiscard]] QString sideText(Side side);
/// "Market", "Limit", "Stop", "Stop Limit"; "Unknown".
[[nodiscard]] QString orderTypeText(OrderType type);
/// "BUY LIMIT", "SELL MARKET", "BUY STOP LIMIT", … untranslated, as the logs write it.
[[nodiscard]] const char *sideAndTypeSource(Side side, OrderType type);
/// `sideAndTypeSource` in the interface language.
[[nodiscard]] QString sideAndTypeText(Side side, OrderType type);

} // namespace qb
