#pragma once

#include <QJsonObject>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace qb {

class DemoForm;
class AppContext;
class BrokerStore;
class DeviceInfoService;
class LoginForm;

/// The accounts view: the logged-out screen and the workspace's `auth` tab. Connect an
/// account through the broker directory, or pick a stored account.
class AuthPanel final : public QWidget
{
    Q_OBJECT
public:
    explicit AuthPanel(AppContext &ctx, QWidget *parent = nullptr);

    [[nodiscard]] LoginForm *loginForm() const { return m_loginForm; }
    /// The demo-account form, once "Open Demo account" was chosen.
    [[nodiscard]] DemoForm *demoForm() const { return m_demoForm; }
    [[nodiscard]] QTabWidget *tabs() const { return m_tabs; }
    [[nodiscard]] const QJsonObject &deviceInfo() const { return m_deviceInfo; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildLoginTab();
    QWidget *buildAccountsTab();
    void loadDeviceInfo();
    void renderAccounts();
    void showAccount(int row);
    void connectAccount(const QJsonObject &entry);

    AppContext &m_ctx;
    BrokerStore &m_brokers;
    DeviceInfoService *m_device;
    QJsonObject m_deviceInfo;
    QTabWidget *m_tabs;
    LoginForm *m_loginForm = nullptr;
    DemoForm *m_demoForm = nullptr;
    QListWidget *m_accountList = nullptr;
    QStackedWidget *m_detail = nullptr;
    QLabel *m_detailTitle = nullptr;
    QLabel *m_detailSubtitle = nullptr;
    QLabel *m_detailRows = nullptr;
    QJsonObject m_selected;
};

} // namespace qb
