#include "HttpTransport.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include <cstring>
#include <memory>
#include <utility>

namespace qb {

NetworkTransport::NetworkTransport(QSslConfiguration ssl, int timeoutMs, qint64 maxReplyBytes)
    : m_nam(std::make_unique<QNetworkAccessManager>())
    , m_ssl(std::move(ssl))
    , m_timeoutMs(timeoutMs)
    , m_maxReplyBytes(maxReplyBytes)
{
}

namespace {

/// A request body the network layer reads once and cannot rewind. Qt sends a request again
/// by itself when its connection closes before the answer; it rewinds the body first, and
/// with this one that fails (ContentReSendError) instead of the request leaving again.
class OneShotBody final : public QIODevice
{
public:
    explicit OneShotBody(QByteArray data)
        : m_data(std::move(data))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return false; } // its size is known: sent as it is
    qint64 size() const override { return m_data.size(); }
    bool reset() override { return false; }
    bool seek(qint64 pos) override { return pos == QIODevice::pos() && QIODevice::seek(pos); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 left = std::min<qint64>(maxSize, m_data.size() - QIODevice::pos());
        if (left <= 0)
            return 0;
        std::memcpy(data, m_data.constData() + QIODevice::pos(), size_t(left));
        return left;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
};

} // namespace

static bool mayHaveReachedServer(QNetworkReply::NetworkError error)
{
    // These end a request before it reaches the server: it was never sent. Any other
    // failure after the whole request was written may come after the server acted.
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::InsecureRedirectError:
        return false;
    default:
        return true;
    }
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
    req.setTransferTimeout(0); // the whole request's limit below also covers a server that trickles
    for (const auto &[name, value] : request.headers)
        req.setRawHeader(name, value);
    if (request.body && !req.hasRawHeader("Content-Type"))
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    req.setRawHeader("Accept", "application/json");

    QNetworkAccessManager *manager = m_nam.get();
    QNetworkReply *issued = nullptr;
    if (request.sendOnce) {
        // A connection of its own, never one the server may have closed while it sat idle
        // (the one case where sending again would be harmless), HTTP/1.1, whose resend goes
        // through the body's rewind, and a body that cannot be rewound.
        manager = new QNetworkAccessManager(m_nam.get());
        req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        auto *body = new OneShotBody(request.body.value_or(QByteArray()));
        issued = manager->sendCustomRequest(req, request.method, body);
        body->setParent(issued);
    } else {
        issued = manager->sendCustomRequest(req, request.method, request.body.value_or(QByteArray()));
    }
    // The coroutine resumes inside the reply's finished signal: delete it later, never here.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(issued, [](QNetworkReply *r) { r->deleteLater(); });
    m_pending.insert(reply.get());
    // Why a reply was cut short by this transport; the timer and the size watch live as
    // long as the reply.
    const auto why = std::make_shared<QString>();
    auto *timer = new QTimer(reply.get());
    timer->setSingleShot(true);
    const int timeoutMs = m_timeoutMs;
    QObject::connect(timer, &QTimer::timeout, reply.get(), [r = reply.get(), why, timeoutMs] {
        *why = QStringLiteral("The server did not answer within %1 seconds").arg(timeoutMs / 1000.0);
        r->abort();
    });
    timer->start(m_timeoutMs);
    const qint64 limit = m_maxReplyBytes;
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(), [r = reply.get(), why, limit](qint64 received, qint64 total) {
        if ((received > limit || total > limit) && why->isEmpty()) {
            *why = QStringLiteral("The server's answer is larger than %1 MiB").arg(limit / (1024 * 1024));
            r->abort();
        }
    });
    // Whether the request left whole: only then can the server have acted on it.
    const auto written = std::make_shared<bool>(!request.body || request.body->isEmpty());
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, reply.get(), [written](qint64 sent, qint64 total) {
        if (total > 0 && sent >= total)
            *written = true;
    });
    co_await reply.get();
    m_pending.remove(reply.get());
    timer->stop();
    if (manager != m_nam.get())
        manager->deleteLater(); // its connection goes with it

    HttpResponse response;
    if (!why->isEmpty()) {
        response.errorText = *why;
        response.answerLost = *written; // our time limit after the request left: the answer is lost
        co_return response; // status 0: no usable answer arrived
    }
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.body = reply->readAll();
    if (reply->error() == QNetworkReply::ContentReSendError)
        response.errorText = QStringLiteral("The connection closed before the server answered"); // and no resend followed
    else if (reply->error() != QNetworkReply::NoError)
        response.errorText = reply->errorString();
    if (response.status == 0)
        response.answerLost = *written && mayHaveReachedServer(reply->error());
    co_return response;
}

} // namespace qb
