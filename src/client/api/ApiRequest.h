#pragma once

#include "EndpointCatalog.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QUrlQuery>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace qb {

class AppContext;
class HttpTransport;

/// The HTTP client of the REST layer: asks for the selected broker's server and the
/// session token anew for every request.
class BrokerHttpClient final
{
public:
    using Provider = std::function<QString()>;
    BrokerHttpClient(Provider server, Provider token, std::shared_ptr<HttpTransport> transport);

    [[nodiscard]] QString server() const { return m_server ? m_server() : QString(); }
    [[nodiscard]] QString token() const { return m_token ? m_token() : QString(); }
    [[nodiscard]] HttpTransport &transport() const { return *m_transport; }

private:
    Provider m_server;
    Provider m_token;
    std::shared_ptr<HttpTransport> m_transport;
};

/// The window's REST layer configuration and its shared transport.
class ApiLayer final : public QObject
{
    Q_OBJECT
public:
    explicit ApiLayer(AppContext &ctx);
    ~ApiLayer() override;

    void setHttpClient(std::shared_ptr<BrokerHttpClient> client);
    [[nodiscard]] BrokerHttpClient *client() const { return m_client.get(); }
    [[nodiscard]] std::shared_ptr<BrokerHttpClient> sharedClient() const { return m_client; }
    /// The transport every request of this window uses (also the central service's).
    [[nodiscard]] std::shared_ptr<HttpTransport> transport() const { return m_transport; }
    /// Replaces the transport (tests); also used by clients made afterwards.
    void setTransport(std::shared_ptr<HttpTransport> transport);

    /// Logs the base address once each time it changes.
    void noteBaseUrl(const QString &base);

private:
    std::shared_ptr<BrokerHttpClient> m_client;
    std::shared_ptr<HttpTransport> m_transport;
    QString m_lastBase;
};

struct ApiCall
{
    const Endpoint *method = nullptr;
    QJsonObject params;
    std::optional<QJsonValue> body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    /// Another server than the selected broker's (a login that has not switched yet); the
    /// session token is never sent there.
    QString server = {};
};

/// Application error code → message shown to users ("DEFAULT" included).
[[nodiscard]] const QHash<QString, QString> &errorMessages();
/// True for a development server on this machine ("localhost:8080"), spoken to over plain http.
[[nodiscard]] bool isLocalDevServer(const QString &server);
/// The REST base for a broker's `server`; empty when there is none.
[[nodiscard]] QString baseUrlFor(const QString &server);
/// The entry's path with {name} filled from params; throws RequestError naming a missing one.
[[nodiscard]] QString resolvePath(const Endpoint &endpoint, const QJsonObject &params);
/// The query text: empty values dropped, lists joined with ",", ":$," kept, spaces as "+".
[[nodiscard]] QString buildQuery(const QJsonObject &params);
/// Step from an HTTP answer to the payload, or the RequestError it stands for.
[[nodiscard]] QJsonValue unwrapResponse(int status, const QByteArray &body, const QString &transportError, bool answerLost = false);

/// The one REST call path to the selected broker's trading server.
QCoro::Task<QJsonValue> apiRequest(AppContext &ctx, ApiCall call);

} // namespace qb
