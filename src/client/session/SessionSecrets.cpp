/*
 * Warms the secret store's cache at startup by awaiting reads in a fixed order: the session token
 * first, then the password key and the token key of each usable active-broker entry in the
 * persisted broker store.
 */
#include "SessionSecrets.h"

#include <client/app/LocalStorage.h>
#include <client/app/SecretStore.h>
#include <client/app/StartupClock.h>
#include <client/app/Store.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace qb {

QCoro::Task<> SessionSecrets::preload(SecretStore &secrets, LocalStorage &storage)
{
    const QString token = tokenKey();
    co_await secrets.read(token);
    markStartupStage("keychain: session token");
    // Without persisted broker state, only the session token is read.
    const auto stored = storage.value(Store::storageKeyFor(QString::fromLatin1("broker")));
    if (!stored)
        co_return;
    // Malformed JSON, or a missing activeBrokers key, yields an empty array, so the loop does not
    // run.
    const QJsonArray entries = QJsonDocument::fromJson(stored->toUtf8()).object().value(QString::fromLatin1("activeBrokers")).toArray();
    for (const auto &entry : entries) {
        const QJsonObject e = entry.toObject();
        const QString uuid = e.value(QString::fromLatin1("uuid")).toString();
        const QString login = e.value(QString::fromLatin1("login")).toString();
        // Both parts name the keys, for example "broker:<uuid>:<login>:password". A login stored
        // as something other than a JSON string reads as empty, so its entry is skipped as well.
        if (uuid.isEmpty() || login.isEmpty())
            continue;
        const QString passwordKey = brokerPasswordKey(uuid, login);
        const QString tokenKeyOfEntry = brokerTokenKey(uuid, login);
        // The read results are discarded here; each await only fills the store's cache, one key at
        // a time.
        co_await secrets.read(passwordKey);
        co_await secrets.read(tokenKeyOfEntry);
    }
}

} // namespace qb
