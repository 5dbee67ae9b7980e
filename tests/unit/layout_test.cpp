/*
 * Unit tests pin down how LayoutStore builds, edits, writes and restores a window's panels and
 * tabs, and how FloatingWindow and ModalWindows use it and the shell. Each test builds one or more
 * LayoutWindow objects over a shared in-memory LocalStorage and drives the store's calls. It then
 * checks the result either by reading the raw storage keys or by opening a second window over the
 * same storage. A VirtualScheduler starting at kStart makes every timestamp and time-derived id
 * predictable, and it moves only when a test calls advance. RecordingShell stands in for the
 * shell: it logs each command, can hold its answer until a QTimer fires, and can refuse with a
 * given message. Asynchronous calls are run to completion with test::await.
 */
#include "LogCapture.h"
#include "TestSupport.h"

#include <client/app/AppContext.h>
#include <client/app/LocalStorage.h>
#include <client/app/Scheduler.h>
#include <client/app/SecretStore.h>
#include <client/app/ShellBridge.h>
#include <client/workspace/LayoutStore.h>
#include <client/workspace/FloatingWindow.h>
#include <client/workspace/WidgetRegistry.h>
#include <client/app/ModalWindows.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QSignalSpy>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

using namespace qb;
using qb::test::LogCapture;

namespace {

// Expected ids, createdAt and lastActive values are built from this, e.g. after advance(1000) a
// new trade tab is expected as "trade_" + (kStart + 1000).
constexpr qint64 kStart = 1'700'000'000'000; // the virtual clock's start


/// A shell that records every command and creates windows unless told to refuse.
class RecordingShell final : public ShellBridge
{
public:
    // The call is appended before any waiting, so a test can count it while the command is still
    // pending, as DetachCopesWithChangesWhileTheShellWorks does before firing the gate.
    QCoro::Task<ShellResult> invoke(const QString &command, const QJsonObject &args) override
    {
        calls.append({ command, args });
        // With a gate set, the coroutine suspends until the timer's timeout; the tests fire it
        // with start(0), so the caller's task stays unfinished until then.
        if (gate) {
            QTimer *waitFor = gate;
            co_await qCoro(waitFor, &QTimer::timeout);
        }
        // The refusal is read after the wait, and any non-empty text turns the command into a
        // failure carrying that text, which the tests then look for in the captured log.
        if (!refusal.isEmpty())
            co_return ShellResult::failure(refusal);
        co_return ShellResult::success();
    }
    // Fixed answers for the process queries; closeWindow and restart leave no record, so only
    // commands sent through invoke ever show up in calls.
    [[nodiscard]] QString appVersion() const override { return QStringLiteral("1.0.5"); }
    [[nodiscard]] QString platformName() const override { return QStringLiteral("linux"); }
    [[nodiscard]] QByteArray asset(const QString &) const override { return {}; }
    void closeWindow(const QString &) override { }
    void restart() override { }

    // Every invoked command in call order, as command name and arguments; tests read first and
    // last entries.
    QList<QPair<QString, QJsonObject>> calls;
    // Empty means every command succeeds.
    QString refusal;
    QTimer *gate = nullptr; // when set, commands finish only once it fires
};

/// One window over shared storage, with a virtual clock and a recording shell.
struct LayoutWindow
{
    // The scheduler's raw pointer is taken before ownership moves into the AppContext, so it stays
    // usable only while ctx is alive. The label decides the role: the default "main" window writes
    // the layout keys, while windows labelled like "window_trade_default" do not.
    explicit LayoutWindow(LocalStorage *storage, QString label = QStringLiteral("main"))
    {
        auto clock = std::make_unique<VirtualScheduler>(kStart);
        scheduler = clock.get();
        ctx = std::make_unique<AppContext>(std::move(label), QUrl(QStringLiteral("/")),
            ProcessServices { &shell, storage, &secrets, nullptr }, std::move(clock));
    }
    // Each LayoutWindow has its own LayoutStore over the shared storage, which is why tests open a
    // fresh window to see what another one wrote.
    LayoutStore &layout() { return ctx->store<LayoutStore>(); }

