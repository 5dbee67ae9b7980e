#pragma once

#include "FeedPrice.h"
#include "PnlFrame.h"

#include <client/records/Position.h>

#include <optional>

namespace qb {

/// An open position with what the panels show of its value. Figures stay empty when no
/// source values the position.
struct ValuedPosition
{
    Position position;
    std::optional<double> mark;
    std::optional<double> profit;
    std::optional<double> profitPct;
    std::optional<double> spread;
    std::optional<double> change;
    std::optional<double> changePct;
    std::optional<double> exposure;
    qint64 updatedAt = 0; // the live tracker's last update, when it valued the position
};

/// Values a position from, in order of preference: the server's own figures, the live
/// P&L tracker's entry, or the symbol's last price with the client-side formula.
[[nodiscard]] ValuedPosition valuePosition(const Position &position, const std::optional<PnlFigures> &trackerEntry,
    qint64 trackerUpdatedAt, const std::optional<FeedPrice> &lastPrice);


} // namespace qb
