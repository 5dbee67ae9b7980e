/*
 * Unit tests for the docked workspace UI. Each widget test builds a test window context, often
 * over a SQLite-backed LocalStorage in a temporary directory, attaches a DockManager or another
 * workspace widget to a host, and drives it through the LayoutStore, the event bus, real key
 * events or accessibility interfaces. Pure helpers such as reorderTarget, qualityLabel,
 * shortcutMatches, heldKeycaps and the account-node builders are checked against case tables.
 * Widget tests assert on tab rows, splitters, menus, tree items and sampled pixels, and some save
 * screenshots through test::artifactPath. Tests that need fake sockets, a fake HTTP transport or
 * failing storage build their own window instead of using the fixture.
 */
#include "FakeTransport.h"
#include "FakeWsSocket.h"
#include "TestSupport.h"

#include <client/app/AppEvents.h>
#include <client/app/FirstFrame.h>
#include <client/app/Theme.h>
#include <client/app/ThemeStore.h>
#include <client/workspace/ActiveAccount.h>
#include <client/workspace/DockManager.h>
#include <client/workspace/Keycaps.h>
#include <client/workspace/Shortcuts.h>
#include <client/workspace/SystemMenu.h>
#include <client/workspace/WsStatus.h>
#include <client/realtime/WsConnection.h>
#include <client/api/ApiRequest.h>
#include <client/session/AuthStore.h>
#include <client/session/BrokerStore.h>
#include <client/session/RestBinding.h>
#include <client/workspace/LayoutManager.h>
#include <client/workspace/LayoutStore.h>
#include <client/workspace/PanelSplitter.h>
#include <client/workspace/PanelCatalog.h>
#include <client/workspace/TabPanel.h>
#include <client/workspace/TabRow.h>
#include <client/workspace/WidgetRegistry.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QPushButton>
#include <QSplitterHandle>
#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QKeyEvent>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace qb;

namespace {

// Shared setup for the dock tests: a fresh temporary directory, a storage file in it, a test
// window bound to that storage, and a 1280x720 shown host filled by a DockManager. The members are
// constructed in declaration order and destroyed in reverse. So the dock and host go before the
// window, and the window before the storage it points to.
struct DockFixture : ::testing::Test
{
    QTemporaryDir dir;
    // Built after dir, so the storage file lands inside this test's temporary directory and
    // disappears with it.
    std::unique_ptr<LocalStorage> storage = std::make_unique<LocalStorage>(dir.filePath("storage.sqlite"));
    // Takes a raw pointer. This is only valid because storage is declared earlier and therefore
    // outlives the window.
    test::Window window{storage.get()};
    // Owns the column layout and the dock as Qt children, so both are destroyed with it, before
    // the window whose context the dock references.
    QWidget host;
    // Non-owning. The host deletes it.
    DockManager *dock = nullptr;

    // The dock is sized by the host, so the split ratios checked later are measured against
    // 1280x720.
    void SetUp() override
    {
        host.resize(1280, 720);
        // Zero margins let the dock take the whole host, so splitter sizes are not reduced by
        // layout padding.
        auto *col = new QVBoxLayout(&host);
        col->setContentsMargins(0, 0, 0, 0);
        dock = new DockManager(*window.ctx, &host);
        col->addWidget(dock);
        // Registers the host as the context's window, which later tests rely on for key handling
        // and for placing the shortcut help.
        window.ctx->setWindow(&host);
        // Showing the host lets the first frame be painted, which the tab panels wait for before
        // building views of hidden tabs.
        host.show();
    }
    // Returns the live store, so every call sees the layout as changed by earlier steps of a test.
    LayoutStore &layout() { return window.ctx->store<LayoutStore>(); }
    // The panel pointer is dereferenced without a check, so callers pass only ids present in the
    // current layout.
    const Panel &panel(const char *id) { return *layout().currentLayout().panel(id); }
    void openFromMenu(const char *widgetId)
    {
        // Publishes the same WidgetOpenFromMenu event the system menu emits when an entry is
        // picked, so the dock reacts as it would to a real menu click.
        window.ctx->bus().publish(WidgetOpenFromMenu{QString::fromLatin1(widgetId), true});
    }
};


} // namespace

// Checks reorderTarget(from, dropIndex, over, count), which yields the new index of a dragged tab
// or -1 when the drop changes nothing. The cases are consistent with a gap index being reduced by
// one when the tab moves right. For example, from 0 with gap 2 gives 1, and from 0 with gap 1
// gives 0, which equals from and so yields -1.
TEST(TabRow, DropRule)
{
    // One drop: the dragged tab's index, the gap recorded under the cursor (-1 when none), the tab
    // under the cursor, the tab count and the expected result.
    struct Case
    {
        int from, dropIndex, over, count, expected;
    };
    // Sample traces: {0,-1,2,3} has no gap, so it uses the tab dropped on, 2, minus one for a
    // rightward move, giving 1. {1,-1,2,3} also yields 1, which equals from, so -1. {2,5,1,3} has
    // gap 5 beyond three tabs, so -1.
    const Case cases[] = {
        {0, 3, 2, 3, 2},   // first onto the right half of the third: to the end
        {0, 1, 1, 3, -1},  // first onto the left half of the second: unchanged
        {2, 0, 0, 3, 0},   // last onto the left half of the first
        {0, -1, 2, 3, 1},  // no gap recorded: the tab dropped on, minus one when moving right
        {1, -1, 2, 3, -1}, // ... which can mean staying put
        {0, 2, 1, 3, 1},
        {2, 5, 1, 3, -1},  // outside the row
    };
    // The streamed suffix names the failing move in the test output.
    for (const auto &c : cases)
        EXPECT_EQ(reorderTarget(c.from, c.dropIndex, c.over, c.count), c.expected) << c.from << "->" << c.dropIndex;
}