    RecordingShell shell;
    SecretStore secrets { SecretStore::Mode::Memory };
    // Non-owning; points into ctx and dangles once ctx is reset.
    VirtualScheduler *scheduler = nullptr;
    // Declared last, so it is destroyed before the shell and secrets it was given; tests reset it
    // early to make a window go away while a shell command is pending.
    std::unique_ptr<AppContext> ctx;
};

// Tab ids in row order, so rows can be compared with a plain QStringList.
QStringList ids(const QList<Tab> &tabs)
{
    QStringList result;
    for (const Tab &t : tabs)
        result << t.id;
    return result;
}

// The panel pointer is dereferenced unchecked, so callers pass only panel ids present in the
// current layout.
QStringList rowOf(LayoutStore &store, const QString &panelId)
{
    return ids(store.currentLayout().panel(panelId)->tabs);
}

QString stored(LocalStorage &storage, const char *key)
{
    return storage.value(QString::fromLatin1(key)).value_or(QString());
}

// A JSON array stays an array; anything else, including a missing key or text that does not parse,
// becomes an object, empty when it is not one.
QJsonValue storedJson(LocalStorage &storage, const char *key)
{
    const QJsonDocument doc = QJsonDocument::fromJson(stored(storage, key).toUtf8());
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

/// Puts the files of a fixture folder under the layout keys, as a previous run left them.
void seed(LocalStorage &storage, const QString &fixture)
{
    // Each case has its own fixture folder under the source tree, given through
    // QUORBEX_SOURCE_DIR.
    const QDir dir(QStringLiteral(QUORBEX_SOURCE_DIR "/tests/fixtures/layout/") + fixture);
    // A failing ASSERT here returns from seed only, and the calling test keeps running on the
    // unseeded storage.
    ASSERT_TRUE(dir.exists()) << fixture.toStdString();
    // Each fixture file is stored under the key the store reads at startup.
    const std::pair<const char *, const char *> files[] = { { "current-layout.json", LayoutStore::kCurrentLayoutKey },
        { "tab-states.json", LayoutStore::kTabStatesKey }, { "saved-layouts.json", LayoutStore::kSavedLayoutsKey } };
    for (const auto &[file, key] : files) {
        QFile f(dir.filePath(QString::fromLatin1(file)));
        // A missing file leaves its key unset, which lets a fixture omit a key; the text is
        // trimmed so a trailing newline in the file is not stored.
        if (f.open(QIODevice::ReadOnly))
            storage.setValue(QString::fromLatin1(key), QString::fromUtf8(f.readAll()).trimmed());
    }
}

} // namespace

TEST(LayoutStore, FirstStartBuildsTheDefaultLayoutAndWritesIt)
{
    LocalStorage storage(QString {});
    LayoutWindow w(&storage);
    const Layout &l = w.layout().currentLayout();

    // With the clock unmoved the id is "layout_" + 1700000000000 and createdAt equals kStart.
    EXPECT_EQ(l.id, "layout_" + QString::number(kStart));
    EXPECT_EQ(l.name, "Default Layout");
    EXPECT_EQ(l.orientation, "horizontal");
    EXPECT_EQ(l.createdAt, kStart);
    EXPECT_TRUE(l.isDefault);

    struct Expected
    {
        const char *id, *type, *title;
        bool active, pinned;
        qint64 lastActive;
    };
    // Rows are listed in panel order, and the first tab of each row is the one expected active and
    // named in activeTabId. The symbol book tab alone carries a lastActive two milliseconds before
    // kStart.
    const QList<std::tuple<QString, double, QList<Expected>>> table = {
        { "left", 15,
            { { "system_menu_default", "systemMenu", "Menú del Sistema", true, true, kStart },
                { "symbol_book_default", "symbolBook", "Symbol Book", false, false, kStart - 2 } } },
        { "top-right", 85, { { "trade_default", "trade", "Trade", true, false, kStart } } },
        { "bottom-right", 30,
            { { "positions_default", "positions", "Positions", true, false, kStart },
                { "orders_default", "orders", "Orders", false, false, kStart },
                { "historical_default", "historical", "History", false, false, kStart } } },
    };
    // Asserted so the indexed loop below cannot run past either list.
    ASSERT_EQ(l.panels.size(), table.size());
    for (int p = 0; p < table.size(); ++p) {
        const auto &[panelId, size, tabs] = table[p];
        const Panel &panel = l.panels[p];
        SCOPED_TRACE(panelId.toStdString());
        EXPECT_EQ(panel.id, panelId);
        // Exact comparison of doubles; the expected sizes are whole numbers.
        EXPECT_EQ(panel.size, size);
        EXPECT_EQ(panel.activeTabId, QString::fromUtf8(tabs.first().id));
        ASSERT_EQ(panel.tabs.size(), tabs.size());
        for (int t = 0; t < tabs.size(); ++t) {
            const Tab &tab = panel.tabs[t];
            EXPECT_EQ(tab.id, QString::fromUtf8(tabs[t].id));
            EXPECT_EQ(tab.type, QString::fromUtf8(tabs[t].type));
            EXPECT_EQ(tab.title, QString::fromUtf8(tabs[t].title));
            EXPECT_EQ(tab.isActive, tabs[t].active);
            EXPECT_EQ(tab.isPinned, tabs[t].pinned);
            EXPECT_EQ(tab.lastActive, tabs[t].lastActive);
            EXPECT_TRUE(tab.props.isEmpty());
            EXPECT_TRUE(tab.state.isEmpty());
        }
    }
    // One active tab per panel, in panel order.
    EXPECT_EQ(
        ids(w.layout().activeTabs()), QStringList({ "system_menu_default", "trade_default", "positions_default" }));
    EXPECT_EQ(w.layout().allTabs().size(), 6);

    // Both current-layout keys are written at once; the saved layouts are not touched.
    const QJsonObject written = storedJson(storage, LayoutStore::kCurrentLayoutKey).toObject();
    // The written record carries the format version and keeps the non-ASCII title as it is.
    EXPECT_EQ(written.value("version").toInt(), Layout::kFormatVersion);
    EXPECT_EQ(
        written.value("panels").toArray()[0].toObject().value("tabs").toArray()[0].toObject().value("title").toString(),
        "Menú del Sistema");
    // A set activeTabId is written as a JSON string; the empty case in
    // ClosingLastTabAndUnknownTabs is written as null.
    EXPECT_TRUE(written.value("panels").toArray()[2].toObject().value("activeTabId").isString());
    // Tab states start as an empty JSON array, while the saved-layouts key is not created at all.
    EXPECT_EQ(stored(storage, LayoutStore::kTabStatesKey), "[]");
    EXPECT_FALSE(storage.value(QString::fromLatin1(LayoutStore::kSavedLayoutsKey)).has_value());

    // A later window reads back exactly what was written.
    LayoutWindow next(&storage);
    // Whole-layout equality: a second window over the same storage reproduces every field.
    EXPECT_EQ(next.layout().currentLayout(), l);
}

TEST(LayoutStore, OpenTabAppendsActivatesAndKeepsIdsUnique)
{
    LocalStorage storage(QString {});
    LayoutWindow w(&storage);
    LayoutStore &store = w.layout();
    // Counts layoutChanged emissions; one openTab is expected to emit exactly one.
    QSignalSpy changed(&store, &LayoutStore::layoutChanged);
    // Moves the clock so new ids differ from the default layout's kStart-based values.
    w.scheduler->advance(1000);

    TabRequest request(
        QStringLiteral("trade"), QStringLiteral("Trade 2"), QJsonObject { { "id", "trade" }, { "closable", true } });
    request.state = QJsonObject { { "symbol", "EURUSD" } };
    request.isPinned = true;
    // openTab returns the new tab's id, or nullopt when nothing opens.
    const auto first = store.openTab("top-right", request);
    // The id is the type, an underscore and the clock in milliseconds.
    const QString base = "trade_" + QString::number(kStart + 1000);
    ASSERT_EQ(first, base);
    const Tab *tab = store.currentLayout().tab(*first);
    EXPECT_EQ(tab->props.value("closable").toBool(), true);
    EXPECT_EQ(tab->state.value("symbol").toString(), "EURUSD");
    // openTab also puts the request's state into the tab-state map, so getTabState agrees with the
    // tab.
    EXPECT_EQ(store.getTabState(*first), tab->state); // what the hosted view starts from
    EXPECT_TRUE(tab->isPinned);
    EXPECT_EQ(tab->lastActive, kStart + 1000);
    EXPECT_EQ(changed.count(), 1);

    // Same millisecond, same type: the later tabs get a suffix.
    const auto second = store.openTab("top-right", TabRequest(QStringLiteral("trade"), QStringLiteral("Trade 3")));
    const auto third = store.openTab("bottom-right", TabRequest(QStringLiteral("trade"), QStringLiteral("Trade 4")));
    // The suffix count runs across panels: the third trade tab lands in bottom-right yet still
    // gets "_3".
    EXPECT_EQ(second, base + "_2");
    EXPECT_EQ(third, base + "_3");
    EXPECT_EQ(rowOf(store, "top-right"), QStringList({ "trade_default", base, base + "_2" }));
    const Panel *top = store.currentLayout().panel("top-right");
    // The newest tab is made active, and it is the only tab in the row with isActive set.
    EXPECT_EQ(top->activeTabId, base + "_2");
    for (const Tab &t : top->tabs)
        EXPECT_EQ(t.isActive, t.id == base + "_2") << t.id.toStdString();

    // An id whose tab was detached still owns its state entry, so it is not reused.
    store.saveTabState("orders_" + QString::number(kStart + 1000), QJsonObject { { "kept", true } });
    EXPECT_EQ(store.openTab("bottom-right", TabRequest(QStringLiteral("orders"), QStringLiteral("Orders"))),
        "orders_" + QString::number(kStart + 1000) + "_2");

    // Every new tab was written before openTab returned.
    LayoutWindow reader(&storage);
    // A reader window sees all four opened tabs, so each openTab wrote before returning.
    EXPECT_EQ(reader.layout().currentLayout(), store.currentLayout());

    // A panel that is not in the layout: nothing opens.
    EXPECT_EQ(store.openTab("main", TabRequest(QStringLiteral("trade"), QStringLiteral("Trade"))), std::nullopt);
    // The six default tabs plus the four opened above.
    EXPECT_EQ(store.allTabs().size(), 10);
}

TEST(LayoutStore, SingleInstanceOpenReusesTheTabInItsOwnPanel)
{
    LocalStorage storage(QString {});
    LayoutWindow w(&storage);
    LayoutStore &store = w.layout();
    // Orders is made active first, so the test can see positions take its place.
    store.setActiveTab("bottom-right", "orders_default");
    w.scheduler->advance(500);

    // Asked for the top-right panel, the existing positions tab comes forward in the bottom one.
    const auto reused
        = store.openTab("top-right", TabRequest(QStringLiteral("positions"), QStringLiteral("Positions")), false);
    EXPECT_EQ(reused, "positions_default");
    EXPECT_EQ(store.allTabs().size(), 6);
    const Panel *bottom = store.currentLayout().panel("bottom-right");
    EXPECT_EQ(bottom->activeTabId, "positions_default");
    // Reusing a tab counts as activating it, so its lastActive takes the current clock.
    EXPECT_EQ(bottom->tab("positions_default")->lastActive, kStart + 500);
    EXPECT_FALSE(bottom->tab("orders_default")->isActive);
    // The requested panel keeps its own active tab.
    EXPECT_EQ(store.currentLayout().panel("top-right")->activeTabId, "trade_default");

    // No tab of that type yet: one is made even without duplicates.
    const auto made
        = store.openTab("top-right", TabRequest(QStringLiteral("multiChart"), QStringLiteral("Multi Chart")), false);
    EXPECT_EQ(made, "multiChart_" + QString::number(kStart + 500));
    // A missing target panel stops before the search.
    EXPECT_EQ(store.openTab("nowhere", TabRequest(QStringLiteral("positions"), QStringLiteral("Positions")), false),
        std::nullopt);
}

TEST(LayoutStore, ClosingTheActiveTabHandsOverToItsLeftNeighbour)
{
    struct Case
    {
        const char *name;
        QString active, closed;
        QStringList row;
        QString nowActive;
    };
    // Starting row is positions, orders, historical. Closing orders (index 1) hands over to
    // positions (index 0). Closing the leftmost positions has no left neighbour, so orders, now
    // first, takes over. Closing an inactive tab keeps the active one.
    const QList<Case> cases = {
        { "active leftmost", "positions_default", "positions_default", { "orders_default", "historical_default" },
            "orders_default" },
        { "active middle", "orders_default", "orders_default", { "positions_default", "historical_default" },
            "positions_default" },
        { "active rightmost", "historical_default", "historical_default", { "positions_default", "orders_default" },
            "orders_default" },
        { "inactive tab", "positions_default", "historical_default", { "positions_default", "orders_default" },
            "positions_default" },
    };
    // Fresh storage and window per case, so no case sees another's changes.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LocalStorage storage(QString {});
        LayoutWindow w(&storage);
        LayoutStore &store = w.layout();
        store.setActiveTab("bottom-right", c.active);
        // Snapshot taken before the clock moves; any activation during closeTab would stamp kStart
        // + 100, so matching values show the hand-over stamps nothing.
        const QMap<QString, qint64> before = [&] {
            QMap<QString, qint64> m;
            for (const Tab &t : store.allTabs())
                m.insert(t.id, t.lastActive);
            return m;
        }();
        w.scheduler->advance(100);
        store.closeTab(c.closed);

        EXPECT_EQ(rowOf(store, "bottom-right"), c.row);
        const Panel *panel = store.currentLayout().panel("bottom-right");
        EXPECT_EQ(panel->activeTabId, c.nowActive);
        for (const Tab &t : panel->tabs) {
            EXPECT_EQ(t.isActive, t.id == c.nowActive);
            EXPECT_EQ(t.lastActive, before.value(t.id)); // handing over is not an activation
        }
        LayoutWindow reader(&storage);
        EXPECT_EQ(reader.layout().currentLayout(), store.currentLayout());
    }
}

