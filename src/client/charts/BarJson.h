#pragma once

#include "Bar.h"

#include <QList>
#include <QString>

#include <optional>

class QJsonArray;
class QJsonObject;
class QJsonValue;

namespace qb {

/// A snapshot bar's `Timestamp` as epoch ms: a number as is, ISO-8601 text parsed (UTC when
/// it names no offset); nothing when it is neither.
[[nodiscard]] std::optional<qint64> parseBarTimestamp(const QJsonValue &value);
/// Epoch ms as ISO-8601 UTC text with milliseconds and a "Z" suffix.
[[nodiscard]] QString isoTimestamp(qint64 ms);

/// A snapshot bar (`Timestamp`, `Open`, `High`, `Low`, `Close`, `Volume`), a closed bar; an
/// unreadable time becomes `now`. Nothing when a price is missing.
[[nodiscard]] std::optional<Bar> barFromSnapshot(const QJsonObject &object, qint64 now);
/// The snapshot bars of a list, in the server's order; unusable elements are counted in `skipped`.
[[nodiscard]] QList<Bar> barsFromSnapshot(const QJsonArray &array, qint64 now, int *skipped = nullptr);
/// Puts bars in time order and keeps one bar per time (the last one the server listed);
/// returns how many were dropped. A newest-first list or a page that repeats a bar must not
/// make an old bar the last one.
int sortAndDeduplicate(QList<Bar> &bars);
/// A pushed bar (`ts`, `o`, `h`, `l`, `c`, `v`); nothing without a time and prices.
[[nodiscard]] std::optional<Bar> barFromPush(const QJsonObject &object);
/// The push's `ver` is 1: the bar is closed, with its final prices.
[[nodiscard]] bool pushClosesBar(const QJsonObject &object);

} // namespace qb
