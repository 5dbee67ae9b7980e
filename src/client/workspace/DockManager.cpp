/*
 * Builds the workspace's docking area from LayoutStore's current layout: up to three TabPanels
 * held in two nested splitters, a horizontal one for the left and main panels inside a vertical
 * one over the bottom strip. rebuild runs on every layoutChanged. When the panel ids are unchanged
 * it only syncs the existing panels; otherwise it replaces the splitters. Percentages from
 * splitFor are reapplied on each splitter resize until the user drags a divider, and drags are
 * clamped per splitter. Tab actions from the panels and menu-open events go back to LayoutStore.
 */
#include "DockManager.h"

#include "LayoutStore.h"
#include "PanelSplitter.h"
#include "TabPanel.h"
#include "WidgetRegistry.h"

#include <client/app/AppEvents.h>
#include <client/app/AppContext.h>
#include <client/app/Tasks.h>

#include <QEvent>
#include <QJsonArray>
#include <QLabel>
#include <QLoggingCategory>
#include <QSplitter>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcDock, "qb.dock")

namespace qb {
namespace {

const QString kLeft = QStringLiteral("left");
const QString kMain = QStringLiteral("top-right");
const QString kBottom = QStringLiteral("bottom-right");

} // namespace

// A missing panel, or a stored size of 0 or less, falls back to 50 for the bottom and 25 for the
// left; the other side of each split gets what remains of 100. Example: a bottom size of 30 gives
// upper 70.
DockManager::Split DockManager::splitFor(const Layout &layout)
{
    Split s;
    const Panel *bottom = layout.panel(kBottom);
    const Panel *left = layout.panel(kLeft);
    s.hasBottom = bottom != nullptr;
    s.hasLeft = left != nullptr;
    s.hasMain = layout.panel(kMain) != nullptr;
    s.bottom = bottom && bottom->size > 0 ? bottom->size : 50;
    s.upper = 100 - s.bottom;
    s.left = left && left->size > 0 ? left->size : 25;
    s.main = 100 - s.left; // the main panel's own stored size is not read
    return s;
}

DockManager::DockManager(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_layout(ctx.store<LayoutStore>())
{
    setObjectName(QStringLiteral("DockManager"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_loading = new QLabel(tr("Cargando layout..."), this);
    m_loading->setAlignment(Qt::AlignCenter);
    m_loading->setProperty("role", "muted");
    col->addWidget(m_loading);

    // Menu events are handled through openWidget; ids not found by findWidget are ignored.
    ctx.bus().subscribe<WidgetOpenFromMenu>(this, [this](const WidgetOpenFromMenu &event) {
        if (const WidgetDefinition *w = findWidget(event.widgetId))
            openWidget(*w);
    });

    // If no panel in the stored layout has a tab, the layout is reset to the default before the
    // first build.
    bool anyTab = false;
    for (const Panel &p : m_layout.currentLayout().panels)
        anyTab = anyTab || !p.tabs.isEmpty();
    if (!anyTab) {
        qCWarning(lcDock).noquote() << "⚠️ No tabs found, resetting to default layout";
        m_layout.resetToDefaultLayout();
    }
    connect(&m_layout, &LayoutStore::layoutChanged, this, &DockManager::rebuild);
    rebuild();
}

TabPanel *DockManager::panel(const QString &panelId) const
{
    return m_panels.value(panelId);
}

DockManager::~DockManager() = default;

// Targets the widget's first allowed panel, or the main panel when none is listed; if the current
// layout lacks that panel, nothing opens. The tab starts with an empty state object, and
// allowMultiple is passed on to openTab.
void DockManager::openWidget(const WidgetDefinition &widget)
{
    const QString target = widget.allowedPanels.isEmpty() ? kMain : widget.allowedPanels.first();
    if (!m_layout.currentLayout().panel(target))
        return;
    TabRequest request(widget.id, widget.title, widget.toJson());
    request.state = QJsonObject();
    m_layout.openTab(target, request, widget.allowMultiple);
}

void DockManager::rebuild()
{
    const Layout &layout = m_layout.currentLayout();
    QStringList ids;
    for (const Panel &p : layout.panels)
        ids << p.id;
    // Same ids in the same order with splitters already built: the panels only sync to the layout.
    if (ids == m_builtPanelIds && m_outer) {
        for (const auto &panel : std::as_const(m_panels))
            if (panel)
                panel->sync();
        return;
    }
    // The set of panels changed (a new layout): build the splits anew.
    delete m_outer;
    m_panels.clear();
    m_builtPanelIds = ids;
    m_split = splitFor(layout);
    // With no panels only the loading label shows, and no splitters are built.
    m_loading->setVisible(ids.isEmpty());
    if (ids.isEmpty())
        return;

    m_outer = new PanelSplitter(Qt::Vertical, tr("Divider between the upper and bottom panels"), this);
    m_outer->setObjectName(QStringLiteral("DockOuterSplit"));
    m_outer->setHandleWidth(4);
    m_outer->setChildrenCollapsible(false);
    m_upper = new PanelSplitter(Qt::Horizontal, tr("Divider between the side and main panels"), m_outer);
    m_upper->setObjectName(QStringLiteral("DockUpperSplit"));
    m_upper->setHandleWidth(4);
    m_upper->setChildrenCollapsible(false);
    // Wires each panel's signals to LayoutStore; the active-tab lambda captures the panel id, and
    // a detached tab's window is started through spawn.
    const auto makePanel = [this](const QString &id, QSplitter *into) {
        auto *panel = new TabPanel(m_ctx, m_layout, id, into);
        connect(panel, &TabPanel::closeTab, this, [this](const QString &tab) { m_layout.closeTab(tab); });
        connect(panel, &TabPanel::setActive, this, [this, id](const QString &tab) { m_layout.setActiveTab(id, tab); });
        connect(
            panel, &TabPanel::detachTab, this, [this](const QString &tab) { spawn(m_layout.detachTabToWindow(tab)); });
        m_panels.insert(id, panel);
    };
    if (m_split.hasLeft)
        makePanel(kLeft, m_upper);
    if (m_split.hasMain)
        makePanel(kMain, m_upper);
    if (m_split.hasBottom)
        makePanel(kBottom, m_outer);
    // When neither the left nor the main panel exists, the empty upper splitter is dropped and the
    // outer splitter holds only the bottom panel.
    if (m_upper->count() == 0) {
        delete m_upper;
        m_upper = nullptr;
    }
    QWidget::layout()->addWidget(m_outer);
    // These filters let eventFilter reapply the percentages once each splitter learns its size.
    m_outer->installEventFilter(this);
    if (m_upper)
        m_upper->installEventFilter(this);
    // A newly built layout clears the drag flag, so its stored percentages apply again.
    m_userMoved = false;
    connect(m_outer, &QSplitter::splitterMoved, this, [this] {
        m_userMoved = true;
        // Outer bounds: the upper part takes between 30% and 100% of the height and the bottom
        // keeps at least 20%; the upper splitter keeps the left panel between 15% and 40% and the
        // main at least 20%.
        clampSplitter(m_outer, 30, 100, 20);
    });
    if (m_upper)
        connect(m_upper, &QSplitter::splitterMoved, this, [this] {
            m_userMoved = true;
            clampSplitter(m_upper, 15, 40, 20);
        });
    applySizes();
}

// Example: an outer height of 800 with upper 70 and bottom 30 gives sizes 560 and 240. A splitter
// not yet laid out (size 0 or 1) uses the manager's own size instead, and a splitter with one
// child keeps its sizes.
void DockManager::applySizes()
{
    if (!m_outer)
        return;
    const auto scaled = [](double percent, int total) { return int(total * percent / 100.0 + 0.5); };
    if (m_upper && m_upper->count() == 2) {
        const int w = std::max(1, m_upper->width() > 1 ? m_upper->width() : width());
        m_upper->setSizes({ scaled(m_split.left, w), scaled(m_split.main, w) });
    }
    if (m_outer->count() == 2) {
        const int h = std::max(1, m_outer->height() > 1 ? m_outer->height() : height());
        m_outer->setSizes({ scaled(m_split.upper, h), scaled(m_split.bottom, h) });
    }
}

// Works on the first pane's share of the two sizes' total. Example for the upper split: total 1000
// and first 450; the minimum of 150 keeps 450, the maximum of 400 cuts it to 400, and the 200 left
// for the second pane allows up to 800. Result: 400 and 600. Sizes are only set when first
// changed.
void DockManager::clampSplitter(QSplitter *splitter, double minFirst, double maxFirst, double minSecond)
{
    if (!splitter || splitter->count() != 2)
        return;
    const QList<int> sizes = splitter->sizes();
    const int total = sizes[0] + sizes[1];
    if (total <= 0)
        return;
    int first = sizes[0];
    first = std::max(first, int(total * minFirst / 100));
    first = std::min(first, int(total * maxFirst / 100));
    first = std::min(first, total - int(total * minSecond / 100));
    if (first != sizes[0])
        splitter->setSizes({ first, total - first });
}

bool DockManager::eventFilter(QObject *watched, QEvent *event)
{
    // Until the user drags a divider the stored percentages hold at every size; each split
    // applies them once it knows its own size.
    if (event->type() == QEvent::Resize && !m_userMoved && (watched == m_outer || watched == m_upper))
        applySizes();
    return QWidget::eventFilter(watched, event);
}

} // namespace qb
