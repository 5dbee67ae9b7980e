#pragma once

#include <QJsonObject>

namespace qb {

class AppContext;

/// Switches the window's session to a stored account (an entry of the known accounts, with its
/// password): logs in on the entry's server, which announces the switch and selects the entry's
/// broker once it succeeds. A failure is logged and leaves the live session as it was.
/// The caller asks `SessionGate` first.
void switchToAccount(AppContext &ctx, const QJsonObject &entry);

} // namespace qb