TEST(LayoutStore, ClosingLastTabAndUnknownTabs)
{
    LocalStorage storage(QString {});
    LayoutWindow w(&storage);
    LayoutStore &store = w.layout();
    // One state for a tab in the layout and one for an id the layout does not hold.
    store.saveTabState("trade_default", QJsonObject { { "symbol", "XAUUSD" } });
    store.saveTabState("elsewhere_1", QJsonObject { { "left", "over" } });
    QSignalSpy changed(&store, &LayoutStore::layoutChanged);

    store.closeTab("trade_default");
    EXPECT_TRUE(rowOf(store, "top-right").isEmpty());
    EXPECT_TRUE(store.currentLayout().panel("top-right")->activeTabId.isEmpty());
    // Panel index 1 is top-right; an empty activeTabId is written as JSON null, not as an empty
    // string.
    EXPECT_TRUE(storedJson(storage, LayoutStore::kCurrentLayoutKey)
                    .toObject()
                    .value("panels")
                    .toArray()[1]
                    .toObject()
                    .value("activeTabId")
                    .isNull());
    // Closing a tab drops its state entry too.
    EXPECT_TRUE(store.getTabState("trade_default").isEmpty());
    EXPECT_EQ(changed.count(), 1);

    // A tab id the layout does not hold still loses its state entry, and that is written.
    store.closeTab("elsewhere_1");
    // The orphan entry is removed and the emptied list written, yet layoutChanged stays at one
    // because no tab left the layout.
    EXPECT_EQ(stored(storage, LayoutStore::kTabStatesKey), "[]");
    // Five of the six default tabs remain.
    EXPECT_EQ(store.allTabs().size(), 5);
    EXPECT_EQ(changed.count(), 1);

    // Activating in a missing panel or a tab of another panel changes nothing.
    const Layout before = store.currentLayout();
    // Neither call matches a tab in the named panel, so the whole layout compares equal to the
    // copy taken before.
    store.setActiveTab("nowhere", "orders_default");
    store.setActiveTab("left", "orders_default");
    EXPECT_EQ(store.currentLayout(), before);
}

