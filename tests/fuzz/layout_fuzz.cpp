// Feeds damaged and hostile stored layouts to the layout store. The input holds the texts
// of the three layout keys separated by NUL bytes (a missing part leaves its key absent).
// After loading and a round of tab operations the layout must still be consistent, and what
// the store writes must read back unchanged.
#include "HeadlessDoubles.h"

#include <client/app/AppContext.h>
#include <client/app/LocalStorage.h>
#include <client/app/Scheduler.h>
#include <client/app/SecretStore.h>
#include <client/app/ShellBridge.h>
#include <client/workspace/LayoutStore.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSet>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

struct Harness
{
    Harness()
    {
        static int argc = 1;
        static char name[] = "layout_fuzz";
        static char *argv[] = { name, nullptr };
        app = std::make_unique<QCoreApplication>(argc, argv);
        QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
        storage = std::make_unique<qb::LocalStorage>(QString()); // a map, not SQLite
        auto clock = std::make_unique<qb::VirtualScheduler>();
        scheduler = clock.get();
        ctx = std::make_unique<qb::AppContext>(QStringLiteral("main"), QUrl(QStringLiteral("/")),
            qb::ProcessServices { &shell, storage.get(), &secrets, nullptr }, std::move(clock));
    }

    std::unique_ptr<QCoreApplication> app;
    qb::headless::NoShell shell;
    qb::SecretStore secrets { qb::SecretStore::Mode::Memory };
    std::unique_ptr<qb::LocalStorage> storage;
    qb::VirtualScheduler *scheduler = nullptr;
    std::unique_ptr<qb::AppContext> ctx;
};

void require(bool condition)
{
    if (!condition)
        std::abort();
}

/// Ids unique across the layout; each panel's active id names one of its tabs, flagged alone.
void checkConsistent(const qb::Layout &layout)
{
    QSet<QString> ids;
    for (const qb::Panel &p : layout.panels) {
        require(p.activeTabId.isEmpty() || p.tab(p.activeTabId) != nullptr);
        for (const qb::Tab &t : p.tabs) {
            require(!t.id.isEmpty() && !ids.contains(t.id));
            ids.insert(t.id);
            require(t.isActive == (t.id == p.activeTabId));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Harness h;
    const char *keys[]
        = { qb::LayoutStore::kCurrentLayoutKey, qb::LayoutStore::kTabStatesKey, qb::LayoutStore::kSavedLayoutsKey };
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
    for (int i = 0; i < 3; ++i) {
        const QString key = QString::fromLatin1(keys[i]);
        if (i < parts.size())
            h.storage->setValue(key, QString::fromUtf8(parts[i]));
        else
            h.storage->remove(key);
    }

    qb::LayoutStore store(*h.ctx);
    require(!store.currentLayout().panels.isEmpty());
    checkConsistent(store.currentLayout());

    // A round of the operations the dock and shortcuts use, on whatever was loaded.
    h.scheduler->advance(1);
    store.saveLayout(QStringLiteral("fuzz"));
    // A few tabs and saved layouts are enough to exercise every rule; more only slows the run.
    const QList<qb::Tab> tabs = store.allTabs().mid(0, 8);
    for (const qb::Panel &p : store.currentLayout().panels) {
        const QString panelId = p.id;
        store.openTab(panelId, qb::TabRequest(QStringLiteral("trade"), QStringLiteral("Trade")));
        store.moveTab(panelId, 0, int(size % 4));
    }
    for (int i = 0; i < tabs.size(); ++i) {
        const qb::Tab &t = tabs[i];
        if (i % 2 == 0) {
            store.closeTab(t.id);
        } else {
            store.saveTabState(t.id, QJsonObject { { QStringLiteral("n"), i } });
            store.openTab(QStringLiteral("left"), qb::TabRequest(t.type, t.title, t.props), false);
        }
    }
    checkConsistent(store.currentLayout());
    const QList<qb::Layout> saved = store.savedLayouts().mid(0, 3);
    for (const qb::Layout &layout : saved) {
        const QString savedId = layout.id;
        store.loadLayout(savedId);
        checkConsistent(store.currentLayout());
    }
    store.saveLayoutToStorage();

    // Once written by the store, the keys read back as they were written.
    qb::LayoutStore second(*h.ctx);
    second.saveLayoutToStorage();
    qb::LayoutStore third(*h.ctx);
    require(third.currentLayout() == second.currentLayout());
    require(third.tabStates() == second.tabStates());
    require(third.savedLayouts() == second.savedLayouts());
    return 0;
}
