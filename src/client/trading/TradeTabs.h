#pragma once

#include <QHash>
#include <QList>

#include <functional>

namespace qb {

class AppContext;

/// The chart ids of a window's open trade panels: each panel's charts have ids of their own, so
/// a panel's ticket always trades what that panel's charts show. Also which chart was used last:
/// when its panel closes, the one used before it becomes the symbol lists' target again.
class TradeTabs final
{
public:
    /// Makes a chart the symbol lists' target again.
    using Announce = std::function<void(int chartId)>;

    explicit TradeTabs(AppContext &) { }

    /// `size` consecutive ids no open panel holds, the first a multiple of `size` (the first
    /// panel's charts are 0, 1, …); returns the first.
    [[nodiscard]] int acquireBlock(int size, Announce announce);
    /// The chart became the one in use.
    void activated(int chartId);
    /// The panel holding ids from `first` closed; if one of its charts was in use, the chart used
    /// before it is announced.
    void releaseBlock(int first);
    [[nodiscard]] bool isHeld(int chartId) const { return m_owner.contains(chartId); }

private:
    struct Block
    {
        int size = 0;
        Announce announce;
    };
    QHash<int, Block> m_blocks; // by first id
    QHash<int, int> m_owner; // chart id → first id of its block
    QList<int> m_recent; // least recently used first
};

} // namespace qb
