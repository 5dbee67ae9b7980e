#include "sim/AttemptLimiter.h"

AttemptLimiter::AttemptLimiter(qint64 windowMs, int maxKeys)
    : m_windowMs(windowMs)
    , m_maxKeys(maxKeys)
{
}

int AttemptLimiter::count(const QString &key, qint64 now)
{
    auto it = m_events.find(key);
    if (it == m_events.end())
        return 0;
    while (!it->isEmpty() && it->first() <= now - m_windowMs)
        it->removeFirst();
    if (it->isEmpty()) {
        m_events.erase(it);
        return 0;
    }
    return int(it->size());
}

void AttemptLimiter::record(const QString &key, qint64 now)
{
    prune(now);
    QList<qint64> &events = m_events[key];
    events.append(now);
    // Only the newest events matter for any limit; an endless stream must not grow the list.
    if (events.size() > 1000)
        events.remove(0, events.size() - 1000);
}

void AttemptLimiter::prune(qint64 now)
{
    if (m_events.size() < m_maxKeys && now - m_lastPrune < m_windowMs)
        return;
    m_lastPrune = now;
    for (auto it = m_events.begin(); it != m_events.end();)
        it = !it->isEmpty() && it->last() > now - m_windowMs ? std::next(it) : m_events.erase(it);
    // Still too many keys inside the window: forget the oldest ones rather than grow for ever.
    while (m_events.size() >= m_maxKeys)
        m_events.erase(m_events.begin());
}
