#pragma once

#include <QString>
#include <QStringList>

/// A trading account as the sim keeps it (secrets stay in the database only).
struct AccountRecord
{
    qint64 id = 0;
    qint64 login = 0;
    qint64 clientId = 0; ///< the holder; accounts of one holder may see each other's records
    QString firstName;
    QString lastName;
    QString email;
    QString phone;
    int countryId = 0;
    QString state = QStringLiteral("active");
    QString currency = QStringLiteral("USD");
    int leverage = 100;
    double balance = 0;
    double credit = 0;
    int groupId = 0;
    bool demo = true;
    QStringList roles;
    qint64 createdAt = 0;
};
