/*
 * Holds the login session shared by the windows: the logged-in account, token, roles, permissions,
 * plus loading and error. Only the window that owns the session writes the stored session and the
 * token in the credential store. A detached, non-modal panel reloads from local storage whenever
 * the main window writes it. Every session or broker change calls `syncScope`, which points the
 * AccountScope at `currentAccount()`. `m_switching` holds that call back during a login or follow,
 * so the scope moves once, after both broker and account are in place. `sessionChanged` fires
 * after each login, follow, or logout that ends a session.
 */
#include "AuthStore.h"

#include <client/api/SessionRefused.h>
#include <client/app/EventBus.h>
#include <client/app/NotificationService.h>

#include "BrokerStore.h"
#include "SessionSecrets.h"

#include <client/api/ApiRequest.h>
#include <client/api/CentralService.h>
#include <client/api/RequestError.h>
#include <client/app/AppContext.h>
#include <client/app/DeploymentConfig.h>
#include <client/app/LocalStorage.h>
#include <client/app/SecretStore.h>
#include <client/app/TaskGuard.h>
#include <client/app/Tasks.h>
#include <client/records/AccountScope.h>
#include <client/records/RecordReaders.h>
#include <client/records/TradingEvents.h>

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcBroker)

namespace qb {

AuthStore::AuthStore(AppContext &ctx)
    : Store(QString::fromLatin1(id),
            QJsonObject{{QStringLiteral("loggedUser"), QJsonValue::Null},
                        {QStringLiteral("token"), QString()},
                        {QStringLiteral("roles"), QJsonArray{}},
                        {QStringLiteral("permissions"), QJsonArray{}},
                        {QStringLiteral("loggedWith"), QString()},
                        {QStringLiteral("loading"), false},
                        {QStringLiteral("error"), QString()}},
            ctx.storage(), {QStringLiteral("token"), QStringLiteral("loading"), QStringLiteral("error")})
    , m_ctx(ctx)
{
    // Only the main window writes the session every window starts from; the others read it.
    if (!ctx.ownsSession())
        setWritesStored(false);
    // A token the server refuses ends the session here and now: back to the login, with the
    // account's login kept for the form, and nothing more sent with the dead token.
    ctx.bus().subscribe<SessionRefused>(this, [this](const SessionRefused &e) {
        // A refusal that arrives after the session is already gone does nothing, so no second
        // toast or clear happens once the main window has logged out.
        if (!isAuthed())
            return;
        qCWarning(lcBroker).noquote() << "🔒 Session refused by the server (" << e.reason << "): logging out";
        // Kept so the login form can be prefilled; the `sessionChanged` handler below drops it
        // once a session exists again.
        m_preselectedLogin = loggedUser().login;
        m_ctx.notifications().toastWarn(tr("Your session has ended. Log in again to continue."), tr("Session ended"), 8000);
        // Other windows do not clear anything themselves; a panel follows the main window's
        // cleared session through storage.
        if (m_ctx.ownsSession())
            clearSession();
    });
    connect(this, &AuthStore::sessionChanged, this, [this] {
        if (isAuthed())
            m_preselectedLogin.clear();
    });
    // The token was read from the credential store before the window opened, so a stored
    // session counts as logged in before any request.
    if (SecretStore *secrets = ctx.secrets())
        if (const auto token = secrets->cached(SessionSecrets::tokenKey()); token && !token->isEmpty())
            set(QStringLiteral("token"), *token);
    // Whatever changes the session (a login here, the session another window wrote) moves
    // the account scope; a switch in progress moves it once, when done.
    connect(this, &Store::changed, this, [this](const QString &field) {
        // Changes to `loading`, `error`, roles or permissions leave the scope alone.
        if (field.isEmpty() || field == QLatin1String("loggedUser") || field == QLatin1String("token"))
            syncScope();
    });
    // The broker's server is part of the account tag, so a broker change can move the scope too.
    connect(&ctx.store<BrokerStore>(), &Store::changed, this, [this](const QString &) { syncScope(); });
    // A detached panel works on the main window's session: when the main window logs in,
    // switches or logs out, the panel follows instead of showing the previous account.
    if (!ctx.ownsSession() && !ctx.isModalWindow() && ctx.storage()) {
        // Only writes to this store's own key make the panel reload.
        connect(ctx.storage(), &LocalStorage::changed, this, [this](const QString &key) {
            if (key == storageKey())
                followMainSession();
        });
    }
    syncScope();
}

void AuthStore::followMainSession()
{
    // Nothing stored means nothing to follow; the current session is kept.
    const auto stored = readStored();
    if (!stored)
        return;
    const QJsonValue user = stored->value(QStringLiteral("loggedUser"));
    QString token;
    // The main window writes the token to the credential store before the session it belongs to.
    if (SecretStore *secrets = m_ctx.secrets(); secrets && user.isObject())
        token = secrets->cached(SessionSecrets::tokenKey()).value_or(QString());
    // An identical user and token means the write was unrelated; no reload and no
    // `sessionChanged`.
    if (user == get(QStringLiteral("loggedUser")) && token == this->token())
        return;
    qCInfo(lcBroker).noquote() << "🔄 Following the main window's session";
    // The broker is set before the account, and both only fire `changed`. With `m_switching` set,
    // neither moves the scope until the call at the end.
    m_switching = true;
    auto &brokers = m_ctx.store<BrokerStore>();
    if (const auto storedBrokers = brokers.readStored())
        if (const QJsonValue selected = storedBrokers->value(QStringLiteral("selectedBroker")); selected.isObject())
            brokers.setBroker(selected.toObject());
    patch({{QStringLiteral("loggedUser"), user},
           {QStringLiteral("token"), token},
           {QStringLiteral("roles"), stored->value(QStringLiteral("roles")).toArray()},
           {QStringLiteral("permissions"), stored->value(QStringLiteral("permissions")).toArray()},
           {QStringLiteral("loggedWith"), stored->value(QStringLiteral("loggedWith")).toString()}});
    m_switching = false;
    syncScope();
    Q_EMIT sessionChanged();
}

LoggedUser AuthStore::loggedUser() const
{
    // Parsed on every call from the stored JSON; an empty user comes back when `loggedUser` is
    // null.
    return readLoggedUser(get(QStringLiteral("loggedUser")));
}

AccountTag AuthStore::currentAccount() const
{
    if (!isAuthed())
        return {};
    const LoggedUser user = loggedUser();
    // The tag is server, display login, and id. An empty login falls back to the id, so id "42"
    // with no login gives {server, "42", "42"}.
    const QString server = m_ctx.store<BrokerStore>().selectedBroker().value(QStringLiteral("server")).toString().trimmed();
    return {server, user.login.isEmpty() ? user.id : user.login, user.id};
}

void AuthStore::syncScope()
{
    // Mid-switch the broker and the account change apart: the scope moves once, at the end.
    if (!m_switching)
        AccountScope::use(m_ctx).setAccount(currentAccount());
}

bool AuthStore::isAuthed() const
{
    // A user object without a token, or a token without a user, is not logged in.
    return get(QStringLiteral("loggedUser")).isObject() && !token().isEmpty();
}

bool AuthStore::hasRole(const QString &role) const
{
    return roles().contains(role);
}

bool AuthStore::can(const QString &action, const QString &object) const
{
    // Linear scan: a permission matches only when both action and object are equal exactly.
    for (const auto &p : permissions()) {
        const QJsonObject permission = p.toObject();
        if (permission.value(QStringLiteral("action")).toString() == action &&
            permission.value(QStringLiteral("object")).toString() == object)
            return true;
    }
    return false;
}

QJsonObject AuthStore::loginBody(const QJsonObject &credentials)
{
    QJsonObject body = credentials;
    const QJsonValue login = credentials.value(QStringLiteral("login"));
    // A numeric login is sent as integer text (12345.0 → "12345"); other values go through
    // QVariant's text. The `meta` object keeps the caller's fields, and `application` is always
    // overwritten.
    body.insert(QStringLiteral("login"),
                login.isDouble() ? QString::number(qint64(login.toDouble())) : login.toVariant().toString());
    QJsonObject meta = credentials.value(QStringLiteral("meta")).toObject();
    meta.insert(QStringLiteral("application"), QString::fromLatin1(kVariant));
    body.insert(QStringLiteral("meta"), meta);
    return body;
}

QCoro::Task<> AuthStore::login(QJsonObject credentials, std::optional<QJsonObject> target)
{
    // The previous error is cleared before anything can fail.
    patch({{QStringLiteral("loading"), true}, {QStringLiteral("error"), QJsonValue::Null}});
    try {
        auto &brokers = m_ctx.store<BrokerStore>();
        // An explicit target skips the "broker selected" check, but a blank server fails in both
        // cases.
        const QJsonObject broker = withoutSecrets(target ? *target : brokers.selectedBroker());
        const QString server = broker.value(QStringLiteral("server")).toString().trimmed();
        if ((!target && !brokers.hasSelectedBroker()) || server.isEmpty())
            throw RequestError(QStringLiteral("No broker selected for login."));

        const QJsonObject body = loginBody(credentials);
        ApiCall call{&endpoint("auth", "login"), {}, body, {{QByteArrayLiteral("X-App-Variant"), QByteArray(kVariant)}}, server};
        const QJsonObject answer = (co_await apiRequest(m_ctx, std::move(call))).toObject();
        const QString token = answer.value(QStringLiteral("token")).toString();
        // A login answer counts only with both a token and an account object; otherwise it is
        // reported as a failed login.
        if (token.isEmpty() || !answer.value(QStringLiteral("account")).isObject())
            throw RequestError(QStringLiteral("The server's login answer has no account or token"));

        // Only the session-owning window stores the token, and `whileAlive` stops the coroutine if
        // this store is gone when the write finishes.
        if (SecretStore *secrets = m_ctx.ownsSession() ? m_ctx.secrets() : nullptr) {
            // The credential store outlives this window: never resume into a closed one.
            const QString key = SessionSecrets::tokenKey();
            co_await whileAlive(this, secrets->write(key, token));
        }
        const QString login = body.value(QStringLiteral("login")).toString();
        const AccountTag from = currentAccount();
        const AccountTag to{server, login, readId(answer.value(QStringLiteral("account")).toObject().value(QStringLiteral("id")))};
        // `AccountSwitched` is published before `setBroker` and `patch`, so subscribers still see
        // the old session while handling it. A first login (empty `from`) or re-login to the same
        // account publishes nothing.
        m_switching = true;
        if (!from.isEmpty() && !(from == to))
            m_ctx.bus().publish(AccountSwitched{from, to, broker.value(QStringLiteral("uuid")).toString()});
        brokers.setBroker(broker);
        patch({{QStringLiteral("token"), token},
               {QStringLiteral("loggedUser"), answer.value(QStringLiteral("account"))},
               {QStringLiteral("roles"), answer.value(QStringLiteral("roles")).toArray()},
               {QStringLiteral("permissions"), answer.value(QStringLiteral("permissions")).toArray()},
               {QStringLiteral("loggedWith"), answer.value(QStringLiteral("logged_with")).toVariant().toString()}});
        // The broker list records this login with its password and token, from the same answer as
        // the session.
        brokers.addOrUpdateActiveBroker(broker, login, credentials.value(QStringLiteral("password")).toString(), token,
                                        readLoggedUser(answer.value(QStringLiteral("account"))));
        // Now that broker and session both hold the new account, the scope moves once.
        m_switching = false;
        set(QStringLiteral("loading"), false);
        syncScope();
        Q_EMIT sessionChanged();
    } catch (const RequestError &e) {
        // Without resetting the flag, later session changes would never move the scope. The error
        // is rethrown for the caller.
        m_switching = false;
        patch({{QStringLiteral("error"), e.message().isEmpty() ? QStringLiteral("Login failed") : e.message()},
               {QStringLiteral("loading"), false}});
        throw;
    } catch (...) {
        m_switching = false;
        // Exceptions other than RequestError get the generic message.
        patch({{QStringLiteral("error"), QStringLiteral("Login failed")}, {QStringLiteral("loading"), false}});
        throw;
    }
}

QCoro::Task<> AuthStore::logout()
{
    // Logout is called on the server only with a token. A failure is only logged, and the local
    // session is cleared regardless.
    if (!token().isEmpty()) {
        try {
            ApiCall call{&endpoint("auth", "logout"), {}, std::nullopt, {}};
            co_await apiRequest(m_ctx, std::move(call));
        } catch (const std::exception &e) {
            qCWarning(lcBroker).noquote() << "⚠️ Logout backend failed" << e.what();
        }
    }
    clearSession();
}

void AuthStore::clearSession()
{
    // Captured before `reset`, so clearing an already-empty session emits no `sessionChanged`.
    const bool wasAuthed = isAuthed();
    reset();
    syncScope();
    // The token removal is started without waiting for it.
    if (SecretStore *secrets = m_ctx.ownsSession() ? m_ctx.secrets() : nullptr)
        spawn(secrets->remove(SessionSecrets::tokenKey()));
    if (wasAuthed)
        Q_EMIT sessionChanged();
}

QCoro::Task<QString> AuthStore::getPublicIp()
{
    try {
        QList<std::pair<QString, QString>> query;
        query.append({QString::fromLatin1("format"), QString::fromLatin1("json")});
        // Asks the configured public-IP service with `format=json` and expects an `ip` field in
        // the answer.
        const QJsonValue answer = co_await CentralService::getJson(m_ctx, m_ctx.config().publicIpUrl, query);
        const QString ip = answer.toObject().value(QString::fromLatin1("ip")).toString();
        if (ip.isEmpty())
            throw RequestError(QString::fromLatin1("The answer has no ip field"));
        co_return ip;
    } catch (const std::exception &e) {
        qCWarning(lcBroker).noquote() << "Error getting public IP:" << e.what();
    }
    // Any std::exception, including a missing `ip`, ends here: the caller gets "unknown" instead
    // of an error.
    co_return QString::fromLatin1("unknown");
}

} // namespace qb
