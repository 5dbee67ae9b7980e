/*
 * Builds the account-management widget as a two-page stack: broker search on page 0 and
 * credentials on page 1, chosen by whether m_choice is empty. While logged out, the broker store's
 * selected broker drives m_choice through the store's changed signal. In a logged-in window,
 * choose keeps the pick local (passed through withoutSecrets), so the window's broker is untouched
 * until a login succeeds. updateSubmit gates the button on filled fields and on the auth store's
 * loading flag. submit validates the form, asks SessionGate, then spawns the login coroutine,
 * which publishes AccountConnected and emits loggedIn; failures become error toasts.
 */
#include "LoginForm.h"

#include "AuthStore.h"
#include "BrokerSearch.h"
#include "BrokerStore.h"
#include "DetailBroker.h"
#include "SessionGate.h"

#include <client/api/RequestError.h>
#include <client/records/TradingEvents.h>
#include <client/app/AppContext.h>
#include <client/app/NotificationService.h>
#include <client/app/Spinner.h>
#include <client/app/Tasks.h>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

// Builds every widget and wires the signals first, then seeds m_choice from the store and calls
// showBroker once, so the first page shown already matches the current selection.
LoginForm::LoginForm(AppContext &ctx, QJsonObject deviceInfo, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_brokers(ctx.store<BrokerStore>())
    , m_auth(ctx.store<AuthStore>())
    , m_deviceInfo(std::move(deviceInfo))
{
    setObjectName(QStringLiteral("LoginForm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(tr("Account Management"), this);
    title->setProperty("role", "title");
    m_back = new QToolButton(this);
    m_back->setText(QStringLiteral("←"));
    m_back->setAccessibleName(tr("Back to broker search"));
    m_back->setToolTip(tr("Choose another broker"));
    header->addWidget(title, 1);
    header->addWidget(m_back);
    layout->addLayout(header);

    m_pages = new QStackedWidget(this);
    m_search = new BrokerSearch(ctx, m_pages);
    m_pages->addWidget(m_search);

    auto *credentials = new QWidget(m_pages);
    auto *col = new QVBoxLayout(credentials);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    m_cardSlot = new QVBoxLayout;
    col->addLayout(m_cardSlot);
    auto *section = new QLabel(tr("Account credentials"), credentials);
    section->setProperty("role", "heading");
    auto *hint = new QLabel(tr("Enter your trading account credentials provided by your broker."), credentials);
    hint->setProperty("role", "muted");
    hint->setWordWrap(true);
    col->addSpacing(6);
    col->addWidget(section);
    col->addWidget(hint);

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setVerticalSpacing(10);
    m_server = new QLineEdit(credentials);
    m_server->setReadOnly(true);
    m_server->setEnabled(false); // shown dimmed; it follows the selected broker
    m_server->setAccessibleName(tr("Server"));
    m_login = new QLineEdit(credentials);
    m_login->setPlaceholderText(tr("Enter your login ID"));
    // Accepts up to 18 digits, which keeps any accepted text inside qlonglong range for toLongLong
    // in submit. An empty text also matches, so the field can be cleared.
    m_login->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,18}")), m_login));
    m_login->setInputMethodHints(Qt::ImhDigitsOnly);
    m_login->setAccessibleName(tr("Login"));
    m_password = new QLineEdit(credentials);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setAccessibleName(tr("Password"));
    m_eye = new QToolButton(credentials);
    m_eye->setCheckable(true);
    m_eye->setText(QStringLiteral("👁"));
    m_eye->setAccessibleName(tr("Show password"));
    m_eye->setToolTip(tr("Show password"));
    m_eye->setFocusPolicy(Qt::TabFocus);
    auto *passwordRow = new QHBoxLayout;
    passwordRow->setSpacing(4);
    passwordRow->addWidget(m_password, 1);
    passwordRow->addWidget(m_eye);
    form->addRow(tr("Server"), m_server);
    form->addRow(tr("Login"), m_login);
    form->addRow(tr("Password"), passwordRow);
    col->addLayout(form);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancelButton = new QPushButton(tr("Cancel"), credentials);
    m_submit = new QPushButton(tr("Connect account"), credentials);
    m_submit->setProperty("variant", "primary");
    m_submit->setDefault(true);
    // Stays hidden until the auth store reports loading; updateSubmit shows and hides it together
    // with enabling the button.
    m_spinner = new Spinner(16, credentials);
    m_spinner->hide();
    buttons->addWidget(cancelButton);
    buttons->addWidget(m_spinner);
    buttons->addWidget(m_submit);
    col->addLayout(buttons);
    col->addStretch();
    m_pages->addWidget(credentials);
    layout->addWidget(m_pages, 1);

    // The read-only, disabled server field is left out of the chain, so tabbing runs from login
    // through password, eye, Cancel and Connect.
    setTabOrder(m_login, m_password);
    setTabOrder(m_password, m_eye);
    setTabOrder(m_eye, cancelButton);
    setTabOrder(cancelButton, m_submit);

    // The empty object makes choose clear the store's broker when logged out, or empty m_choice
    // when logged in; either way showBroker lands on the search page.
    connect(m_back, &QToolButton::clicked, this, [this] { choose({}); });
    connect(m_search, &BrokerSearch::brokerSelected, this, &LoginForm::choose);
    connect(cancelButton, &QPushButton::clicked, this, &LoginForm::cancel);
    connect(m_submit, &QPushButton::clicked, this, &LoginForm::submit);
    connect(m_login, &QLineEdit::returnPressed, this, &LoginForm::submit);
    connect(m_password, &QLineEdit::returnPressed, this, &LoginForm::submit);
    connect(m_eye, &QToolButton::toggled, this, [this](bool shown) {
        m_password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        m_eye->setAccessibleName(shown ? tr("Hide password") : tr("Show password"));
        m_eye->setToolTip(m_eye->accessibleName());
    });
    // Any edit re-evaluates the button; the server field changes only through showBroker's setText
    // or clear.
    for (QLineEdit *field : {m_server, m_login, m_password})
        connect(field, &QLineEdit::textChanged, this, &LoginForm::updateSubmit);
    // Logged in, the form keeps its own m_choice and ignores the store. Logged out, it mirrors the
    // store's selected broker, reacting to the selectedBroker field or to an empty field name;
    // other named fields are skipped.
    connect(&m_brokers, &Store::changed, this, [this](const QString &field) {
        if (m_auth.isAuthed() || (!field.isEmpty() && field != QLatin1String("selectedBroker")))
            return;
        m_choice = m_brokers.hasSelectedBroker() ? m_brokers.selectedBroker() : QJsonObject();
        showBroker();
    });
    // Only the loading flag, or a change with no field name, can alter the button's enabled state
    // and the spinner.
    connect(&m_auth, &Store::changed, this, [this](const QString &field) {
        if (field.isEmpty() || field == QLatin1String("loading"))
            updateSubmit();
    });
    if (m_brokers.hasSelectedBroker())
        m_choice = m_brokers.selectedBroker();
    // After the server ended the session, the same account is offered again.
    if (!m_auth.isAuthed())
        m_login->setText(m_auth.preselectedLogin());
    showBroker();
}

// Logged out, the store is the single source: its changed handler sets m_choice and calls
// showBroker, so this path does neither itself. Logged in, the pick stays in this form only.
void LoginForm::choose(const QJsonObject &broker)
{
    if (!m_auth.isAuthed()) {
        broker.isEmpty() ? m_brokers.clearBroker() : m_brokers.setBroker(broker); // the store's change shows it
        return;
    }
    m_choice = withoutSecrets(broker);
    showBroker();
}

// The previous card is deleted before a new one is made, so m_cardSlot holds at most one
// DetailBroker; deleting a null pointer is a no-op on the first call. Clearing the server field on
// the search page leaves the form incomplete, so the final updateSubmit disables the button.
void LoginForm::showBroker()
{
    const bool selected = !m_choice.isEmpty();
    m_back->setVisible(selected);
    m_pages->setCurrentIndex(selected ? 1 : 0);
    delete m_card;
    m_card = nullptr;
    if (selected) {
        const QJsonObject &broker = m_choice;
        m_card = new DetailBroker(m_ctx, broker, false, this);
        m_cardSlot->addWidget(m_card);
        m_card->show();
        m_server->setText(broker.value(QStringLiteral("server")).toString());
        m_login->setFocus();
    } else {
        m_server->clear();
    }
    updateSubmit();
}

// The login text is not trimmed because the validator admits only digits. Server and password are
// trimmed, so a password of three spaces keeps the button disabled.
void LoginForm::updateSubmit()
{
    const bool loading = m_auth.loading();
    const bool complete = !m_server->text().trimmed().isEmpty() && !m_login->text().isEmpty() &&
                          !m_password->text().trimmed().isEmpty();
    m_submit->setEnabled(complete && !loading);
    m_spinner->setVisible(loading);
}

// The early return also covers Enter pressed in the login or password field, since returnPressed
// calls submit directly and would otherwise bypass the disabled button.
void LoginForm::submit()
{
    if (!m_submit->isEnabled())
        return;
    // In a logged-in window a login is an account switch.
    if (!SessionGate::allows(m_ctx, m_auth.isAuthed() ? SessionGate::Action::Switch : SessionGate::Action::Login))
        return;
    auto &toasts = m_ctx.notifications();
    bool numeric = false;
    // The validator lets through texts such as "0" or "000", so login <= 0 rejects them here. The
    // password length check counts untrimmed text: "abc12" has 5 characters and is refused with a
    // toast.
    const qlonglong login = m_login->text().toLongLong(&numeric);
    if (!numeric || login <= 0 || m_password->text().size() < 6) {
        toasts.toastError(tr("Invalid form data"));
        return;
    }
    // The broker is copied now, so the coroutine logs in to the broker chosen at submit time even
    // if m_choice changes while the login is pending.
    const QJsonObject broker = m_choice;
    const QString server = broker.value(QStringLiteral("server")).toString();
    if (server.trimmed().isEmpty()) {
        toasts.toastError(tr("Broker server is required"));
        return;
    }
    const QJsonObject credentials{{QStringLiteral("server"), server},
                                  {QStringLiteral("login"), double(login)},
                                  {QStringLiteral("password"), m_password->text()},
                                  {QStringLiteral("meta"), m_deviceInfo}};
    // The coroutine lambda captures nothing; its arguments are copied into the coroutine frame,
    // and the QPointer lets it notice that the form was destroyed while the login was awaited.
    QPointer<LoginForm> self(this);
    AppContext &ctx = m_ctx;
    spawn(
        [](AppContext &c, AuthStore &auth, QJsonObject creds, QJsonObject b, QPointer<LoginForm> form) -> QCoro::Task<> {
            const std::optional<QJsonObject> target = b;
            // If login throws, the lines after it are skipped: no AccountConnected is published,
            // the password stays, and the error handler below reports the failure instead.
            co_await auth.login(creds, target);
            c.bus().publish(AccountConnected{auth.currentAccount(), b.value(QString::fromLatin1("uuid")).toString()});
            // The form may have been deleted during the await; only a live form clears its
            // password and announces the login.
            if (form) {
                form->m_password->clear();
                Q_EMIT form->loggedIn();
            }
        }(ctx, m_auth, credentials, broker, self),
        [&ctx](const std::exception &e) {
            if (const auto *request = dynamic_cast<const RequestError *>(&e); request && request->body())
                ctx.notifications().toastErrorsCallback(*request->body());
            else
                ctx.notifications().toastErrorsCallback(QString::fromUtf8(e.what()));
        });
}

} // namespace qb
