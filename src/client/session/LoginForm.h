#pragma once

#include <QJsonObject>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace qb {

class AppContext;
class AuthStore;
class BrokerSearch;
class BrokerStore;
class Spinner;

/// Account management: pick a broker, then log in with the account's credentials.
class LoginForm final : public QWidget
{
    Q_OBJECT
public:
    LoginForm(AppContext &ctx, QJsonObject deviceInfo, QWidget *parent = nullptr);

    /// Replaces the device description sent with the login.
    void setDeviceInfo(const QJsonObject &deviceInfo) { m_deviceInfo = deviceInfo; }
    [[nodiscard]] const QJsonObject &deviceInfo() const { return m_deviceInfo; }

    [[nodiscard]] QLineEdit *loginField() const { return m_login; }
    [[nodiscard]] QLineEdit *passwordField() const { return m_password; }
    [[nodiscard]] QLineEdit *serverField() const { return m_server; }
    [[nodiscard]] QPushButton *submitButton() const { return m_submit; }
    [[nodiscard]] BrokerSearch *brokerSearch() const { return m_search; }

    /// Checks the form and logs in (the "Connect account" button).
    void submit();

Q_SIGNALS:
    void cancel();
    void loggedIn();

private:
    /// Picks the broker the form logs in to. Logged out, that is the selected broker; in a
    /// logged-in window it stays the form's own until its login succeeds.
    void choose(const QJsonObject &broker);
    void showBroker();
    void updateSubmit();

    AppContext &m_ctx;
    BrokerStore &m_brokers;
    AuthStore &m_auth;
    QJsonObject m_deviceInfo;
    QJsonObject m_choice;
    QToolButton *m_back;
    QStackedWidget *m_pages;
    BrokerSearch *m_search;
    QVBoxLayout *m_cardSlot;
    QWidget *m_card = nullptr;
    QLineEdit *m_server;
    QLineEdit *m_login;
    QLineEdit *m_password;
    QToolButton *m_eye;
    QPushButton *m_submit;
    Spinner *m_spinner;
};

} // namespace qb
