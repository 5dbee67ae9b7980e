#include "TradeTabs.h"

namespace qb {

int TradeTabs::acquire(Announce announce)
{
    int id = 0;
    while (m_announce.contains(id))
        ++id;
    m_announce.insert(id, std::move(announce));
    return id;
}

void TradeTabs::activated(int chartId)
{
    if (!m_announce.contains(chartId))
        return;
    m_recent.removeAll(chartId);
    m_recent.append(chartId);
}

void TradeTabs::release(int chartId)
{
    const bool wasInUse = !m_recent.isEmpty() && m_recent.last() == chartId;
    m_announce.remove(chartId);
    m_recent.removeAll(chartId);
    if (wasInUse && !m_recent.isEmpty()) {
        // Copied: announcing may open or close tabs.
        const Announce next = m_announce.value(m_recent.last());
        if (next)
            next();
    }
}

} // namespace qb
