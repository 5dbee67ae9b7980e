#include "ProcessClock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>

#ifdef Q_OS_LINUX
#include <ctime>
#include <unistd.h>
#endif

// Depends on QtCore alone: the start-up benchmark's bare reference window reads the same clock.
namespace qb {
namespace {

// Started while the libraries are loaded: the fallback when /proc cannot be read.
const QElapsedTimer kLoadTimer = [] {
    QElapsedTimer t;
    t.start();
    return t;
}();

#ifdef Q_OS_LINUX
/// Start time of this process in ms since boot, from field 22 of /proc/self/stat.
qint64 processStartSinceBootMs()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The command name in field 2 may hold blanks and parentheses: count after the last ')'.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    constexpr int kStartTimeIndex = 22 - 3; // fields 3.. follow the name
    if (fields.size() <= kStartTimeIndex)
        return -1;
    bool ok = false;
    const qint64 ticks = fields[kStartTimeIndex].toLongLong(&ok);
    const long hz = sysconf(_SC_CLK_TCK);
    return ok && hz > 0 ? ticks * 1000 / hz : -1;
}
#endif

} // namespace

qint64 msSinceProcessStart()
{
#ifdef Q_OS_LINUX
    static const qint64 startMs = processStartSinceBootMs();
    timespec now {};
    if (startMs >= 0 && clock_gettime(CLOCK_BOOTTIME, &now) == 0)
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000 - startMs;
#endif
    return kLoadTimer.elapsed();
}

} // namespace qb
