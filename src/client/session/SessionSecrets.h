#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace qb {

class LocalStorage;
class SecretStore;

/// Names of the secrets the session keeps in the credential store, and their loading
/// before the first window opens, so stores read them without waiting.
class SessionSecrets final
{
public:
    [[nodiscard]] static QString tokenKey() { return QStringLiteral("auth:token"); }
    [[nodiscard]] static QString brokerPasswordKey(const QString &uuid, const QString &login)
    {
        return QStringLiteral("broker:%1:%2:password").arg(uuid, login);
    }
    [[nodiscard]] static QString brokerTokenKey(const QString &uuid, const QString &login)
    {
        return QStringLiteral("broker:%1:%2:token").arg(uuid, login);
    }

    /// Reads the session token and every stored account's password and token into the store's cache.
    static QCoro::Task<> preload(SecretStore &secrets, LocalStorage &storage);
};

} // namespace qb
