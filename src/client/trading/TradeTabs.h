#pragma once

#include <QSet>

namespace qb {

class AppContext;

/// The chart ids of a window's open trade tabs: each tab trades the symbol its own chart
/// shows, so no two open tabs share an id.
class TradeTabs final
{
public:
    explicit TradeTabs(AppContext &) { }

    /// The lowest id no open tab holds; the first tab is chart 0.
    [[nodiscard]] int acquire();
    void release(int chartId) { m_held.remove(chartId); }
    [[nodiscard]] bool isHeld(int chartId) const { return m_held.contains(chartId); }

private:
    QSet<int> m_held;
};

} // namespace qb
