#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSslConfiguration>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace qb {

struct HttpRequest
{
    QByteArray method; // upper case
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body; // sent as JSON
    /// Leaves at most once (a trading request): never resent by the transport, and a failure
    /// after it left is a lost answer.
    bool sendOnce = false;
};

struct HttpResponse
{
    int status = 0; // 0: no response arrived
    QByteArray body;
    QString errorText; // the transport's own description of a failure
    /// No answer, but the request left whole: the server may have acted on it. False when it
    /// never left (no connection, refused, or cut before its body was written).
    bool answerLost = false;
};

/// Sends one HTTP request; the seam tests replace.
class HttpTransport
{
public:
    virtual ~HttpTransport() = default;
    virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;
    /// The window is closing: requests in flight must never resume their callers.
    virtual void shutdown() {}
};

/// HTTPS through QNetworkAccessManager; certificates are always verified.
class NetworkTransport final : public HttpTransport
{
public:
    static constexpr int kTimeoutMs = 30000;
    static constexpr qint64 kMaxReplyBytes = 32 * 1024 * 1024;

    /// Requests that take longer than `timeoutMs` in all fail with a clear message; replies
    /// larger than `maxReplyBytes` are cut off and fail.
    explicit NetworkTransport(QSslConfiguration ssl, int timeoutMs = kTimeoutMs, qint64 maxReplyBytes = kMaxReplyBytes);
    ~NetworkTransport() override;
    QCoro::Task<HttpResponse> send(HttpRequest request) override;
    void shutdown() override;

private:
    std::unique_ptr<QNetworkAccessManager> m_nam;
    QSslConfiguration m_ssl;
    int m_timeoutMs;
    qint64 m_maxReplyBytes;
    QSet<QNetworkReply *> m_pending;
};

} // namespace qb
