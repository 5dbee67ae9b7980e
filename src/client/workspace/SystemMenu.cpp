/*
 * Builds the side menu: a two-column tree whose first branch lists accounts grouped under their
 * broker, whose top-level items open panels with their shortcut hints, and below it a language
 * button and a Logout button. The tree is cleared and rebuilt from the broker and auth stores
 * whenever either changes or an account connects, so items are never edited in place and an item
 * pointer lasts only until the next rebuild. Each item keeps its kind and payload in item data
 * roles: select reads them to switch accounts or publish a panel-open event, and contextMenuFor
 * reads them to offer connect and remove actions. Broker logos are fetched once per address and
 * set on the matching items when they arrive.
 */
#include "SystemMenu.h"

#include <client/records/TradingEvents.h>
#include <client/app/AppEvents.h>
#include <client/app/ModalWindows.h>

#include "Shortcuts.h"
#include "WidgetRegistry.h"

#include <client/accounts/AccountSwitch.h>
#include <client/api/ApiRequest.h>
#include <client/api/HttpTransport.h>
#include <client/app/AppContext.h>
#include <client/app/Language.h>
#include <client/app/NotificationService.h>
#include <client/app/SettingsStore.h>
#include <client/app/Tasks.h>
#include <client/app/ThemeStore.h>
#include <client/session/AuthStore.h>
#include <client/session/BrokerStore.h>
#include <client/session/DetailBroker.h>
#include <client/session/SessionGate.h>
#include <client/realtime/TradingStream.h>

#include <QActionGroup>
#include <QHeaderView>
#include <QLocale>
#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTranslator>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcMenu, "qb.menu")

