#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace qb {

class AppContext;

/// A scripted start's login: picks the broker record for `server` (a stored account's, then
/// the directory's, else a record naming only the server) and logs in as "Connect account" does.
QCoro::Task<> autoLogin(AppContext &ctx, QString server, QString login, QString password);

} // namespace qb