TEST(LayoutStore, TabStateIsMirroredIntoTheTabAndStoredAsPairs)
{
    LocalStorage storage(QString {});
    LayoutWindow w(&storage);
    LayoutStore &store = w.layout();
    QSignalSpy reported(&store, &LayoutStore::tabStateChanged);
    // Moves the clock to show that saving state also stamps the tab's lastActive.
    w.scheduler->advance(42);
    const QJsonObject state { { "symbol", "EURUSD" }, { "timeframe", "5m" } };
    store.saveTabState("trade_default", state);

    EXPECT_EQ(store.getTabState("trade_default"), state);
    // Unknown ids give an empty object rather than failing.
    EXPECT_TRUE(store.getTabState("unknown").isEmpty());
    const Tab *tab = store.currentLayout().tab("trade_default");
    EXPECT_EQ(tab->state, state);
    EXPECT_EQ(tab->lastActive, kStart + 42);
    // One tabStateChanged emission, carrying the tab id as its first argument.
    ASSERT_EQ(reported.count(), 1);
    EXPECT_EQ(reported[0][0].toString(), "trade_default");
    // The key holds a JSON array of [id, state] pairs.
    EXPECT_EQ(storedJson(storage, LayoutStore::kTabStatesKey), QJsonArray({ QJsonArray { "trade_default", state } }));

    // A reader window restores both the map entry and the copy inside the tab.
    LayoutWindow reader(&storage);
    EXPECT_EQ(reader.layout().getTabState("trade_default"), state);
    EXPECT_EQ(reader.layout().currentLayout().tab("trade_default")->state, state);
}

TEST(LayoutStore, InPlaceEditsPersist)
{
    LocalStorage storage(QString {});
    LayoutWindow w(&storage);
    LayoutStore &store = w.layout();
    // Pinning an inactive tab; it should survive a reload.
    store.setTabPinned("orders_default", true);
    // moveTab(panel, from, to) turns positions, orders, historical into orders, historical,
    // positions.
    store.moveTab("bottom-right", 0, 2);
    // Index 3 is past the end of a three-tab row, so nothing moves.
    store.moveTab("bottom-right", 0, 3); // out of range
    // A negative source index is ignored as well; activeTabId stays on positions since moving does
    // not change it.
    store.moveTab("bottom-right", -1, 0);

    LayoutWindow reader(&storage);
    EXPECT_EQ(rowOf(reader.layout(), "bottom-right"),
        QStringList({ "orders_default", "historical_default", "positions_default" }));
    EXPECT_TRUE(reader.layout().currentLayout().tab("orders_default")->isPinned);
    EXPECT_EQ(reader.layout().currentLayout().panel("bottom-right")->activeTabId, "positions_default");
}

