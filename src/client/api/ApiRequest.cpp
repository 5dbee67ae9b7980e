/*
 * Builds and sends REST requests to the broker server. ApiLayer holds the transport and the
 * current BrokerHttpClient. apiRequest turns an ApiCall into an HTTP request: it fills the path
 * placeholders, derives the base URL from the server, adds the query string, headers, bearer token
 * and JSON body, then sends through the client's transport. unwrapResponse turns the status and
 * body into a value or a RequestError. A refused token on a request that carried one publishes
 * SessionRefused on the event bus.
 */
#include "ApiRequest.h"

#include "SessionRefused.h"

#include "HttpTransport.h"
#include "RequestError.h"

#include <client/app/AppContext.h>
#include <client/app/DeploymentConfig.h>
#include <client/app/EventBus.h>

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QUrl>

Q_LOGGING_CATEGORY(lcApi, "qb.api")

namespace qb {

// Server and token are providers, read again for each request, so a change takes effect on the
// next call without replacing the client.
BrokerHttpClient::BrokerHttpClient(Provider server, Provider token, std::shared_ptr<HttpTransport> transport)
    : m_server(std::move(server))
    , m_token(std::move(token))
    , m_transport(std::move(transport))
{
}

// The network transport is built with the deployment configuration's SSL settings.
ApiLayer::ApiLayer(AppContext &ctx)
    : m_transport(std::make_shared<NetworkTransport>(ctx.config().sslConfiguration()))
{
}

ApiLayer::~ApiLayer()
{
    // The transport is shut down when the layer goes away.
    if (m_transport)
        m_transport->shutdown();
}

void ApiLayer::setHttpClient(std::shared_ptr<BrokerHttpClient> client)
{
    m_client = std::move(client);
}

void ApiLayer::setTransport(std::shared_ptr<HttpTransport> transport)
{
    // Only a different transport shuts down the old one; passing the current one again leaves it
    // running.
    if (m_transport && m_transport != transport)
        m_transport->shutdown();
    m_transport = std::move(transport);
}

void ApiLayer::noteBaseUrl(const QString &base)
{
    // Logs only when the base changes, so a run of requests to the same broker logs once.
    if (base == m_lastBase)
        return;
    m_lastBase = base;
    qCInfo(lcApi).noquote() << "🔹 Base URL configurada:" << base;
}

const QHash<QString, QString> &errorMessages()
{
    // Keys are application error codes and HTTP status strings. unwrapResponse looks them up by a
    // successful body's statusCode. The texts are marked for translation under qb::ApiErrors but
    // stored untranslated.
    static const QHash<QString, QString> table = {
        {QStringLiteral("AUTH_ERROR"), QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "Hubo un problema con el inicio de sesión"))},
        {QStringLiteral("INVALID_CREDENTIALS"), QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "Credenciales inválidas. Verifica tu usuario y contraseña"))},
        {QStringLiteral("TOKEN_EXPIRED"), QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "Tu sesión ha expirado. Por favor, inicia sesión nuevamente"))},
        {QStringLiteral("UNAUTHORIZED"), QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "No tienes permisos para realizar esta acción"))},
        {QStringLiteral("VALIDATION_ERROR"), QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "Los datos proporcionados no son válidos"))},
        {QStringLiteral("REQUIRED_FIELD"), QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "Hay campos obligatorios que no han sido completados"))},
        {QStringLiteral("INVALID_FORMAT"), QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "El formato de los datos no es correcto"))},
        {QStringLiteral("SERVER_ERROR"), QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "Error interno del servidor. Intenta nuevamente más tarde"))},
        {QStringLiteral("SERVICE_UNAVAILABLE"), QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "El servicio no está disponible temporalmente"))},
        {QStringLiteral("DATABASE_ERROR"), QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "Error en la base de datos. Contacta al administrador"))},
        {QStringLiteral("NETWORK_ERROR"), QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "Error de conexión. Verifica tu conexión a internet"))},
        {QStringLiteral("TIMEOUT_ERROR"), QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "La solicitud tardó demasiado tiempo. Intenta nuevamente"))},
        {QStringLiteral("GROUP_NOT_FOUND"), QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "El grupo solicitado no existe"))},
        {QStringLiteral("GROUP_ALREADY_EXISTS"), QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "Ya existe un grupo con ese nombre"))},
        {QStringLiteral("INSUFFICIENT_PERMISSIONS"), QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "No tienes permisos suficientes para esta operación"))},
        {QStringLiteral("400"), QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "Solicitud incorrecta"))},
        {QStringLiteral("401"), QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "No autorizado"))},
        {QStringLiteral("403"), QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "Acceso prohibido"))},
        {QStringLiteral("404"), QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "Recurso no encontrado"))},
        {QStringLiteral("422"), QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "Datos no procesables"))},
        {QStringLiteral("500"), QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "Error interno del servidor"))},
        {QStringLiteral("502"), QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "Error de gateway"))},
        {QStringLiteral("503"), QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "Servicio no disponible"))},
        {QStringLiteral("DEFAULT"), QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "Ha ocurrido un error inesperado"))},
    };
    return table;
}

