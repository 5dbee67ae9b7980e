/*
 * Provides blocking HTTPS calls from tests to a running sim. The constructor copies the base URL,
 * TLS configuration and admin key from SimProcess. The get, post, request, rawRequest, admin and
 * login calls all funnel into send. send waits in a local event loop until the reply finishes or
 * 30 seconds pass, then returns the status, raw bytes and the body parsed as JSON.
 */
#include "SimHttp.h"

#include "SimProcess.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <gtest/gtest.h>

SimHttp::SimHttp(const SimProcess &sim)
    : m_base(sim.baseUrl())
    , m_tls(sim.tls())
    , m_adminKey(sim.adminKey())
{
}

HttpResult SimHttp::send(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body, const QString &token,
                         const QList<QPair<QByteArray, QByteArray>> &headers) const
{
    // A fresh manager is created per call, so no connection or cookie state is shared between
    // requests.
    QNetworkAccessManager nam;
    QNetworkRequest req(QUrl(m_base + pathAndQuery));
    req.setSslConfiguration(m_tls);
    // The JSON content type is set on every request, including GET and rawRequest.
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    for (const auto &h : headers)
        req.setRawHeader(h.first, h.second);
    QNetworkReply *reply = nam.sendCustomRequest(req, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The timeout quits the loop too. A reply still unfinished afterwards is aborted and reported
    // as "no answer".
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    HttpResult r;
    if (!reply->isFinished()) {
        r.networkError = QStringLiteral("no answer");
        reply->abort();
    }
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.raw = reply->readAll();
    // The network error text is filled in only when there is no HTTP status, so a 4xx or 5xx
    // answer keeps it empty and tests check the status instead.
    if (reply->error() != QNetworkReply::NoError && r.status == 0)
        r.networkError = reply->errorString();
    const QJsonDocument doc = QJsonDocument::fromJson(r.raw);
    // json stays Undefined when the body is neither an array nor an object, for example when it is
    // empty or invalid.
    r.json = doc.isArray() ? QJsonValue(doc.array()) : doc.isObject() ? QJsonValue(doc.object()) : QJsonValue();
    delete reply;
    return r;
}

HttpResult SimHttp::rawRequest(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body, const QString &token) const
{
    return send(method, pathAndQuery, body, token, {});
}

HttpResult SimHttp::request(const QByteArray &method, const QString &pathAndQuery, const QJsonValue &body, const QString &token,
                            const QList<QPair<QByteArray, QByteArray>> &headers) const
{
    QByteArray bytes;
    // A body that is neither an object nor an array, including the default Undefined, is sent as
    // an empty body.
    if (body.isObject())
        bytes = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    else if (body.isArray())
        bytes = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    return send(method, pathAndQuery, bytes, token, headers);
}

HttpResult SimHttp::admin(const QByteArray &method, const QString &path, const QJsonValue &body) const
{
    // Admin calls send no bearer token, only the admin key header.
    return request(method, path, body, {}, {{"X-Admin-Key", m_adminKey.toLatin1()}});
}

QJsonObject SimHttp::login(const QString &login, const QString &password) const
{
    const HttpResult r = post(QStringLiteral("/app/auth/login"), QJsonObject{{QStringLiteral("login"), login}, {QStringLiteral("password"), password}});
    // EXPECT rather than ASSERT: a failed login marks the test as failed but still returns the
    // data field, which may be an empty object.
    EXPECT_EQ(r.status, 200) << r.raw.constData();
    EXPECT_EQ(r.object().value(QStringLiteral("statusCode")).toInt(), 200) << r.raw.constData();
    return r.data().toObject();
}