// The default layout has panels "left", "top-right" and "bottom-right". splitFor gives
// percentages, and the real splitters must match them within two percent.
TEST_F(DockFixture, DefaultLayoutGeometryAndPanels)
{
    ASSERT_NE(dock->panel("left"), nullptr);
    ASSERT_NE(dock->panel("top-right"), nullptr);
    ASSERT_NE(dock->panel("bottom-right"), nullptr);
    // Percentages are read from the layout model, independent of any widget geometry.
    const auto split = DockManager::splitFor(layout().currentLayout());
    EXPECT_DOUBLE_EQ(split.left, 15);
    EXPECT_DOUBLE_EQ(split.main, 85);
    EXPECT_DOUBLE_EQ(split.bottom, 30);
    EXPECT_DOUBLE_EQ(split.upper, 70);
    // Looked up by object name, so renaming either splitter breaks this test.
    auto *outer = dock->findChild<QSplitter *>("DockOuterSplit");
    auto *upper = dock->findChild<QSplitter *>("DockUpperSplit");
    ASSERT_TRUE(outer && upper);
    const auto v = outer->sizes(), h = upper->sizes();
    // v[1] is the lower pane of the outer split. At a 720-pixel height, 30 percent is about 216
    // pixels, and the 0.02 tolerance absorbs handle width and rounding.
    EXPECT_NEAR(double(v[1]) / (v[0] + v[1]), 0.30, 0.02);
    // h[0] is the left pane of the upper split: about 192 of 1280 pixels.
    EXPECT_NEAR(double(h[0]) / (h[0] + h[1]), 0.15, 0.02);
    // The default bottom panel carries three tabs, which later tests cycle through.
    EXPECT_EQ(dock->panel("bottom-right")->tabRow()->count(), 3);
}

// Builds its own window instead of using the fixture, because the fixture shows the host at once.
// Here the host stays hidden until the before-first-frame state has been checked.
TEST(TabPanel, HiddenTabsAreBuiltRightAfterTheFirstFrameAndTheShownOnesBefore)
{
    QTemporaryDir dir;
    LocalStorage storage(dir.filePath("storage.sqlite"));
    test::Window window{&storage};
    QWidget host;
    host.resize(1280, 720);
    window.ctx->setWindow(&host);
    auto *col = new QVBoxLayout(&host);
    auto *dock = new DockManager(*window.ctx, &host);
    col->addWidget(dock);
    // The stack of a panel with tabs holds the views built so far.
    const auto built = [&](const char *panelId) { return dock->panel(panelId)->findChild<QStackedWidget *>()->count(); };
    const Panel &bottom = *window.ctx->store<LayoutStore>().currentLayout().panel("bottom-right");
    ASSERT_EQ(bottom.tabs.size(), 3);
    // Flushes posted events. Without a shown window no frame can be painted, so FirstFrame stays
    // unpainted.
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.ctx->store<FirstFrame>().isPainted());
    EXPECT_EQ(built("bottom-right"), 1) << "only the active tab's view comes before the first frame";
    EXPECT_EQ(built("top-right"), 1);

    // Showing the host triggers the first paint, after which the remaining views of hidden tabs
    // are built.
    host.show();
    // Polls for up to 10 s, because the hidden views are built after the first frame through the
    // event loop, not within show().
    ASSERT_TRUE(QTest::qWaitFor([&] { return built("bottom-right") == 3; }, 10000));
    // After the first frame the left panel holds two built views, so panels other than the bottom
    // one fill in as well.
    EXPECT_EQ(built("left"), 2);
    // The active view is the one shown, before and after.
    QWidget *active = dock->panel("bottom-right")->viewOf(bottom.activeTabId);
    ASSERT_NE(active, nullptr);
    EXPECT_TRUE(active->isVisible());
    // Every tab other than the active one must have a built but invisible view.
    for (const Tab &tab : bottom.tabs) {
        if (tab.id != bottom.activeTabId) {
            EXPECT_FALSE(dock->panel("bottom-right")->viewOf(tab.id)->isVisible()) << tab.id.toStdString();
        }
    }
}

// Covers the single-instance path: "positions" already lives in the bottom panel, so opening it
// only activates that tab. It also covers repeated opens of "trade", each adding a tab.
TEST_F(DockFixture, OpeningFromTheMenu)
{
    // Remembered so the single-instance check can prove no tab was added.
    const int before = int(panel("top-right").tabs.size());
    // Makes another tab active first, so the switch to positions_default is observable.
    layout().setActiveTab("bottom-right", "orders_default");
    openFromMenu("positions"); // single instance, already open in the bottom panel
    EXPECT_EQ(panel("top-right").tabs.size(), before);
    EXPECT_EQ(panel("bottom-right").activeTabId, "positions_default");

    // Trade is opened twice and yields two new tabs, so it is not single-instance.
    openFromMenu("trade");
    openFromMenu("trade");
    const auto &tabs = panel("top-right").tabs;
    ASSERT_EQ(tabs.size(), before + 2);
    // The newest tab becomes the active one.
    EXPECT_EQ(panel("top-right").activeTabId, tabs.last().id);
    // The widget definition's id is stored in the tab's props.
    EXPECT_EQ(tabs.last().props.value("id").toString(), "trade"); // the definition travels in props
    // The widget row must follow the store, with one row entry per model tab.
    EXPECT_EQ(dock->panel("top-right")->tabRow()->count(), before + 2);
}

