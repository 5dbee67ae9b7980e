#pragma once

#include "ProcessClock.h"

class QWidget;

namespace qb {

/// Notes that the process's start reached `stage`. Logged at debug level in category
/// qb.startup (enable with QT_LOGGING_RULES="qb.startup.debug=true") until the first
/// workspace paint has been reported; silent otherwise.
void markStartupStage(const char *stage);

/// Logs, once per process and in category qb.perf, how long it took from process start
/// until `view` finished its first paint.
void reportFirstPaint(QWidget *view, const char *what);

} // namespace qb
