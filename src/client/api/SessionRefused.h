#pragma once

#include <QString>

namespace qb {

/// Bus event: the server refused the session's token (a REST 401 or TOKEN_EXPIRED, or the
/// live connection closed for it). The session is over: nothing more is sent with that token.
struct SessionRefused
{
    static constexpr auto kName = "session:refused";
    QString reason; // as the log writes it
};

} // namespace qb
