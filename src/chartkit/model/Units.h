#pragma once

namespace qb::chart {

/// A price on a price scale. Prices and pixels are distinct types so they cannot be mixed up.
struct Price
{
    double value = 0;
};

/// A vertical or horizontal position in device-independent pixels of a pane.
struct Coordinate
{
    double value = 0;
};

/// A bar position on the time scale: 0 is the oldest bar, fractions lie between bars.
struct LogicalIndex
{
    double value = 0;
};

struct LogicalRange
{
    double from = 0;
    double to = 0;
};

} // namespace qb::chart
