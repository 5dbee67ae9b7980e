/*
 * Implements two schedulers behind one interface. RealScheduler backs each id with a QTimer
 * parented to a private owner object, while VirtualScheduler keeps due times in a map and fires
 * them only inside advance. Both hand out ids from a counter that starts at 1, and both count an
 * id as active exactly while it is in their map. A single shot therefore stops being active as it
 * fires, before its callback runs. A timer given a context is dropped without running once that
 * object has been destroyed.
 */
#include "Scheduler.h"

#include <QDateTime>
#include <QTimer>

namespace qb {

RealScheduler::RealScheduler()
    : m_owner(std::make_unique<QObject>())
{
}

RealScheduler::~RealScheduler() = default;

qint64 RealScheduler::now() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Negative delays are clamped to 0. The lambda holds a QPointer, so a destroyed context cancels
// the timer at its next timeout instead of calling into it. hasContext tells a null context passed
// on purpose apart from one that was deleted since.
Scheduler::TimerId RealScheduler::start(qint64 ms, bool repeat, QObject *context, Callback callback)
{
    const TimerId id = m_nextId++;
    auto *timer = new QTimer(m_owner.get());
    timer->setSingleShot(!repeat);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(int(std::max<qint64>(0, ms)));
    const bool hasContext = context != nullptr;
    QPointer<QObject> guard(context);
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, repeat, hasContext, guard, callback = std::move(callback)] {
        if (hasContext && !guard) {
            cancel(id);
            return;
        }
        // Cancelled before the callback runs, so the callback already sees this id as inactive and
        // may schedule a new timer freely.
        if (!repeat)
            cancel(id);
        callback();
    });
    m_timers[id] = timer;
    timer->start();
    return id;
}

Scheduler::TimerId RealScheduler::singleShot(qint64 delayMs, QObject *context, Callback callback)
{
    return start(delayMs, false, context, std::move(callback));
}

Scheduler::TimerId RealScheduler::repeating(qint64 intervalMs, QObject *context, Callback callback)
{
    return start(intervalMs, true, context, std::move(callback));
}

void RealScheduler::cancel(TimerId id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    // The QPointer is null if the timer is already gone. deleteLater rather than delete, because
    // cancel is also called from inside this timer's own timeout handler.
    if (it->second) {
        static_cast<QTimer *>(it->second.data())->stop();
        it->second->deleteLater();
    }
    m_timers.erase(it);
}

bool RealScheduler::isActive(TimerId id) const
{
    return m_timers.count(id) > 0;
}

VirtualScheduler::VirtualScheduler(qint64 startMs)
    : m_now(startMs)
{
}

Scheduler::TimerId VirtualScheduler::add(qint64 delay, qint64 interval, QObject *context, Callback callback)
{
    const TimerId id = m_nextId++;
    // Due times are absolute on the virtual clock: with m_now at 1000 and a delay of -5, the timer
    // falls due at 1000.
    m_timers[id] = Timer{m_now + std::max<qint64>(0, delay), interval, context, context != nullptr, std::move(callback)};
    return id;
}

Scheduler::TimerId VirtualScheduler::singleShot(qint64 delayMs, QObject *context, Callback callback)
{
    return add(delayMs, 0, context, std::move(callback));
}

Scheduler::TimerId VirtualScheduler::repeating(qint64 intervalMs, QObject *context, Callback callback)
{
    // Giving the interval a floor of 1 keeps a 0 ms repeating timer from firing endlessly within
    // one advance. Such a timer first fires at now, then every 1 ms.
    return add(intervalMs, std::max<qint64>(1, intervalMs), context, std::move(callback));
}

void VirtualScheduler::cancel(TimerId id)
{
    m_timers.erase(id);
}

bool VirtualScheduler::isActive(TimerId id) const
{
    return m_timers.count(id) > 0;
}

void VirtualScheduler::advance(qint64 ms)
{
    // Each round searches for the earliest due timer again, because callbacks may add or cancel
    // timers. m_now is moved to each due time before firing, so callbacks see the time they were
    // due at.
    const qint64 target = m_now + ms;
    for (;;) {
        // Earliest due timer; ties fire in creation order (lower id first).
        auto next = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
            if (it->second.due <= target && (next == m_timers.end() || it->second.due < next->second.due))
                next = it;
        }
        if (next == m_timers.end())
            break;
        Timer &timer = next->second;
        m_now = std::max(m_now, timer.due);
        if (timer.hasContext && !timer.context) {
            m_timers.erase(next);
            continue;
        }
        // Copied before the map changes, since erasing a single shot, or a callback cancelling
        // itself, would destroy the stored function while it runs.
        Callback callback = timer.callback;
        if (timer.interval > 0)
            timer.due += timer.interval;
        else
            m_timers.erase(next);
        callback();
    }
    // The clock ends at the target even when the last timer fell due earlier, or none did.
    m_now = target;
}

} // namespace qb
