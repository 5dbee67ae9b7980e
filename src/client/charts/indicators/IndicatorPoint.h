#pragma once

#include <client/charts/Bar.h>

#include <QColor>
#include <QHash>

#include <span>
#include <vector>

namespace qb::indicators {

/// One point of an indicator line, at the time of the bar it belongs to (as the bars carry it).
struct IndicatorPoint
{
    qint64 time = 0;
    double value = 0;

    friend bool operator==(const IndicatorPoint &, const IndicatorPoint &) = default;
};

/// One bar of an indicator histogram, with its own colour.
struct HistogramPoint
{
    qint64 time = 0;
    double value = 0;
    QColor color;

    friend bool operator==(const HistogramPoint &, const HistogramPoint &) = default;
};

using Bars = std::span<const Bar>;
using Line = std::vector<IndicatorPoint>;
using Histogram = std::vector<HistogramPoint>;

/// Volume by bar time, filled from the candle list when Volume or OBV is turned on; live bars do not
/// change it.
using VolumeMap = QHash<qint64, double>;

/// The map of `candles`: bar time → volume.
[[nodiscard]] VolumeMap volumeMap(Bars candles);

/// The value an indicator reads from a bar.
[[nodiscard]] inline double barValue(const Bar &bar)
{
    return bar.close;
}

} // namespace qb::indicators