TEST(LayoutStore, DetachOpensAWindowThenTakesTheTabOutButKeepsItsState)
{
    LocalStorage storage(QString {});
    LayoutWindow w(&storage);
    LayoutStore &store = w.layout();
    store.saveTabState("positions_default", QJsonObject { { "sort", "profit" } });
    // Runs the detach coroutine to completion, including the shell's answer.
    test::await(store.detachTabToWindow("positions_default"));

    ASSERT_EQ(w.shell.calls.size(), 1);
    EXPECT_EQ(w.shell.calls[0].first, "create_window");
    // Arguments the store builds for the shell: label "window_" plus the tab id, url
    // "/window/<type>/<id>", an 800 by 600 size, the tab title followed by " — Quorbex", and
    // centring.
    EXPECT_EQ(w.shell.calls[0].second,
        (QJsonObject { { "label", "window_positions_default" }, { "url", "/window/positions/positions_default" },
            { "width", 800 }, { "height", 600 }, { "title", "Positions — Quorbex" }, { "center", true } }));
    // Only after the shell succeeds is the tab removed; positions was leftmost and active, so
    // orders takes over.
    EXPECT_EQ(rowOf(store, "bottom-right"), QStringList({ "orders_default", "historical_default" }));
    EXPECT_EQ(store.currentLayout().panel("bottom-right")->activeTabId, "orders_default");
    // The tab is gone but its state entry stays for the new window.
    EXPECT_EQ(store.getTabState("positions_default").value("sort").toString(), "profit");

    // The new window starts from the state the main window kept and wrote.
    LayoutWindow detached(&storage, "window_positions_default");
    EXPECT_EQ(detached.layout().getTabState("positions_default").value("sort").toString(), "profit");
    EXPECT_FALSE(detached.layout().currentLayout().hasTab("positions_default"));

    // A tab that is not in the layout asks nothing of the shell.
    test::await(store.detachTabToWindow("positions_default"));
    EXPECT_EQ(w.shell.calls.size(), 1);
}

TEST(LayoutStore, DetachCopesWithChangesWhileTheShellWorks)
{
    LocalStorage storage(QString {});
    // Single-shot timer used as the shell's gate; start(0) lets it fire on the next event-loop
    // turn, which test::await drives.
    QTimer gate; // fired with start(0) when the test lets the shell answer
    gate.setSingleShot(true);

    // The tab is closed before the window exists: nothing else is taken out.
    LayoutWindow w(&storage);
    w.shell.gate = &gate;
    LayoutStore &store = w.layout();
    // The shell call is already recorded when the task is returned, and the tab is still in place
    // while the answer is pending.
    QCoro::Task<> pending = store.detachTabToWindow("orders_default");
    ASSERT_EQ(w.shell.calls.size(), 1);
    ASSERT_TRUE(store.currentLayout().hasTab("orders_default")); // still waiting for the shell
    // The tab disappears before the shell answers.
    store.closeTab("orders_default");
    const Layout afterClose = store.currentLayout();
    gate.start(0);
    test::await(std::move(pending));
    // After the successful answer the layout equals the post-close copy: nothing else is removed
    // and nothing is restored.
    EXPECT_EQ(store.currentLayout(), afterClose);

    // The window (and its store) goes away first: the late answer touches nothing.
    LayoutWindow closing(&storage);
    closing.shell.gate = &gate;
    QCoro::Task<> orphan = closing.layout().detachTabToWindow("trade_default");
    ASSERT_TRUE(closing.layout().currentLayout().hasTab("trade_default"));
    const QString written = stored(storage, LayoutStore::kCurrentLayoutKey);
    // Destroys the context and its store while the detach task is suspended; the shell lives on as
    // a member of closing.
    closing.ctx.reset();
    gate.start(0);
    test::await(std::move(orphan));
    // The late answer leaves the stored layout text exactly as it was.
    EXPECT_EQ(stored(storage, LayoutStore::kCurrentLayoutKey), written);
}

TEST(LayoutStore, RefusedDetachLeavesTheTabWhereItWas)
{
    LogCapture logs;
    LocalStorage storage(QString {});
    LayoutWindow w(&storage);
    LayoutStore &store = w.layout();
    // Any non-empty refusal makes the shell call fail with this text.
    w.shell.refusal = QStringLiteral("a window with label `window_trade_default` already exists");
    const Layout before = store.currentLayout();
    const QString written = stored(storage, LayoutStore::kCurrentLayoutKey);

    test::await(store.detachTabToWindow("trade_default"));
    EXPECT_EQ(w.shell.calls.size(), 1);
    // A failed window creation changes neither the layout in memory nor the stored text.
    EXPECT_EQ(store.currentLayout(), before);
    EXPECT_EQ(stored(storage, LayoutStore::kCurrentLayoutKey), written);
    // The shell's message is logged after the store's Spanish prefix.
    EXPECT_TRUE(
        LogCapture::contains("Error creando ventana: a window with label `window_trade_default` already exists"));
}

TEST(LayoutStore, DetachedWindowNeverWritesTheLayoutKeys)
{
    LocalStorage storage(QString {});
    LayoutWindow main(&storage);
    // Writes a saved layout so all three keys hold values before the detached window starts.
    main.layout().saveLayout("Mine");
    const QStringList keys
        = { LayoutStore::kCurrentLayoutKey, LayoutStore::kTabStatesKey, LayoutStore::kSavedLayoutsKey };
    QStringList before;
    for (const QString &k : keys)
        before << storage.value(k).value_or(QString());

    // A window with a detached-style label reports that it does not own storage.
    LayoutWindow detached(&storage, "window_trade_default");
    LayoutStore &store = detached.layout();
    EXPECT_FALSE(store.ownsStorage());
    // State saving, closing, resetting and saving layouts all run here, yet none of them writes a
    // key.
    store.saveTabState("trade_default", QJsonObject { { "symbol", "USDJPY" } });
    store.closeTab("orders_default");
    store.resetToDefaultLayout();
    store.saveLayout("Floating");
    EXPECT_EQ(store.getTabState("trade_default").value("symbol").toString(), "USDJPY"); // kept in memory

    QStringList after;
    for (const QString &k : keys)
        after << storage.value(k).value_or(QString());
    EXPECT_EQ(after, before);

    // With empty storage a detached window still gets a default layout, unwritten.
    LocalStorage empty(QString {});
    // Even over empty storage such a window builds the default layout in memory and creates no
    // key.
    LayoutWindow fresh(&empty, "window_x");
    EXPECT_EQ(fresh.layout().allTabs().size(), 6);
    EXPECT_TRUE(empty.keys().isEmpty());
}

