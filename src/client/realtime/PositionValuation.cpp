/*
 * Values a position from the first source that has figures: the server's price and P&L, then the
 * tracker's entry, then the last feed price with a client-side formula. With none of these, only
 * the position is set.
 */
#include "PositionValuation.h"

namespace qb {

ValuedPosition valuePosition(const Position &position, const std::optional<PnlFigures> &trackerEntry,
    qint64 trackerUpdatedAt, const std::optional<FeedPrice> &lastPrice)
{
    ValuedPosition v { position, {}, {}, {}, {}, {}, {}, {}, 0 };
    if (position.currentPrice && position.pnl) {
        v.mark = position.currentPrice;
        const double net = position.netPnl.value_or(0);
        // A net P&L of exactly 0 counts as absent, so the gross figure is shown instead.
        v.profit = net != 0 ? net : *position.pnl;
        const double netPct = position.netPnlPct.value_or(0);
        v.profitPct = netPct != 0 ? netPct : position.pnlPct.value_or(0);
        return v;
    }
    if (trackerEntry) {
        const PnlFigures &t = *trackerEntry;
        v.mark = t.mark;
        v.spread = t.spread;
        v.change = t.change;
        v.changePct = t.changePct;
        v.profit = t.pnl;
        v.profitPct = t.pnlPct;
        v.exposure = t.exposure;
        v.updatedAt = trackerUpdatedAt;
        return v;
    }
    if (!lastPrice || lastPrice->current == 0)
        return v;
    const double price = lastPrice->current;
    const double entry = position.entryPrice;
    // The sell side gains when the price falls: entry 1.20 and price 1.19 give a diff of 0.01.
    const double diff = isBuy(position.side) ? price - entry : entry - price;
    const double contract = position.contractSize;
    v.mark = price;
    v.profit = contract != 0 ? diff * position.volume * position.pointValue / contract : 0.0;
    v.profitPct = entry != 0 ? diff / entry * 100 : 0.0;
    return v;
}

} // namespace qb