namespace qb {
namespace {

// Item data roles on column 0: the node kind ("accounts", "broker", "account" or "widget"), its
// payload (the account entry as JSON or the widget id), and the logo address that loadLogo uses to
// find the items needing the fetched image.
constexpr int kKindRole = Qt::UserRole;
constexpr int kPayloadRole = Qt::UserRole + 1;
constexpr int kLogoRole = Qt::UserRole + 2;
// Edge in pixels used both for the tree's icon size and for the rounded logos, so they fit the row
// without scaling.
constexpr int kImageSize = 18;

// A top-level panel item: its label is only marked for translation here and is translated by
// rebuild, and its widget id serves both as the payload and as the key for the shortcut hint.
struct Entry
{
    const char *key;
    const char *label;
    const char *widget;
};

// Each entry's key hint comes from the shortcut table, so it names the keys that open it.
constexpr Entry kEntries[] = {
    {"symbol-book", QT_TRANSLATE_NOOP("qb::SystemMenu", "Symbol Book"), "symbolBook"},
    {"trade", QT_TRANSLATE_NOOP("qb::SystemMenu", "Trade Terminal"), "trade"},
    {"positions", QT_TRANSLATE_NOOP("qb::SystemMenu", "Trade Positions"), "positions"},
    {"orders", QT_TRANSLATE_NOOP("qb::SystemMenu", "Trade Orders"), "orders"},
    {"historical", QT_TRANSLATE_NOOP("qb::SystemMenu", "Trade History"), "historical"},
};

// Marked but not translated here, so chooseLanguage can look the same source text up in the chosen
// language's catalogue as well as the current one.
constexpr auto kNextStartNote = QT_TRANSLATE_NOOP("qb::SystemMenu", "The new language applies from the next start.");

/// The menu's tree, telling selections the user makes with the mouse or keys from those
/// assistive technology makes through an item's action.
class MenuTree final : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;
    // True while one of the tree's own mouse or key handlers is running; the menu then ignores the
    // selection change, because itemClicked or itemActivated already delivers that selection to
    // select.
    [[nodiscard]] bool inUserInput() const { return m_userInput > 0; }

protected:
    void mousePressEvent(QMouseEvent *event) override { guarded([&] { QTreeWidget::mousePressEvent(event); }); }
    void mouseReleaseEvent(QMouseEvent *event) override { guarded([&] { QTreeWidget::mouseReleaseEvent(event); }); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { guarded([&] { QTreeWidget::mouseDoubleClickEvent(event); }); }
    void mouseMoveEvent(QMouseEvent *event) override { guarded([&] { QTreeWidget::mouseMoveEvent(event); }); }
    void keyPressEvent(QKeyEvent *event) override { guarded([&] { QTreeWidget::keyPressEvent(event); }); }

private:
    // A counter rather than a flag, so a handler that runs inside another leaves it raised until
    // the outermost one returns.
    template<class F>
    void guarded(F &&handle)
    {
        ++m_userInput;
        handle();
        --m_userInput;
    }
    int m_userInput = 0;
};

} // namespace

// A count of 3 gives "Cuentas (3)"; zero gives the label with no parentheses.
QString accountsRootLabel(int count)
{
    return count > 0 ? SystemMenu::tr("Cuentas (%1)").arg(count) : SystemMenu::tr("Cuentas") + QLatin1Char(' ');
}

// The login is read through toVariant so a numeric login also becomes text, e.g. 5001001 gives
// "5001001". The balance is added only when it is a JSON number and is formatted with US English
// grouping and two decimals whatever the UI locale, e.g. 25000 gives "25,000.00", then the
// currency when the entry has one.
QString accountNodeLabel(const QJsonObject &entry)
{
    QStringList parts{entry.value(QStringLiteral("login")).toVariant().toString()};
    if (const QString type = entry.value(QStringLiteral("accountType")).toString(); !type.isEmpty())
        parts << type;
    if (const QJsonValue balance = entry.value(QStringLiteral("accountBalance")); balance.isDouble()) {
        const QString money = QLocale(QLocale::English, QLocale::UnitedStates).toString(balance.toDouble(), 'f', 2);
        const QString currency = entry.value(QStringLiteral("accountCurrency")).toString();
        parts << (currency.isEmpty() ? money : money + QLatin1Char(' ') + currency);
    }
    return parts.join(QStringLiteral(" · "));
}

// Brokers are grouped by uuid with a linear search, so they keep the order of their first entry
// and each entry becomes its own child. An account is marked connected only when its uuid is the
// selected broker's, its login is the logged-in user's, the session token is not empty and the
// entry's stored token equals it.
QList<AccountNode> buildAccountNodes(const QJsonArray &activeBrokers, const QString &selectedUuid,
                                     const QString &loggedLogin, const QString &token)
{
    QList<AccountNode> brokers;
    for (const auto &value : activeBrokers) {
        const QJsonObject entry = value.toObject();
        const QString uuid = entry.value(QStringLiteral("uuid")).toString();
        const QString login = entry.value(QStringLiteral("login")).toString();
        auto it = std::find_if(brokers.begin(), brokers.end(), [&](const AccountNode &b) { return b.key == QStringLiteral("broker-") + uuid; });
        if (it == brokers.end()) {
            brokers.append(AccountNode{QStringLiteral("broker-") + uuid, entry.value(QStringLiteral("name")).toString(),
                                       entry.value(QStringLiteral("logo")).toString(), {}, {}});
            // Taken again after the append, because appending may reallocate the list and leave
            // the end iterator from find_if pointing nowhere.
            it = brokers.end() - 1;
        }
        // A copy, so the isConnected flag goes into the node's data and the input array stays
        // untouched.
        QJsonObject data = entry;
        data.insert(QStringLiteral("isConnected"), uuid == selectedUuid && login == loggedLogin && !token.isEmpty() &&
                                                       entry.value(QStringLiteral("token")).toString() == token);
        it->children.append(AccountNode{QStringLiteral("account-%1-%2").arg(uuid, login),
                                        accountNodeLabel(entry), {},
                                        data, {}});
    }
    return brokers;
}

SystemMenu::SystemMenu(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_modals(new ModalWindows(ctx, this))
    , m_tree(new MenuTree(this))
{
    setObjectName(QStringLiteral("SystemMenu"));
    auto *col = new QVBoxLayout(this);
    // Column 1 shows the shortcut hints at their natural width while column 0 takes the rest of
    // the row.
    col->setContentsMargins(0, 20, 0, 20);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(2);
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_tree->setAccessibleName(tr("Menú del Sistema"));
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setIconSize(QSize(kImageSize, kImageSize));
    col->addWidget(m_tree, 1);
    col->addWidget(buildLanguageButton());
    auto *logoutButton = new QPushButton(tr("Logout"), this);
    logoutButton->setObjectName(QStringLiteral("SystemMenuLogout"));
    col->addWidget(logoutButton);

    // Clicks and activation both go to select, which toggles the item off when it is already the
    // selected one.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { select(item); });
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { select(item); });
    // A screen reader's "toggle" on an item only selects it: act as its click does.
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, [this] {
        // Ignores selection changes made by rebuild's clear, by the user's own input (already
        // handled through click or activation) and by select's own clearSelection, so select never
        // runs twice for one choice or re-enters itself.
        if (m_rebuilding || static_cast<MenuTree *>(m_tree)->inUserInput() || m_selecting)
            return;
        QTreeWidgetItem *item = m_tree->selectedItems().value(0);
        // Choosing the item that is already selected does nothing here, unlike a click, which
        // would deselect it.
        if (item && item != m_selected)
            select(item);
        else if (!item)
            m_selected = nullptr;
    });
    connect(logoutButton, &QPushButton::clicked, this, &SystemMenu::logout);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // A new menu is made on each request and deleted when it closes; a null menu means the item
    // under the pointer has no actions.
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (QMenu *menu = contextMenuFor(m_tree->itemAt(at))) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(m_tree->viewport()->mapToGlobal(at));
        }
    });
    // The changed signal's argument is ignored: any change to either store rebuilds the whole
    // tree.
    const auto watch = [this](const QString &) { rebuild(); };
    connect(&ctx.store<BrokerStore>(), &Store::changed, this, watch);
    connect(&ctx.store<AuthStore>(), &Store::changed, this, watch);
    // followBalance writes the live balance into the broker store rather than into the tree.
    connect(&TradingStream::use(ctx), &TradingStream::metricsChanged, this, &SystemMenu::followBalance);
    ctx.bus().subscribe<AccountConnected>(this, [this](const AccountConnected &) {
        qCInfo(lcMenu).noquote() << "🔄 Nueva cuenta conectada, recargando menú...";
        rebuild();
    });
    // Built once now, so the menu is filled before any store reports a change.
    rebuild();
}

