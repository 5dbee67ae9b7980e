#pragma once

#include "Layout.h"
#include "TabRequest.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace qb {

class AppContext;

/// Store "layout": the window's current layout, the saved named layouts and the per-tab
/// state that hosted views hand over. Every change is written back at once under the three
/// "quorbex:" keys; a detached or modal window keeps its changes in memory, because the main
/// window owns those keys.
class LayoutStore final : public QObject
{
    Q_OBJECT
public:
    static constexpr auto id = "layout";
    static constexpr auto kCurrentLayoutKey = "quorbex:current-layout";
    static constexpr auto kTabStatesKey = "quorbex:tab-states";
    static constexpr auto kSavedLayoutsKey = "quorbex:saved-layouts";
    /// A detached window asks the main window to take its tab back: {tabId, type, title, state, at}.
    static constexpr auto kReattachKey = "quorbex:reattach-request";

    /// Reads the stored state at once, so there is always a current layout.
    explicit LayoutStore(AppContext &ctx);
    ~LayoutStore() override;

    [[nodiscard]] const Layout &currentLayout() const { return m_current; }
    [[nodiscard]] const QList<Layout> &savedLayouts() const { return m_saved; }
    [[nodiscard]] const QMap<QString, QJsonObject> &tabStates() const { return m_tabStates; }
    /// The active tab of every panel that has one, in panel order.
    [[nodiscard]] QList<Tab> activeTabs() const;
    /// Every tab, in panel order then tab order.
    [[nodiscard]] QList<Tab> allTabs() const;
    /// False in detached and modal windows: they never write the layout keys.
    [[nodiscard]] bool ownsStorage() const { return m_ownsStorage; }

    /// Opens a tab in the panel, or with `allowDuplicates` false brings forward the first
    /// tab of that type wherever it is. The tab's id; nothing when the panel does not exist.
    std::optional<QString> openTab(const QString &panelId, const TabRequest &request, bool allowDuplicates = true);
    /// Removes the tab; when it was active, its left neighbour (or the new leftmost) takes over.
    void closeTab(const QString &tabId);
    void setActiveTab(const QString &panelId, const QString &tabId);
    void saveTabState(const QString &tabId, const QJsonObject &state);
    /// The state last reported for the tab; an empty object when none.
    [[nodiscard]] QJsonObject getTabState(const QString &tabId) const;
    /// Opens the tab in its own native window and, once the shell has made it, takes it
    /// out of the layout while keeping its state for the new window. Never throws.
    QCoro::Task<> detachTabToWindow(QString tabId);
    /// Puts a tab that was detached back into the widget's first allowed panel, with its latest
    /// state, and brings it forward. False when no panel can take it.
    bool reattachTab(const QString &tabId, const QString &type, const QString &title, const QJsonObject &state);
    /// From a detached window: asks the main window to take the tab back.
    bool requestReattach(const QString &tabId, const QString &type, const QString &title, const QJsonObject &state);

    /// In-place edits of the tab row (pin toggle, drag reorder); both persist.
    void setTabPinned(const QString &tabId, bool pinned);
    /// Moves the tab at `from` to `to` within the panel; out-of-range indexes do nothing.
    void moveTab(const QString &panelId, int from, int to);

    /// Adds an independent snapshot of the current layout under `name` (names may repeat).
    void saveLayout(const QString &name);
    /// The current layout becomes a copy of the saved one; tab states are kept.
    void loadLayout(const QString &layoutId);
    void deleteLayout(const QString &layoutId);
    /// A freshly built default layout; saved layouts and tab states are kept.
    void resetToDefaultLayout();

    /// Writes the current layout and the tab states.
    void saveLayoutToStorage();
    /// Reads all three keys; runs once from the constructor.
    void loadFromStorage();

Q_SIGNALS:
    /// The current layout changed (tabs, active tabs, pins, order, or a whole new layout).
    void layoutChanged();
    void savedLayoutsChanged();
    /// A hosted view reported state; the tab's `state` and `lastActive` changed with it.
    void tabStateChanged(const QString &tabId);

private:
    [[nodiscard]] qint64 now() const;
    /// Type + "_" + ms, with "_2", "_3", … when that id is taken in this millisecond.
    [[nodiscard]] QString newTabId(const QString &type) const;
    [[nodiscard]] QString newLayoutId() const;
    /// Removes the tab from its panel and hands the active mark to its neighbour.
    bool removeTab(const QString &tabId);
    void applyDefaultLayout();
    void writeSavedLayouts();
    void write(const char *key, const QByteArray &json);

    AppContext &m_ctx;
    bool m_ownsStorage = true;
    bool m_storageUnreadable = false; // the stored keys could not be read: never write over them
    Layout m_current;
    QList<Layout> m_saved;
    QMap<QString, QJsonObject> m_tabStates;
};

} // namespace qb
