/*
 * Sends plain JSON GET requests that do not use the broker envelope and turns their failures into
 * RequestError. getJson builds the address, adds a Bearer header only for a non-empty token and
 * sends through the window's shared transport held by ApiLayer. searchBrokers builds the central
 * service's search address from the deployment config and returns the answer's data field.
 */
#include "CentralService.h"

#include "ApiRequest.h"
#include "HttpTransport.h"
#include "RequestError.h"

#include <client/app/AppContext.h>
#include <client/app/DeploymentConfig.h>
#include <client/app/LocalStorage.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace qb {

QCoro::Task<QJsonValue> CentralService::getJson(AppContext &ctx, QString url, QList<std::pair<QString, QString>> query,
                                                QString bearer)
{
    QUrl address(url);
    // A relative text such as "broker/search" parses as valid but has no scheme, so it is refused
    // before anything is sent.
    if (!address.isValid() || address.scheme().isEmpty())
        throw RequestError(QStringLiteral("Invalid service address: %1").arg(url));
    QUrlQuery q(address);
    for (const auto &[key, value] : query)
        q.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    address.setQuery(q);

    HttpRequest request{QByteArrayLiteral("GET"), address, {}, std::nullopt};
    if (!bearer.isEmpty())
        request.headers.append({QByteArrayLiteral("Authorization"), "Bearer " + bearer.toUtf8()});
    const std::shared_ptr<HttpTransport> transport = ctx.store<ApiLayer>().transport();
    const HttpResponse response = co_await transport->send(std::move(request));
    // Status 0 (no response at all) also falls below 200 and takes this path.
    if (response.status < 200 || response.status > 299) {
        const QJsonObject body = QJsonDocument::fromJson(response.body).object();
        QString message = body.value(QStringLiteral("message")).toString();
        if (message.isEmpty())
            message = response.status == 0 ? response.errorText : QStringLiteral("Request failed with status code %1").arg(response.status);
        throw RequestError(message, response.status ? std::optional<int>(response.status) : std::nullopt,
                           body.isEmpty() ? std::nullopt : std::optional<QJsonValue>(body));
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(response.body, &error);
    if (error.error != QJsonParseError::NoError)
        throw RequestError(QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "The service answered with a body that is not JSON")), response.status);
    co_return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
}

QCoro::Task<QJsonValue> CentralService::searchBrokers(AppContext &ctx, QString text, int limit)
{
    QString base = ctx.config().centralUrl;
    // Trailing slashes are removed so that appending "/broker/search" never yields a doubled
    // slash.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // A directory token is honoured when one was stored; this client never writes one.
    QString token;
    // Without storage the token stays empty and getJson sends no Authorization header.
    if (ctx.storage())
        token = ctx.storage()->value(QStringLiteral("token")).value_or(QString());
    // gcc 12 cannot expand QStringLiteral inside a coroutine's braced lists; plain strings here.
    QList<std::pair<QString, QString>> query;
    query.append({QString::fromLatin1("search"), text});
    query.append({QString::fromLatin1("limit"), QString::number(limit)});
    const QString url = base + QString::fromLatin1("/broker/search");
    const QJsonValue body = co_await getJson(ctx, url, query, token);
    // A body that is not an object, or has no data field, yields an undefined value rather than an
    // error.
    co_return body.toObject().value(QString::fromLatin1("data"));
}

} // namespace qb
