#pragma once

#include <QtGlobal>

namespace qb {

/// Milliseconds since the operating system started this process (since this library was
/// loaded where the system cannot tell).
[[nodiscard]] qint64 msSinceProcessStart();

} // namespace qb
