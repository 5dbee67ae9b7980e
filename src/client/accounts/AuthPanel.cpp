/*
 * Builds the accounts card with two tabs. The login tab has a navigation column that swaps between
 * the login form and a demo form created on first use. The accounts tab lists the broker store's
 * active brokers beside a detail pane. The selected entry is kept in `m_selected`, and the list is
 * redrawn whenever the store's `activeBrokers` changes and after each selection, so the highlight
 * follows. Device info starts with a null `ip` and is filled by background lookups, each of which
 * pushes the updated object into the login form. Connecting a stored account first asks
 * `SessionGate`, then logs in through `AuthStore`.
 */
#include "AuthPanel.h"

#include "DemoForm.h"

#include <client/app/AppContext.h>
#include <client/app/NotificationService.h>
#include <client/app/Tasks.h>
#include <client/session/AuthStore.h>
#include <client/session/BrokerStore.h>
#include <client/session/DeviceInfoService.h>
#include <client/session/LoginForm.h>
#include <client/session/SessionGate.h>

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyleOption>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qb {

// `m_deviceInfo` has to be set before `buildLoginTab`, which hands it to the new `LoginForm`.
// `loadDeviceInfo` runs last because its lookups write into `m_loginForm`.
AuthPanel::AuthPanel(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_brokers(ctx.store<BrokerStore>())
    , m_device(new DeviceInfoService(ctx, this))
{
    setObjectName(QStringLiteral("AuthPanel"));
    setProperty("surface", "surface");
    setAttribute(Qt::WA_StyledBackground);
    m_deviceInfo = QJsonObject{{QStringLiteral("ip"), QJsonValue::Null}}; // null until the lookup answers

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    // A stretch of 1 above and 2 below puts the card above the vertical centre.
    outer->addStretch(1);
    auto *card = new QFrame(this);
    card->setProperty("frame", "card");
    card->setMaximumWidth(1000);
    card->setMinimumWidth(std::min(1000, 720));
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(card);
    m_tabs->setDocumentMode(true);
    m_tabs->addTab(buildLoginTab(), tr("Login / Register"));
    m_tabs->addTab(buildAccountsTab(), tr("Accounts"));
    cardLayout->addWidget(m_tabs);
    auto *row = new QHBoxLayout;
    // The side stretches of 1 against the card's 100 give nearly all spare width to the card, up
    // to its maximum width.
    row->addStretch(1);
    row->addWidget(card, 100);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(2);

    loadDeviceInfo();
}

QWidget *AuthPanel::buildLoginTab()
{
    auto *tab = new QWidget(m_tabs);
    tab->setMinimumHeight(600);
    auto *row = new QHBoxLayout(tab);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *nav = new QWidget(tab);
    nav->setProperty("surface", "surface");
    nav->setAttribute(Qt::WA_StyledBackground);
    auto *navLayout = new QVBoxLayout(nav);
    navLayout->setContentsMargins(0, 12, 0, 12);
    navLayout->setSpacing(2);
    auto *connectEntry = new QPushButton(tr("Connect to account"), nav);
    auto *demoEntry = new QPushButton(tr("Open Demo account"), nav);
    // A `QButtonGroup` is exclusive by default, so checking one entry unchecks the other.
    // `demoEntry` therefore also emits `toggled(false)` when the connect entry is chosen.
    auto *group = new QButtonGroup(nav);
    for (QPushButton *b : {connectEntry, demoEntry}) {
        b->setProperty("nav", true);
        b->setCheckable(true);
        group->addButton(b);
        navLayout->addWidget(b);
    }
    // This is checked before the toggle handler is connected, and the stack starts on the login
    // page at index 0 anyway.
    connectEntry->setChecked(true);
    navLayout->addStretch();

    auto *content = new QStackedWidget(tab);
    auto *loginPage = new QWidget(content);
    auto *contentLayout = new QVBoxLayout(loginPage);
    contentLayout->setContentsMargins(24, 20, 24, 20);
    m_loginForm = new LoginForm(m_ctx, m_deviceInfo, loginPage);
    contentLayout->addWidget(m_loginForm);
    content->addWidget(loginPage);
    // The demo form loads the broker's demo groups when first shown.
    connect(demoEntry, &QPushButton::toggled, this, [this, content](bool on) {
        // The null check creates the demo page only once. It becomes index 1 because the login
        // page was added first as index 0.
        if (on && !m_demoForm) {
            auto *page = new QWidget(content);
            auto *layout = new QVBoxLayout(page);
            layout->setContentsMargins(24, 20, 24, 20);
            m_demoForm = new DemoForm(m_ctx, page);
            layout->addWidget(m_demoForm);
            content->addWidget(page);
        }
        // Unchecking the demo entry switches the stack back to the login page.
        content->setCurrentIndex(on ? 1 : 0);
    });

    row->addWidget(nav, 30);
    row->addWidget(content, 70);
    return tab;
}

QWidget *AuthPanel::buildAccountsTab()
{
    auto *tab = new QWidget(m_tabs);
    tab->setMinimumHeight(600);
    auto *row = new QHBoxLayout(tab);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *listColumn = new QWidget(tab);
    listColumn->setProperty("surface", "surface");
    listColumn->setAttribute(Qt::WA_StyledBackground);
    auto *listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(0, 12, 0, 0);
    auto *heading = new QLabel(tr(" Trading accounts "), listColumn);
    heading->setProperty("role", "heading");
    heading->setContentsMargins(10, 0, 10, 6);
    m_accountList = new QListWidget(listColumn);
    m_accountList->setObjectName(QStringLiteral("AccountList"));
    m_accountList->setAccessibleName(tr("Trading accounts"));
    listLayout->addWidget(heading);
    listLayout->addWidget(m_accountList, 1);

    m_detail = new QStackedWidget(tab);
    auto *none = new QLabel(tr(" Select an account to view details. "), m_detail);
    none->setProperty("role", "muted");
    none->setAlignment(Qt::AlignCenter);
    auto *detail = new QWidget(m_detail);
    auto *d = new QVBoxLayout(detail);
    d->setContentsMargins(24, 20, 24, 20);
    d->setSpacing(8);
    m_detailTitle = new QLabel(detail);
    m_detailTitle->setProperty("role", "title");
    m_detailSubtitle = new QLabel(detail);
    m_detailSubtitle->setProperty("role", "muted");
    m_detailRows = new QLabel(detail);
    m_detailRows->setObjectName(QStringLiteral("AccountDetailRows"));
    m_detailRows->setTextFormat(Qt::PlainText);
    m_detailRows->setTextInteractionFlags(Qt::TextSelectableByMouse);
    d->addWidget(m_detailTitle);
    d->addWidget(m_detailSubtitle);
    d->addSpacing(8);
    d->addWidget(m_detailRows);
    d->addStretch();
    auto *buttons = new QHBoxLayout;
    auto *connectButton = new QPushButton(tr("Connect to account"), detail);
    connectButton->setProperty("variant", "primary");
    auto *removeButton = new QPushButton(tr("Remove"), detail);
    removeButton->setProperty("variant", "danger");
    buttons->addWidget(connectButton);
    buttons->addWidget(removeButton);
    buttons->addStretch();
    d->addLayout(buttons);
    m_detail->addWidget(none);
    m_detail->addWidget(detail);

    row->addWidget(listColumn, 30);
    row->addWidget(m_detail, 70);

    // A list row lines up with the same index in `activeBrokers` because `renderAccounts` adds one
    // item per entry in order. The placeholder row of an empty list falls outside that range, and
    // `showAccount` treats it as no selection.
    connect(m_accountList, &QListWidget::currentRowChanged, this, &AuthPanel::showAccount);
    connect(connectButton, &QPushButton::clicked, this, [this] {
        if (!m_selected.isEmpty())
            connectAccount(m_selected);
    });
    connect(removeButton, &QPushButton::clicked, this, [this] {
        if (m_selected.isEmpty())
            return;
        // The entry is copied before `m_selected` is cleared. The store change that follows then
        // redraws with no selection and shows the "Select an account" page.
        const QJsonObject entry = m_selected;
        m_selected = {};
        m_brokers.removeActiveBroker(entry.value(QStringLiteral("uuid")).toString(), entry.value(QStringLiteral("login")).toString());
    });
    connect(&m_brokers, &Store::changed, this, [this](const QString &field) {
        // An empty field name is handled like a change to `activeBrokers`.
        if (field.isEmpty() || field == QLatin1String("activeBrokers"))
            renderAccounts();
    });
    renderAccounts();
    return tab;
}

void AuthPanel::renderAccounts()
{
    // The selected login is read before the list is cleared, because highlighting depends on it.
    const QString selectedLogin = m_selected.value(QStringLiteral("login")).toString();
    // Blocking signals stops `clear()` and the item inserts from emitting `currentRowChanged`.
    // Otherwise `showAccount` would run and call back into this method.
    const QSignalBlocker block(m_accountList);
    m_accountList->clear();
    const QJsonArray entries = m_brokers.activeBrokers();
    if (entries.isEmpty()) {
        auto *empty = new QListWidgetItem(tr(" No active accounts yet. "), m_accountList);
        // With no flags, the placeholder item cannot be selected or focused.
        empty->setFlags(Qt::NoItemFlags);
    }
    for (const auto &value : entries) {
        const QJsonObject e = value.toObject();
        auto *item = new QListWidgetItem(
            e.value(QStringLiteral("name")).toString() + QLatin1Char('\n') + tr("Login: ") + e.value(QStringLiteral("login")).toString(),
            m_accountList);
        // Screen readers get the two display lines joined by a comma, for example "Name\nLogin:
        // 42" becomes "Name, Login: 42".
        item->setData(Qt::AccessibleTextRole, item->text().replace(QLatin1Char('\n'), QStringLiteral(", ")));
        // Entries with the selected login are highlighted together, whatever their broker.
        if (!selectedLogin.isEmpty() && e.value(QStringLiteral("login")).toString() == selectedLogin) {
            QColor tint = palette().color(QPalette::Highlight);
            tint.setAlpha(50);
            item->setBackground(tint);
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
        }
    }
    // With a selection, the detail page stays as `showAccount` set it. Without one, the
    // placeholder page is shown.
    if (m_selected.isEmpty())
        m_detail->setCurrentIndex(0);
}

void AuthPanel::showAccount(int row)
{
    const QJsonArray entries = m_brokers.activeBrokers();
    // A row of -1 (the list was cleared) or a row past the entries (the placeholder item) clears
    // the selection.
    if (row < 0 || row >= entries.size()) {
        m_selected = {};
        m_detail->setCurrentIndex(0);
        return;
    }
    m_selected = entries.at(row).toObject();
    // A missing key reads as an empty string, so absent fields give blank text rather than an
    // error.
    const auto field = [this](const char *key) { return m_selected.value(QString::fromLatin1(key)).toString(); };
    m_detailTitle->setText(field("name"));
    m_detailSubtitle->setText(field("login") + QStringLiteral(" · ") + field("slug"));
    // A detail the broker left empty gets no row.
    QStringList rows{tr("Server:") + QLatin1Char(' ') + field("server")};
    // Each value is trimmed first, so a value that is only whitespace adds no row. "Server:"
    // always gets a row.
    for (const auto &[title, key] : {std::pair{tr("Website:"), "website"}, std::pair{tr("Email:"), "email"}, std::pair{tr("Phone:"), "phone"}})
        if (const QString value = field(key).trimmed(); !value.isEmpty())
            rows << title + QLatin1Char(' ') + value;
    m_detailRows->setText(rows.join(QLatin1Char('\n')));
    m_detail->setCurrentIndex(1);
    // The redraw refreshes the highlight for the new login, but it also clears the current row.
    // That row is then restored with signals blocked, so `showAccount` is not re-entered.
    renderAccounts();
    const QSignalBlocker block(m_accountList);
    // `NoUpdate` moves the current item without changing the selection model.
    m_accountList->setCurrentRow(row, QItemSelectionModel::NoUpdate);
}

void AuthPanel::connectAccount(const QJsonObject &entry)
{
    // A window that is already logged in asks the gate for a switch, otherwise for a login. A
    // refusal returns without any message.
    const bool authed = m_ctx.store<AuthStore>().isAuthed();
    if (!SessionGate::allows(m_ctx, authed ? SessionGate::Action::Switch : SessionGate::Action::Login))
        return;
    // The entry becomes the selected broker once its login succeeds; in a logged-in window
    // that login is an account switch.
    QString server = entry.value(QStringLiteral("server")).toString();
    if (!server.startsWith(QLatin1String("http")))
        server.prepend(QStringLiteral("https://"));
    const QJsonObject credentials{{QStringLiteral("server"), server},
                                  {QStringLiteral("login"), entry.value(QStringLiteral("login")).toString().toDouble()},
                                  {QStringLiteral("password"), entry.value(QStringLiteral("password")).toString()}};
    // The coroutine receives only the context and copied values, never `this`, so it can finish
    // after the panel is gone.
    AppContext &ctx = m_ctx;
    const QString name = entry.value(QStringLiteral("name")).toString();
    spawn(
        [](AppContext &c, QJsonObject creds, QJsonObject broker, QString brokerName) -> QCoro::Task<> {
            const std::optional<QJsonObject> target = broker;
            co_await c.store<AuthStore>().login(creds, target);
            c.notifications().toastSuccess(AuthPanel::tr("Connected to %1").arg(brokerName));
        }(ctx, credentials, withoutSecrets(entry), name),
        [](const std::exception &) {}); // a failed reconnect shows nothing and changes nothing here
}

void AuthPanel::paintEvent(QPaintEvent *)
{
    // A QWidget subclass paints its style-sheet background only when asked to.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void AuthPanel::loadDeviceInfo()
{
    // Two lookups on their own: a slow public-address service never holds back the device
    // fields, and a login sends whatever is known by then.
    QPointer<AuthPanel> self(this);
    spawn([](QPointer<AuthPanel> panel, DeviceInfoService *device) -> QCoro::Task<> {
        const auto ip = co_await device->getPublicIP();
        if (!panel)
            co_return;
        // A failed address lookup stores an empty string, replacing the initial null.
        panel->m_deviceInfo.insert(QString::fromLatin1("ip"), ip ? *ip : QString());
        // The whole object is pushed each time, so whichever lookup finishes second sends both
        // sets of fields.
        panel->m_loginForm->setDeviceInfo(panel->m_deviceInfo);
    }(self, m_device));
    // Outside the shell, only the public address is looked up.
    if (!m_device->isInsideShell())
        return;
    spawn([](QPointer<AuthPanel> panel, DeviceInfoService *device) -> QCoro::Task<> {
        const auto info = co_await device->getDeviceInfo();
        // If the device lookup yields nothing, `os`, `hostname` and `mac` stay absent.
        if (!panel || !info)
            co_return;
        // The OS name and version are joined with a space, and the result is a lone space when
        // both are missing.
        panel->m_deviceInfo.insert(QString::fromLatin1("os"), info->value(QString::fromLatin1("os_name")).toString() +
                                                                  QLatin1Char(' ') +
                                                                  info->value(QString::fromLatin1("os_version")).toString());
        panel->m_deviceInfo.insert(QString::fromLatin1("hostname"), info->value(QString::fromLatin1("hostname")));
        panel->m_deviceInfo.insert(QString::fromLatin1("mac"), info->value(QString::fromLatin1("hardware_id")));
        panel->m_loginForm->setDeviceInfo(panel->m_deviceInfo);
    }(self, m_device));
}

} // namespace qb
