#include "PublishThrottle.h"

#include <algorithm>

namespace qb {

PublishThrottle::PublishThrottle(
    Scheduler &scheduler, QObject *context, Publish publish, qint64 quietMs, qint64 maxWaitMs)
    : m_scheduler(scheduler)
    , m_context(context)
    , m_publish(std::move(publish))
    , m_quietMs(quietMs)
    , m_maxWaitMs(maxWaitMs)
{
}

PublishThrottle::~PublishThrottle()
{
    cancelAll();
}

void PublishThrottle::touch(const QString &key)
{
    const qint64 now = m_scheduler.now();
    Slot &slot = m_slots[key];
    if (!slot.pending) {
        slot.pending = true;
        // A tick that arrives before a quiet period has passed since the last publish continues
        // the same burst: its wait counts from that publish, so a steady stream publishes every
        // max-wait period instead of every max-wait plus one tick interval.
        const bool continuesBurst = slot.published && now - slot.lastPublish < m_quietMs;
        slot.windowStart = continuesBurst ? slot.lastPublish : now;
    }
    slot.due = std::min(now + m_quietMs, slot.windowStart + m_maxWaitMs);
    // The due time only moves later while ticks arrive, so a running timer is left alone and
    // re-armed when it fires early: no timer churn per tick.
    if (!slot.timer || slot.armedFor > slot.due)
        arm(key, slot, now);
}

void PublishThrottle::arm(const QString &key, Slot &slot, qint64 now)
{
    if (slot.timer)
        m_scheduler.cancel(slot.timer);
    slot.armedFor = slot.due;
    slot.timer = m_scheduler.singleShot(std::max<qint64>(0, slot.due - now), m_context, [this, key] { fire(key); });
}

void PublishThrottle::fire(const QString &key)
{
    auto it = m_slots.find(key);
    if (it == m_slots.end())
        return;
    Slot &slot = it.value();
    slot.timer = 0;
    if (!slot.pending)
        return;
    const qint64 now = m_scheduler.now();
    if (now < slot.due) {
        arm(key, slot, now);
        return;
    }
    slot.pending = false;
    slot.published = true;
    slot.lastPublish = now;
    // The publish callback may touch or cancel keys: the slot is not used after it.
    m_publish(key);
}

void PublishThrottle::cancel(const QString &key)
{
    auto it = m_slots.find(key);
    if (it == m_slots.end())
        return;
    m_scheduler.cancel(it->timer);
    m_slots.erase(it);
}

void PublishThrottle::cancelAll()
{
    for (const Slot &slot : std::as_const(m_slots))
        m_scheduler.cancel(slot.timer);
    m_slots.clear();
}

bool PublishThrottle::isPending(const QString &key) const
{
    auto it = m_slots.constFind(key);
    return it != m_slots.constEnd() && it->pending;
}

} // namespace qb
