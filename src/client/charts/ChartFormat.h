#pragma once

#include "Bar.h"

#include <chartkit/model/Series.h>
#include <chartkit/views/ChartWidget.h>

#include <QString>
#include <QStringView>

#include <optional>

namespace qb {

/// The chart's colours for the current theme: the dark themes share one look.
[[nodiscard]] chart::ChartOptions chartAppearance(bool darkTheme);
/// The candlestick series' look: teal and red bodies, grey wicks, `digits` decimals.
[[nodiscard]] chart::SeriesOptions candleSeriesOptions(int digits);
/// Time left in the bar in progress: "--:--" without one, "00:00" once it has ended, minutes
/// never folded into hours ("180:00" for three hours).
[[nodiscard]] QString countdownText(const std::optional<Bar> &current, QStringView timeframe, qint64 nowMs);
/// The current-price line's title: the close with three decimals, thousands separated by
/// commas, then " | " and the countdown ("1.085 | 00:42").
[[nodiscard]] QString priceLineTitle(double close, int digits, const QString &countdown);

} // namespace qb
