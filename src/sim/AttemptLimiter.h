#pragma once

#include <QHash>
#include <QList>
#include <QString>

/// Counts events per key (a login, an address) inside a sliding time window.
class AttemptLimiter final
{
public:
    explicit AttemptLimiter(qint64 windowMs, int maxKeys = 100'000);

    /// Events of the key inside the window ending at now.
    [[nodiscard]] int count(const QString &key, qint64 now);
    void record(const QString &key, qint64 now);
    void clear(const QString &key) { m_events.remove(key); }

private:
    void prune(qint64 now);

    qint64 m_windowMs;
    int m_maxKeys;
    qint64 m_lastPrune = 0;
    QHash<QString, QList<qint64>> m_events;
};