TEST(LayoutStore, SavedLayoutsAreIndependentSnapshots)
{
    LocalStorage storage(QString {});
    LayoutWindow w(&storage);
    LayoutStore &store = w.layout();
    QSignalSpy savedChanged(&store, &LayoutStore::savedLayoutsChanged);
    const QString currentWritten = stored(storage, LayoutStore::kCurrentLayoutKey);

    // Moves the clock so the snapshot's id and createdAt differ from the current layout's.
    w.scheduler->advance(10);
    store.saveLayout("Scalping");
    ASSERT_EQ(store.savedLayouts().size(), 1);
    const Layout snapshot = store.savedLayouts()[0];
    EXPECT_EQ(snapshot.id, "layout_" + QString::number(kStart + 10));
    EXPECT_EQ(snapshot.name, "Scalping");
    EXPECT_EQ(snapshot.createdAt, kStart + 10);
    EXPECT_FALSE(snapshot.isDefault);
    // The snapshot copies the panels under its own name, while the current layout keeps its name.
    EXPECT_EQ(snapshot.panels, store.currentLayout().panels);
    EXPECT_EQ(store.currentLayout().name, "Default Layout");
    EXPECT_EQ(savedChanged.count(), 1);
    // Saving writes only the saved layouts.
    EXPECT_EQ(stored(storage, LayoutStore::kCurrentLayoutKey), currentWritten);
    EXPECT_EQ(storedJson(storage, LayoutStore::kSavedLayoutsKey).toArray().size(), 1);

    // Same name, same millisecond: both kept, each with its own id.
    store.closeTab("orders_default");
    store.saveLayout("Scalping");
    ASSERT_EQ(store.savedLayouts().size(), 2);
    // Two saves with the same name in the same millisecond are both kept with distinct ids.
    const QString secondId = store.savedLayouts()[1].id;
    EXPECT_NE(secondId, snapshot.id);

    // Changing the current layout leaves the snapshots alone.
    store.closeTab("positions_default");
    store.closeTab("trade_default");
    store.saveTabState("historical_default", QJsonObject { { "range", "week" } });
    // Edits to the current layout and to tab states leave the stored snapshot unchanged.
    EXPECT_EQ(store.savedLayouts()[0], snapshot);

    // Loading replaces the whole current layout, id and name included, while the tab-state map is
    // left as it is.
    store.loadLayout(snapshot.id);
    EXPECT_EQ(store.currentLayout(), snapshot);
    EXPECT_EQ(
        rowOf(store, "bottom-right"), QStringList({ "positions_default", "orders_default", "historical_default" }));
    EXPECT_EQ(store.getTabState("historical_default").value("range").toString(), "week"); // tab states are kept
    // Editing after a load and loading again gives the snapshot back, so the loaded layout is not
    // tied to the snapshot.
    store.closeTab("trade_default");
    store.loadLayout(snapshot.id);
    EXPECT_EQ(store.currentLayout(), snapshot);

    store.loadLayout(secondId);
    EXPECT_EQ(rowOf(store, "bottom-right"), QStringList({ "positions_default", "historical_default" }));
    // An unknown id leaves the current layout as it was.
    store.loadLayout("layout_missing");
    EXPECT_EQ(store.currentLayout().id, secondId);

    // Loading and resetting write the current layout only; saved layouts survive a reset.
    LayoutWindow reader(&storage);
    EXPECT_EQ(reader.layout().currentLayout().id, secondId);
    EXPECT_EQ(reader.layout().savedLayouts(), store.savedLayouts());
    w.scheduler->advance(5);
    store.resetToDefaultLayout();
    // Reset builds the default from the current clock, 10 + 5 = 15 ms after start, and keeps the
    // saved layouts and tab states.
    EXPECT_EQ(store.currentLayout(), Layout::makeDefault(kStart + 15));
    EXPECT_EQ(store.savedLayouts().size(), 2);
    EXPECT_EQ(store.getTabState("historical_default").value("range").toString(), "week");

    store.deleteLayout(snapshot.id);
    // Deleting an unknown id changes nothing.
    store.deleteLayout("layout_missing");
    ASSERT_EQ(store.savedLayouts().size(), 1);
    EXPECT_EQ(store.savedLayouts()[0].id, secondId);
    LayoutWindow last(&storage);
    EXPECT_EQ(last.layout().savedLayouts(), store.savedLayouts());
    EXPECT_EQ(last.layout().currentLayout(), store.currentLayout());
}