bool isLocalDevServer(const QString &server)
{
    // The host must be exactly a loopback name or address: "localhost:8080.example.com"
    // or "example.com/localhost:8080" are somebody else's servers.
    const QUrl url(QStringLiteral("http://") + server.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.port() != 8080 || !url.userInfo().isEmpty())
        return false;
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString baseUrlFor(const QString &serverValue)
{
    QString server = serverValue.trimmed();
    if (server.isEmpty())
        return {};
    static const QRegularExpression scheme(QStringLiteral("^https?://"), QRegularExpression::CaseInsensitiveOption);
    if (!scheme.match(server).hasMatch())
        server.prepend(isLocalDevServer(server) ? QStringLiteral("http://") : QStringLiteral("https://"));
    if (!server.endsWith(QLatin1String("/app"))) {
        while (server.endsWith(QLatin1Char('/')))
            server.chop(1);
        server += QStringLiteral("/app");
    }
    return server;
}

namespace {

// Numbers go through QVariant, so 5 gives "5" and 2.5 gives "2.5"; objects become compact JSON;
// arrays and null give an empty string.
QString scalarText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isDouble())
        return QJsonValue(v).toVariant().toString();
    if (v.isObject())
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    return {};
}

bool isEmptyValue(const QJsonValue &v)
{
    // Zero and false are not empty, so they are still sent.
    return v.isNull() || v.isUndefined() || (v.isString() && v.toString().isEmpty());
}

QString encode(const QString &text)
{
    // Leaves ':', '$' and ',' (and the unreserved characters) as they are, then turns encoded
    // spaces into '+': "a b,c" becomes "a+b,c". A literal '+' has already become "%2B", so the two
    // cannot be confused.
    QByteArray encoded = QUrl::toPercentEncoding(text, QByteArrayLiteral(":$,"));
    encoded.replace("%20", "+");
    return QString::fromLatin1(encoded);
}

bool statusCodeIsSet(const QJsonValue &code)
{
    // A statusCode of 0 or "" counts as absent.
    if (code.isDouble())
        return code.toDouble() != 0;
    if (code.isString())
        return !code.toString().isEmpty();
    return false;
}

} // namespace

QString resolvePath(const Endpoint &endpoint, const QJsonObject &params)
{
    // Placeholders are {name} with letters and underscores; "/accounts/{id}" with id 7 becomes
    // "/accounts/7".
    QString path = QString::fromUtf8(endpoint.uri.data(), qsizetype(endpoint.uri.size()));
    static const QRegularExpression placeholder(QStringLiteral("\\{([A-Za-z_]+)\\}"));
    QString out;
    qsizetype last = 0;
    for (auto it = placeholder.globalMatch(path); it.hasNext();) {
        const auto m = it.next();
        const QString name = m.captured(1);
        const QJsonValue value = params.value(name);
        // 0 and false are accepted; null, an empty string, an array or an object stops the request
        // before anything is sent.
        if (isEmptyValue(value) || value.isArray() || value.isObject()) {
            // Sending "undefined" in the path would reach some other resource; refuse instead.
            throw RequestError(QStringLiteral("Missing path parameter `%1` for %2 %3")
                                   .arg(name, QString::fromUtf8(endpoint.method.data(), qsizetype(endpoint.method.size())).toUpper(),
                                        path));
        }
        out += path.mid(last, m.capturedStart() - last);
        // Fully percent-encoded, with no safe characters, so a value such as "a/b" stays a single
        // path segment.
        out += QString::fromLatin1(QUrl::toPercentEncoding(scalarText(value)));
        last = m.capturedEnd();
    }
    // The text after the last placeholder, or the whole path when there are none.
    out += path.mid(last);
    return out;
}

