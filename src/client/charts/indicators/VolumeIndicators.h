#pragma once

#include "IndicatorState.h"

namespace qb::indicators {

/// Volume bars of the bars whose time is in `volumes` with a non-zero volume, coloured by direction.
struct Volume
{
    VolumeMap volumes;
    QColor colorUp = QColor::fromRgb(0x26, 0xa6, 0x9a); // close ≥ open
    QColor colorDown = QColor::fromRgb(0xef, 0x53, 0x50);

    struct State
    {
    };
    using Output = HistogramOutput;
    void step(State &state, Bars bars, std::size_t i, Output &out) const;
    [[nodiscard]] bool visible(Bars) const { return !volumes.isEmpty(); }
};

/// On-balance volume: a running total from 0 at the oldest bar, moved by each known non-zero volume
/// in the direction of the close; bars without a known volume get no point.
struct Obv
{
    VolumeMap volumes;

    struct State
    {
        double total = 0;
    };
    using Output = LineOutput;
    void step(State &state, Bars bars, std::size_t i, Output &out) const;
    [[nodiscard]] bool visible(Bars bars) const { return bars.size() >= 2 && !volumes.isEmpty(); }
};

using VolumeState = IncrementalIndicator<Volume>;
using ObvState = IncrementalIndicator<Obv>;
extern template class IncrementalIndicator<Volume>;
extern template class IncrementalIndicator<Obv>;

[[nodiscard]] Histogram volume(Bars bars, const VolumeMap &volumes);
[[nodiscard]] Line obv(Bars bars, const VolumeMap &volumes);

} // namespace qb::indicators
