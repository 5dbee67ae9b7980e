/*
 * Keeps the window's shared connection aimed at the selected broker's server with the current
 * session token. The constructor watches the broker and auth stores and calls follow once at start
 * and again on each relevant change. follow builds the URL from both values and dials only when
 * that URL differs from the connection's current one or the connection is idle; it disconnects
 * when either value is missing. connectToBroker and disconnectFromBroker drive the same connection
 * by hand.
 */
#include "BrokerWebSocket.h"

#include "WsConnection.h"

#include <client/app/AppContext.h>
#include <client/session/AuthStore.h>
#include <client/session/BrokerStore.h>

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcWs)

namespace qb {

BrokerWebSocket::BrokerWebSocket(AppContext &ctx)
    : m_ctx(ctx)
    , m_connection(WsConnection::use(ctx))
{
    auto &auth = ctx.store<AuthStore>();
    // The store reports the field that changed; an empty field name counts as a change to
    // everything, so it also triggers follow.
    const auto watch = [this, &auth](const QString &field) {
        // A login that replaces the session changes the broker and the token apart: follow
        // once both are new, never dialing one account's server with the other's token.
        if (auth.isSwitching())
            return;
        if (field.isEmpty() || field == QLatin1String("selectedBroker") || field == QLatin1String("token"))
            follow();
    };
    QObject::connect(&ctx.store<BrokerStore>(), &Store::changed, this, watch);
    QObject::connect(&auth, &Store::changed, this, watch);
    // Unlike watch, this path has no isSwitching guard, so it calls follow whenever sessionChanged
    // fires.
    QObject::connect(&auth, &AuthStore::sessionChanged, this, [this] { follow(); });
    follow();
}

BrokerWebSocket &BrokerWebSocket::use(AppContext &ctx)
{
    return ctx.store<BrokerWebSocket>();
}

QJsonObject BrokerWebSocket::selectedBroker() const
{
    return m_ctx.store<BrokerStore>().selectedBroker();
}

std::optional<QString> BrokerWebSocket::websocketUrl() const
{
    const QString server = selectedBroker().value(QStringLiteral("server")).toString();
    if (server.isEmpty()) {
        qCWarning(lcWs).noquote() << "⚠️ No hay broker seleccionado o no tiene servidor configurado";
        return std::nullopt;
    }
    return WsConnection::buildWsUrl(server, m_ctx.store<AuthStore>().token());
}

void BrokerWebSocket::follow()
{
    const QString server = selectedBroker().value(QStringLiteral("server")).toString();
    const QString token = m_ctx.store<AuthStore>().token();
    if (!server.isEmpty() && !token.isEmpty()) {
        const QString url = WsConnection::buildWsUrl(server, token);
        // If the URL is unchanged and the connection is already up or dialing, nothing happens, so
        // repeated store notifications never restart a live socket.
        if (url != m_connection.currentUrl() || (!m_connection.isConnected() && !m_connection.isConnecting()))
            m_connection.connect(url);
        return;
    }
    // Also while a reconnection is pending: it would keep dialing with a revoked token.
    if (m_connection.isConnected() || m_connection.isConnecting() || m_connection.attemptCount() > 0) {
        qCInfo(lcWs).noquote() << "🔌 [useBrokerWebSocket] Desconectando: falta broker o token";
        m_connection.disconnect();
    }
}

void BrokerWebSocket::connectToBroker()
{
    const auto url = websocketUrl();
    // websocketUrl checks only the server, so an empty token is refused here separately.
    if (!url || m_ctx.store<AuthStore>().token().isEmpty()) {
        qCWarning(lcWs).noquote() << "⚠️ No se puede conectar: falta broker o token";
        return;
    }
    m_connection.connect(*url);
}

void BrokerWebSocket::disconnectFromBroker()
{
    m_connection.disconnect();
}

} // namespace qb
