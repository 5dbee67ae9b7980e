#pragma once

#include <QtGlobal>

class QWidget;

namespace qb {

/// Milliseconds since the operating system started this process (since this library was
/// loaded where the system cannot tell).
[[nodiscard]] qint64 msSinceProcessStart();

/// Logs, once per process and in category qb.perf, how long it took from process start
/// until `view` finished its first paint.
void reportFirstPaint(QWidget *view, const char *what);

} // namespace qb
