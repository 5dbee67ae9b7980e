/*
 * Implements the demo account form as a stack of four pages: loading (0), error (1), form (2) and
 * created (3). loadGroups fetches the demo trading groups through TradingGroupStore, fills the
 * group combo and shows the form page, or shows the error page on failure. submit checks
 * ruleFailures against model() and sends the body through AccountStore. showCreated then clears
 * the form and records the new login with the selected broker in BrokerStore, and logInNow finds
 * that entry again and switches to it once SessionGate allows. Each coroutine holds the form
 * through a QPointer because the widget may be destroyed while a request is pending.
 */
#include "DemoForm.h"

#include "AccountStores.h"
#include "AccountSwitch.h"

#include <client/api/RequestError.h>
#include <client/app/AppContext.h>
#include <client/app/NotificationService.h>
#include <client/app/Spinner.h>
#include <client/app/Tasks.h>
#include <client/records/RecordReaders.h>
#include <client/session/AuthStore.h>
#include <client/session/BrokerStore.h>
#include <client/session/SessionGate.h>

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcDemo, "qb.demo")

namespace qb {

namespace {

// Each value is stored as item data and shown as "1:N", so 100 shows as "1:100"; the default is
// found by data, never by position.
constexpr int kLeverages[] = {10, 25, 50, 100, 200, 300, 400, 500};

bool isEmail(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)"));
    return pattern.match(text).hasMatch();
}

/// The reveal toggle's icon, drawn from a glyph so it follows no icon theme.
QIcon glyphIcon(const QString &glyph, const QColor &color)
{
    // Transparent fill, so only the glyph shows on the field; the 22 px glyph is centred in the 32
    // px square.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    QFont f = p.font();
    f.setPixelSize(22);
    p.setFont(f);
    p.setPen(color);
    p.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setProperty("role", "heading");
    // The top margin of 10 separates each section from the one above it.
    l->setContentsMargins(0, 10, 0, 2);
    return l;
}

} // namespace

