#pragma once

#include <QString>

namespace qb {

class AppContext;

/// Which session a load is for: the logged-in account (server and login) and its token (hashed),
/// empty while nobody is logged in. Loads remember the tag they started with; an answer
/// that arrives under another tag belongs to another account and is dropped.
[[nodiscard]] QString currentAccountTag(AppContext &ctx);

} // namespace qb
