#pragma once

#include <QString>

namespace qb {

/// Buy or sell. Each endpoint codes it its own way; the readers decode it once:
/// positions and closed positions `side` 1 = buy, 0 or 2 = sell, or the text "buy"/"sell";
/// pending orders and order events the text "buy"/"sell" or the number 0 = buy, 1 = sell
/// (text in any case, numbers also as text); order requests send 0 = buy, 1 = sell.
/// Any other value is no side: the record is unreadable, never guessed.
enum class Side { Buy, Sell };

enum class OrderType { Market = 0, Limit = 1, Stop = 2, StopLimit = 3, Unknown = -1 };

/// A pending or placed order's state as the server reports it.
enum class OrderStatus { Pending, Triggered, Filled, Cancelled, Rejected, Expired, Unknown };

enum class PositionStatus { Open, Closed };

[[nodiscard]] inline bool isBuy(Side side) { return side == Side::Buy; }
/// "BUY" / "SELL".
[[nodiscard]] QString sideLabel(Side side);
/// The code an order request sends: 0 buy, 1 sell.
[[nodiscard]] inline int orderSideCode(Side side) { return side == Side::Buy ? 0 : 1; }
/// "Market", "Limit", "Stop", "Stop Limit"; "Unknown".
[[nodiscard]] QString orderTypeLabel(OrderType type);
/// The server's text of a status ("pending", "filled", …).
[[nodiscard]] QString orderStatusText(OrderStatus status);
/// True for a state the order never leaves.
[[nodiscard]] bool isFinal(OrderStatus status);

} // namespace qb
