#pragma once

#include "AccountFigures.h"
#include "ClosedPosition.h"
#include "LoggedUser.h"
#include "OrderUpdate.h"
#include "PendingOrder.h"
#include "Position.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include <optional>

namespace qb {

// One lenient reader per record: numbers may come as text, ids as numbers or text; what
// cannot be read is logged (category qb.records) and skipped, never guessed.

/// A position record; nothing without an id, a symbol code, a side or a positive volume.
[[nodiscard]] std::optional<Position> readPosition(const QJsonValue &value);
/// Every readable position of a list; the rest are logged and skipped.
[[nodiscard]] QList<Position> readPositions(const QJsonArray &list);

/// A pending order of the list; nothing without an id, a side or a positive volume.
[[nodiscard]] std::optional<PendingOrder> readPendingOrder(const QJsonValue &value);
[[nodiscard]] QList<PendingOrder> readPendingOrders(const QJsonArray &list);
/// An order event of the trading stream: its id and status, and the whole order when it
/// carries a side and a volume. A side or volume it sends but that cannot be read makes it
/// unreadable (nothing).
[[nodiscard]] std::optional<OrderUpdate> readOrderUpdate(const QJsonValue &value);
/// The whole order an order event or a placement answer describes; nothing for a status
/// change that leaves out its side or volume, or for an unreadable record.
[[nodiscard]] std::optional<PendingOrder> readOrderEvent(const QJsonValue &value);

/// A row of the history; nothing without an id, a side or a positive volume.
[[nodiscard]] std::optional<ClosedPosition> readClosedPosition(const QJsonValue &value);
/// Why a position was closed, from its `close_comment` ("sl", "tp", "stop out", "client").
[[nodiscard]] CloseReason readCloseReason(const QString &closeComment);
/// A page of closed positions (`positions` and `pagination`); rows that cannot be read are skipped.
[[nodiscard]] ClosedPositionsPage readClosedPositionsPage(const QJsonObject &data);

/// The figures of an "account_metrics" message's `metrics`; nothing when it is no object.
[[nodiscard]] std::optional<AccountFigures> readAccountFigures(const QJsonValue &value);

/// The account of a login answer (or the stored session); empty when it names none.
[[nodiscard]] LoggedUser readLoggedUser(const QJsonValue &value);
/// The stored form of a logged-in user, which `readLoggedUser` reads back.
[[nodiscard]] QJsonObject toJson(const LoggedUser &user);

/// The side of a position or closed position record (1 or "buy" = buy, 0, 2 or "sell" =
/// sell); nothing for any other value.
[[nodiscard]] std::optional<Side> readPositionSide(const QJsonValue &value);
/// The side of a pending order record ("buy"/"sell" in any case, 0 = buy, 1 = sell);
/// nothing for any other value.
[[nodiscard]] std::optional<Side> readPendingSide(const QJsonValue &value);
/// An order type as a code 0–3 or its text in any case ("stop_limit", "Stop Limit").
[[nodiscard]] OrderType readOrderType(const QJsonValue &value);
[[nodiscard]] OrderStatus readOrderStatus(const QJsonValue &value);

/// An id sent as a number or text, as text; empty when neither.
[[nodiscard]] QString readId(const QJsonValue &value);
/// An id as a request body sends it: a number when it is one, else the text.
[[nodiscard]] QJsonValue idForRequest(const QString &id);
/// Epoch ms from a number, numeric text or ISO date-time; 0 when unreadable.
[[nodiscard]] qint64 readTime(const QJsonValue &value);

} // namespace qb
