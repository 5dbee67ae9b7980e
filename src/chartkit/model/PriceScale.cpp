#include "PriceScale.h"

#include <algorithm>
#include <cmath>

namespace qb::chart {

void PriceScale::setHeight(double height)
{
    m_height = std::max(0.0, height);
}

void PriceScale::setMargins(Margins margins)
{
    margins.top = std::clamp(margins.top, 0.0, 0.9);
    margins.bottom = std::clamp(margins.bottom, 0.0, 0.9 - margins.top);
    m_margins = margins;
}

void PriceScale::setRange(double minimum, double maximum)
{
    if (!std::isfinite(minimum) || !std::isfinite(maximum))
        return;
    if (minimum > maximum)
        std::swap(minimum, maximum);
    // Prices past ±1e300 would overflow every difference taken of them.
    constexpr double kLimit = 1e300;
    minimum = std::clamp(minimum, -kLimit, kLimit);
    maximum = std::clamp(maximum, -kLimit, kLimit);
    // A range a few floating-point steps wide is one price (a flat market): show it in the
    // middle of a band of its own size.
    const double magnitude = std::max(std::abs(minimum), std::abs(maximum));
    if (maximum - minimum < std::max(1e-12, magnitude * 1e-9)) {
        const double middle = minimum / 2 + maximum / 2;
        const double band = std::max(std::abs(middle) * 0.01, 1e-9);
        minimum = middle - band;
        maximum = middle + band;
    }
    m_min = minimum;
    m_max = maximum;
}

void PriceScale::scaleBy(double factor)
{
    if (factor <= 0 || !std::isfinite(factor))
        return;
    m_autoScale = false;
    const double middle = (m_min + m_max) / 2;
    const double half = (m_max - m_min) / 2 * factor;
    setRange(middle - half, middle + half);
}

double PriceScale::innerHeight() const
{
    return std::max(1.0, m_height * (1 - m_margins.top - m_margins.bottom));
}

Coordinate PriceScale::priceToY(Price price) const
{
    // Far off the scale a price is just off screen: painters never get coordinates so large
    // that drawing them takes long (a bar of 1e305 on a scale of 1.08).
    constexpr double kFar = 1e5;
    const double y = innerTop() + (m_max - price.value) / (m_max - m_min) * innerHeight();
    if (std::isnan(y))
        return {y};
    return {std::clamp(y, -kFar, m_height + kFar)};
}

Price PriceScale::yToPrice(Coordinate y) const
{
    return {m_max - (y.value - innerTop()) / innerHeight() * (m_max - m_min)};
}

} // namespace qb::chart
