/*
 * Turns a stored account entry into login credentials and runs the login in the background, with a
 * copy of the entry as the target broker record. The copy has its secrets and its `isConnected`
 * flag removed. A success shows a toast, and a failure is only logged.
 */
#include "AccountSwitch.h"

#include <client/app/AppContext.h>
#include <client/app/NotificationService.h>
#include <client/app/Tasks.h>
#include <client/session/AuthStore.h>
#include <client/session/BrokerStore.h>

#include <QCoreApplication>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcAccounts)

namespace qb {

void switchToAccount(AppContext &ctx, const QJsonObject &entry)
{
    // Converting through a variant reads the login whether the entry stores it as a number or as
    // text.
    const QString login = entry.value(QStringLiteral("login")).toVariant().toString();
    qCInfo(lcAccounts).noquote() << "🔄 Cambiando a cuenta:" << login;
    QJsonObject broker = withoutSecrets(entry);
    broker.remove(QStringLiteral("isConnected"));
    QString server = entry.value(QStringLiteral("server")).toString();
    if (!server.startsWith(QLatin1String("http")))
        server.prepend(QStringLiteral("https://"));
    // The login goes out as a number. Login text that is not numeric becomes 0.
    const QJsonObject credentials{{QStringLiteral("server"), server},
                                  {QStringLiteral("login"), login.toDouble()},
                                  {QStringLiteral("password"), entry.value(QStringLiteral("password")).toString()}};
    // The lambda has no captures and is called at once, so its by-value parameters are copied into
    // the coroutine frame and outlive this function. Only the context is held by reference.
    spawn(
        [](AppContext &c, QJsonObject creds, QJsonObject target, QString loginText) -> QCoro::Task<> {
            const std::optional<QJsonObject> to = target;
            co_await c.store<AuthStore>().login(creds, to);
            c.notifications().toastSuccess(QCoreApplication::translate("qb::AccountSwitch", "🔑 Conectado a cuenta %1").arg(loginText));
        }(ctx, credentials, broker, login),
        [](const std::exception &e) { qCWarning(lcAccounts).noquote() << "❌ Error conectando a cuenta:" << e.what(); });
}

} // namespace qb
