#pragma once

#include <client/records/TradingEnums.h>

#include <QColor>
#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace qb {

/// How the pending orders read on screen.
namespace pending {

/// The type's colour: Market blue, Limit green, Stop orange, Stop Limit purple; none when unknown.
[[nodiscard]] QColor typeColor(OrderType type);
/// A price at its symbol's digits; "-" for none.
[[nodiscard]] QString formatPrice(std::optional<double> value, int digits);
/// Lots with two decimals ("1.00"); "-" for none.
[[nodiscard]] QString formatVolume(std::optional<double> value);
/// A price moved one point (10^-digits) up or down, on the symbol's grid.
[[nodiscard]] double stepPrice(double value, int direction, int digits);

enum class PriceKind { Limit, Stop };
/// The error a new limit or stop price gets against the live bid and ask, in the interface
/// language; empty when valid or empty.
[[nodiscard]] QString validatePrice(PriceKind kind, const QString &text, bool buy, double bid, double ask, int digits);
/// A price field's text as a number; nothing when it is not a positive number.
[[nodiscard]] std::optional<double> priceOf(const QString &text);

} // namespace pending

/// The query of the history panel, as the server pages, sorts and filters.
struct HistoryQuery
{
    std::optional<int> symbolId;
    std::optional<QDate> fromDate;
    std::optional<QDate> toDate;
    QString sortBy = QStringLiteral("opened_at");
    QString sortOrder = QStringLiteral("desc");
    int page = 1;
    int pageSize = 50;

    /// The request's parameters: `id`, paging and sorting always, filters only when set, dates as
    /// local days "YYYY-MM-DD".
    [[nodiscard]] QJsonObject params(const QJsonValue &accountId) const;
    [[nodiscard]] bool hasFilters() const { return symbolId || fromDate || toDate; }
    friend bool operator==(const HistoryQuery &, const HistoryQuery &) = default;
};

} // namespace qb
