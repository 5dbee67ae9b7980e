#include "AccountTag.h"

#include <client/app/AppContext.h>
#include <client/session/AuthStore.h>

#include <QHash>

namespace qb {

QString currentAccountTag(AppContext &ctx)
{
    const AuthStore &auth = ctx.store<AuthStore>();
    const AccountTag account = auth.currentAccount();
    if (account.isEmpty())
        return {};
    // The account is its server and login; the token's hash tells two sessions of it apart.
    return account.text() + QLatin1Char('/') + QString::number(qHash(auth.token()), 16);
}

} // namespace qb