// Checks the entries, buttons and views of tabs. A pinned tab's context menu offers unpinning and
// opening in a window only, and it has a pin button but no close button.
TEST_F(DockFixture, TabRulesMenuAndPlaceholder)
{
    TabPanel *left = dock->panel("left");
    // The raw entries carry padding spaces. The displayed menu below strips them.
    EXPECT_EQ(left->contextMenuEntries("system_menu_default"), (QStringList{"Desanclar", " Abrir en ventana "}));
    // No close button on the right is what keeps a pinned tab from being closed by mouse.
    EXPECT_EQ(left->tabRow()->tabButton(0, QTabBar::RightSide), nullptr); // no close button
    EXPECT_NE(left->tabRow()->tabButton(0, QTabBar::LeftSide), nullptr);  // the pin
    EXPECT_EQ(dock->panel("top-right")->contextMenuEntries("trade_default"),
              (QStringList{"Anclar", " Duplicar ", " Abrir en ventana ", " Cerrar "}));
    // The menu shows them without their blanks, so every label starts at the same place.
    std::unique_ptr<QMenu> tabMenu(dock->panel("top-right")->contextMenuFor("trade_default"));
    ASSERT_NE(tabMenu, nullptr);
    QStringList shown;
    for (QAction *a : tabMenu->actions())
        if (!a->isSeparator())
            shown << a->text();
    EXPECT_EQ(shown, (QStringList{"Anclar", "Duplicar", "Abrir en ventana", "Cerrar"}));

    // A type without a view shows the placeholder listing the catalog keys.
    TabRequest domTab("dom", "DOM Panel");
    const QString domId = *layout().openTab("top-right", domTab);
    QWidget *view = dock->panel("top-right")->viewOf(domId);
    ASSERT_NE(view, nullptr);
    QStringList texts;
    for (auto *label : view->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Component \"dom\" not found in catalog"));
    // The listed keys come from the catalog in registration order. Adding a catalog entry changes
    // this expected string.
    EXPECT_TRUE(texts.contains(" Available: systemMenu, trade, historical, positions, auth, symbolBook, symbolWithPrices, "
                               "symbolSelector, orders, terminalJournal"));

    // Views of inactive tabs stay alive; closing a tab destroys its view.
    QPointer<QWidget> tradeView = dock->panel("top-right")->viewOf("trade_default");
    ASSERT_TRUE(tradeView);
    // The trade tab is not active, so its view exists but is hidden.
    EXPECT_FALSE(tradeView->isVisible());
    layout().closeTab("trade_default");
    EXPECT_TRUE(tradeView.isNull());
}

// Renders the dock in both themes, saves each as an artifact, and samples one pixel of the active
// main-panel tab.
TEST_F(DockFixture, LooksRightInLightAndDark)
{
    for (const char *id : {"light", "dark"}) {
        window.ctx->store<ThemeStore>().setTheme(id);
        // Grabs the host, so all coordinates sampled below must be in host space.
        const QImage shot = host.grab().toImage();
        ASSERT_TRUE(shot.save(test::artifactPath(QString("workspace-dock-%1.png").arg(id))));
        // The active tab of the main panel is drawn in the theme's primary colour.
        TabRow *row = dock->panel("top-right")->tabRow();
        const QRect tab = row->tabRect(row->currentIndex());
        // Three pixels inside the tab's top-left corner, to sample fill rather than border. mapTo
        // converts row coordinates into the grabbed host image.
        const QPoint inTab = row->mapTo(&host, tab.topLeft() + QPoint(3, 3));
        // An exact colour match, so any blending or gradient on the active tab would fail this
        // check.
        EXPECT_EQ(shot.pixelColor(inTab), findTheme(id)->colors.primary) << id;
    }
}

// The layout manager's menu lists themes with a check mark on the current one, saved layouts, and
// a placeholder when none exist. A full reset drops saved layouts and tabs but keeps the theme.
TEST_F(DockFixture, LayoutMenuThemesSavedLayoutsAndFullReset)
{
    LayoutManager manager(*window.ctx);
    // Collects the visible labels, skipping separators. It reads the menu as it is now, so the
    // callers rebuild it first.
    const auto texts = [&manager] {
        QStringList out;
        for (QAction *a : manager.menu()->actions())
            if (!a->isSeparator())
                out << a->text();
        return out;
    };
    // The menu is not assumed current until rebuildMenu runs.
    manager.rebuildMenu();
    // The current theme carries two spaces and a check mark after its label.
    EXPECT_TRUE(texts().contains("☀️ Light  ✓"));
    EXPECT_TRUE(texts().contains("🌅 Sunset"));
    EXPECT_TRUE(texts().contains("Sin layouts guardados"));
    EXPECT_EQ(manager.text(), "▦ Default Layout");

    // Triggering the action is how a click would switch the theme.
    for (QAction *a : manager.menu()->actions())
        if (a->text() == "🌅 Sunset")
            a->trigger();
    EXPECT_EQ(window.ctx->store<ThemeStore>().currentThemeId(), "sunset");
    QCoreApplication::processEvents(); // the pop-over is rebuilt once the action has returned
    EXPECT_TRUE(texts().contains("🌅 Sunset  ✓"));
    // Hidden, so later rebuilds do not run against a visible pop-over.
    manager.menu()->hide();

    // A saved layout replaces the "Sin layouts guardados" placeholder in the menu.
    layout().saveLayout("Scalping");
    manager.rebuildMenu();
    EXPECT_TRUE(texts().contains("Scalping"));
    EXPECT_FALSE(texts().contains("Sin layouts guardados"));

    // An extra tab makes the reset observable: the top-right panel returns to its single default
    // tab.
    layout().openTab("top-right", TabRequest("trade", "Trade"));
    manager.fullReset();
    manager.rebuildMenu();
    EXPECT_TRUE(layout().savedLayouts().isEmpty());
    EXPECT_TRUE(texts().contains("Sin layouts guardados"));
    EXPECT_EQ(panel("top-right").tabs.size(), 1); // the default layout again
    // Only layout data is wiped. The chosen theme survives the reset.
    EXPECT_EQ(window.ctx->store<ThemeStore>().currentThemeId(), "sunset"); // other settings stay
}

