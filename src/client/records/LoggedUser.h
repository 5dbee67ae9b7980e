#pragma once

#include <QString>

namespace qb {

/// The account a session is logged in to, as the login answer describes it.
struct LoggedUser
{
    QString id; // the server's account id, used in request paths and topics
    QString login;
    QString name;
    QString email;
    QString currency;

    [[nodiscard]] bool isEmpty() const { return id.isEmpty() && login.isEmpty(); }
    friend bool operator==(const LoggedUser &, const LoggedUser &) = default;
};

} // namespace qb