TEST(LayoutStore, StoredStatesFromEarlierRuns)
{
    const QString invalid = QStringLiteral("⚠️ Layout guardado inválido, usando layout por defecto");
    const QString loadError = QStringLiteral("❌ Error cargando layout desde localStorage:");
    struct Case
    {
        const char *fixture;
        bool usesDefault;
        QString log; // empty: nothing logged
        int tabStates;
        int savedLayouts;
    };
    // The columns give whether the current layout falls back to the default, the expected log
    // text, and the expected count of tab states and of saved layouts. Each key is read on its
    // own, so a broken current layout still loads the other two, as with truncated-current.
    const QList<Case> cases = {
        { "working-day", false, {}, 2, 2 },
        { "unversioned", false, {}, 0, 0 },
        { "truncated-current", true, loadError, 2, 2 },
        { "empty-panels", true, invalid, 2, 0 },
        { "panels-not-list", true, invalid, 0, 2 },
        { "not-a-record", true, invalid, 0, 0 },
        { "truncated-tab-states", false, loadError, 0, 2 },
        { "hostile-entries", false, QStringLiteral("repaired"), 1, 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        LogCapture logs;
        LocalStorage storage(QString {});
        seed(storage, QString::fromLatin1(c.fixture));
        const QString tabStatesBefore = stored(storage, LayoutStore::kTabStatesKey);
        const QString savedBefore = stored(storage, LayoutStore::kSavedLayoutsKey);

        LayoutWindow w(&storage);
        LayoutStore &store = w.layout();
        // With the clock unmoved, a fallback compares equal to makeDefault(kStart).
        EXPECT_EQ(store.currentLayout() == Layout::makeDefault(kStart), c.usesDefault);
        if (c.log.isEmpty()) {
            // A clean load logs neither the warning nor the error marker.
            EXPECT_FALSE(LogCapture::contains(QStringLiteral("⚠️")) || LogCapture::contains(QStringLiteral("❌")));
        } else {
            EXPECT_TRUE(LogCapture::contains(c.log));
        }
        EXPECT_EQ(store.tabStates().size(), c.tabStates);
        EXPECT_EQ(store.savedLayouts().size(), c.savedLayouts);
        // The saved layouts are never rewritten by loading; a good tab-state list survives a fallback as it was.
        EXPECT_EQ(stored(storage, LayoutStore::kSavedLayoutsKey), savedBefore);
        // After a fallback, a good tab-state list is written back with the same content, compared
        // as JSON rather than as text.
        if (c.usesDefault && c.tabStates > 0) {
            EXPECT_EQ(storedJson(storage, LayoutStore::kTabStatesKey),
                QJsonDocument::fromJson(tabStatesBefore.toUtf8()).array());
        }
        // A fallback default is written, so a second window reads the same layout.
        if (c.usesDefault) {
            LayoutWindow reader(&storage);
            EXPECT_EQ(reader.layout().currentLayout(), store.currentLayout());
        }
    }
}

TEST(LayoutStore, RealStoredLayoutComesBackAsLeft)
{
    LocalStorage storage(QString {});
    seed(storage, "working-day");
    LayoutWindow w(&storage);
    LayoutStore &store = w.layout();
    EXPECT_EQ(ids(store.activeTabs()),
        QStringList({ "symbol_book_default", "multiChart_1700000100000", "positions_default" }));
    const Tab *chart = store.currentLayout().tab("multiChart_1700000100000");
    // Props such as allowedPanels come back as stored.
    EXPECT_EQ(chart->props.value("allowedPanels").toArray(), QJsonArray({ "top-right" }));
    EXPECT_EQ(store.getTabState("multiChart_1700000100000"), chart->state);
    EXPECT_EQ(store.getTabState("positions_1699990000000").value("sort").toString(), "profit");
    // Tabs an earlier default layout titled by their widget's id read as titles.
    EXPECT_EQ(store.currentLayout().tab("orders_default")->title, "Orders");
    EXPECT_EQ(store.currentLayout().tab("historical_default")->title, "History");
    ASSERT_EQ(store.savedLayouts().size(), 2);
    // Two saved layouts with the same name both load.
    EXPECT_EQ(store.savedLayouts()[0].name, store.savedLayouts()[1].name);
    store.loadLayout("layout_1700000400000");
    // One saved snapshot has an empty bottom-right row, and loading it shows no tabs there.
    EXPECT_EQ(store.currentLayout().panel("bottom-right")->tabs.size(), 0);
    store.loadLayout("layout_1700000300000");
    EXPECT_EQ(store.currentLayout().panels, store.savedLayouts()[0].panels);
}

TEST(LayoutStore, HostileEntriesAreRepairedNotTrusted)
{
    LocalStorage storage(QString {});
    seed(storage, "hostile-entries");
    LayoutWindow w(&storage);
    const Layout &l = w.layout().currentLayout();

    // A record without a usable id gets an empty id, and isDefault is false.
    EXPECT_TRUE(l.id.isEmpty());
    EXPECT_EQ(l.createdAt, 0); // 1e300 does not fit
    EXPECT_FALSE(l.isDefault);
    // Panels keep their stored order, including one named "main".
    ASSERT_EQ(l.panels.size(), 3);
    const Panel &left = l.panels[0];
    EXPECT_EQ(left.id, "left");
    EXPECT_EQ(left.size, 15); // "wide" is not a size
    EXPECT_EQ(ids(left.tabs), QStringList({ "system_menu_default", "dup" })); // no id, repeated id, non-record dropped
    EXPECT_EQ(left.activeTabId, "system_menu_default"); // dangling id replaced by the flagged tab
    // Of the repeated "dup" ids, the first one's title is kept.
    EXPECT_EQ(left.tab("dup")->title, "first");
    EXPECT_EQ(left.tab("dup")->lastActive, 0);
    EXPECT_EQ(l.panels[1].id, "main"); // kept in the record, never shown
    EXPECT_TRUE(l.panels[2].tabs.isEmpty());
    EXPECT_TRUE(l.panels[2].activeTabId.isEmpty());
    EXPECT_EQ(w.layout().getTabState("dup").value("a").toInt(), 1);

    // The repaired layout works like any other.
    w.layout().closeTab("system_menu_default");
    EXPECT_EQ(l.panel("left")->activeTabId, "dup");
    // Opening a tab works on the repaired layout.
    EXPECT_TRUE(
        w.layout().openTab("bottom-right", TabRequest(QStringLiteral("orders"), QStringLiteral("orders"))).has_value());
}

TEST(FloatingWindow, ReturnsItsTabToTheMainWindowWithItsLatestState)
{
    LocalStorage storage(QString {});
    LayoutWindow main(&storage);
    // Detaching first takes positions out of the main layout and opens its window through the
    // recording shell.
    test::await(main.layout().detachTabToWindow("positions_default"));
    ASSERT_FALSE(main.layout().currentLayout().hasTab("positions_default"));
    ASSERT_NE(main.layout().currentLayout().panel("bottom-right"), nullptr);
    EXPECT_EQ(main.layout().currentLayout().panel("bottom-right")->activeTabId, "orders_default");

    // The detached window shows the tab's view under its header, from the state the main window kept.
    LayoutWindow detached(&storage, "window_positions_default");
    // The floating window is built over the detached context from a widget type and a tab id; the
    // header shows the widget's title and the view takes its object name.
    FloatingWindow window(*detached.ctx, "positions", "positions_default");
    EXPECT_EQ(window.header()->text(), "Positions");
    EXPECT_EQ(window.returnButton()->toolTip(), "Volver al panel principal");
    ASSERT_NE(window.view(), nullptr);
    EXPECT_EQ(window.view()->objectName(), "PositionsPanel");
    const QString layoutBefore = stored(storage, LayoutStore::kCurrentLayoutKey);
    // Saving state in the detached window leaves the current-layout key untouched.
    detached.layout().saveTabState("positions_default", QJsonObject { { "sort", "profit" } });
    EXPECT_EQ(stored(storage, LayoutStore::kCurrentLayoutKey), layoutBefore); // the main window owns the layout keys

    // " ↩ Regresar": back in the widget's first allowed panel, in front, with the detached window's
    // state; the detached window closes itself.
    window.returnButton()->click();
    // The tab is expected back in the first panel the widget registry allows for positions.
    const QString bottomId = findWidget("positions")->allowedPanels.first();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const Panel *panel = main.layout().currentLayout().panel(bottomId);
        return panel && panel->tab("positions_default");
    }, 10000));
    const Panel *bottom = main.layout().currentLayout().panel(bottomId);
    ASSERT_NE(bottom, nullptr);
    ASSERT_TRUE(bottom->tab("positions_default"));
    EXPECT_EQ(bottom->activeTabId, "positions_default");
    EXPECT_EQ(bottom->tab("positions_default")->title, "Positions");
    // The main store ends up with the floating window's latest state.
    EXPECT_EQ(main.layout().getTabState("positions_default"), window.state());
    // kReattachKey is left unset once the tab is back.
    EXPECT_FALSE(storage.value(LayoutStore::kReattachKey).has_value());
    ASSERT_FALSE(detached.shell.calls.isEmpty());
    // The detached window's last shell command closes it by its own label.
    EXPECT_EQ(detached.shell.calls.last().first, "close_window");
    EXPECT_EQ(detached.shell.calls.last().second.value("label").toString(), "window_positions_default");
    // The restored layout has it too.
    EXPECT_TRUE(stored(storage, LayoutStore::kCurrentLayoutKey).contains("positions_default"));

    // A type without a view: the header alone.
    FloatingWindow unknown(*detached.ctx, "nonsense", "nonsense_1");
    // An unknown type gets a header and no view.
    EXPECT_EQ(unknown.view(), nullptr);
}

