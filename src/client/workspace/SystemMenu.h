#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPixmap>
#include <QWidget>

class QMenu;
class QPushButton;

class QTreeWidget;
class QTreeWidgetItem;

namespace qb {

class AppContext;
class ModalWindows;

/// One node of the accounts branch: a broker with its accounts.
struct AccountNode
{
    QString key;   // "broker-<uuid>" or "account-<uuid>-<login>"
    QString label; // broker name, or the account's login, type and balance
    QString image; // broker logo
    QJsonObject data; // account nodes: the entry plus isConnected
    QList<AccountNode> children;
};

/// The accounts branch built from the known accounts: brokers in order of their first entry.
[[nodiscard]] QList<AccountNode> buildAccountNodes(const QJsonArray &activeBrokers, const QString &selectedUuid,
                                                   const QString &loggedLogin, const QString &token);
/// An account node's label: "5001001 · Demo · 25,000.00 USD", leaving out what the entry does not know.
[[nodiscard]] QString accountNodeLabel(const QJsonObject &entry);
/// "Cuentas" and the count in parentheses when above zero.
[[nodiscard]] QString accountsRootLabel(int count);

/// The system menu: the accounts branch, the panels to open (with their shortcut hints), the
/// language choice and Logout.
class SystemMenu final : public QWidget
{
    Q_OBJECT
public:
    explicit SystemMenu(AppContext &ctx, QWidget *parent = nullptr);
    /// "Conectar nueva cuenta": the account connection window.
    void openConnectWindow();
    /// The form windows this menu opened.
    [[nodiscard]] ModalWindows &modals() const;

    [[nodiscard]] QTreeWidget *tree() const { return m_tree; }
    void rebuild();
    /// What selecting a node does (account switch, opening a widget).
    void select(QTreeWidgetItem *item);
    void logout();
    /// The context actions of a node ("Conectar" and "Eliminar cuenta" on accounts); null when it has none.
    [[nodiscard]] QMenu *contextMenuFor(QTreeWidgetItem *item);
    /// Logs in to a stored account without announcing a switch.
    void connectEntry(const QJsonObject &entry);
    /// Asks, then forgets a stored account.
    void removeEntry(const QJsonObject &entry);
    /// "Language / Idioma": English and Español, the current one checked.
    [[nodiscard]] QMenu *languageMenu() const { return m_languageMenu; }
    /// Keeps the choice for the next start and says so.
    void chooseLanguage(const QString &code);

private:
    void switchTo(const QJsonObject &entry);
    QPushButton *buildLanguageButton();
    /// Keeps the connected account's balance as its figures report it.
    void followBalance();
    void loadLogo(const QString &address, const QString &name);
    void applyLogo(QTreeWidgetItem *item, const QString &address, const QString &name);

    AppContext &m_ctx;
    ModalWindows *m_modals;
    QTreeWidget *m_tree;
    QMenu *m_languageMenu = nullptr;
    QTreeWidgetItem *m_selected = nullptr;
    bool m_rebuilding = false;
    bool m_selecting = false;
    QHash<QString, QPixmap> m_logos; // by address; a null pixmap while it loads or after it failed
};

} // namespace qb
