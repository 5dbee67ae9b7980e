#pragma once

#include <chartkit/model/Series.h>

namespace qb {

/// One OHLC bar as the client keeps it, read once from the server's JSON where it arrives:
/// the chart's own bar, its time the open time in milliseconds since the Unix epoch (UTC),
/// so the chart and its indicators read the client's bars as they are.
using Bar = chart::OhlcBar;

} // namespace qb
