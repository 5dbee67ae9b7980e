#pragma once

#include <QMap>
#include <QPointer>
#include <QWidget>

class QMenu;
class QStackedWidget;

namespace qb {

class AppContext;
class LayoutStore;
class TabRow;
struct Panel;
struct Tab;

/// One docking panel: its tab row and the views of all its tabs (only the active one shown,
/// the others alive; before the window's first frame only the shown one is built, the
/// others follow right after it). Pin, duplicate and reorder go to the layout store; close, activate and
/// detach are reported to the dock.
class TabPanel final : public QWidget
{
    Q_OBJECT
public:
    TabPanel(AppContext &ctx, LayoutStore &layout, QString panelId, QWidget *parent = nullptr);

    [[nodiscard]] const QString &panelId() const { return m_panelId; }
    [[nodiscard]] TabRow *tabRow() const { return m_row; }
    /// The hosted view of a tab, while the tab is in this panel (built now if it was waiting
    /// for the first frame).
    [[nodiscard]] QWidget *viewOf(const QString &tabId);
    /// Brings the row and the views in line with the layout.
    void sync();
    /// The context menu of a tab, as the right-click shows it.
    void showContextMenu(const QString &tabId, const QPoint &globalPos);
    /// That menu, not yet shown (the caller owns it); null for an unknown tab.
    [[nodiscard]] QMenu *contextMenuFor(const QString &tabId);
    [[nodiscard]] QStringList contextMenuEntries(const QString &tabId) const;

Q_SIGNALS:
    void closeTab(const QString &tabId);
    void setActive(const QString &tabId);
    void detachTab(const QString &tabId);

private:
    [[nodiscard]] const Panel *panel() const;
    void duplicate(const QString &tabId);
    QWidget *ensureView(const Tab &tab);
    QWidget *emptyPage();

    AppContext &m_ctx;
    LayoutStore &m_layout;
    QString m_panelId;
    TabRow *m_row;
    QStackedWidget *m_stack;
    QWidget *m_empty = nullptr;
    QMap<QString, QPointer<QWidget>> m_views;
    bool m_syncing = false;
    bool m_restHeld = false;
};

} // namespace qb