ModalWindows &SystemMenu::modals() const
{
    return *m_modals;
}

void SystemMenu::rebuild()
{
    // Raised for the whole body, the early return included, so the selection signals that clear()
    // emits are ignored; the rollback restores the old value on exit.
    const QScopedValueRollback rebuilding(m_rebuilding, true);
    m_tree->clear();
    // clear() deleted the old items, so the remembered selection must be dropped with them.
    m_selected = nullptr;
    auto &auth = m_ctx.store<AuthStore>();
    // Signed out: the tree stays empty, without the panel entries too.
    if (!auth.isAuthed())
        return;
    auto &brokers = m_ctx.store<BrokerStore>();
    const QList<AccountNode> nodes =
        buildAccountNodes(brokers.activeBrokers(), brokers.selectedBroker().value(QStringLiteral("uuid")).toString(),
                          auth.loggedUser().login, auth.token());
    // Counts accounts, not brokers: two brokers with 2 and 1 accounts give "Cuentas (3)".
    int count = 0;
    for (const auto &b : nodes)
        count += int(b.children.size());
    auto *root = new QTreeWidgetItem(m_tree, {accountsRootLabel(count)});
    root->setData(0, kKindRole, QStringLiteral("accounts"));
    for (const AccountNode &broker : nodes) {
        auto *brokerItem = new QTreeWidgetItem(root, {broker.label});
        brokerItem->setData(0, kKindRole, QStringLiteral("broker"));
        brokerItem->setToolTip(0, broker.label);
        if (!broker.image.isEmpty())
            applyLogo(brokerItem, broker.image, broker.label);
        for (const AccountNode &account : broker.children) {
            auto *item = new QTreeWidgetItem(brokerItem, {account.label});
            item->setData(0, kKindRole, QStringLiteral("account"));
            item->setData(0, kPayloadRole, account.data);
            item->setToolTip(0, account.label);
            // Only the account that buildAccountNodes marked connected is shown bold in the
            // theme's success colour.
            if (account.data.value(QStringLiteral("isConnected")).toBool()) {
                QFont bold = item->font(0);
                bold.setBold(true);
                item->setFont(0, bold);
                item->setForeground(0, m_ctx.store<ThemeStore>().currentTheme().colors.success);
            }
        }
    }
    root->setExpanded(true);
    const Shortcuts &shortcuts = m_ctx.store<Shortcuts>();
    for (const Entry &e : kEntries) {
        // The hint goes into column 1 and also into the accessible description, so a screen reader
        // announces the keys; it is left unset when no shortcut opens the panel.
        const QString hint = shortcuts.hintFor(QString::fromLatin1(e.widget));
        auto *item = new QTreeWidgetItem(m_tree, {tr(e.label), hint});
        if (!hint.isEmpty())
            item->setData(0, Qt::AccessibleDescriptionRole, hint);
        item->setData(0, kKindRole, QStringLiteral("widget"));
        item->setData(0, kPayloadRole, QString::fromLatin1(e.widget));
    }
}

