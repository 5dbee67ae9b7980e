#pragma once

#include <QList>
#include <QString>

/// Credentials of the seeded accounts, read from the seed file the sim starts with.
struct SeedAccount
{
    QString login;
    QString password;
    QString investorPassword;
    qint64 clientId = 0;
    int historyPositions = 0;
};
/// Seeded accounts in seed order: [0] the demo account with long history, [1] another holder,
/// [2] a second account of holder [0].
const QList<SeedAccount> &seedAccounts();
