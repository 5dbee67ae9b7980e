#pragma once

#include <QColor>
#include <QString>

#include <vector>

namespace qb::chart {

/// One bar of a candlestick series. Times count from 1970, UTC, in the model's unit (seconds
/// unless it is told otherwise).
struct OhlcBar
{
    qint64 time = 0;
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    double volume = 0;

    friend bool operator==(const OhlcBar &, const OhlcBar &) = default;
};

/// One point of a line or histogram series; an invalid colour uses the series' own.
struct ValuePoint
{
    qint64 time = 0;
    double value = 0;
    QColor color;
};

enum class SeriesKind { Candlestick, Line, Histogram };
enum class LineStyle { Solid, Dashed, Dotted };

struct SeriesOptions
{
    QColor upColor{0x22, 0xc5, 0x5e};
    QColor downColor{0xef, 0x44, 0x44};
    QColor wickUpColor; // invalid: the body's colour
    QColor wickDownColor;
    QColor color{0x3b, 0x82, 0xf6}; // lines and histograms
    double lineWidth = 2;
    QString title;
    /// Decimals of the prices shown for this series (axis, labels, price lines).
    int precision = 2;
    /// The last value's label on the price axis, in the last bar's colour.
    bool lastValueLabel = true;
    /// A scale of its own inside the pane (volume under the prices), with these margins.
    bool overlayScale = false;
    double overlayTopMargin = 0.8;
    double overlayBottomMargin = 0;
};

struct PriceLineOptions
{
    double price = 0;
    QColor color{0x3b, 0x82, 0xf6};
    int width = 1;
    LineStyle style = LineStyle::Dashed;
    bool axisLabel = true;
    QString title;
    /// A line that moves with every tick (the current price): drawn over the chart's kept
    /// picture rather than into it, its title at its right end by the axis, clear of the
    /// titles of lines that stay.
    bool live = false;
};

using SeriesId = int;
using PriceLineId = int;

} // namespace qb::chart

// Plain data: lists of bars move with memmove.
Q_DECLARE_TYPEINFO(qb::chart::OhlcBar, Q_PRIMITIVE_TYPE);