QString buildQuery(const QJsonObject &params)
{
    QStringList parts;
    // Keys come out in QJsonObject's sorted order. An array drops its empty items and joins the
    // rest with commas: {ids:[1,null,3]} gives "ids=1,3". Empty values, and arrays left with no
    // items, are omitted.
    for (auto it = params.begin(); it != params.end(); ++it) {
        const QJsonValue value = it.value();
        QString text;
        if (value.isArray()) {
            QStringList items;
            for (const auto &item : value.toArray())
                if (!isEmptyValue(item))
                    items << scalarText(item);
            if (items.isEmpty())
                continue;
            text = items.join(QLatin1Char(','));
            parts << encode(it.key()) + QLatin1Char('=') + encode(text);
            continue;
        }
        if (isEmptyValue(value))
            continue;
        parts << encode(it.key()) + QLatin1Char('=') + encode(scalarText(value));
    }
    return parts.join(QLatin1Char('&'));
}

QJsonValue unwrapResponse(int status, const QByteArray &bodyBytes, const QString &transportError, bool answerLost)
{
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(bodyBytes, &parseError);
    // An empty body counts as not parsed, even though parsing reported no error.
    const bool parsed = parseError.error == QJsonParseError::NoError && !bodyBytes.isEmpty();
    const QJsonValue body = !parsed ? QJsonValue() : doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());

    if (status < 200 || status > 299) {
        // Status 0 means no HTTP answer arrived; answerLost picks the RequestError variant that
        // says the answer was lost.
        if (status == 0) {
            const QString message = transportError.isEmpty() ? QStringLiteral("Network error: no response from the server") : transportError;
            if (answerLost)
                throw RequestError::answerLost(message);
            throw RequestError(message);
        }
        const QJsonObject obj = body.toObject();
        QString message;
        // The message comes from a string "error", else a string "message", else a generic text
        // naming the status. The body is attached only when it parsed.
        if (obj.contains(QStringLiteral("error")) && obj.value(QStringLiteral("error")).isString())
            message = obj.value(QStringLiteral("error")).toString();
        else if (obj.contains(QStringLiteral("message")) && obj.value(QStringLiteral("message")).isString())
            message = obj.value(QStringLiteral("message")).toString();
        else
            message = QStringLiteral("Request failed with status code %1").arg(status);
        throw RequestError(message, status, parsed ? std::optional<QJsonValue>(body) : std::nullopt);
    }

    if (!parsed) {
        // A 2xx answer with an empty or whitespace-only body yields null; any other non-JSON body
        // is an error that carries the status.
        if (!bodyBytes.trimmed().isEmpty())
            throw RequestError(QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "The server answered with a body that is not JSON")), status);
        return QJsonValue::Null;
    }
    const QJsonObject obj = body.toObject();
    if (body.isObject()) {
        const QJsonValue code = obj.value(QStringLiteral("statusCode"));
        // Even a 2xx envelope can carry an error: {"statusCode":401} looks up "401" and
        // {"statusCode":"TOKEN_EXPIRED"} looks up its text, and either one throws; codes not in
        // the table pass through.
        if (statusCodeIsSet(code)) {
            const QString key = code.isDouble() ? QString::number(qint64(code.toDouble())) : code.toString();
            if (const auto it = errorMessages().find(key); it != errorMessages().end())
                throw RequestError(it.value());
        }
        // An envelope's "data" is returned unwrapped; otherwise the whole body is returned.
        if (obj.contains(QStringLiteral("data")))
            return obj.value(QStringLiteral("data"));
    }
    return body;
}