void SystemMenu::select(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // Held for the whole call, so the selection changes caused by clearSelection below are not
    // handled again by the selection-change handler.
    const QScopedValueRollback selecting(m_selecting, true);
    if (item == m_selected) { // clicking the selected node deselects it
        m_tree->clearSelection();
        m_selected = nullptr;
        return;
    }
    m_selected = item;
    const QString kind = item->data(0, kKindRole).toString();
    if (kind == QLatin1String("account")) {
        // When the session gate refuses a switch, the selection is cleared and nothing else
        // happens.
        if (!SessionGate::allows(m_ctx, SessionGate::Action::Switch)) {
            // Nothing switched: no account may look chosen.
            m_tree->clearSelection();
            m_selected = nullptr;
            return;
        }
        switchTo(item->data(0, kPayloadRole).toJsonObject());
    } else if (kind == QLatin1String("widget")) {
        // A widget id that findWidget does not know is ignored silently.
        if (const WidgetDefinition *w = findWidget(item->data(0, kPayloadRole).toString()))
            m_ctx.bus().publish(WidgetOpenFromMenu{w->id, true});
    }
}

void SystemMenu::switchTo(const QJsonObject &entry)
{
    switchToAccount(m_ctx, entry);
}

// Runs on every metrics change, only while signed in with metrics present. It looks for the active
// entry that passes the same test as isConnected (selected uuid, logged-in login, live token) and
// writes the stream's balance to the first match; nothing happens when none matches.
void SystemMenu::followBalance()
{
    const auto &stream = TradingStream::use(m_ctx);
    auto &auth = m_ctx.store<AuthStore>();
    if (!stream.hasMetrics() || !auth.isAuthed())
        return;
    auto &brokers = m_ctx.store<BrokerStore>();
    const QString uuid = brokers.selectedBroker().value(QStringLiteral("uuid")).toString();
    for (const auto &value : brokers.activeBrokers()) {
        const QJsonObject e = value.toObject();
        // Only the connected entry: its token is the live session's.
        if (e.value(QStringLiteral("uuid")).toString() == uuid && e.value(QStringLiteral("login")).toString() == auth.loggedUser().login
            && e.value(QStringLiteral("token")).toString() == auth.token()) {
            brokers.setAccountBalance(uuid, auth.loggedUser().login, stream.accountMetrics().balance);
            return;
        }
    }
}

// The root "accounts" item offers connecting a new account; account items offer Conectar and
// Eliminar cuenta; brokers, panel items and empty space (a null item) give null. The menu returned
// is parented to this widget.
QMenu *SystemMenu::contextMenuFor(QTreeWidgetItem *item)
{
    if (item && item->data(0, kKindRole).toString() == QLatin1String("accounts")) {
        auto *menu = new QMenu(this);
        menu->setAccessibleName(tr("Acciones de cuentas"));
        menu->addAction(tr("Conectar nueva cuenta"), this, &SystemMenu::openConnectWindow);
        return menu;
    }
    if (!item || item->data(0, kKindRole).toString() != QLatin1String("account"))
        return nullptr;
    QJsonObject entry = item->data(0, kPayloadRole).toJsonObject();
    // The display-only flag is dropped, so both actions receive the entry as the store holds it.
    entry.remove(QStringLiteral("isConnected"));
    auto *menu = new QMenu(this);
    menu->setAccessibleName(tr("Acciones de la cuenta"));
    // The tree is rebuilt when the accounts change: the actions carry a copy of the entry.
    menu->addAction(tr("Conectar"), this, [this, entry] { connectEntry(entry); });
    menu->addSeparator();
    menu->addAction(tr("Eliminar cuenta"), this, [this, entry] { removeEntry(entry); });
    return menu;
}

