#pragma once

#include <client/app/Store.h>
#include <client/records/AccountTag.h>
#include <client/records/LoggedUser.h>

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

#include <qcoro/qcorotask.h>

namespace qb {

class AppContext;

/// Store "auth": the logged-in account, its token (kept in the credential store only),
/// roles and permissions.
class AuthStore final : public Store
{
    Q_OBJECT
public:
    static constexpr auto id = "auth";
    static constexpr auto kVariant = "trader";

    explicit AuthStore(AppContext &ctx);

    /// The logged-in account; empty while nobody is logged in.
    [[nodiscard]] LoggedUser loggedUser() const;
    /// The logged-in account as the account scope names it: the server and login together.
    [[nodiscard]] AccountTag currentAccount() const;
    [[nodiscard]] QString token() const { return get(QStringLiteral("token")).toString(); }
    [[nodiscard]] QJsonArray roles() const { return get(QStringLiteral("roles")).toArray(); }
    [[nodiscard]] QJsonArray permissions() const { return get(QStringLiteral("permissions")).toArray(); }
    [[nodiscard]] QString loggedWith() const { return get(QStringLiteral("loggedWith")).toString(); }
    [[nodiscard]] bool loading() const { return get(QStringLiteral("loading")).toBool(); }
    [[nodiscard]] QString error() const { return get(QStringLiteral("error")).toString(); }

    [[nodiscard]] bool isAuthed() const;
    [[nodiscard]] bool hasRole(const QString &role) const;
    [[nodiscard]] bool can(const QString &action, const QString &object) const;

    /// Logs in on `broker`'s server (the selected broker's when none is given); raises the
    /// failure after recording it. Nothing of the live session changes unless the login
    /// succeeds; in a logged-in window a login to another account is an account switch,
    /// announced with "account:switched" while the old session is still current.
    QCoro::Task<> login(QJsonObject credentials, std::optional<QJsonObject> broker = std::nullopt);
    /// True while a successful login replaces the session (broker and token change apart).
    [[nodiscard]] bool isSwitching() const { return m_switching; }
    /// Ends the session on the server if possible; always clears it here.
    QCoro::Task<> logout();
    /// The login of a session the server ended, for the login form to offer again; empty otherwise.
    [[nodiscard]] const QString &preselectedLogin() const { return m_preselectedLogin; }
    /// The machine's public address, or "unknown".
    QCoro::Task<QString> getPublicIp();

    /// The request body a login sends for these credentials.
    [[nodiscard]] static QJsonObject loginBody(const QJsonObject &credentials);

Q_SIGNALS:
    /// The session started, ended or changed account.
    void sessionChanged();

private:
    void clearSession();
    /// Tells the window's account scope which account the session is on now.
    void syncScope();
    /// A detached window takes the session the main window stored.
    void followMainSession();

    AppContext &m_ctx;
    QString m_preselectedLogin;
    bool m_switching = false;
};

} // namespace qb