// The layout button exposes an accessible name and a press action, and pressing through
// accessibility opens its menu the way a click does.
TEST_F(DockFixture, LayoutMenuOpensThroughItsAccessiblePress)
{
    LayoutManager manager(*window.ctx);
    // Goes through the accessibility layer, as a screen reader would, not through the widget API.
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(&manager);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->actionInterface(), nullptr);
    EXPECT_EQ(button->text(QAccessible::Name), "Layout and theme menu");
    EXPECT_TRUE(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Polls for up to 10 s instead of checking at once, so a deferred open also passes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.menu()->isVisible(); }, 10000));
    manager.menu()->hide();

    // Its caret keeps clear of the layout's name, in both themes.
    for (const char *id : {"light", "dark"}) {
        // The theme is applied straight to the button and the size refreshed, so the grab reflects
        // this theme's text and caret.
        applyThemeToWidget(&manager, *findTheme(id));
        manager.adjustSize();
        // Only the save is asserted. The caret spacing is judged from the saved images.
        ASSERT_TRUE(manager.grab().save(test::artifactPath(QString("layout-button-%1.png").arg(id))));
    }
}

// The status bar's connection label, detail lines and reconnect button are checked against a fake
// WebSocket, then the active-account label against the auth store.
TEST(StatusBar, ConnectionFigureAndAccount)
{
    // Each row holds connected, connecting, quality and the expected label. Connecting wins while
    // not connected, and an unknown quality such as "strange" falls back to "Connected".
    const std::tuple<bool, bool, const char *, const char *> labels[] = {
        {false, true, "excellent", "Connecting..."}, {false, false, "disconnected", "Disconnected"},
        {true, false, "excellent", "Excellent"},     {true, false, "good", "Good"},
        {true, false, "fair", "Fair"},               {true, false, "poor", "Poor"},
        {true, false, "strange", "Connected"},
    };
    for (const auto &[connected, connecting, quality, label] : labels)
        EXPECT_EQ(WsStatus::qualityLabel(connected, connecting, quality), label) << quality;

    // No storage is needed, since nothing here is persisted.
    test::Window window(nullptr);
    test::FakeWsFactory sockets;
    auto &ws = WsConnection::use(*window.ctx);
    // The connection now creates fake sockets the test can open and close by hand. sockets.sockets
    // records each one dialled.
    ws.setSocketFactory(sockets.factory());
    WsStatus status(*window.ctx);
    EXPECT_TRUE(status.text().contains("Disconnected"));
    // The status updates synchronously on each connection change; no event loop is run between
    // steps.
    ws.connect("wss://srv.example/app/ws?token=t");
    EXPECT_TRUE(status.text().contains("Connecting..."));
    sockets.last().serverOpens();
    EXPECT_TRUE(status.text().contains("Excellent"));
    // No messages have arrived yet, so both latency and rate are zero.
    EXPECT_TRUE(status.text().endsWith("0 ms · 0 msg/s"));
    EXPECT_EQ(status.accessibleDescription(), "Latency 0 ms, 0 messages per second");
    // The light theme's success colour, matching the theme in effect when no theme has been
    // chosen.
    EXPECT_EQ(status.qualityColor("excellent"), findTheme("light")->colors.success);

    status.openDetails();
    EXPECT_TRUE(status.detailLines().contains("Session: ✓ Stable"));
    // The test scheduler's clock moves, not wall time, so "Last msg" reads exactly 3000ms.
    window.scheduler->advance(3000);
    EXPECT_TRUE(status.detailLines().contains("Last msg: 3000ms"));
    // A server-side close counts one reconnect and marks the session unstable.
    sockets.last().serverCloses();
    EXPECT_TRUE(status.detailLines().contains("⚠️ Reconnects: 1"));
    EXPECT_TRUE(status.detailLines().contains("Session: ⚠ Unstable"));
    // While the connection is down the details offer "Reconnect", which dials at once.
    ASSERT_NE(status.reconnectButton(), nullptr);
    EXPECT_FALSE(status.reconnectButton()->isHidden());
    status.details()->adjustSize();
    ASSERT_TRUE(status.details()->grab().save(test::artifactPath("connection-details-down.png")));
    // Remembered to prove the button dials a new socket right away, with no scheduler advance.
    const size_t dialled = sockets.sockets.size();
    status.reconnectButton()->click();
    EXPECT_EQ(sockets.sockets.size(), dialled + 1);
    sockets.last().serverOpens();
    // Once the new socket opens, the button is hidden again.
    EXPECT_TRUE(status.reconnectButton()->isHidden());
    status.details()->hide();

    // Hidden until the auth store holds a logged user. The patch below supplies one with a login
    // and token.
    ActiveAccount account(*window.ctx);
    EXPECT_TRUE(account.isHidden());
    window.ctx->store<AuthStore>().patch({{"loggedUser", QJsonObject{{"id", 7}, {"login", "5001001"}}}, {"token", "tok"}});
    EXPECT_FALSE(account.isHidden());
    EXPECT_EQ(account.text(), "Account: 5001001");
}

