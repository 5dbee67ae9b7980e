#pragma once

#include <QString>

namespace qb {

/// Which account a piece of data belongs to: its trading server and login together. Two
/// brokers may both have a login 5001001; they are two accounts. `accountId` is the
/// server's numeric id for the account, used in request paths.
struct AccountTag
{
    QString server;
    QString login;
    QString accountId;

    [[nodiscard]] bool isEmpty() const { return login.isEmpty(); }
    /// "server/login", for logs and keys.
    [[nodiscard]] QString text() const { return server + QLatin1Char('/') + login; }

    friend bool operator==(const AccountTag &a, const AccountTag &b)
    {
        return a.server == b.server && a.login == b.login;
    }
};

} // namespace qb
