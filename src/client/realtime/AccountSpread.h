#pragma once

#include <QJsonObject>
#include <QString>

namespace qb {

/// The account's spread mark-up for one symbol.
struct AccountSpread
{
    QString symbol; // normalised: no "-", upper case
    double spreadBalance = 0.5; // 0..1; the server sends a percentage
    double spreadRealRaw = 0; // mark-up in price units
    double spreadRealPoints = 0; // mark-up in points
    QJsonObject record; // the element as stored, other fields as the server sent them
};

} // namespace qb
