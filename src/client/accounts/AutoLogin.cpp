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

namespace qb {
namespace {

QString hostOf(const QString &server)
{
    const QUrl url = QUrl::fromUserInput(server);
    return url.host().isEmpty() ? server : url.host();
}

bool sameServer(const QJsonObject &broker, const QString &server)
{
    return broker.value(QString::fromLatin1("server")).toString().trimmed().compare(server.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

QCoro::Task<> autoLogin(AppContext &ctx, QString server, QString login, QString password)
{
    auto &brokers = ctx.store<BrokerStore>();
    QJsonObject broker;
    for (const auto &e : brokers.activeBrokers())
        if (sameServer(e.toObject(), server)) {
            broker = e.toObject();
            broker.remove(QString::fromLatin1("login"));
            broker.remove(QString::fromLatin1("password"));
            broker.remove(QString::fromLatin1("token"));
            break;
        }
    if (broker.isEmpty()) {
        try {
            const QString host = hostOf(server);
            const QJsonValue found = co_await CentralService::searchBrokers(ctx, host);
            for (const auto &b : found.toArray())
                if (sameServer(b.toObject(), server)) {
                    broker = b.toObject();
                    break;
                }
        } catch (const std::exception &e) {
            qCWarning(lcBroker).noquote() << "⚠️ Broker directory unavailable for the scripted login:" << e.what();
        }
    }
    if (broker.isEmpty()) {
        broker.insert(QString::fromLatin1("uuid"), QString::fromLatin1("server:") + server);
        broker.insert(QString::fromLatin1("name"), hostOf(server));
        broker.insert(QString::fromLatin1("server"), server);
    }
    if (!ctx.store<AuthStore>().isAuthed())
        brokers.setBroker(broker); // nothing live to disturb; a live session changes only on success

    DeviceInfoService device(ctx);
    QJsonObject meta;
    const auto ip = co_await device.getPublicIPWithin();
    meta.insert(QString::fromLatin1("ip"), ip ? QJsonValue(*ip) : QJsonValue(QJsonValue::Null));
    if (const auto info = co_await device.getDeviceInfo()) {
        meta.insert(QString::fromLatin1("os"), info->value(QString::fromLatin1("os_name")).toString() + QLatin1Char(' ') +
                                                   info->value(QString::fromLatin1("os_version")).toString());
        meta.insert(QString::fromLatin1("hostname"), info->value(QString::fromLatin1("hostname")));
        meta.insert(QString::fromLatin1("mac"), info->value(QString::fromLatin1("hardware_id")));
    }
    QJsonObject credentials;
    credentials.insert(QString::fromLatin1("server"), server);
    credentials.insert(QString::fromLatin1("login"), login.toDouble());
    credentials.insert(QString::fromLatin1("password"), password);
    credentials.insert(QString::fromLatin1("meta"), meta);
    try {
        const std::optional<QJsonObject> target = broker;
        co_await ctx.store<AuthStore>().login(credentials, target);
        qCInfo(lcBroker).noquote() << "✅ Scripted login done for account" << login;
        ctx.bus().publish(AccountConnected{ctx.store<AuthStore>().currentAccount(), broker.value(QString::fromLatin1("uuid")).toString()});
    } catch (const RequestError &e) {
        qCWarning(lcBroker).noquote() << "❌ Scripted login failed:" << e.message();
        ctx.notifications().toastError(e.message(), QString::fromLatin1("Login failed"));
    }
}

} // namespace qb
