/*
 * Hands out blocks of consecutive chart ids to trade panels and keeps the held charts in order of
 * use, least recent first. When the panel holding the chart in use closes, the chart used before
 * it is announced through its own block's callback.
 */
#include "TradeTabs.h"

#include <algorithm>

namespace qb {

int TradeTabs::acquireBlock(int size, Announce announce)
{
    // Sizes below 1 count as 1, and starts are tried at 0, size, 2×size and so on. For example,
    // with ids 0 and 1 held, a block of 2 starts at 2.
    size = std::max(1, size);
    int first = 0;
    const auto free = [this, size](int from) {
        for (int id = from; id < from + size; ++id)
            if (m_owner.contains(id))
                return false;
        return true;
    };
    while (!free(first))
        first += size;
    m_blocks.insert(first, Block{size, std::move(announce)});
    for (int id = first; id < first + size; ++id)
        m_owner.insert(id, first);
    return first;
}

void TradeTabs::activated(int chartId)
{
    if (!m_owner.contains(chartId))
        return;
    m_recent.removeAll(chartId);
    m_recent.append(chartId);
}

void TradeTabs::releaseBlock(int first)
{
    const auto block = m_blocks.constFind(first);
    if (block == m_blocks.cend())
        return;
    const int size = block->size;
    m_blocks.erase(block);
    // Worked out before the ids are removed, while the chart in use can still be traced to its
    // block.
    const bool wasInUse = !m_recent.isEmpty() && m_owner.value(m_recent.last(), -1) == first;
    for (int id = first; id < first + size; ++id) {
        m_owner.remove(id);
        m_recent.removeAll(id);
    }
    if (wasInUse && !m_recent.isEmpty()) {
        const int next = m_recent.last();
        // Copied: announcing may open or close panels.
        const Announce announce = m_blocks.value(m_owner.value(next)).announce;
        if (announce)
            announce(next);
    }
}

} // namespace qb
