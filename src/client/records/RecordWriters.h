#pragma once

#include "OrderRequest.h"
#include "PendingChange.h"
#include "TradingEvents.h"

#include <QJsonObject>
#include <QString>

namespace qb {

// The one place trading requests become JSON. Prices are texts at the symbol's digits,
// volumes texts with no trailing zeros, so what leaves is exactly what the trader saw.

/// The body of a new order for the account with server id `accountId`.
[[nodiscard]] QJsonObject writeOrderRequest(const OrderRequest &order, const QString &accountId);
/// The body of a pending order's change: only the prices it names.
[[nodiscard]] QJsonObject writePendingChange(const PendingChange &change, int digits);
/// The body of a stop-loss/take-profit change: an unchanged level is left out, a removed one is null.
[[nodiscard]] QJsonObject writeLevelChange(const LevelChange &stopLoss, const LevelChange &takeProfit, int digits);
/// The body of a close: empty for the whole position, else the volume to close.
[[nodiscard]] QJsonObject writeCloseVolume(const std::optional<double> &volume);

/// A price as a request sends it: `digits` decimals.
[[nodiscard]] QString requestPriceText(double price, int digits);
/// A volume as a request sends it: up to 8 decimals, no trailing zeros ("0.5", "1").
[[nodiscard]] QString requestVolumeText(double volume);

} // namespace qb
