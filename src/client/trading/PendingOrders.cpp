/*
 * Turns pending-order and history-query data into screen text, price steps, validation messages
 * and request parameters. Prices and volumes print at fixed decimals, with "-" for an absent or
 * non-finite value. stepPrice and validatePrice work on a symbol's digit count, and validatePrice
 * reads a field's text through priceOf before it compares the number with the live bid or ask.
 * HistoryQuery::params builds the JSON object for a history request.
 */
#include "PendingOrders.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace qb::pending {

namespace {

// The digit count is held to 0..10, so a negative count prints no decimals and any count above 10
// prints ten.
QString fixed(double v, int digits)
{
    return QString::number(v, 'f', std::clamp(digits, 0, 10));
}

} // namespace

QColor typeColor(OrderType type)
{
    switch (type) {
    case OrderType::Market: return QColor(0x3b, 0x82, 0xf6);
    case OrderType::Limit: return QColor(0x22, 0xc5, 0x5e);
    case OrderType::Stop: return QColor(0xf5, 0x9e, 0x0b);
    case OrderType::StopLimit: return QColor(0xa8, 0x55, 0xf7);
    case OrderType::Unknown: break;
    }
    return {};
}

QString formatPrice(std::optional<double> value, int digits)
{
    if (!value || !std::isfinite(*value))
        return QStringLiteral("-");
    return fixed(*value, digits);
}

QString formatVolume(std::optional<double> value)
{
    if (!value || !std::isfinite(*value))
        return QStringLiteral("-");
    return fixed(*value, 2);
}

double stepPrice(double value, int direction, int digits)
{
    // Whole points, so repeated presses never collect floating-point drift.
    const double unit = std::pow(10.0, std::clamp(digits, 0, 10));
    // Counts whole points and then divides back. For example, 1.08412 at 5 digits with direction
    // +1 gives unit 100000, then 108412 + 1 = 108413, which is 1.08413. The direction is not
    // clamped, so +2 moves two points.
    return (std::round(value * unit) + direction) / unit;
}

std::optional<double> priceOf(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Zero, negative, unparsable and non-finite text all give nothing. Surrounding spaces are
    // ignored.
    if (!ok || !std::isfinite(v) || v <= 0)
        return std::nullopt;
    return v;
}

QString validatePrice(PriceKind kind, const QString &text, bool buy, double bid, double ask, int digits)
{
    // An empty field raises no error here, so the caller decides whether an empty price is
    // allowed.
    if (text.trimmed().isEmpty())
        return {};
    const std::optional<double> v = priceOf(text);
    // Shown under the modify dialog's fields: its texts.
    if (!v)
        return QCoreApplication::translate("qb::ModifyOrderDialog", "Invalid price format");
    // Equality fails in all four cases. A buy limit must be strictly below Ask and a sell limit
    // strictly above Bid. A buy stop must be strictly above Ask and a sell stop strictly below
    // Bid. With Ask 1.08420, a buy limit of "1.08420" is rejected.
    if (kind == PriceKind::Limit) {
        if (buy && *v >= ask)
            return QCoreApplication::translate("qb::ModifyOrderDialog", "Limit price must be below current Ask (%1)").arg(fixed(ask, digits));
        if (!buy && *v <= bid)
            return QCoreApplication::translate("qb::ModifyOrderDialog", "Limit price must be above current Bid (%1)").arg(fixed(bid, digits));
    } else {
        if (buy && *v <= ask)
            return QCoreApplication::translate("qb::ModifyOrderDialog", "Stop price must be above current Ask (%1)").arg(fixed(ask, digits));
        if (!buy && *v >= bid)
            return QCoreApplication::translate("qb::ModifyOrderDialog", "Stop price must be below current Bid (%1)").arg(fixed(bid, digits));
    }
    return {};
}

} // namespace qb::pending

namespace qb {

QJsonObject HistoryQuery::params(const QJsonValue &accountId) const
{
    // The five paging and sorting keys are sent on every request, even when they hold their
    // defaults.
    QJsonObject p{{QStringLiteral("id"), accountId},
                  {QStringLiteral("page"), page},
                  {QStringLiteral("page_size"), pageSize},
                  {QStringLiteral("sort_by"), sortBy},
                  {QStringLiteral("sort_order"), sortOrder}};
    if (symbolId)
        p.insert(QStringLiteral("symbol_id"), *symbolId);
    if (fromDate)
        p.insert(QStringLiteral("from_date"), fromDate->toString(Qt::ISODate));
    if (toDate)
        p.insert(QStringLiteral("to_date"), toDate->toString(Qt::ISODate));
    return p;
}

} // namespace qb
