#include "AccountTag.h"

#include <client/app/AppContext.h>
#include <client/session/AuthStore.h>

#include <QHash>
#include <QJsonObject>

namespace qb {

QString currentAccountTag(AppContext &ctx)
{
    const AuthStore &auth = ctx.store<AuthStore>();
    const QJsonValue id = auth.loggedUser().value(QStringLiteral("id"));
    const QString account = id.isDouble() ? QString::number(qint64(id.toDouble())) : id.toString();
    if (account.isEmpty())
        return {};
    // The token tells two sessions of one account id apart (two brokers may both have an
    // account 7); only its hash is kept.
    return account + QLatin1Char('/') + QString::number(qHash(auth.token()), 16);
}

} // namespace qb