// Shortcut matching. On a Mac "cmd" means the Meta flag and "ctrl" requires Meta to be up;
// elsewhere "cmd" means Control and Meta is ignored. Extra Shift or Alt, auto-repeat, or a key
// differing in case all fail.
TEST(Shortcuts, KeyMatchingOnAMacAndElsewhere)
{
    // The shortcut's key, its modifier names, an empty string, its category and an empty list.
    const Shortcut cmdT{"t", {"cmd"}, "", "widgets", {}};
    const Shortcut cmdShiftR{"r", {"cmd", "shift"}, "", "layouts", {}};
    const Shortcut ctrlTab{"Tab", {"ctrl"}, "", "navigation", {}};
    struct Case
    {
        const Shortcut *shortcut;
        KeyPress press;
        bool mac;
        bool matches;
    };
    // Builds a KeyPress from key, meta, ctrl, shift, alt and repeat, with shift, alt and repeat
    // defaulting to up.
    const auto press = [](const char *key, bool meta, bool ctrl, bool shift = false, bool alt = false, bool repeat = false) {
        return KeyPress{QString::fromLatin1(key), meta, ctrl, shift, alt, repeat};
    };
    const Case cases[] = {
        {&cmdT, press("t", true, false), true, true},             // Command on a Mac
        {&cmdT, press("t", false, true), true, false},            // Control is not Command on a Mac
        {&cmdT, press("t", false, true), false, true},            // Control elsewhere
        {&cmdT, press("t", true, true), false, true},             // Meta is not looked at elsewhere
        {&cmdT, press("t", false, true, true), false, false},     // shift must be up
        {&cmdT, press("t", false, true, false, true), false, false}, // alt must be up
        {&cmdT, press("t", false, true, false, false, true), false, false}, // repeats are ignored
        {&cmdT, press("T", false, true), false, false},           // key values compare exactly
        {&cmdShiftR, press("r", false, true, true), false, true},
        {&cmdShiftR, press("r", true, false, true), true, true},
        {&ctrlTab, press("Tab", false, true), true, true},
        {&ctrlTab, press("Tab", true, true), true, false},        // Command must be up on a Mac
        {&ctrlTab, press("Tab", false, true, true), false, false},
    };
    // Each failure prints the key, platform and both modifier flags.
    for (const auto &c : cases)
        EXPECT_EQ(shortcutMatches(*c.shortcut, c.press, c.mac), c.matches)
            << c.shortcut->key.toStdString() << " mac=" << c.mac << " meta=" << c.press.meta << " ctrl=" << c.press.ctrl;
    // On a Mac symbols are joined by spaces; elsewhere "Ctrl" and the symbols are joined by "+",
    // and the key is uppercased, so "Tab" shows as "TAB".
    EXPECT_EQ(shortcutDisplay(cmdShiftR, true), "⌘ ⇧ R");
    EXPECT_EQ(shortcutDisplay(cmdShiftR, false), "Ctrl+⇧+R");
    EXPECT_EQ(shortcutDisplay(ctrlTab, false), "Ctrl+TAB");
}

// Keyboard shortcuts act on the panel activated last: ctrl+Tab cycles its tabs, ctrl+w closes its
// active tab unless pinned. ctrl+t and ctrl+/ reach the dock and the shortcut help.
TEST_F(DockFixture, ShortcutsActOnTheMostRecentPanel)
{
    auto &shortcuts = window.ctx->store<Shortcuts>();
    // Not a Mac in tests, so every chord below uses Control.
    EXPECT_FALSE(shortcuts.isMac());
    // A Control chord with optional Shift and no repeat.
    const auto chord = [](const char *key, bool shift = false) { return KeyPress{QString::fromLatin1(key), false, true, shift, false, false}; };

    // ctrl+Tab walks the tabs of the panel used last, wrapping around.
    EXPECT_EQ(mostRecentPanel(layout().currentLayout()), "left"); // equal times: the earlier panel
    // Moves the fake clock so this activation is later than the default ones and decides the most
    // recent panel.
    window.scheduler->advance(10);
    layout().setActiveTab("bottom-right", "orders_default");
    EXPECT_EQ(mostRecentPanel(layout().currentLayout()), "bottom-right");
    // handle returns true when a shortcut consumed the key. From orders_default, Tab goes to
    // historical_default, then positions_default, and Shift+Tab goes back.
    EXPECT_TRUE(shortcuts.handle(chord("Tab")));
    EXPECT_EQ(panel("bottom-right").activeTabId, "historical_default");
    EXPECT_TRUE(shortcuts.handle(chord("Tab")));
    EXPECT_EQ(panel("bottom-right").activeTabId, "positions_default");
    EXPECT_TRUE(shortcuts.handle(chord("Tab", true)));
    EXPECT_EQ(panel("bottom-right").activeTabId, "historical_default");

    // cmd+w closes that panel's active tab, but never a pinned one.
    EXPECT_TRUE(shortcuts.handle(chord("w")));
    EXPECT_EQ(panel("bottom-right").tab("historical_default"), nullptr);
    // Moved again so the left panel becomes the most recent one.
    window.scheduler->advance(10);
    layout().setActiveTab("left", "system_menu_default");
    // The key is still reported as handled although the pinned tab stays open.
    EXPECT_TRUE(shortcuts.handle(chord("w")));
    EXPECT_NE(panel("left").tab("system_menu_default"), nullptr);

    // Widget shortcuts go through the dock; the help shortcut through the bus.
    const int before = int(panel("top-right").tabs.size());
    EXPECT_TRUE(shortcuts.handle(chord("t")));
    EXPECT_EQ(panel("top-right").tabs.size(), before + 1);
    // Created after the shortcuts store, and given the dark theme so the help screenshot shows
    // that theme.
    Keycaps keycaps(*window.ctx, &host);
    window.ctx->store<ThemeStore>().setTheme("dark");
    // ctrl+/ opens the help panel and checks the toggle; the second press closes it.
    EXPECT_TRUE(shortcuts.handle(chord("/")));
    EXPECT_TRUE(keycaps.isPanelOpen());
    EXPECT_TRUE(keycaps.isChecked());
    ASSERT_TRUE(host.grab().save(test::artifactPath("shortcut-help.png")));
    EXPECT_TRUE(shortcuts.handle(chord("/")));
    EXPECT_FALSE(keycaps.isPanelOpen());
    // A key with no shortcut returns false.
    EXPECT_FALSE(shortcuts.handle(chord("q")));
}

