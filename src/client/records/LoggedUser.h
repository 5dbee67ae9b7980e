#pragma once

#include <QString>

#include <optional>

namespace qb {

/// The account a session is logged in to, as the login answer describes it.
struct LoggedUser
{
    QString id; // the server's account id, used in request paths and topics
    QString login;
    QString name;
    QString email;
    QString currency;
    std::optional<bool> demo; // from `type` ("demo"/"real") or `is_demo`
    std::optional<double> balance;

    [[nodiscard]] bool isEmpty() const { return id.isEmpty() && login.isEmpty(); }
    friend bool operator==(const LoggedUser &, const LoggedUser &) = default;
};

} // namespace qb
