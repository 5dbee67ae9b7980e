/*
 * Looks codes up by exact match in the two constant tables, falling back to one minute or null
 * when absent.
 */
#include "Timeframe.h"

namespace qb {

qint64 timeframeDurationMs(QStringView code)
{
    for (const TimeframeDuration &entry : kTimeframeDurations)
        if (code == entry.id)
            return entry.ms;
    return 60'000;
}

const Timeframe *findTimeframe(QStringView code)
{
    for (const Timeframe &entry : kTimeframes)
        if (code == entry.id)
            return &entry;
    return nullptr;
}

} // namespace qb
