#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

namespace qb {

/// Every timer and every "now" of a window goes through its scheduler, so tests can
/// drive a virtual clock instead of sleeping.
class Scheduler
{
public:
    using TimerId = quint64;
    using Callback = std::function<void()>;

    virtual ~Scheduler() = default;

    /// Milliseconds since 1970.
    [[nodiscard]] virtual qint64 now() const = 0;
    /// Runs `callback` once after `delayMs`; skipped when `context` is gone by then.
    virtual TimerId singleShot(qint64 delayMs, QObject *context, Callback callback) = 0;
    /// Runs `callback` every `intervalMs` until cancelled or `context` is gone.
    virtual TimerId repeating(qint64 intervalMs, QObject *context, Callback callback) = 0;
    virtual void cancel(TimerId id) = 0;
    [[nodiscard]] virtual bool isActive(TimerId id) const = 0;
};

/// Wall clock and QTimer.
class RealScheduler final : public Scheduler
{
public:
    RealScheduler();
    ~RealScheduler() override;

    [[nodiscard]] qint64 now() const override;
    TimerId singleShot(qint64 delayMs, QObject *context, Callback callback) override;
    TimerId repeating(qint64 intervalMs, QObject *context, Callback callback) override;
    void cancel(TimerId id) override;
    [[nodiscard]] bool isActive(TimerId id) const override;

private:
    TimerId start(qint64 ms, bool repeat, QObject *context, Callback callback);
    std::unique_ptr<QObject> m_owner; // parent of every timer
    std::map<TimerId, QPointer<QObject>> m_timers;
    TimerId m_nextId = 1;
};

/// A clock that moves only when told to; timers fire in due order during `advance`.
class VirtualScheduler final : public Scheduler
{
public:
    explicit VirtualScheduler(qint64 startMs = 1'700'000'000'000);

    [[nodiscard]] qint64 now() const override { return m_now; }
    TimerId singleShot(qint64 delayMs, QObject *context, Callback callback) override;
    TimerId repeating(qint64 intervalMs, QObject *context, Callback callback) override;
    void cancel(TimerId id) override;
    [[nodiscard]] bool isActive(TimerId id) const override;

    /// Moves the clock forward, firing every timer that falls due on the way.
    void advance(qint64 ms);
    [[nodiscard]] int pendingCount() const { return int(m_timers.size()); }

private:
    struct Timer
    {
        qint64 due;
        qint64 interval; // 0 for single shots
        QPointer<QObject> context;
        bool hasContext;
        Callback callback;
    };
    TimerId add(qint64 delay, qint64 interval, QObject *context, Callback callback);
    qint64 m_now;
    std::map<TimerId, Timer> m_timers;
    TimerId m_nextId = 1;
};

} // namespace qb
