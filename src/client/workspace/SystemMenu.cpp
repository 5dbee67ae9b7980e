#include "SystemMenu.h"

#include "WidgetRegistry.h"

#include <client/app/AppContext.h>
#include <client/app/NotificationService.h>
#include <client/app/Tasks.h>
#include <client/app/ThemeStore.h>
#include <client/session/AuthStore.h>
#include <client/session/BrokerStore.h>

#include <QHeaderView>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcMenu, "qb.menu")

namespace qb {
namespace {

constexpr int kKindRole = Qt::UserRole;
constexpr int kPayloadRole = Qt::UserRole + 1;

struct Entry
{
    const char *key;
    const char *label;
    const char *hint;
    const char *widget;
};

constexpr Entry kEntries[] = {
    {"symbol-book", "Symbol Book", "", "symbolBook"},
    {"trade", "Trade Terminal", "⌘T", "trade"},
    {"positions", "Trade Positions", "⌘J", "positions"},
    {"orders", "Trade Orders", "⌘O", "orders"},
    {"historical", "Trade History", "⌘H", "historical"},
};

} // namespace

QString accountsRootLabel(int count)
{
    return QStringLiteral("Cuentas ") + (count > 0 ? QStringLiteral("(%1)").arg(count) : QString());
}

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
            it = brokers.end() - 1;
        }
        QJsonObject data = entry;
        data.insert(QStringLiteral("isConnected"), uuid == selectedUuid && login == loggedLogin && !token.isEmpty() &&
                                                       entry.value(QStringLiteral("token")).toString() == token);
        it->children.append(AccountNode{QStringLiteral("account-%1-%2").arg(uuid, login),
                                        login + QStringLiteral(": ") + entry.value(QStringLiteral("email")).toString(), {},
                                        data, {}});
    }
    return brokers;
}

SystemMenu::SystemMenu(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_tree(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("SystemMenu"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 20, 0, 20);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(2);
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_tree->setAccessibleName(QStringLiteral("Menú del Sistema"));
    m_tree->setFrameShape(QFrame::NoFrame);
    col->addWidget(m_tree, 1);
    auto *logoutButton = new QPushButton(QStringLiteral("Logout"), this);
    logoutButton->setObjectName(QStringLiteral("SystemMenuLogout"));
    col->addWidget(logoutButton);

    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { select(item); });
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { select(item); });
    connect(logoutButton, &QPushButton::clicked, this, &SystemMenu::logout);
    const auto watch = [this](const QString &) { rebuild(); };
    connect(&ctx.store<BrokerStore>(), &Store::changed, this, watch);
    connect(&ctx.store<AuthStore>(), &Store::changed, this, watch);
    ctx.bus().on(QStringLiteral("account:connected"), this, [this](const QJsonValue &) {
        qCInfo(lcMenu).noquote() << "🔄 Nueva cuenta conectada, recargando menú...";
        rebuild();
    });
    rebuild();
}

void SystemMenu::rebuild()
{
    m_tree->clear();
    m_selected = nullptr;
    auto &auth = m_ctx.store<AuthStore>();
    if (!auth.isAuthed())
        return;
    auto &brokers = m_ctx.store<BrokerStore>();
    const QList<AccountNode> nodes =
        buildAccountNodes(brokers.activeBrokers(), brokers.selectedBroker().value(QStringLiteral("uuid")).toString(),
                          auth.loggedUser().value(QStringLiteral("login")).toVariant().toString(), auth.token());
    int count = 0;
    for (const auto &b : nodes)
        count += int(b.children.size());
    auto *root = new QTreeWidgetItem(m_tree, {accountsRootLabel(count)});
    root->setData(0, kKindRole, QStringLiteral("accounts"));
    for (const AccountNode &broker : nodes) {
        auto *brokerItem = new QTreeWidgetItem(root, {broker.label});
        brokerItem->setData(0, kKindRole, QStringLiteral("broker"));
        for (const AccountNode &account : broker.children) {
            auto *item = new QTreeWidgetItem(brokerItem, {account.label});
            item->setData(0, kKindRole, QStringLiteral("account"));
            item->setData(0, kPayloadRole, account.data);
            if (account.data.value(QStringLiteral("isConnected")).toBool()) {
                QFont bold = item->font(0);
                bold.setBold(true);
                item->setFont(0, bold);
                item->setForeground(0, m_ctx.store<ThemeStore>().currentTheme().colors.success);
            }
        }
    }
    root->setExpanded(true);
    for (const Entry &e : kEntries) {
        auto *item = new QTreeWidgetItem(m_tree, {QString::fromUtf8(e.label), QString::fromUtf8(e.hint)});
        item->setData(0, kKindRole, QStringLiteral("widget"));
        item->setData(0, kPayloadRole, QString::fromLatin1(e.widget));
    }
}

void SystemMenu::select(QTreeWidgetItem *item)
{
    if (!item)
        return;
    if (item == m_selected) { // clicking the selected node deselects it
        m_tree->clearSelection();
        m_selected = nullptr;
        return;
    }
    m_selected = item;
    const QString kind = item->data(0, kKindRole).toString();
    if (kind == QLatin1String("account")) {
        switchTo(item->data(0, kPayloadRole).toJsonObject());
    } else if (kind == QLatin1String("widget")) {
        if (const WidgetDefinition *w = findWidget(item->data(0, kPayloadRole).toString()))
            m_ctx.bus().emit(QStringLiteral("widget:open-from-menu"),
                             QJsonObject{{QStringLiteral("widget"), w->toJson()}, {QStringLiteral("fromMenu"), true}});
    }
}

void SystemMenu::switchTo(const QJsonObject &entry)
{
    const QString login = entry.value(QStringLiteral("login")).toString();
    qCInfo(lcMenu).noquote() << "🔄 Cambiando a cuenta:" << login;
    QJsonObject broker = entry;
    broker.remove(QStringLiteral("isConnected"));
    m_ctx.bus().emit(QStringLiteral("account:switched"), QJsonObject{{QStringLiteral("login"), login}, {QStringLiteral("broker"), broker}});
    m_ctx.store<BrokerStore>().setBroker(broker);
    QString server = entry.value(QStringLiteral("server")).toString();
    if (!server.startsWith(QLatin1String("http")))
        server.prepend(QStringLiteral("https://"));
    const QJsonObject credentials{{QStringLiteral("server"), server},
                                  {QStringLiteral("login"), login.toDouble()},
                                  {QStringLiteral("password"), entry.value(QStringLiteral("password")).toString()}};
    AppContext &ctx = m_ctx;
    spawn(
        [](AppContext &c, QJsonObject creds, QString loginText) -> QCoro::Task<> {
            co_await c.store<AuthStore>().login(creds);
            c.notifications().toastSuccess(QString::fromUtf8("🔑 Conectado a cuenta ") + loginText);
        }(ctx, credentials, login),
        [](const std::exception &e) { qCWarning(lcMenu).noquote() << "❌ Error conectando a cuenta:" << e.what(); });
}

void SystemMenu::logout()
{
    AppContext &ctx = m_ctx;
    spawn(
        [](AppContext &c) -> QCoro::Task<> {
            co_await c.store<AuthStore>().logout();
            c.notifications().toastSuccess(QString::fromLatin1("Sesion cerrada"));
        }(ctx),
        [](const std::exception &e) { qCWarning(lcMenu).noquote() << "Error al cerrar sesión:" << e.what(); });
}

} // namespace qb