// Several widgets are created with this form as parent and later reparented into their page. The
// pages must be added in the order loading, error, form, created, because page(), loadGroups,
// showCreated and the "another" button all address them by index.
DemoForm::DemoForm(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_pages(new QStackedWidget(this))
    , m_loadError(new QLabel(this))
    , m_retry(new QPushButton(tr("Retry"), this))
    , m_leverage(new QComboBox(this))
    , m_deposit(new QDoubleSpinBox(this))
    , m_group(new QComboBox(this))
    , m_groupSection(new QWidget(this))
    , m_submit(new QPushButton(tr("Create Demo Account"), this))
    , m_createdText(new QLabel(this))
    , m_loginNow(new QPushButton(tr("Log in now"), this))
    , m_another(new QPushButton(tr("Open another demo account"), this))
{
    setObjectName(QStringLiteral("DemoForm"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_pages);

    // Loading.
    auto *loading = new QWidget(m_pages);
    auto *loadingCol = new QVBoxLayout(loading);
    loadingCol->addStretch();
    auto *spinner = new Spinner(24, loading);
    spinner->setAccessibleName(tr("Loading form data"));
    loadingCol->addWidget(spinner, 0, Qt::AlignHCenter);
    auto *loadingText = new QLabel(tr("Loading form data..."), loading);
    loadingText->setProperty("role", "muted");
    loadingText->setAlignment(Qt::AlignCenter);
    loadingCol->addWidget(loadingText);
    loadingCol->addStretch();
    // Page 0: shown while the groups load.
    m_pages->addWidget(loading);

    // The groups could not be loaded: why, and a way to try again.
    auto *failed = new QWidget(m_pages);
    auto *failedCol = new QVBoxLayout(failed);
    failedCol->addStretch();
    auto *failedTitle = new QLabel(tr("❌ The demo trading groups could not be loaded"), failed);
    failedTitle->setProperty("role", "heading");
    failedTitle->setAlignment(Qt::AlignCenter);
    // Reparented from this form into the error page, so the page owns and shows them.
    m_loadError->setParent(failed);
    m_loadError->setProperty("role", "muted");
    m_loadError->setAlignment(Qt::AlignCenter);
    m_loadError->setWordWrap(true);
    m_retry->setParent(failed);
    m_retry->setProperty("variant", "primary");
    // Retry reruns the whole load, which first switches back to the loading page.
    connect(m_retry, &QPushButton::clicked, this, &DemoForm::loadGroups);
    failedCol->addWidget(failedTitle);
    failedCol->addWidget(m_loadError);
    failedCol->addWidget(m_retry, 0, Qt::AlignHCenter);
    failedCol->addStretch();
    // Page 1: the load error.
    m_pages->addWidget(failed);

    // The form.
    auto *scroll = new QScrollArea(m_pages);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // the form follows the width
    auto *form = new QWidget(scroll);
    form->setObjectName(QStringLiteral("ScrollContent")); // the theme's surface shows through
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 8, 0);
    col->setSpacing(4);
    auto *heading = new QLabel(tr("Create Demo Account"), form);
    heading->setProperty("role", "title");
    col->addWidget(heading);
    auto *lead = new QLabel(tr(" Fill in the details below to create your demo trading account "), form);
    lead->setProperty("role", "muted");
    lead->setWordWrap(true);
    col->addWidget(lead);

    // Each section is a heading followed by its own grid, appended to the form column.
    const auto grid = [&](const QString &title) {
        col->addWidget(sectionTitle(title, form));
        auto *g = new QGridLayout;
        g->setHorizontalSpacing(12);
        g->setVerticalSpacing(2);
        col->addLayout(g);
        return g;
    };
    // Label and input share a column, label above: row r uses grid rows 2r and 2r+1, so the phone
    // at row 1, column 1 has its label in grid row 2 and its input in grid row 3. The label text
    // also becomes the input's accessible name.
    const auto labelled = [form](QGridLayout *g, int row, int column, const QString &text, QWidget *input) {
        auto *label = new QLabel(text, form);
        label->setProperty("role", "muted");
        label->setBuddy(input);
        input->setAccessibleName(text);
        g->addWidget(label, row * 2, column);
        g->addWidget(input, row * 2 + 1, column);
    };
    // Registering the edit under its Field is what lets field(), model() and clearForm reach it
    // later.
    const auto line = [&](Field f, const QString &placeholder) {
        auto *edit = new QLineEdit(form);
        edit->setPlaceholderText(placeholder);
        m_fields.insert(f, edit);
        return edit;
    };

    QGridLayout *personal = grid(tr(" Personal Information "));
    labelled(personal, 0, 0, tr("First Name"), line(Field::FirstName, tr("First Name")));
    labelled(personal, 0, 1, tr("Last Name"), line(Field::LastName, tr("Last Name")));
    QLineEdit *email = line(Field::Email, QStringLiteral("name@example.com"));
    email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    labelled(personal, 1, 0, tr("Email Address"), email);
    QLineEdit *phone = line(Field::Phone, QStringLiteral("+1 555 0100"));
    phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    labelled(personal, 1, 1, tr("Phone Number"), phone);

    QGridLayout *trading = grid(tr(" Trading Configuration "));
    m_deposit->setParent(form);
    // Accepts 0 up to 1e9 with two decimals; 10000 is the default, and clearForm restores the same
    // value.
    m_deposit->setRange(0, 1e9);
    m_deposit->setDecimals(2);
    m_deposit->setPrefix(QStringLiteral("$ "));
    m_deposit->setGroupSeparatorShown(true);
    // A fixed US English locale keeps the display as "$ 10,000.00" whatever the system locale is.
    m_deposit->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    m_deposit->setValue(10000);
    m_deposit->setAlignment(Qt::AlignRight);
    labelled(trading, 0, 0, tr("Initial Deposit"), m_deposit);
    m_leverage->setParent(form);
    m_leverage->setPlaceholderText(tr("Select leverage"));
    for (int l : kLeverages)
        m_leverage->addItem(QStringLiteral("1:%1").arg(l), l);
    m_leverage->setCurrentIndex(m_leverage->findData(100));
    labelled(trading, 0, 1, tr("Leverage"), m_leverage);

    QGridLayout *security = grid(tr(" Security "));
    // Both passwords are built alike; the master password goes in column 0 and the investor
    // password in column 1.
    for (auto [f, title] : {std::pair{Field::MasterPassword, tr("Master Password")},
                            std::pair{Field::InvestorPassword, tr("Investor Password")}}) {
        QLineEdit *secret = line(f, title);
        secret->setEchoMode(QLineEdit::Password);
        // Reveal toggle inside the field.
        QAction *reveal = secret->addAction(glyphIcon(QStringLiteral("👁"), palette().color(QPalette::Text)), QLineEdit::TrailingPosition);
        reveal->setText(tr("Show password"));
        reveal->setToolTip(tr("Show password"));
        reveal->setCheckable(true);
        // The action is checkable, so its checked state says which echo mode is in force, and the
        // tooltip follows it.
        connect(reveal, &QAction::toggled, secret, [secret, reveal](bool on) {
            secret->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
            reveal->setToolTip(on ? tr("Hide password") : tr("Show password"));
        });
        labelled(security, 0, f == Field::MasterPassword ? 0 : 1, title, secret);
    }

    // The group section is a widget of its own so that loadGroups can hide it whole when the
    // server lists no groups.
    m_groupSection->setParent(form);
    auto *groupCol = new QVBoxLayout(m_groupSection);
    groupCol->setContentsMargins(0, 0, 0, 0);
    groupCol->setSpacing(2);
    groupCol->addWidget(sectionTitle(tr(" Account Type "), m_groupSection));
    auto *groupLabel = new QLabel(tr("Trading Group"), m_groupSection);
    groupLabel->setProperty("role", "muted");
    groupLabel->setBuddy(m_group);
    m_group->setParent(m_groupSection);
    // The placeholder shows while no index is chosen; model() then sends a null group_id, which
    // ruleFailures reports.
    m_group->setPlaceholderText(tr("Select a group"));
    m_group->setAccessibleName(tr("Trading Group"));
    groupCol->addWidget(groupLabel);
    groupCol->addWidget(m_group);
    col->addWidget(m_groupSection);

    m_submit->setParent(form);
    m_submit->setProperty("variant", "primary");
    m_submit->setDefault(true);
    connect(m_submit, &QPushButton::clicked, this, &DemoForm::submit);
    col->addSpacing(12);
    col->addWidget(m_submit);
    col->addStretch();
    scroll->setWidget(form);
    // Page 2: the form itself, inside the scroll area.
    m_pages->addWidget(scroll);

    // The account just created: its login, and the way in.
    auto *created = new QWidget(m_pages);
    auto *createdCol = new QVBoxLayout(created);
    createdCol->addStretch();
    auto *createdTitle = new QLabel(tr("✅ Account created successfully"), created);
    createdTitle->setProperty("role", "title");
    createdTitle->setAlignment(Qt::AlignCenter);
    m_createdText->setParent(created);
    m_createdText->setObjectName(QStringLiteral("DemoCreatedLogin"));
    m_createdText->setProperty("role", "title"); // the number the trader needs, read at a glance
    m_createdText->setProperty("mono", true);
    // Plain text so the login is shown literally; it is selectable so it can be copied.
    m_createdText->setTextFormat(Qt::PlainText);
    m_createdText->setAlignment(Qt::AlignCenter);
    m_createdText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto *createdHint = new QLabel(tr("Log in with this number and the master password you chose. "
                                      "The account is in your accounts list."), created);
    createdHint->setProperty("role", "muted");
    createdHint->setAlignment(Qt::AlignCenter);
    createdHint->setWordWrap(true);
    auto *createdButtons = new QHBoxLayout;
    m_loginNow->setParent(created);
    m_loginNow->setProperty("variant", "primary");
    m_another->setParent(created);
    createdButtons->addStretch();
    createdButtons->addWidget(m_loginNow);
    createdButtons->addWidget(m_another);
    createdButtons->addStretch();
    createdCol->addWidget(createdTitle);
    createdCol->addWidget(m_createdText);
    createdCol->addWidget(createdHint);
    createdCol->addSpacing(8);
    createdCol->addLayout(createdButtons);
    createdCol->addStretch();
    // Page 3: the created account.
    m_pages->addWidget(created);
    connect(m_loginNow, &QPushButton::clicked, this, &DemoForm::logInNow);
    // Only returns to the form page, which showCreated has already cleared.
    connect(m_another, &QPushButton::clicked, this, [this] { m_pages->setCurrentIndex(2); });

    // The groups are requested as soon as the form exists, so the loading page shows first.
    loadGroups();
}

QLineEdit *DemoForm::field(Field f) const
{
    // Gives nullptr for a Field with no registered edit; the constructor registers all six.
    return m_fields.value(f);
}

QString DemoForm::page() const
{
    // The names follow the order in which the constructor adds the pages.
    static const char *names[] = {"loading", "error", "form", "created"};
    return QString::fromLatin1(names[m_pages->currentIndex()]);
}

bool DemoForm::groupSectionShown() const
{
    // isHidden rather than isVisible, so the answer does not depend on whether the form itself is
    // on screen.
    return !m_groupSection->isHidden();
}

void DemoForm::loadGroups()
{
    m_pages->setCurrentIndex(0);
    const QPointer<DemoForm> self(this);
    spawn([](AppContext &c, QPointer<DemoForm> form) -> QCoro::Task<> {
        QCoro::Task<QJsonValue> loading = c.store<TradingGroupStore>().getDemosTradingGroups();
        // The awaited value is discarded; the groups are read back from the store once the fetch
        // completes.
        co_await std::move(loading);
        // The form may have been destroyed during the fetch; in that case there is nothing to
        // fill.
        if (!form)
            co_return;
        const QJsonArray groups = c.store<TradingGroupStore>().tradingGroups();
        form->m_group->clear();
        for (const QJsonValue &g : groups)
            form->m_group->addItem(g.toObject().value(QStringLiteral("name")).toString(), g.toObject().value(QStringLiteral("id")).toInt());
        // No group is preselected, so the trader must choose one.
        form->m_group->setCurrentIndex(-1);
        // With no groups the section is hidden, group_id stays null, and ruleFailures keeps
        // reporting "Group is required".
        form->m_groupSection->setVisible(!groups.isEmpty());
        form->m_pages->setCurrentIndex(2);
    }(m_ctx, self),
          [self](const std::exception &e) {
              // The error is logged even after the form is gone; the error page is filled only
              // while it still exists.
              qCWarning(lcDemo).noquote() << "❌ Error loading demo trading groups:" << e.what();
              if (!self)
                  return;
              self->m_loadError->setText(QString::fromUtf8(e.what()));
              self->m_pages->setCurrentIndex(1);
          });
}

QJsonObject DemoForm::model() const
{
    // An index of -1 gives an invalid variant, which becomes a JSON null group_id below.
    const QVariant group = m_group->currentIndex() >= 0 ? m_group->currentData() : QVariant();
    // The name, email and phone fields are trimmed; the passwords are sent exactly as typed. With
    // no leverage item selected, the invalid data converts to 0.
    return {{QStringLiteral("first_name"), field(Field::FirstName)->text().trimmed()},
            {QStringLiteral("last_name"), field(Field::LastName)->text().trimmed()},
            {QStringLiteral("email"), field(Field::Email)->text().trimmed()},
            {QStringLiteral("phone"), field(Field::Phone)->text().trimmed()},
            {QStringLiteral("state"), QStringLiteral("active")},
            {QStringLiteral("leverage"), m_leverage->currentData().toInt()},
            {QStringLiteral("balance"), m_deposit->value()},
            {QStringLiteral("group_id"), group.isValid() ? QJsonValue(group.toInt()) : QJsonValue()},
            {QStringLiteral("master_password"), field(Field::MasterPassword)->text()},
            {QStringLiteral("investor_password"), field(Field::InvestorPassword)->text()},
            {QStringLiteral("country_id"), kCountryId}};
}

QStringList DemoForm::ruleFailures() const
{
    const QJsonObject m = model();
    QStringList failures;
    if (m.value(QStringLiteral("first_name")).toString().isEmpty())
        failures << tr("First name is required");
    if (m.value(QStringLiteral("last_name")).toString().isEmpty())
        failures << tr("Last name is required");
    const QString email = m.value(QStringLiteral("email")).toString();
    // Email is optional: it is checked only when something was typed.
    if (!email.isEmpty() && !isEmail(email))
        failures << tr("Invalid email");
    // Counts characters after no trimming, so "abc12" (5) fails and "abc123" (6) passes.
    if (m.value(QStringLiteral("master_password")).toString().size() < 6)
        failures << tr("Master password must be at least 6 characters");
    if (m.value(QStringLiteral("investor_password")).toString().size() < 6)
        failures << tr("Investor password must be at least 6 characters");
    // QJsonValue keeps every number as a double, so any chosen group id passes and a null fails.
    if (!m.value(QStringLiteral("group_id")).isDouble())
        failures << tr("Group is required");
    return failures;
}

void DemoForm::submit()
{
    // One generic toast is shown; the individual rule messages are not displayed here.
    if (!ruleFailures().isEmpty()) {
        m_ctx.notifications().toastError(tr("Invalid form"));
        return;
    }
    // The button stays disabled until the request finishes, and both the success and the error
    // paths enable it again.
    m_submit->setEnabled(false);
    const QPointer<DemoForm> self(this);
    AppContext &ctx = m_ctx;
    // model() is evaluated now and passed by value into the coroutine, so the body survives the
    // suspension.
    spawn([](AppContext &c, QPointer<DemoForm> form, QJsonObject body) -> QCoro::Task<> {
        QCoro::Task<QJsonValue> creating = c.store<AccountStore>().createAccountDemo(body);
        const QJsonValue account = co_await std::move(creating);
        // The success toast appears even if the form was destroyed meanwhile.
        c.notifications().toastSuccess(tr("Account created successfully"));
        if (form) {
            form->m_submit->setEnabled(true);
            // The master password comes from the sent body, because clearForm in showCreated
            // empties the field.
            form->showCreated(account, body.value(QStringLiteral("master_password")).toString());
        }
    }(ctx, self, model()),
          [&ctx, self](const std::exception &e) {
              // The server's field errors, one per line, when it sent them.
              const auto *request = dynamic_cast<const RequestError *>(&e);
              // Falls back to the exception text when the error is not a RequestError, carries no
              // body, or toastErrorsCallback does not accept the body.
              if (!request || !request->body() || !ctx.notifications().toastErrorsCallback(*request->body()))
                  ctx.notifications().toastError(QString::fromUtf8(e.what()));
              if (self)
                  self->m_submit->setEnabled(true);
          });
}

void DemoForm::showCreated(const QJsonValue &account, const QString &masterPassword)
{
    // Cleared first, so the typed passwords do not stay in the form even when the login turns out
    // to be missing.
    clearForm();
    const LoggedUser created = readLoggedUser(account);
    m_createdLogin = created.login;
    // Reset so that a broker uuid from an earlier creation cannot feed logInNow.
    m_createdBroker.clear();
    // Without a login the form page stays in view, already emptied.
    if (m_createdLogin.isEmpty()) {
        qCWarning(lcDemo).noquote() << "⚠️ The created demo account came back without a login";
        return;
    }
    // Listed with the other accounts at this broker; its password goes where theirs are kept.
    auto &brokers = m_ctx.store<BrokerStore>();
    const QJsonObject broker = brokers.selectedBroker();
    // With no broker selected the account is not stored, "Log in now" is hidden below, and focus
    // goes to "another".
    if (!broker.isEmpty()) {
        brokers.addOrUpdateActiveBroker(broker, m_createdLogin, masterPassword, QString(), created);
        m_createdBroker = broker.value(QStringLiteral("uuid")).toString();
    }
    m_createdText->setText(tr("Login: ") + m_createdLogin);
    m_createdText->setAccessibleName(m_createdText->text());
    m_loginNow->setVisible(!m_createdBroker.isEmpty());
    m_pages->setCurrentIndex(3);
    (m_createdBroker.isEmpty() ? m_another : m_loginNow)->setFocus();
}

void DemoForm::clearForm()
{
    for (QLineEdit *edit : std::as_const(m_fields))
        edit->clear();
    // The same defaults the constructor sets: leverage 100, a deposit of 10000 and no group.
    m_leverage->setCurrentIndex(m_leverage->findData(100));
    m_deposit->setValue(10000);
    m_group->setCurrentIndex(-1);
}

void DemoForm::logInNow()
{
    QJsonObject entry;
    // Matches on both the broker uuid and the login; if several entries match, the last one wins.
    for (const auto &e : m_ctx.store<BrokerStore>().activeBrokers())
        if (e.toObject().value(QStringLiteral("uuid")).toString() == m_createdBroker
            && e.toObject().value(QStringLiteral("login")).toString() == m_createdLogin)
            entry = e.toObject();
    if (entry.isEmpty()) {
        m_ctx.notifications().toastError(tr("The account is no longer in your accounts list"));
        return;
    }
    const bool authed = m_ctx.store<AuthStore>().isAuthed();
    // The gate is asked for Switch when a session is active and for Login otherwise; a refusal
    // ends the call quietly.
    if (!SessionGate::allows(m_ctx, authed ? SessionGate::Action::Switch : SessionGate::Action::Login))
        return;
    switchToAccount(m_ctx, entry);
}

} // namespace qb