// Opens the connection form as a 700 by 700 modal; a failure is only logged through spawn's error
// handler.
void SystemMenu::openConnectWindow()
{
    ModalWindows::Options options;
    options.width = 700;
    options.height = 700;
    options.title = tr("Conectar a nueva cuentas");
    spawn(m_modals->openModal(QStringLiteral("/auth/connect"), QJsonObject{}, options),
          [](const std::exception &e) { qCWarning(lcMenu).noquote() << "❌ Error abriendo modal de conexión:" << e.what(); });
}

// Stops at the session gate like select does. The login is sent as a number: "5001001" becomes
// 5001001, and text that is not a number becomes 0. The target passed to login is the entry as
// withoutSecrets returns it.
void SystemMenu::connectEntry(const QJsonObject &entry)
{
    if (!SessionGate::allows(m_ctx, SessionGate::Action::Switch))
        return;
    const QJsonObject credentials{{QStringLiteral("login"), entry.value(QStringLiteral("login")).toVariant().toString().toDouble()},
                                  {QStringLiteral("password"), entry.value(QStringLiteral("password")).toString()}};
    // The coroutine lambda takes its inputs as parameters rather than captures: parameters are
    // copied into the coroutine frame, while captures live in the temporary closure that is
    // destroyed once the call returns. The context is passed by reference, so it must outlive the
    // task.
    AppContext &ctx = m_ctx;
    spawn(
        [](AppContext &c, QJsonObject creds, QJsonObject target) -> QCoro::Task<> {
            const std::optional<QJsonObject> to = target;
            co_await c.store<AuthStore>().login(creds, to);
        }(ctx, credentials, withoutSecrets(entry)),
          [](const std::exception &e) { qCWarning(lcMenu).noquote() << "❌ Error conectando a cuenta:" << e.what(); });
}

// Only asks: the removal and its toast run in onConfirm, which captures the context by reference
// and copies of uuid and login, not the menu.
void SystemMenu::removeEntry(const QJsonObject &entry)
{
    const QString uuid = entry.value(QStringLiteral("uuid")).toString();
    const QString login = entry.value(QStringLiteral("login")).toVariant().toString();
    ConfirmOptions options;
    options.message = tr("¿Eliminar la cuenta \"%1 - %2\"?").arg(entry.value(QStringLiteral("name")).toString(), login);
    options.header = tr("Eliminar cuenta");
    AppContext &ctx = m_ctx;
    options.onConfirm = [&ctx, uuid, login] {
        ctx.store<BrokerStore>().removeActiveBroker(uuid, login);
        ctx.notifications().toastSuccess(SystemMenu::tr("🗑️ Cuenta eliminada"));
    };
    m_ctx.notifications().toastConfirmation(std::move(options));
}

// Stores the address on the item so a later fetch can find it, shows the cached pixmap or, while
// there is none, what roundLogo draws from the name, and starts a fetch only for an address never
// seen before.
void SystemMenu::applyLogo(QTreeWidgetItem *item, const QString &address, const QString &name)
{
    item->setData(0, kLogoRole, address);
    const QPixmap image = m_logos.value(address);
    item->setIcon(0, roundLogo(image, name, kImageSize, palette().color(QPalette::Midlight), palette().color(QPalette::Text)));
    if (!m_logos.contains(address))
        loadLogo(address, name);
}

