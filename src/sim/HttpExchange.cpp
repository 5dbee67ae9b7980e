/*
 * Wraps one HTTP request, either taken from the HTTP server or built from raw parts, and writes
 * its answer back. Both constructors fill in the method, path, headers, body and remote address,
 * then split the query into a key-to-value hash using the same decoding. Handlers read the request
 * through header, bearerToken, jsonBody and the query accessors. send writes a complete HTTP/1.1
 * response straight to the socket, and drop aborts the connection instead. The socket is held
 * through a QPointer, so a destroyed or absent socket makes send and drop do nothing.
 */
#include "sim/HttpExchange.h"

#include "sim/ApiError.h"

#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QUrl>

namespace {

// Any method outside this list maps to "OTHER".
QString methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    case QHttpServerRequest::Method::Put: return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete: return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Patch: return QStringLiteral("PATCH");
    case QHttpServerRequest::Method::Head: return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options: return QStringLiteral("OPTIONS");
    default: return QStringLiteral("OTHER");
    }
}

// Codes not listed here still go out, with the reason text "Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

} // namespace

QString HttpExchange::decodeComponent(const QByteArray &raw)
{
    QByteArray b = raw;
    // '+' becomes a blank before percent-decoding, so a literal plus must arrive as %2B: "a+b%2Bc"
    // decodes to "a b+c".
    b.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(b));
}

HttpExchange::HttpExchange(const QHttpServerRequest &request, QTcpSocket *socket)
    : m_method(methodName(request.method()))
    , m_path(request.url().path())
    , m_headers(request.headers())
    , m_body(request.body())
    , m_remote(request.remoteAddress())
    , m_socket(socket)
{
    // The query is taken fully encoded, so the only decoding happens once, in parseQuery.
    parseQuery(request.url().query(QUrl::FullyEncoded).toUtf8());
}

// No socket is set here, so send and drop do nothing for an exchange built this way.
HttpExchange::HttpExchange(QString method, const QByteArray &target, QList<QPair<QByteArray, QByteArray>> headers, QByteArray body, QHostAddress remote)
    : m_method(std::move(method))
    , m_headers(std::move(headers))
    , m_body(std::move(body))
    , m_remote(std::move(remote))
{
    const QUrl url = QUrl::fromEncoded(target);
    m_path = url.path();
    parseQuery(url.query(QUrl::FullyEncoded).toUtf8());
}

void HttpExchange::parseQuery(const QByteArray &q)
{
    for (const QByteArray &pair : q.split('&')) {
        if (pair.isEmpty())
            continue;
        // The split is at the first '=', so "k=a=b" gives key "k" and value "a=b". A pair without
        // '=' gets an empty value, yet hasQuery still reports it.
        const int eq = pair.indexOf('=');
        const QString key = decodeComponent(eq < 0 ? pair : pair.left(eq));
        const QString value = eq < 0 ? QString() : decodeComponent(pair.mid(eq + 1));
        // For a repeated key the last value wins, because insert overwrites.
        m_query.insert(key, value);
    }
}

QByteArray HttpExchange::header(const QByteArray &name) const
{
    // The first header whose name matches without regard to case wins; a missing header gives an
    // empty array.
    for (const auto &h : m_headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

QString HttpExchange::bearerToken() const
{
    const QByteArray auth = header("Authorization").trimmed();
    // The scheme name is matched without regard to case. A header holding only "Bearer" is too
    // short after trimming, so it gives an empty token.
    if (auth.size() > 7 && auth.left(7).compare("Bearer ", Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(auth.mid(7).trimmed());
    return {};
}

QJsonObject HttpExchange::jsonBody() const
{
    // A body of only whitespace counts as no body and yields an empty object.
    if (m_body.trimmed().isEmpty())
        return {};
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(m_body, &pe);
    if (pe.error != QJsonParseError::NoError)
        throw ApiError(400, QStringLiteral("INVALID_FORMAT"), QStringLiteral("Malformed JSON body: %1 at offset %2").arg(pe.errorString()).arg(pe.offset));
    if (!doc.isObject())
        throw ApiError(400, QStringLiteral("INVALID_FORMAT"), QStringLiteral("The request body must be a JSON object"));
    return doc.object();
}

void HttpExchange::send(const HttpReply &reply) const
{
    // Once the connection is no longer connected, the answer is silently discarded.
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray out;
    out.reserve(reply.body.size() + 160);
    out += "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "Cache-Control: no-store\r\n\r\n";
    // A HEAD answer carries the same headers, including the body's Content-Length, but not the
    // body itself.
    if (m_method != QLatin1String("HEAD"))
        out += reply.body;
    m_socket->write(out);
}

void HttpExchange::drop() const
{
    // abort discards unwritten data and closes at once, so the client sees the connection end with
    // no answer.
    if (m_socket)
        m_socket->abort();
}
