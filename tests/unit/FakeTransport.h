#pragma once

#include <client/api/HttpTransport.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace qb::test {

/// Records every request and answers from a handler (default: 200 with `{"data":null}`).
class FakeTransport final : public HttpTransport
{
public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        requests.append(request);
        co_return handler ? handler(request) : HttpResponse{200, QByteArrayLiteral("{\"data\":null}"), {}};
    }

    static HttpResponse json(int status, const QJsonObject &body)
    {
        return {status, QJsonDocument(body).toJson(QJsonDocument::Compact), {}};
    }

    /// The request left but its answer never came (a connection reset after the body was written).
    static HttpResponse lost() { return {0, {}, QStringLiteral("Connection closed"), true}; }
    /// The request never left (the connection was refused).
    static HttpResponse notSent() { return {0, {}, QStringLiteral("Connection refused"), false}; }

    [[nodiscard]] QByteArray header(int index, const QByteArray &name) const
    {
        for (const auto &[key, value] : requests.at(index).headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }

    QList<HttpRequest> requests;
    Handler handler;
};

} // namespace qb::test