void SystemMenu::loadLogo(const QString &address, const QString &name)
{
    // The empty entry is inserted before the address is checked, so an invalid or non-HTTP address
    // is not tried again either.
    m_logos.insert(address, {}); // one attempt per address
    const QUrl url(address);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return;
    // The QPointer lets the coroutine see whether the menu was destroyed while the request was
    // pending.
    QPointer<SystemMenu> self(this);
    auto transport = m_ctx.store<ApiLayer>().transport();
    spawn([](std::shared_ptr<HttpTransport> t, QUrl from, QPointer<SystemMenu> menu, QString logo, QString brokerName) -> QCoro::Task<> {
        HttpRequest request{QByteArray("GET"), from, {}, std::nullopt};
        const HttpResponse response = co_await t->send(std::move(request));
        QPixmap image;
        // On a non-2xx status, an undecodable body or a destroyed menu, the cache keeps its null
        // pixmap.
        if (!menu || response.status < 200 || response.status > 299 || !image.loadFromData(response.body))
            co_return; // the initials stay
        menu->m_logos.insert(logo, image);
        // Walks the whole tree because rebuilds during the request may have replaced the items; it
        // matches by stored address, so every broker sharing that logo gets it.
        for (QTreeWidgetItemIterator it(menu->m_tree); *it; ++it)
            if ((*it)->data(0, kLogoRole).toString() == logo)
                (*it)->setIcon(0, roundLogo(image, brokerName, kImageSize, {}, {}));
    }(transport, url, self, address, name));
}

// Stops at the session gate; the success toast appears only after the logout completes, and
// failures are only logged.
void SystemMenu::logout()
{
    if (!SessionGate::allows(m_ctx, SessionGate::Action::Logout))
        return;
    AppContext &ctx = m_ctx;
    spawn(
        [](AppContext &c) -> QCoro::Task<> {
            co_await c.store<AuthStore>().logout();
            c.notifications().toastSuccess(SystemMenu::tr("Sesion cerrada"));
        }(ctx),
        [](const std::exception &e) { qCWarning(lcMenu).noquote() << "Error al cerrar sesión:" << e.what(); });
}

// The menu is owned by the button and the action group makes the checks exclusive. The checked
// language is the stored setting when supported, otherwise the one derived from the system locale.
QPushButton *SystemMenu::buildLanguageButton()
{
    // The same words in both languages, so a user who cannot read the current one still finds it.
    auto *button = new QPushButton(tr("Language / Idioma"), this);
    button->setObjectName(QStringLiteral("SystemMenuLanguage"));
    m_languageMenu = new QMenu(button);
    m_languageMenu->setAccessibleName(tr("Language / Idioma"));
    auto *group = new QActionGroup(m_languageMenu);
    QString current = m_ctx.store<SettingsStore>().language();
    if (!language::isSupported(current))
        current = language::forLocale(QLocale());
    // Each language is named in its own words, never translated.
    for (const auto &[code, name] : {std::pair{language::kEnglish, "English"}, std::pair{language::kSpanish, "Español"}}) {
        QAction *action = m_languageMenu->addAction(QString::fromUtf8(name));
        action->setCheckable(true);
        action->setChecked(current == QLatin1String(code));
        action->setData(QString::fromLatin1(code));
        group->addAction(action);
        // Each action copies its code into the lambda as a QString.
        connect(action, &QAction::triggered, this, [this, c = QString::fromLatin1(code)] { chooseLanguage(c); });
    }
    button->setMenu(m_languageMenu);
    return button;
}

// An unsupported code or the current one does nothing. The checks are updated here too, so calling
// this directly keeps the menu in step.
void SystemMenu::chooseLanguage(const QString &code)
{
    auto &settings = m_ctx.store<SettingsStore>();
    if (!language::isSupported(code) || settings.language() == code)
        return;
    settings.setLanguage(code);
    for (QAction *action : m_languageMenu->actions())
        action->setChecked(action->data().toString() == code);
    // The views are built once with their texts: the choice applies at the next start. The
    // note is said in the chosen language, the one the user reads.
    QTranslator chosen;
    // A temporary translator loaded with the chosen catalogue translates the note; translate
    // returns an empty string when it has no translation, and a failed load leaves the note empty,
    // so both cases fall back to the current language below.
    QString note = chosen.load(language::cataloguePath(code)) ? chosen.translate("qb::SystemMenu", kNextStartNote) : QString();
    if (note.isEmpty())
        note = tr(kNextStartNote);
    m_ctx.notifications().toastInfo(note, tr("Language / Idioma"));
}

} // namespace qb
