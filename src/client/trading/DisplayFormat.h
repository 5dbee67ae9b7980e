#pragma once

#include <QJsonValue>
#include <QString>

namespace qb {

/// A number in the en-US convention ("1,234.56") with fixed decimals. Text is parsed
/// first; a missing or non-numeric value renders as zero ("0.00").
[[nodiscard]] QString formatMoney(const QJsonValue &value, int decimals = 2);
[[nodiscard]] QString formatMoney(double value, int decimals = 2);
/// Epoch milliseconds (number or numeric text) or an ISO date-time text, as local
/// "yyyy-MM-dd HH:mm:ss"; "-" when it cannot be read.
[[nodiscard]] QString formatLocalDateTime(const QJsonValue &value);

} // namespace qb