TEST(ModalWindows, LabelsAddressesAndWhatIsTracked)
{
    LogCapture logs;
    // Label shape: "modal_", the given milliseconds, an underscore, then one to nine digits or
    // lowercase letters.
    const QRegularExpression labelForm("^modal_1700000000123_[0-9a-z]{1,9}$");
    EXPECT_TRUE(labelForm.match(ModalWindows::makeLabel(1700000000123)).hasMatch()) << ModalWindows::makeLabel(1700000000123).toStdString();
    // With no data the address is the path; with data it gains "?data=" and the percent-encoded
    // compact JSON, e.g. {} gives %7B%7D.
    EXPECT_EQ(ModalWindows::address("/auth/connect", std::nullopt), "/auth/connect");
    EXPECT_EQ(ModalWindows::address("/auth/connect", QJsonObject {}), "/auth/connect?data=%7B%7D");
    EXPECT_EQ(ModalWindows::address("/x", QJsonObject { { "a", "b c" } }), "/x?data=%7B%22a%22%3A%22b%20c%22%7D");

    LocalStorage storage(QString {});
    LayoutWindow w(&storage);
    ModalWindows modals(*w.ctx);
    ModalWindows::Options options;
    options.width = 700;
    options.height = 700;
    options.title = "Conectar a nueva cuentas";
    const QString first = test::await(modals.openModal("/auth/connect", QJsonObject {}, options));
    const QString second = test::await(modals.openModal("/auth/connect", QJsonObject {}, options));
    // Two opens with the same arguments get distinct labels, and both are tracked.
    EXPECT_NE(first, second);
    EXPECT_EQ(modals.getOpenWindows().size(), 2);
    EXPECT_TRUE(modals.isModalOpen());
    EXPECT_EQ(modals.modalData(), std::optional<QJsonObject>(QJsonObject {}));
    // The last shell command carries the new label, the encoded address and the options.
    const QJsonObject sent = w.shell.calls.last().second;
    EXPECT_EQ(sent, (QJsonObject { { "label", second }, { "url", "/auth/connect?data=%7B%7D" }, { "width", 700 },
                        { "height", 700 }, { "title", "Conectar a nueva cuentas" }, { "center", true } }));

    // A refused close keeps the window tracked.
    w.shell.refusal = "window refused to close";
    // A refused close is logged and the window stays tracked.
    test::await(modals.closeModal(first));
    EXPECT_TRUE(modals.getOpenWindows().contains(first));
    EXPECT_TRUE(LogCapture::contains("Error closing modal window: window refused to close"));
    w.shell.refusal.clear();
    test::await(modals.closeModal(first));
    EXPECT_EQ(modals.getOpenWindows(), QStringList { second });
    EXPECT_TRUE(modals.isModalOpen());

    // Closed by the user: the shell's note in the shared storage ends the tracking.
    storage.setValue("quorbex:window-closed", QStringLiteral(R"({"label":"%1","at":1})").arg(second));
    EXPECT_TRUE(modals.getOpenWindows().isEmpty());
    EXPECT_FALSE(modals.isModalOpen());
    // With nothing open, modalData is empty.
    EXPECT_FALSE(modals.modalData().has_value());

    // A refused open reaches the caller and tracks nothing.
    w.shell.refusal = "no display";
    // A refused open surfaces to the caller as an exception through await, is logged, and adds no
    // label.
    EXPECT_THROW(test::await(modals.openModal("/auth/connect")), std::exception);
    EXPECT_TRUE(LogCapture::contains("Error opening modal window: no display"));
    EXPECT_TRUE(modals.getOpenWindows().isEmpty());
}
