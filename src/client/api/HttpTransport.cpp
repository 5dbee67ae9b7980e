#include "HttpTransport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>

#include <utility>

namespace qb {

NetworkTransport::NetworkTransport(QSslConfiguration ssl)
    : m_nam(std::make_unique<QNetworkAccessManager>())
    , m_ssl(std::move(ssl))
{
}

NetworkTransport::~NetworkTransport()
{
    shutdown();
}

void NetworkTransport::shutdown()
{
    // The tasks awaiting these requests belong to stores that are going away: they must
    // never resume. Their coroutine frames are given up with the replies.
    const QSet<QNetworkReply *> pending = std::exchange(m_pending, {});
    for (QNetworkReply *reply : pending) {
        reply->disconnect();
        reply->abort();
    }
}

QCoro::Task<HttpResponse> NetworkTransport::send(HttpRequest request)
{
    QNetworkRequest req(request.url);
    req.setSslConfiguration(m_ssl);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setTransferTimeout(0); // requests have no time limit
    for (const auto &[name, value] : request.headers)
        req.setRawHeader(name, value);
    if (request.body && !req.hasRawHeader("Content-Type"))
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    req.setRawHeader("Accept", "application/json");

    // The coroutine resumes inside the reply's finished signal: delete it later, never here.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        m_nam->sendCustomRequest(req, request.method, request.body.value_or(QByteArray())),
        [](QNetworkReply *r) { r->deleteLater(); });
    m_pending.insert(reply.get());
    co_await reply.get();
    m_pending.remove(reply.get());

    HttpResponse response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.body = reply->readAll();
    if (reply->error() != QNetworkReply::NoError)
        response.errorText = reply->errorString();
    co_return response;
}

} // namespace qb
