#pragma once

#include <client/app/Scheduler.h>

#include <QHash>
#include <QString>

#include <functional>

class QObject;

namespace qb {

/// Per-key publish timing for tick consumers: a key publishes once its ticks have been quiet
/// for `quietMs`, but never later than `maxWaitMs` after its previous publish while it keeps
/// ticking, so a busy symbol still moves on screen. The caller keeps the pending values; this
/// only says when to publish them.
class PublishThrottle final
{
public:
    static constexpr qint64 kQuietMs = 100;
    static constexpr qint64 kMaxWaitMs = 250;

    using Publish = std::function<void(const QString &key)>;

    PublishThrottle(Scheduler &scheduler, QObject *context, Publish publish, qint64 quietMs = kQuietMs,
        qint64 maxWaitMs = kMaxWaitMs);
    ~PublishThrottle();
    PublishThrottle(const PublishThrottle &) = delete;
    PublishThrottle &operator=(const PublishThrottle &) = delete;

    /// A new value of `key` is waiting to be published.
    void touch(const QString &key);
    /// Drops what `key` has pending; nothing is published for it.
    void cancel(const QString &key);
    void cancelAll();
    [[nodiscard]] bool isPending(const QString &key) const;

private:
    struct Slot
    {
        bool pending = false;
        bool published = false;
        qint64 windowStart = 0; // start of the current max-wait window
        qint64 due = 0;
        qint64 lastPublish = 0;
        Scheduler::TimerId timer = 0;
        qint64 armedFor = 0;
    };
    void arm(const QString &key, Slot &slot, qint64 now);
    void fire(const QString &key);

    Scheduler &m_scheduler;
    QObject *m_context;
    Publish m_publish;
    qint64 m_quietMs;
    qint64 m_maxWaitMs;
    QHash<QString, Slot> m_slots;
};

} // namespace qb