// heldKeycaps lists held modifiers as caps in a fixed order, Meta, Control, Shift, Alt, followed
// by at most one other key in uppercase. Nothing shows unless some modifier is held.
TEST(Keycaps, HeldModifiersShowAsCapsInTheirOrder)
{
    // Held state (meta, ctrl, shift, alt, other keys), the platform and the caps expected.
    struct Case { HeldKeys held; bool mac; QStringList caps; };
    const Case cases[] = {
        {{}, false, {}},
        {{false, false, false, false, {"t"}}, false, {}}, // a key without a modifier shows nothing
        {{true, true, true, true, {}}, false, {"Win", "Ctrl", "⇧", "Alt"}},
        {{true, false, false, true, {}}, true, {"⌘", "⌥"}},
        {{false, true, false, false, {"Space", "/", "z", "0"}}, false, {"Ctrl", "Z"}}, // first of the list wins
        {{false, false, true, false, {"Tab", "]"}}, false, {"⇧", "]"}},
        {{true, false, false, false, {"Escape"}}, true, {"⌘", "ESCAPE"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(heldKeycaps(c.held, c.mac), c.caps) << c.caps.join(' ').toStdString();

    // Real key events of the window drive the caps; a release takes them away again.
    test::Window window(nullptr);
    QWidget host;
    host.resize(500, 60);
    window.ctx->setWindow(&host);
    Keycaps keycaps(*window.ctx, &host);
    // A focusable child to receive the events, below the 30-pixel strip the caps occupy.
    auto *field = new QLineEdit(&host);
    field->move(0, 30);
    host.show();
    // Sent by hand: QTest releases the modifiers along with a key.
    const auto send = [&](QEvent::Type type, int key, Qt::KeyboardModifiers mods) {
        QKeyEvent event(type, key, mods);
        QApplication::sendEvent(field, &event);
    };
    // Control is pressed first with its own modifier flag, then K while Control is held, giving
    // "Ctrl" and "K".
    send(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    send(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(keycaps.caps(), (QStringList{"Ctrl", "K"}));
    // Showing caps makes the button wider than a plain QToolButton.
    EXPECT_GT(keycaps.sizeHint().width(), QToolButton().sizeHint().width());
    keycaps.adjustSize();
    ASSERT_TRUE(keycaps.grab().save(test::artifactPath("keycaps-held.png")));
    // Releasing K keeps Control's cap. Releasing Control with no modifiers left clears everything.
    send(QEvent::KeyRelease, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(keycaps.caps(), QStringList{"Ctrl"});
    send(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    EXPECT_TRUE(keycaps.caps().isEmpty());
}

// Accounts are grouped into broker nodes keyed "broker-<uuid>", each with account children keyed
// "account-<uuid>-<login>". Only the entry matching the given uuid, login and token is marked
// connected.
TEST(SystemMenu, AccountsBranchAndEntries)
{
    const QJsonArray entries{
        QJsonObject{{"uuid", "a"}, {"name", "Alpha"}, {"login", "1"}, {"email", "desk@alpha"}, {"token", "t1"}},
        QJsonObject{{"uuid", "b"}, {"name", "Beta"}, {"login", "2"}, {"email", "desk@beta"}, {"token", "t2"}},
        QJsonObject{{"uuid", "a"}, {"name", "Alpha"}, {"login", "3"}, {"email", "desk@alpha"}, {"token", "t3"}},
    };
    // Brokers appear in first-seen order: a, then b. Of broker a's accounts, only login 3 with
    // token t3 matches and is marked connected.
    const auto nodes = buildAccountNodes(entries, "a", "3", "t3");
    ASSERT_EQ(nodes.size(), 2);
    EXPECT_EQ(nodes[0].key, "broker-a");
    ASSERT_EQ(nodes[0].children.size(), 2);
    EXPECT_EQ(nodes[0].children[1].key, "account-a-3");
    EXPECT_EQ(nodes[0].children[0].label, "1"); // nothing known of the account but its login
    EXPECT_FALSE(nodes[0].children[0].data.value("isConnected").toBool());
    EXPECT_TRUE(nodes[0].children[1].data.value("isConnected").toBool());
    EXPECT_FALSE(nodes[1].children[0].data.value("isConnected").toBool());
    // The root label carries the account count, or just a trailing space at zero.
    EXPECT_EQ(accountsRootLabel(3), "Cuentas (3)");
    EXPECT_EQ(accountsRootLabel(0), "Cuentas ");
    // Login, type and balance; never the broker's e-mail, and nothing that is unknown.
    const std::pair<QJsonObject, const char *> labels[] = {
        {{{"login", 5001001}, {"accountType", "Demo"}, {"accountBalance", 25000}, {"accountCurrency", "USD"}, {"email", "desk@a"}},
         "5001001 · Demo · 25,000.00 USD"},
        {{{"login", "5001002"}, {"accountType", "Real"}, {"accountBalance", 1234567.891}}, "5001002 · Real · 1,234,567.89"},
        {{{"login", "5001003"}, {"accountBalance", 0}, {"accountCurrency", "EUR"}}, "5001003 · 0.00 EUR"},
    };
    for (const auto &[entry, label] : labels)
        EXPECT_EQ(accountNodeLabel(entry), label);

    test::Window window(nullptr);
    SystemMenu menu(*window.ctx);
    // With no session the tree has no rows. The patch below yields the accounts root plus five
    // entries.
    EXPECT_EQ(menu.tree()->topLevelItemCount(), 0); // empty without a session
    window.ctx->store<AuthStore>().patch({{"loggedUser", QJsonObject{{"id", 7}, {"login", "1"}}}, {"token", "t1"}});
    ASSERT_EQ(menu.tree()->topLevelItemCount(), 6);
    EXPECT_EQ(menu.tree()->topLevelItem(0)->text(0), "Cuentas ");
    EXPECT_EQ(menu.tree()->topLevelItem(2)->text(0), "Trade Terminal");
    // Hints name the keys that open each entry, in this platform's form; none where no key does.
    EXPECT_EQ(menu.tree()->topLevelItem(1)->text(1), "Ctrl+B");
    EXPECT_EQ(menu.tree()->topLevelItem(2)->text(1), "Ctrl+T");
    EXPECT_EQ(menu.tree()->topLevelItem(3)->text(1), "Ctrl+P");
    EXPECT_EQ(menu.tree()->topLevelItem(4)->text(1), "");
    EXPECT_EQ(menu.tree()->topLevelItem(5)->text(1), "Ctrl+H");
    QStringList opened;
    // Serves as the subscription's context object for the bus.
    QObject listener;
    window.ctx->bus().subscribe<WidgetOpenFromMenu>(&listener, [&](const WidgetOpenFromMenu &e) { opened << e.widgetId; });
    menu.select(menu.tree()->topLevelItem(3));
    // Selecting the already selected row deselects it, so only one open event is published.
    menu.select(menu.tree()->topLevelItem(3)); // a second click deselects and runs nothing
    EXPECT_EQ(opened, QStringList{"positions"});
}

// Broker logos replace the initials icon once downloaded. Account nodes alone have context
// actions: connecting with the stored password, which here fails, and removing the entry.
TEST(SystemMenu, AccountActionsAndBrokerLogos)
{
    test::Window window(nullptr);
    auto transport = std::make_shared<test::FakeTransport>();
    QByteArray png;
    {
        // An 8x8 red PNG in memory serves as the logo, so its arrival shows as a red pixel.
        QPixmap red(8, 8);
        red.fill(Qt::red);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
    }
    QJsonObject loginBody;
    // Logo requests get the PNG. Login requests record their JSON body and answer HTTP 200 with
    // statusCode 401 in the body. Every other path gets 404.
    transport->handler = [&](const HttpRequest &r) {
        if (r.url.path().endsWith("/logo.png"))
            return HttpResponse{200, png, {}};
        if (r.url.path() == "/app/auth/login") {
            loginBody = QJsonDocument::fromJson(*r.body).object();
            return test::FakeTransport::json(200, {{"statusCode", 401}, {"message", "no"}});
        }
        return test::FakeTransport::json(404, {});
    };
    window.ctx->store<ApiLayer>().setTransport(transport);
    // The transport is set before the REST layer is configured over it.
    configureRestLayer(*window.ctx);
    auto &brokers = window.ctx->store<BrokerStore>();
    const QJsonObject alpha{{"uuid", "a"}, {"name", "Alpha"}, {"server", "alpha.example"}, {"logo", "https://cdn.example/logo.png"}};
    // Two accounts under one broker, with logins 11 and 12 and their passwords and tokens. The
    // session below uses 11.
    brokers.addOrUpdateActiveBroker(alpha, "11", "pw-11", "t11");
    brokers.addOrUpdateActiveBroker(alpha, "12", "pw-12", "t12");
    window.ctx->store<AuthStore>().patch({{"loggedUser", QJsonObject{{"id", 7}, {"login", "11"}}}, {"token", "t11"}});

    SystemMenu menu(*window.ctx);
    QTreeWidgetItem *broker = menu.tree()->topLevelItem(0)->child(0);
    ASSERT_NE(broker, nullptr);
    EXPECT_FALSE(broker->icon(0).isNull()); // initials until the logo arrives
    // Polls up to 10 s for the icon centre to turn red, which happens only after the logo download
    // completes.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QImage shown = menu.tree()->topLevelItem(0)->child(0)->icon(0).pixmap(18, 18).toImage();
        return shown.pixelColor(9, 9) == QColor(Qt::red);
    }, 10000));

    // Only account nodes have context actions.
    EXPECT_EQ(menu.contextMenuFor(broker), nullptr);
    EXPECT_EQ(menu.contextMenuFor(menu.tree()->topLevelItem(1)), nullptr);
    // Child 1 of the broker is the account with login 12, not the live one.
    std::unique_ptr<QMenu> actions(menu.contextMenuFor(broker->child(1)));
    ASSERT_NE(actions, nullptr);
    QStringList labels;
    for (QAction *a : actions->actions())
        if (!a->isSeparator())
            labels << a->text();
    EXPECT_EQ(labels, (QStringList{"Conectar", "Eliminar cuenta"}));

    // "Conectar" logs in with the entry's stored password, login as the number on the wire;
    // the login fails here, so the live session and its selected broker stay as they were.
    actions->actions().first()->trigger();
    // Waits for the login request, which is sent asynchronously, to reach the fake transport.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loginBody.isEmpty(); }, 10000));
    EXPECT_EQ(loginBody.value("login").toString(), "12");
    EXPECT_EQ(loginBody.value("password").toString(), "pw-12");
    // The failed login leaves no selected broker and keeps the live session's token t11.
    EXPECT_FALSE(brokers.hasSelectedBroker());
    EXPECT_EQ(window.ctx->store<AuthStore>().token(), "t11");

    // "Eliminar cuenta" (confirmed at once without a dialog host) forgets only that entry.
    actions->actions().last()->trigger();
    ASSERT_EQ(brokers.activeBrokers().size(), 1);
    EXPECT_EQ(brokers.activeBrokers()[0].toObject().value("login").toString(), "11");
    EXPECT_EQ(menu.tree()->topLevelItem(0)->text(0), "Cuentas (1)");
}

// Accessibility actions on a system-menu entry and on the shortcut toggle behave like clicks.
TEST(Accessibility, MenuEntriesAndTheShortcutToggleActThroughTheirActions)
{
    test::Window window(nullptr);
    QWidget host;
    host.resize(900, 700);
    window.ctx->setWindow(&host);
    // Both widgets are children of the host and are deleted with it.
    auto *menu = new SystemMenu(*window.ctx, &host);
    auto *keycaps = new Keycaps(*window.ctx, &host);
    keycaps->move(0, 650);
    host.show();
    window.ctx->store<AuthStore>().patch({{"loggedUser", QJsonObject{{"id", 7}, {"login", "1"}}}, {"token", "t1"}});
    QStringList opened;
    QObject listener;
    window.ctx->bus().subscribe<WidgetOpenFromMenu>(&listener, [&](const WidgetOpenFromMenu &e) { opened << e.widgetId; });

    // A screen reader's action on an entry opens it, as its click does.
    QApplication::processEvents(); // the tree lays its rows out, as it does before anyone reads it
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(menu->tree());
    ASSERT_NE(tree, nullptr);
    QAccessibleInterface *entry = nullptr;
    // Searches the tree's accessible children by name. The last match wins if names repeat.
    for (int i = 0; i < tree->childCount(); ++i)
        if (tree->child(i)->text(QAccessible::Name) == "Trade Positions")
            entry = tree->child(i);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->actionInterface(), nullptr);
    const QStringList actions = entry->actionInterface()->actionNames();
    ASSERT_FALSE(actions.isEmpty());
    // The first action an entry offers opens it, publishing the same event as a click.
    entry->actionInterface()->doAction(actions.first());
    EXPECT_EQ(opened, QStringList{"positions"});

    // The "Atajos" toggle opens and closes the shortcut help through its toggle action.
    QAccessibleInterface *toggle = QAccessible::queryAccessibleInterface(keycaps);
    ASSERT_NE(toggle->actionInterface(), nullptr);
    ASSERT_TRUE(toggle->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    toggle->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    // The help panel is found by object name as a child of the host.
    auto *help = host.findChild<QWidget *>("ShortcutHelp");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    toggle->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(help->isVisible());
}

// Each dock splitter's divider has a name, takes Tab focus and moves by a fixed step per arrow
// key, more with Shift. The keyboard position survives a later resize.
TEST_F(DockFixture, DividersAreNamedReachableAndMoveByKeyboard)
{
    // A 1920x1080 host leaves room for the dividers to move in either direction without reaching a
    // pane's minimum.
    host.resize(1920, 1080); // room for every panel to grow or shrink
    QApplication::processEvents();
    const auto splitters = dock->findChildren<PanelSplitter *>();
    ASSERT_EQ(splitters.size(), 2);
    for (PanelSplitter *splitter : splitters) {
        ASSERT_EQ(splitter->count(), 2);
        // Handle 0 of a QSplitter is never shown, so with two panes handle 1 is the only divider.
        QSplitterHandle *divider = splitter->handle(1);
        QAccessibleInterface *ui = QAccessible::queryAccessibleInterface(divider);
        EXPECT_FALSE(ui->text(QAccessible::Name).isEmpty());
        EXPECT_TRUE(ui->state().focusable);
        EXPECT_TRUE(divider->focusPolicy() & Qt::TabFocus);

        // Arrow keys move the divider as a drag does.
        const bool horizontal = splitter->orientation() == Qt::Horizontal;
        // Right moves a horizontal divider to a larger x. Up moves a vertical one to a smaller y,
        // hence -1.
        const int step = horizontal ? 1 : -1;
        const auto position = [&] { return horizontal ? divider->x() : divider->y(); };
        const int before = position();
        QTest::keyClick(divider, horizontal ? Qt::Key_Right : Qt::Key_Up);
        EXPECT_EQ(position(), before + step * PanelSplitter::kKeyStep) << ui->text(QAccessible::Name).toStdString();
        QTest::keyClick(divider, horizontal ? Qt::Key_Right : Qt::Key_Up, Qt::ShiftModifier);
        // Shift+arrow adds kLargeKeyStep on top of the first move, so the offsets accumulate from
        // before.
        EXPECT_EQ(position(), before + step * (PanelSplitter::kKeyStep + PanelSplitter::kLargeKeyStep));
    }
    splitters.first()->handle(1)->setFocus();
    ASSERT_TRUE(host.grab().save(test::artifactPath("dock-divider-focused.png")));
    // Moved by keys, the split stays where the user put it at the next resize.
    QSplitterHandle *first = splitters.first()->handle(1);
    const bool firstHorizontal = splitters.first()->orientation() == Qt::Horizontal;
    const int moved = firstHorizontal ? first->x() : first->y();
    // A one-pixel resize forces a relayout. The divider must stay within one pixel of where the
    // keys left it.
    host.resize(1920, 1081);
    QApplication::processEvents();
    EXPECT_NEAR(firstHorizontal ? first->x() : first->y(), moved, 1);
}

// When storage reads fail, the layout store falls back to defaults and keeps working, yet writes
// nothing over the stored layout.
TEST(LayoutStore, UnreadableStorageNeverOverwritesTheStoredLayout)
{
    QTemporaryDir dir;
    LocalStorage storage(dir.filePath("storage.sqlite"));
    const QStringList keys{LayoutStore::kCurrentLayoutKey, LayoutStore::kTabStatesKey, LayoutStore::kSavedLayoutsKey};
    {
        test::Window first(&storage);
        auto &layout = first.ctx->store<LayoutStore>();
        layout.openTab("top-right", TabRequest("positions", "Positions"));
        layout.saveLayout("Mine");
    }
    QStringList stored;
    for (const QString &key : keys)
        stored << storage.value(key).value_or("(absent)");
    ASSERT_FALSE(stored.contains("(absent)"));

    // A run whose reads fail shows the default layout and works, but writes nothing over it.
    storage.setReadsFail(true);
    {
        test::Window window(&storage);
        QWidget host;
        host.resize(1280, 720);
        window.ctx->setWindow(&host);
        auto *dock = new DockManager(*window.ctx, &host);
        dock->resize(host.size());
        host.show();
        auto &layout = window.ctx->store<LayoutStore>();
        // The default layout still has panels, and no saved layouts are read.
        EXPECT_FALSE(layout.currentLayout().panels.isEmpty());
        EXPECT_TRUE(layout.savedLayouts().isEmpty());
        // Each mutating call follows, any of which could persist state.
        const auto tab = layout.openTab("top-right", TabRequest("orders", "Orders"));
        ASSERT_TRUE(tab.has_value());
        layout.moveTab("top-right", 0, 1);
        layout.saveTabState(*tab, QJsonObject{{"x", 1}});
        layout.closeTab(*tab);
        layout.saveLayout("Other");
        layout.resetToDefaultLayout();
    }
    // Reads are restored and each key is compared to its earlier stored text.
    storage.setReadsFail(false);
    for (int i = 0; i < keys.size(); ++i)
        EXPECT_EQ(storage.value(keys[i]).value_or("(absent)"), stored[i]) << keys[i].toStdString();
}
