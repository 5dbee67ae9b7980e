/*
 * Reads the seed file's accounts once, on the first call, into a static list. Each entry holds the
 * login, both passwords, the client id and the history count, and every later call returns that
 * same list. A missing or unparsable file gives an empty list.
 */
#include "SeedAccounts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

const QList<SeedAccount> &seedAccounts()
{
    static const QList<SeedAccount> accounts = [] {
        QList<SeedAccount> out;
        QFile f(QStringLiteral(QB_SIM_SEED_FILE));
        if (!f.open(QIODevice::ReadOnly))
            return out;
        const QJsonArray list = QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("accounts")).toArray();
        for (const QJsonValue &v : list) {
            const QJsonObject o = v.toObject();
            // The login is stored in the JSON as an integer and kept here as its decimal string,
            // the form the login request sends.
            out.append(SeedAccount{QString::number(o.value(QStringLiteral("login")).toInteger()), o.value(QStringLiteral("master_password")).toString(),
                                   o.value(QStringLiteral("investor_password")).toString(), o.value(QStringLiteral("client_id")).toInteger(),
                                   o.value(QStringLiteral("history_positions")).toInt()});
        }
        return out;
    }();
    return accounts;
}
