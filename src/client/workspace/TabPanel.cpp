/*
 * Mirrors one panel of the layout store's current layout as a tab row over a stack of hosted
 * views. sync clears and refills the row on each call, while views live on in m_views by tab id
 * until their tab leaves the panel; PanelCatalog creates them lazily. Before the window's first
 * frame, sync builds only the view on screen and queues one more sync for when painting is done.
 * Clicks, keyboard moves, the close button and "open in window" leave as signals. Pin, reorder,
 * duplicate and the views' state saves call the layout store directly. m_syncing keeps the
 * rebuild's own index changes from being reported as user activations.
 */
#include "TabPanel.h"

#include "LayoutStore.h"
#include "PanelCatalog.h"
#include "TabRow.h"
#include "WidgetRegistry.h"

#include <client/app/AppContext.h>
#include <client/app/FirstFrame.h>

#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace qb {

TabPanel::TabPanel(AppContext &ctx, LayoutStore &layout, QString panelId, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_layout(layout)
    , m_panelId(std::move(panelId))
    , m_row(new TabRow(this))
    , m_stack(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("TabPanel:") + m_panelId);
    setProperty("frame", "panel");
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(m_row);
    col->addWidget(m_stack, 1);
    // The dock decides panel sizes in percent; hosted views must not push back.
    m_stack->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_row->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_row->setAccessibleName(tr("Tabs of the %1 panel").arg(m_panelId));

    // tabBarClicked gives -1 for a click on the row outside any tab. It also fires for the tab
    // that is already current, so every click on a tab reports its activation again.
    connect(m_row, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0)
            Q_EMIT setActive(m_row->tabData(index).toString());
    });
    connect(m_row, &QTabBar::currentChanged, this, [this](int index) {
        // Keyboard navigation of the row activates like a click does.
        if (!m_syncing && index >= 0)
            Q_EMIT setActive(m_row->tabData(index).toString());
    });
    // TabRow sets a custom context-menu policy, so right-clicks arrive here. Off any tab, no menu
    // opens.
    connect(m_row, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const int index = m_row->tabAt(pos);
        if (index >= 0)
            showContextMenu(m_row->tabData(index).toString(), m_row->mapToGlobal(pos));
    });
    // Row indices equal positions in the panel's tab list because sync adds tabs in that order, so
    // they go to the store unchanged. The row shows the new order only at the next sync.
    connect(m_row, &TabRow::moveRequested, this, [this](int from, int to) { m_layout.moveTab(m_panelId, from, to); });
    sync();
}

// Looked up afresh on each call. It is null when the current layout has no panel with this id, and
// sync then leaves the row and views as they are.
const Panel *TabPanel::panel() const
{
    return m_layout.currentLayout().panel(m_panelId);
}

void TabPanel::sync()
{
    const Panel *p = panel();
    if (!p)
        return;
    // This stays set for the whole rebuild. Removing, adding and re-selecting tabs moves the row's
    // current index, and none of that may come out as setActive.
    m_syncing = true;
    // The view on screen is built now; before the first frame, the hidden ones wait for it.
    QString shownId = p->tabs.isEmpty() ? QString() : p->tabs.first().id;
    for (const Tab &tab : p->tabs)
        if (tab.id == p->activeTabId)
            shownId = tab.id;
    FirstFrame &firstFrame = m_ctx.store<FirstFrame>();
    // Views of tabs that left the panel go; new tabs get theirs; the others stay alive.
    QSet<QString> ids;
    for (const Tab &tab : p->tabs)
        ids.insert(tab.id);
    for (auto it = m_views.begin(); it != m_views.end();) {
        if (!ids.contains(it.key())) {
            // The QPointer may already be null if the view was destroyed elsewhere; deleting null
            // does nothing.
            delete it.value().data();
            it = m_views.erase(it);
        } else {
            ++it;
        }
    }
    // The row is emptied and refilled rather than patched, so titles, ids, order and buttons
    // always come from the layout as it stands.
    while (m_row->count() > 0)
        m_row->removeTab(0);
    int activeIndex = -1;
    for (const Tab &tab : p->tabs) {
        const QString title = tabTitleText(tab.title);
        const int index = m_row->addTab(title);
        m_row->setTabData(index, tab.id);
        m_row->setTabToolTip(index, title);
        const bool active = tab.id == p->activeTabId;
        if (active)
            activeIndex = index;
        // The pin button can only unpin; pinning goes through the context menu.
        if (tab.isPinned) {
            auto *pin = new QToolButton(m_row);
            pin->setText(QStringLiteral("📌"));
            pin->setAutoRaise(true);
            pin->setAccessibleName(tr("Unpin %1").arg(title));
            pin->setToolTip(tr("Desanclar"));
            const QString id = tab.id;
            connect(pin, &QToolButton::clicked, this, [this, id] { m_layout.setTabPinned(id, false); });
            m_row->setTabButton(index, QTabBar::LeftSide, pin);
        }
        // Only the active tab gets a close button, and only when isClosableType allows its type.
        if (active && isClosableType(tab.type)) {
            auto *close = new QToolButton(m_row);
            close->setText(QStringLiteral("✕"));
            close->setAutoRaise(true);
            close->setAccessibleName(tr("Close %1").arg(title));
            const QString id = tab.id;
            connect(close, &QToolButton::clicked, this, [this, id] { Q_EMIT closeTab(id); });
            m_row->setTabButton(index, QTabBar::RightSide, close);
        }
        // Before the first frame, only the shown tab's view is built. The first held-back tab
        // registers one whenPainted callback, and m_restHeld stops later syncs from adding more.
        // That callback runs sync again, and sync then builds every missing view.
        if (tab.id == shownId || firstFrame.isPainted()) {
            ensureView(tab);
        } else if (!m_restHeld) {
            m_restHeld = true;
            firstFrame.whenPainted(this, [this] {
                m_restHeld = false;
                sync();
            });
        }
    }
    // With no active tab in the row, shownId was the first tab's id, so that view already exists
    // from the loop above.
    if (activeIndex >= 0) {
        m_row->setCurrentIndex(activeIndex);
        m_stack->setCurrentWidget(m_views.value(p->activeTabId));
    } else {
        m_stack->setCurrentWidget(p->tabs.isEmpty() ? emptyPage() : m_views.value(p->tabs.first().id).data());
    }
    m_syncing = false;
}

