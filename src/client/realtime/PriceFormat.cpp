/*
 * Formats prices, signed changes, percentages and lots on top of formatPrice, and counts the
 * decimals a price needs.
 */
#include "PriceFormat.h"

#include <algorithm>
#include <cmath>

namespace qb {

QString formatPrice(std::optional<double> value, int digits)
{
    if (!value || !std::isfinite(*value))
        return QStringLiteral("-");
    // Negative zero would print as "-0.00".
    const double v = *value == 0 ? 0.0 : *value;
    return QString::number(v, 'f', std::clamp(digits, 0, 20));
}

QString formatChange(std::optional<double> value, int digits)
{
    const QString text = formatPrice(value, digits);
    if (!value || !std::isfinite(*value))
        return text;
    // Zero gets a plus too; negative values already carry their own minus from QString::number.
    return *value >= 0 ? QLatin1Char('+') + text : text;
}

QString formatChangePercent(std::optional<double> value, int digits)
{
    const QString text = formatChange(value, digits);
    return text == QLatin1String("-") ? text : text + QLatin1Char('%');
}

int decimalsOf(double value)
{
    if (!std::isfinite(value))
        return 0;
    double scaled = std::abs(value);
    // Each pass multiplies by 10 and stops once the scaled value is within a relative 1e-7 of an
    // integer: 157.3 becomes 1573 on the second pass, so the result is 1.
    for (int d = 0; d < 8; ++d, scaled *= 10)
        if (std::abs(scaled - std::round(scaled)) <= 1e-7 * std::max(1.0, scaled))
            return d;
    return 8;
}

QString formatLots(std::optional<double> value)
{
    return formatPrice(value, 2);
}

} // namespace qb
