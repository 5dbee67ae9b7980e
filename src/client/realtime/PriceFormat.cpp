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
    return *value >= 0 ? QLatin1Char('+') + text : text;
}

QString formatChangePercent(std::optional<double> value, int digits)
{
    const QString text = formatChange(value, digits);
    return text == QLatin1String("-") ? text : text + QLatin1Char('%');
}

} // namespace qb