QWidget *TabPanel::emptyPage()
{
    // Built only for a panel without tabs: most never show it.
    if (m_empty)
        return m_empty;
    m_empty = new QWidget(m_stack);
    auto *emptyCol = new QVBoxLayout(m_empty);
    emptyCol->addStretch();
    for (const auto &[text, role] :
        { std::pair { QStringLiteral("📋"), "title" }, std::pair { tr("No hay tabs abiertas"), "heading" },
            std::pair { tr("Abre pestañas desde el menú del sistema"), "muted" } }) {
        auto *label = new QLabel(text, m_empty);
        label->setProperty("role", role);
        label->setAlignment(Qt::AlignCenter);
        emptyCol->addWidget(label);
    }
    emptyCol->addStretch();
    m_stack->addWidget(m_empty);
    return m_empty;
}

// Returns the existing view while its QPointer is live. Otherwise PanelCatalog makes one from the
// tab's props, its saved state from the store, and a save callback. The callback captures the id
// by value, so it outlives the Tab reference and keeps writing under the same tab.
QWidget *TabPanel::ensureView(const Tab &tab)
{
    if (QWidget *view = m_views.value(tab.id))
        return view;
    const QString id = tab.id;
    HostedViewInput input { tab.props, m_layout.getTabState(tab.id),
        [this, id](const QJsonObject &state) { m_layout.saveTabState(id, state); } };
    QWidget *view = PanelCatalog::create(m_ctx, tab.type, input, m_stack);
    m_stack->addWidget(view);
    m_views.insert(tab.id, view);
    return view;
}

// Unlike sync, this builds the view at once, even before the first frame. If the panel is gone,
// only an existing view comes back; a tab that is not in this panel gives null.
QWidget *TabPanel::viewOf(const QString &tabId)
{
    const Panel *p = panel();
    if (!p)
        return m_views.value(tabId);
    for (const Tab &tab : p->tabs)
        if (tab.id == tabId)
            return ensureView(tab);
    return nullptr;
}

// The entries are untranslated keys, translated only when the menu is built. Their surrounding
// blanks are part of the key, and contextMenuFor matches them exactly, so a key changed here must
// change there too. The order is: pin toggle, duplicate, open in window, close.
QStringList TabPanel::contextMenuEntries(const QString &tabId) const
{
    const Tab *tab = m_layout.currentLayout().tab(tabId);
    if (!tab)
        return {};
    QStringList entries { tab->isPinned ? QStringLiteral(QT_TR_NOOP("Desanclar")) : QStringLiteral(QT_TR_NOOP("Anclar")) };
    if (isDuplicableType(tab->type))
        entries << QStringLiteral(QT_TR_NOOP(" Duplicar "));
    entries << QStringLiteral(QT_TR_NOOP(" Abrir en ventana "));
    if (isClosableType(tab->type))
        entries << QStringLiteral(QT_TR_NOOP(" Cerrar "));
    return entries;
}

void TabPanel::showContextMenu(const QString &tabId, const QPoint &globalPos)
{
    // The unique_ptr deletes the menu once exec returns, after the chosen action's handler has
    // already run.
    std::unique_ptr<QMenu> menu(contextMenuFor(tabId));
    if (menu)
        menu->exec(globalPos);
}

QMenu *TabPanel::contextMenuFor(const QString &tabId)
{
    const Tab *tab = m_layout.currentLayout().tab(tabId);
    if (!tab)
        return nullptr;
    auto *menu = new QMenu(this);
    menu->setMinimumWidth(150);
    // Captured when the menu is built, so the pin entry toggles the state the menu was opened
    // with.
    const bool pinned = tab->isPinned;
    for (const QString &entry : contextMenuEntries(tabId)) {
        // A separator sets the close entry apart from the others.
        if (entry == QLatin1String(" Cerrar "))
            menu->addSeparator();
        // The entries' own blanks would push some labels right of the others.
        QAction *action = menu->addAction(tr(entry.toUtf8().constData()).trimmed());
        connect(action, &QAction::triggered, this, [this, entry, tabId, pinned] {
            if (entry == QLatin1String("Anclar") || entry == QLatin1String("Desanclar"))
                m_layout.setTabPinned(tabId, !pinned);
            else if (entry == QLatin1String(" Duplicar "))
                duplicate(tabId);
            else if (entry == QLatin1String(" Abrir en ventana "))
                Q_EMIT detachTab(tabId);
            else if (entry == QLatin1String(" Cerrar "))
                Q_EMIT closeTab(tabId);
        });
    }
    return menu;
}

void TabPanel::duplicate(const QString &tabId)
{
    const Tab *tab = m_layout.currentLayout().tab(tabId);
    if (!tab || !isDuplicableType(tab->type))
        return;
    // The copy keeps the type, props and saved view state and gets a suffixed title ("Chart"
    // becomes "Chart (Copy)"). It opens in this same panel.
    TabRequest copy(tab->type, tr("%1 (Copy)").arg(tabTitleText(tab->title)), tab->props);
    copy.state = tab->state;
    m_layout.openTab(m_panelId, copy, true);
}

} // namespace qb
