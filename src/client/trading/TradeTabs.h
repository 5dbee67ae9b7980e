#pragma once

#include <QHash>
#include <QList>

#include <functional>

namespace qb {

class AppContext;

/// The chart ids of a window's open trade tabs: each tab trades the symbol its own chart
/// shows, so no two open tabs share an id. Also which tab was used last: when that tab
/// closes, the one used before it becomes the symbol lists' target again.
class TradeTabs final
{
public:
    using Announce = std::function<void()>;

    explicit TradeTabs(AppContext &) { }

    /// The lowest id no open tab holds (the first tab is chart 0). `announce` makes the tab
    /// the symbol lists' target again.
    [[nodiscard]] int acquire(Announce announce);
    /// The tab became the one in use.
    void activated(int chartId);
    /// The tab closed; if it was the one in use, the one used before it is announced.
    void release(int chartId);
    [[nodiscard]] bool isHeld(int chartId) const { return m_announce.contains(chartId); }

private:
    QHash<int, Announce> m_announce;
    QList<int> m_recent; // least recently used first
};

} // namespace qb