QCoro::Task<QJsonValue> apiRequest(AppContext &ctx, ApiCall call)
{
    auto &layer = ctx.store<ApiLayer>();
    // Held for the whole call: a client replaced meanwhile must outlive this request.
    const std::shared_ptr<BrokerHttpClient> client = layer.sharedClient();
    if (!client)
        throw RequestError(QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "The REST client is not configured")));
    if (!call.method)
        throw RequestError(QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "No endpoint given for the request")));

    const QString path = resolvePath(*call.method, call.params);
    // A call that names its own server goes there without the client's token.
    const bool elsewhere = !call.server.isEmpty();
    const QString base = baseUrlFor(elsewhere ? call.server : client->server());
    if (base.isEmpty())
        throw RequestError(QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "No broker selected: choose a broker before sending requests")));
    layer.noteBaseUrl(base);

    HttpRequest request;
    request.method = QByteArray(call.method->method.data(), qsizetype(call.method->method.size())).toUpper();
    // The endpoint's trading flag marks the request to be sent only once.
    request.sendOnce = call.method->trading;
    QString address = base + path;
    // Every param goes into the query, including those already placed in the path.
    if (const QString query = buildQuery(call.params); !query.isEmpty())
        address += QLatin1Char('?') + query;
    // StrictMode rejects an ill-formed address here, before anything is sent.
    request.url = QUrl(address, QUrl::StrictMode);
    if (!request.url.isValid())
        throw RequestError(QStringLiteral("Invalid request address for %1").arg(path));
    // The caller's Authorization headers are held back: the client's token wins, and the caller's
    // own header is used only when no token applies.
    for (const auto &header : call.headers)
        if (header.first.compare("Authorization", Qt::CaseInsensitive) != 0)
            request.headers.append(header);
    if (const QString token = elsewhere ? QString() : client->token(); !token.isEmpty())
        request.headers.append({QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8()});
    else
        for (const auto &header : call.headers)
            if (header.first.compare("Authorization", Qt::CaseInsensitive) == 0)
                request.headers.append(header);
    if (call.body) {
        const QJsonValue &b = *call.body;
        if (b.isObject()) {
            request.body = QJsonDocument(b.toObject()).toJson(QJsonDocument::Compact);
        } else if (b.isArray()) {
            request.body = QJsonDocument(b.toArray()).toJson(QJsonDocument::Compact);
        } else {
            // A scalar is wrapped in an array and the brackets are stripped: "abc" serializes to
            // ["abc"], which leaves "abc" with its quotes.
            const QByteArray wrapped = QJsonDocument(QJsonArray{b}).toJson(QJsonDocument::Compact);
            request.body = wrapped.mid(1, wrapped.size() - 2); // a scalar as JSON text
        }
    }

    // Decided before the await, so the check below reflects the request as it was actually sent.
    const bool withToken = !elsewhere && !client->token().isEmpty();
    const HttpResponse response = co_await client->transport().send(std::move(request));
    try {
        co_return unwrapResponse(response.status, response.body, response.errorText, response.answerLost);
    } catch (const RequestError &e) {
        // A dead token is the end of the session, never a fault to retry.
        const QJsonValue body = e.body().value_or(QJsonValue());
        const QString code = body.toObject().value(QStringLiteral("code")).toString();
        const QString app = body.toObject().value(QStringLiteral("statusCode")).toVariant().toString();
        // Any of an HTTP 401, a body "code" of TOKEN_EXPIRED or a body "statusCode" of
        // TOKEN_EXPIRED ends the session.
        if (withToken && (e.status() == 401 || code == QLatin1String("TOKEN_EXPIRED") || app == QLatin1String("TOKEN_EXPIRED")))
            ctx.bus().publish(SessionRefused{QStringLiteral("%1 answered %2").arg(path, e.status() ? QString::number(*e.status()) : app)});
        // Rethrown after publishing, so the caller still receives the error.
        throw;
    }
}

} // namespace qb
