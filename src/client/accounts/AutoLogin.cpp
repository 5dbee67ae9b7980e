/*
 * Logs into a given server with supplied credentials. It first resolves a broker record for the
 * server: a matching active broker that is not a placeholder, then a match in the central
 * directory, and failing both a placeholder keyed "server:" plus the address. It then gathers
 * device metadata and logs in with that record as the target. After a success it removes any stale
 * placeholder entry for the login and publishes `AccountConnected`. A `RequestError` is logged and
 * shown as an error toast, while other exceptions reach the caller.
 */
#include "AutoLogin.h"

#include <client/api/CentralService.h>
#include <client/api/RequestError.h>
#include <client/records/TradingEvents.h>
#include <client/app/AppContext.h>
#include <client/app/NotificationService.h>
#include <client/session/AuthStore.h>
#include <client/session/BrokerStore.h>
#include <client/session/DeviceInfoService.h>

#include <QJsonArray>
#include <QLoggingCategory>
#include <QUrl>

Q_DECLARE_LOGGING_CATEGORY(lcBroker)
#include <QCoreApplication>

namespace qb {
namespace {

QString hostOf(const QString &server)
{
    // `fromUserInput` accepts a bare host by adding a scheme. When no host can be parsed, the raw
    // text is returned unchanged.
    const QUrl url = QUrl::fromUserInput(server);
    return url.host().isEmpty() ? server : url.host();
}

/// The server as "host:port", whatever scheme, case or trailing slash it was written with.
QString serverKey(const QString &server)
{
    QString key = server.trimmed().toLower();
    if (const qsizetype scheme = key.indexOf(QLatin1String("://")); scheme >= 0)
        key.remove(0, scheme + 3);
    while (key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key;
}

bool sameServer(const QJsonObject &broker, const QString &server)
{
    return serverKey(broker.value(QString::fromLatin1("server")).toString()) == serverKey(server);
}

/// A record this start made up for a server the directory did not know.
bool isPlaceholder(const QJsonObject &broker)
{
    return broker.value(QString::fromLatin1("uuid")).toString().startsWith(QLatin1String("server:"));
}

} // namespace

QCoro::Task<> autoLogin(AppContext &ctx, QString server, QString login, QString password)
{
    auto &brokers = ctx.store<BrokerStore>();
    QJsonObject broker;
    // The first active entry on the same server wins. Its login, password and token are stripped
    // so they are not carried into the login target.
    for (const auto &e : brokers.activeBrokers())
        if (sameServer(e.toObject(), server) && !isPlaceholder(e.toObject())) {
            broker = e.toObject();
            broker.remove(QString::fromLatin1("login"));
            broker.remove(QString::fromLatin1("password"));
            broker.remove(QString::fromLatin1("token"));
            break;
        }
    if (broker.isEmpty()) {
        // The directory is searched by name, not by server: ask for the host first, then for the
        // whole list, and take the record whose server this is.
        try {
            // The first search uses the host as text and the second an empty string, each limited
            // to 100 results. The loop stops at the first record whose server matches.
            const QStringList searches{hostOf(server), QString()};
            for (const QString &text : searches) {
                QCoro::Task<QJsonValue> search = CentralService::searchBrokers(ctx, text, 100);
                const QJsonValue found = co_await std::move(search);
                for (const auto &b : found.toArray())
                    if (sameServer(b.toObject(), server)) {
                        broker = b.toObject();
                        break;
                    }
                if (!broker.isEmpty())
                    break;
            }
        } catch (const std::exception &e) {
            // If either search throws, the error is logged and the function goes on to build a
            // placeholder.
            qCWarning(lcBroker).noquote() << "⚠️ Broker directory unavailable for the scripted login:" << e.what();
        }
    }
    if (broker.isEmpty()) {
        qCWarning(lcBroker).noquote() << "⚠️ The broker directory does not list" << server << "; it is named by its address";
        // The placeholder uses the "server:" uuid prefix that `isPlaceholder` recognises, and it
        // is named after the host.
        broker.insert(QString::fromLatin1("uuid"), QString::fromLatin1("server:") + server);
        broker.insert(QString::fromLatin1("name"), hostOf(server));
        broker.insert(QString::fromLatin1("server"), server);
    }
    if (!ctx.store<AuthStore>().isAuthed())
        brokers.setBroker(broker); // nothing live to disturb; a live session changes only on success

    // The service lives in the coroutine frame, so it stays valid across both awaits.
    DeviceInfoService device(ctx);
    QJsonObject meta;
    const auto ip = co_await device.getPublicIPWithin();
    // A missing address is sent as JSON null.
    meta.insert(QString::fromLatin1("ip"), ip ? QJsonValue(*ip) : QJsonValue(QJsonValue::Null));
    if (const auto info = co_await device.getDeviceInfo()) {
        meta.insert(QString::fromLatin1("os"), info->value(QString::fromLatin1("os_name")).toString() + QLatin1Char(' ') +
                                                   info->value(QString::fromLatin1("os_version")).toString());
        meta.insert(QString::fromLatin1("hostname"), info->value(QString::fromLatin1("hostname")));
        meta.insert(QString::fromLatin1("mac"), info->value(QString::fromLatin1("hardware_id")));
    }
    QJsonObject credentials;
    credentials.insert(QString::fromLatin1("server"), server);
    // The login text is parsed as a number, and non-numeric text becomes 0.
    credentials.insert(QString::fromLatin1("login"), login.toDouble());
    credentials.insert(QString::fromLatin1("password"), password);
    credentials.insert(QString::fromLatin1("meta"), meta);
    try {
        const std::optional<QJsonObject> target = broker;
        co_await ctx.store<AuthStore>().login(credentials, target);
        qCInfo(lcBroker).noquote() << "✅ Scripted login done for account" << login;
        // An earlier start that missed the directory left this account under its address.
        if (!isPlaceholder(broker))
            brokers.removeActiveBroker(QString::fromLatin1("server:") + server, login);
        // The published uuid is the placeholder's when the directory did not list the server.
        ctx.bus().publish(AccountConnected{ctx.store<AuthStore>().currentAccount(), broker.value(QString::fromLatin1("uuid")).toString()});
    } catch (const RequestError &e) {
        qCWarning(lcBroker).noquote() << "❌ Scripted login failed:" << e.message();
        ctx.notifications().toastError(e.message(), QCoreApplication::translate("qb::AutoLogin", "Login failed"));
    }
}

} // namespace qb
