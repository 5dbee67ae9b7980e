/*
 * Builds volume histograms and on-balance volume from bars, looking each bar's volume up by its
 * time in a map that volumeMap fills from the bars. Each step adds at most one point for bar i;
 * volume() and obv() run the steps over every bar through computeAll and keep only the points.
 */
#include "VolumeIndicators.h"

namespace qb::indicators {

template class IncrementalIndicator<Volume>;
template class IncrementalIndicator<Obv>;

VolumeMap volumeMap(Bars candles)
{
    VolumeMap map;
    map.reserve(qsizetype(candles.size()));
    for (const Bar &bar : candles)
        map.insert(bar.time, bar.volume);
    return map;
}

void Volume::step(State &, Bars bars, std::size_t i, Output &out) const
{
    const Bar &bar = bars[i];
    const auto found = volumes.constFind(bar.time);
    if (found == volumes.cend() || *found == 0)
        return;
    out.points.push_back({ bar.time, *found, bar.close >= bar.open ? colorUp : colorDown });
}

void Obv::step(State &state, Bars bars, std::size_t i, Output &out) const
{
    const Bar &bar = bars[i];
    // Bar 0 resets the running total, so each full run starts at 0 and bar 0 gets its point even
    // when it has no known volume.
    if (i == 0) {
        state.total = 0;
        out.points.push_back({ bar.time, 0 });
        return;
    }
    const auto found = volumes.constFind(bar.time);
    if (found == volumes.cend() || *found == 0)
        return;
    const double previousClose = bars[i - 1].close;
    // An unchanged close still adds a point, holding the previous total.
    if (bar.close > previousClose)
        state.total += *found;
    else if (bar.close < previousClose)
        state.total -= *found;
    out.points.push_back({ bar.time, state.total });
}

Histogram volume(Bars bars, const VolumeMap &volumes)
{
    return computeAll(Volume { volumes }, bars).points;
}

Line obv(Bars bars, const VolumeMap &volumes)
{
    return computeAll(Obv { volumes }, bars).points;
}

} // namespace qb::indicators
