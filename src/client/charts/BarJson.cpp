/*
 * Turns the server's bar JSON into Bar values. It reads two shapes: snapshot objects with
 * capitalised keys, whose time may be a number or ISO-8601 text, and pushed objects with
 * one-letter keys, whose time must be numeric. Every price must be finite, and a missing volume
 * becomes 0. sortAndDeduplicate then orders a snapshot list by time and keeps the last listed bar
 * for each time.
 */
#include "BarJson.h"

#include <algorithm>

#include <client/app/JsonNumber.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace qb {
namespace {

/// A finite number (or a number sent as text).
std::optional<double> finite(const QJsonValue &value)
{
    // NaN and infinity count as missing, so no bar ever carries them.
    const std::optional<double> number = jsonNumber(value);
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    return number;
}

std::optional<qint64> epochMs(const QJsonValue &value)
{
    const std::optional<double> number = finite(value);
    // Beyond ±2^53 ms the double no longer holds whole milliseconds, and no bar lives there.
    constexpr double kLimit = 9'007'199'254'740'992.0;
    if (!number || std::abs(*number) > kLimit)
        return std::nullopt;
    // floor rather than truncation: 1.5 gives 1 and -1.5 gives -2, so a fractional time falls into
    // the millisecond it lies in.
    return qint64(std::floor(*number));
}

} // namespace

std::optional<qint64> parseBarTimestamp(const QJsonValue &value)
{
    // isDouble holds for every JSON number, so a numeric timestamp goes through the same range
    // check as a pushed one.
    if (value.isDouble())
        return epochMs(value);
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString().trimmed();
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Text that is not ISO-8601 yields an invalid time, and with it no timestamp.
    if (!time.isValid())
        return std::nullopt;
    // Server times are UTC; a text without an offset must not shift with the user's zone.
    if (time.timeSpec() == Qt::LocalTime)
        time.setTimeSpec(Qt::UTC);
    return time.toMSecsSinceEpoch();
}

QString isoTimestamp(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

std::optional<Bar> barFromSnapshot(const QJsonObject &object, qint64 now)
{
    const auto open = finite(object.value(QLatin1String("Open")));
    const auto high = finite(object.value(QLatin1String("High")));
    const auto low = finite(object.value(QLatin1String("Low")));
    const auto close = finite(object.value(QLatin1String("Close")));
    if (!open || !high || !low || !close)
        return std::nullopt;
    Bar bar;
    // A bar with prices but no readable time is kept and stamped with `now` rather than dropped.
    bar.time = parseBarTimestamp(object.value(QLatin1String("Timestamp"))).value_or(now);
    bar.open = *open;
    bar.high = *high;
    bar.low = *low;
    bar.close = *close;
    // A missing or non-finite volume does not reject the bar.
    bar.volume = finite(object.value(QLatin1String("Volume"))).value_or(0);
    return bar;
}

QList<Bar> barsFromSnapshot(const QJsonArray &array, qint64 now, int *skipped)
{
    QList<Bar> bars;
    bars.reserve(array.size());
    int unusable = 0;
    for (const QJsonValue &element : array) {
        // A non-object element becomes an empty object, which lacks prices and so is counted as
        // unusable.
        if (const auto bar = barFromSnapshot(element.toObject(), now))
            bars.append(*bar);
        else
            ++unusable;
    }
    if (skipped)
        *skipped = unusable;
    return bars;
}

int sortAndDeduplicate(QList<Bar> &bars)
{
    const auto earlier = [](const Bar &a, const Bar &b) { return a.time < b.time; };
    // Fast path: a strictly increasing list is left as it is and reports 0 dropped.
    if (std::is_sorted(bars.begin(), bars.end(), earlier)
        && std::adjacent_find(bars.begin(), bars.end(), [](const Bar &a, const Bar &b) { return a.time == b.time; }) == bars.end())
        return 0;
    // The sort is stable, so bars with equal times keep the server's order and the overwrite below
    // keeps the last one listed. Example: times 3, 1, 3' sort to 1, 3, 3'; 3' replaces 3, and the
    // call returns 1.
    std::stable_sort(bars.begin(), bars.end(), earlier);
    QList<Bar> kept;
    kept.reserve(bars.size());
    for (const Bar &bar : std::as_const(bars)) {
        if (!kept.isEmpty() && kept.last().time == bar.time)
            kept.last() = bar; // the later of two bars for one time wins
        else
            kept.append(bar);
    }
    const int dropped = int(bars.size() - kept.size());
    bars = std::move(kept);
    return dropped;
}

std::optional<Bar> barFromPush(const QJsonObject &object)
{
    // Unlike a snapshot bar, a pushed bar without a usable numeric time is rejected, and ISO text
    // is not parsed here.
    const auto time = epochMs(object.value(QLatin1String("ts")));
    const auto open = finite(object.value(QLatin1String("o")));
    const auto high = finite(object.value(QLatin1String("h")));
    const auto low = finite(object.value(QLatin1String("l")));
    const auto close = finite(object.value(QLatin1String("c")));
    if (!time || !open || !high || !low || !close)
        return std::nullopt;
    Bar bar;
    bar.time = *time;
    bar.open = *open;
    bar.high = *high;
    bar.low = *low;
    bar.close = *close;
    bar.volume = finite(object.value(QLatin1String("v"))).value_or(0);
    return bar;
}

bool pushClosesBar(const QJsonObject &object)
{
    const auto ver = finite(object.value(QLatin1String("ver")));
    // A missing or non-numeric ver, or any value other than 1, leaves the bar in progress.
    return ver && *ver == 1;
}

} // namespace qb
