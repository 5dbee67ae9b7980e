/*
 * Implements the store that owns the current layout, the per-tab state map and the saved layouts,
 * and mirrors them into three local storage keys. Each tab change edits m_current, writes the
 * current layout and tab states back, and emits layoutChanged; saved layouts are written
 * separately and signal savedLayoutsChanged. Only the main window writes: windows labelled window_
 * or modal_ read the stored layout but keep their changes in memory, and a failed read also stops
 * writes for the run. Detached windows return tabs by writing a request under the reattach key,
 * which the main window's storage listener consumes.
 */
#include "LayoutStore.h"
#include "WidgetRegistry.h"

#include <client/app/AppContext.h>
#include <client/app/LocalStorage.h>
#include <client/app/Scheduler.h>
#include <client/app/ShellBridge.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QPointer>

#include <exception>

Q_LOGGING_CATEGORY(lcLayout, "qb.layout")

namespace qb {

namespace {

const QString kInvalidLayout = QStringLiteral("⚠️ Layout guardado inválido, usando layout por defecto");
const QString kLoadError = QStringLiteral("❌ Error cargando layout desde localStorage:");

/// Parses one stored key; logs the load error and gives nothing when the text is not JSON.
std::optional<QJsonDocument> parseStored(const char *key, const QString &text)
{
    QJsonParseError error {};
    QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // On bad text, the warning names the key and the parse error's offset, and the caller skips
    // that key entirely.
    if (error.error != QJsonParseError::NoError) {
        qCWarning(lcLayout).noquote() << kLoadError
                                      << QStringLiteral("%1: %2 at offset %3")
                                             .arg(QString::fromLatin1(key), error.errorString())
                                             .arg(error.offset);
        return std::nullopt;
    }
    return doc;
}

void logRepairs(const char *key, const QStringList &problems)
{
    if (!problems.isEmpty())
        qCWarning(lcLayout).noquote() << "⚠️ Stored" << key << "repaired:" << problems.join(QStringLiteral("; "));
}

// Secondary windows are recognised only by these label prefixes.
bool isSecondaryWindow(const QString &label)
{
    return label.startsWith(QLatin1String("window_")) || label.startsWith(QLatin1String("modal_"));
}

} // namespace

LayoutStore::LayoutStore(AppContext &ctx)
    : m_ctx(ctx)
    , m_ownsStorage(!isSecondaryWindow(ctx.windowLabel()))
{
    // The layout is loaded before the listener is attached, so a return request is always applied
    // to a loaded layout.
    loadFromStorage();
    // The main window takes back the tabs its detached windows return.
    if (m_ownsStorage && ctx.storage()) {
        LocalStorage *storage = ctx.storage();
        connect(storage, &LocalStorage::changed, this, [this, storage](const QString &key) {
            if (key != QLatin1String(kReattachKey))
                return;
            const auto text = storage->value(key);
            if (!text)
                return; // the request was taken
            // Text that is not a JSON object yields an empty object, which then falls into the
            // malformed branch.
            const QJsonObject request = QJsonDocument::fromJson(text->toUtf8()).object();
            const QString tabId = request.value(QStringLiteral("tabId")).toString();
            const QString type = request.value(QStringLiteral("type")).toString();
            if (tabId.isEmpty() || type.isEmpty()) {
                qCWarning(lcLayout).noquote() << "⚠️ Ignored a malformed request to return a tab:" << text->left(200);
            } else {
                reattachTab(tabId, type, request.value(QStringLiteral("title")).toString(), request.value(QStringLiteral("state")).toObject());
            }
            // The request is removed whether it was applied or ignored, so a malformed one is not
            // left behind.
            storage->remove(key);
        });
    }
}

// This writes through setValue directly rather than write(), so a secondary window, which never
// writes the layout keys, can still send it. Returns false when there is no storage or the write
// fails.
bool LayoutStore::requestReattach(const QString &tabId, const QString &type, const QString &title, const QJsonObject &state)
{
    LocalStorage *storage = m_ctx.storage();
    if (!storage)
        return false;
    const QJsonObject request{{QStringLiteral("tabId"), tabId}, {QStringLiteral("type"), type}, {QStringLiteral("title"), title},
                              {QStringLiteral("state"), state}, {QStringLiteral("at"), now()}};
    return storage->setValue(QString::fromLatin1(kReattachKey), QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)));
}

bool LayoutStore::reattachTab(const QString &tabId, const QString &type, const QString &title, const QJsonObject &state)
{
    // Already back (a request seen twice): just bring it forward.
    if (Panel *holder = m_current.panelOfTab(tabId)) {
        setActiveTab(holder->id, tabId);
        return true;
    }
    // Panel choice: the first of the widget's allowed panels present in the layout, otherwise the
    // first panel. With no panels at all, the tab cannot return and false is returned.
    Panel *panel = nullptr;
    if (const WidgetDefinition *widget = findWidget(type))
        for (const QString &allowed : widget->allowedPanels)
            if ((panel = m_current.panel(allowed)))
                break;
    if (!panel && !m_current.panels.isEmpty())
        panel = &m_current.panels.first();
    if (!panel)
        return false;
    Tab tab;
    tab.id = tabId;
    tab.type = type;
    // An empty title falls back to the widget's registered title, then to the type itself.
    tab.title = title.isEmpty() ? (findWidget(type) ? findWidget(type)->title : type) : title;
    tab.state = state;
    tab.isActive = true;
    tab.lastActive = now();
    for (Tab &other : panel->tabs)
        other.isActive = false;
    panel->tabs.append(tab);
    panel->activeTabId = tab.id;
    // The state also goes into the map, because views start from their map entry.
    m_tabStates.insert(tabId, state);
    saveLayoutToStorage();
    Q_EMIT layoutChanged();
    return true;
}

LayoutStore::~LayoutStore() = default;

qint64 LayoutStore::now() const
{
    return m_ctx.scheduler().now();
}

QList<Tab> LayoutStore::activeTabs() const
{
    QList<Tab> result;
    for (const Panel &p : m_current.panels) {
        if (const Tab *t = p.tab(p.activeTabId))
            result.append(*t);
    }
    return result;
}

QList<Tab> LayoutStore::allTabs() const
{
    QList<Tab> result;
    for (const Panel &p : m_current.panels)
        result.append(p.tabs);
    return result;
}

// Returns the new or existing tab id, or nothing when panelId is unknown. Without allowDuplicates,
// the first tab of the same type in any panel is activated and returned instead, even when it sits
// in a panel other than panelId.
std::optional<QString> LayoutStore::openTab(const QString &panelId, const TabRequest &request, bool allowDuplicates)
{
    Panel *panel = m_current.panel(panelId);
    if (!panel)
        return std::nullopt;

    if (!allowDuplicates) {
        for (const Panel &p : m_current.panels) {
            for (const Tab &t : p.tabs) {
                if (t.type == request.type) {
                    const QString holder = p.id;
                    const QString existing = t.id;
                    setActiveTab(holder, existing);
                    return existing;
                }
            }
        }
    }

    Tab tab;
    tab.id = newTabId(request.type);
    tab.type = request.type;
    tab.title = request.title;
    tab.props = request.props;
    tab.state = request.state.value_or(QJsonObject());
    tab.isActive = true;
    tab.isPinned = request.isPinned;
    tab.lastActive = now();

    // The hosted view starts from the tab-state entry, so a given state (a duplicate's) goes there too.
    if (request.state)
        m_tabStates.insert(tab.id, tab.state);
    // Only one tab per panel is active. The new tab goes at the end.
    for (Tab &other : panel->tabs)
        other.isActive = false;
    panel->tabs.append(tab);
    panel->activeTabId = tab.id;
    saveLayoutToStorage();
    Q_EMIT layoutChanged();
    return tab.id;
}

// Removes the tab without saving or signalling; callers do both. If the removed tab was active,
// the one before it takes over, or the new first tab when it was at index 0. Removing index 2 of
// [a,b,c,d] activates b; removing index 0 activates b, now at index 0.
bool LayoutStore::removeTab(const QString &tabId)
{
    Panel *panel = m_current.panelOfTab(tabId);
    if (!panel)
        return false;
    const int index = panel->indexOf(tabId);
    const bool wasActive = panel->activeTabId == tabId;
    panel->tabs.removeAt(index);
    if (wasActive) {
        if (panel->tabs.isEmpty()) {
            panel->activeTabId.clear();
        } else {
            Tab &next = panel->tabs[index > 0 ? index - 1 : 0];
            next.isActive = true;
            panel->activeTabId = next.id;
        }
    }
    return true;
}

void LayoutStore::closeTab(const QString &tabId)
{
    const bool removed = removeTab(tabId);
    // The state is dropped even when no tab held the id, and the layout is written either way.
    // layoutChanged fires only when a tab was actually removed.
    m_tabStates.remove(tabId);
    saveLayoutToStorage();
    if (removed)
        Q_EMIT layoutChanged();
}

// An unknown panel, or a tab not in that panel, does nothing. Only the newly active tab's
// lastActive is stamped.
void LayoutStore::setActiveTab(const QString &panelId, const QString &tabId)
{
    Panel *panel = m_current.panel(panelId);
    if (!panel || !panel->tab(tabId))
        return;
    for (Tab &t : panel->tabs) {
        t.isActive = t.id == tabId;
        if (t.isActive)
            t.lastActive = now();
    }
    panel->activeTabId = tabId;
    saveLayoutToStorage();
    Q_EMIT layoutChanged();
}

// The map is updated even for an id that no panel holds; in that case only the map changes.
// tabStateChanged is emitted, not layoutChanged.
void LayoutStore::saveTabState(const QString &tabId, const QJsonObject &state)
{
    m_tabStates.insert(tabId, state);
    if (Panel *panel = m_current.panelOfTab(tabId)) {
        Tab *tab = panel->tab(tabId);
        tab->state = state;
        tab->lastActive = now();
    }
    saveLayoutToStorage();
    Q_EMIT tabStateChanged(tabId);
}

QJsonObject LayoutStore::getTabState(const QString &tabId) const
{
    return m_tabStates.value(tabId);
}

// The tab is removed only after the shell reports success; on any failure it stays in place. args
// copies the tab's fields before the await, because tab points into m_current.
QCoro::Task<> LayoutStore::detachTabToWindow(QString tabId)
{
    const Tab *tab = m_current.tab(tabId);
    if (!tab)
        co_return;
    // The label starts with window_, so the new window's store counts as secondary and does not
    // write storage. The url carries the tab's type and id.
    const QJsonObject args { { QStringLiteral("label"), QStringLiteral("window_") + tab->id },
        { QStringLiteral("url"), QStringLiteral("/window/") + tab->type + QLatin1Char('/') + tab->id },
        { QStringLiteral("width"), 800 }, { QStringLiteral("height"), 600 },
        { QStringLiteral("title"), tabTitleText(tab->title) + QString::fromUtf8(" — Quorbex") }, { QStringLiteral("center"), true } };
    const QString command = QStringLiteral("create_window");

    // The window may close while the shell works: touch nothing of this store after that.
    QPointer<LayoutStore> self(this);
    ShellResult result = ShellResult::failure(QStringLiteral("no shell in this window"));
    if (m_ctx.hasShell()) {
        try {
            auto request = m_ctx.shell().invoke(command, args);
            // An exception from invoke or from awaiting it becomes a failure result instead of
            // escaping the coroutine.
            result = co_await std::move(request);
        } catch (const std::exception &e) {
            result = ShellResult::failure(QString::fromUtf8(e.what()));
        }
    }
    if (!self)
        co_return;
    if (!result.ok) {
        qCWarning(lcLayout).noquote() << "Error creando ventana:" << result.error;
        co_return;
    }
    // The tab state stays: the new window starts its view from it.
    if (removeTab(tabId)) {
        // removeTab can return false if the tab left the layout during the await; then nothing is
        // saved or signalled.
        saveLayoutToStorage();
        Q_EMIT layoutChanged();
    }
}

void LayoutStore::setTabPinned(const QString &tabId, bool pinned)
{
    Panel *panel = m_current.panelOfTab(tabId);
    if (!panel)
        return;
    // panelOfTab found the tab, so tab() is non-null here.
    panel->tab(tabId)->isPinned = pinned;
    saveLayoutToStorage();
    Q_EMIT layoutChanged();
}

void LayoutStore::moveTab(const QString &panelId, int from, int to)
{
    Panel *panel = m_current.panel(panelId);
    // Equal or out-of-range indices are ignored. QList::move shifts the tabs in between: moving 0
    // to 2 in [a,b,c] gives [b,c,a].
    if (!panel || from == to || from < 0 || to < 0 || from >= panel->tabs.size() || to >= panel->tabs.size())
        return;
    panel->tabs.move(from, to);
    saveLayoutToStorage();
    Q_EMIT layoutChanged();
}

void LayoutStore::saveLayout(const QString &name)
{
    Layout copy = m_current; // value types: panels and tabs are copied, not shared
    // The copy gets a fresh id and timestamp, and is never marked as default, even when the
    // current layout is.
    copy.id = newLayoutId();
    copy.name = name;
    copy.createdAt = now();
    copy.isDefault = false;
    m_saved.append(std::move(copy));
    writeSavedLayouts();
    Q_EMIT savedLayoutsChanged();
}

void LayoutStore::loadLayout(const QString &layoutId)
{
    for (const Layout &saved : std::as_const(m_saved)) {
        if (saved.id == layoutId) {
            // The saved layout is copied in, so later edits to the current layout leave the saved
            // one unchanged. Tab states are not touched, and an unknown id does nothing.
            m_current = saved;
            saveLayoutToStorage();
            Q_EMIT layoutChanged();
            return;
        }
    }
}

void LayoutStore::deleteLayout(const QString &layoutId)
{
    for (int i = 0; i < m_saved.size(); ++i) {
        if (m_saved[i].id == layoutId) {
            // Only the first layout with that id is removed.
            m_saved.removeAt(i);
            writeSavedLayouts();
            Q_EMIT savedLayoutsChanged();
            return;
        }
    }
}

// applyDefaultLayout does not signal on its own, so loadFromStorage can emit once at its end.
void LayoutStore::resetToDefaultLayout()
{
    applyDefaultLayout();
    Q_EMIT layoutChanged();
}

void LayoutStore::applyDefaultLayout()
{
    // The tab-state map is kept as it is, and the current layout and tab states are written
    // together.
    m_current = Layout::makeDefault(now());
    saveLayoutToStorage();
}

QString LayoutStore::newTabId(const QString &type) const
{
    // The type trade at time 500 gives trade_500, then trade_500_2, trade_500_3 and so on while
    // those ids are taken.
    const QString base = type + QLatin1Char('_') + QString::number(now());
    QString candidate = base;
    // A detached tab is gone from the layout but keeps its state entry: skip those ids too.
    for (int n = 2; m_current.hasTab(candidate) || m_tabStates.contains(candidate); ++n)
        candidate = base + QLatin1Char('_') + QString::number(n);
    return candidate;
}

QString LayoutStore::newLayoutId() const
{
    // Same numbering as newTabId, but checked only against saved layouts.
    const QString base = QStringLiteral("layout_") + QString::number(now());
    auto taken = [this](const QString &candidate) {
        for (const Layout &l : m_saved) {
            if (l.id == candidate)
                return true;
        }
        return false;
    };
    QString candidate = base;
    for (int n = 2; taken(candidate); ++n)
        candidate = base + QLatin1Char('_') + QString::number(n);
    return candidate;
}

void LayoutStore::saveLayoutToStorage()
{
    // Tab states are stored as a list of [id, state] pairs, the form loadFromStorage reads back.
    QJsonArray pairs;
    for (auto it = m_tabStates.cbegin(); it != m_tabStates.cend(); ++it)
        pairs.append(QJsonArray { it.key(), it.value() });
    write(kCurrentLayoutKey, QJsonDocument(m_current.toJson()).toJson(QJsonDocument::Compact));
    write(kTabStatesKey, QJsonDocument(pairs).toJson(QJsonDocument::Compact));
}

void LayoutStore::writeSavedLayouts()
{
    QJsonArray list;
    for (const Layout &l : std::as_const(m_saved))
        list.append(l.toJson());
    write(kSavedLayoutsKey, QJsonDocument(list).toJson(QJsonDocument::Compact));
}

void LayoutStore::write(const char *key, const QByteArray &json)
{
    LocalStorage *storage = m_ctx.storage();
    // Writes are skipped silently for secondary windows, missing storage, or after a read failure
    // this run. A failed write is only logged.
    if (!m_ownsStorage || !storage || m_storageUnreadable)
        return;
    if (!storage->setValue(QString::fromLatin1(key), QString::fromUtf8(json)))
        qCWarning(lcLayout).noquote() << "❌ Layout not written to" << key;
}

void LayoutStore::loadFromStorage()
{
    LocalStorage *storage = m_ctx.storage();
    // A key that could not be read is not a missing one: this run shows the defaults, and
    // nothing of it is written over the user's layouts.
    auto read = [this, storage](const char *key) -> std::optional<QString> {
        // A read failure sets m_storageUnreadable the first time and logs once. The returned value
        // is then handled like any other, so the key counts as missing for this run.
        if (!storage)
            return std::nullopt;
        const LocalStorage::Read result = storage->read(QString::fromLatin1(key));
        if (result.failed && !m_storageUnreadable) {
            m_storageUnreadable = true;
            qCWarning(lcLayout).noquote() << "⚠️ Stored layout could not be read; changes stay in memory this run";
        }
        return result.value;
    };

    // Every key is read on its own, before anything is written back, so a damaged one
    // costs nothing of the others.
    bool useDefault = true;
    if (const auto text = read(kCurrentLayoutKey)) {
        if (const auto doc = parseStored(kCurrentLayoutKey, *text)) {
            QStringList problems;
            // A document that is not an object is passed as an undefined value, which fromJson
            // rejects.
            const QJsonValue root = doc->isObject() ? QJsonValue(doc->object()) : QJsonValue();
            auto layout = Layout::fromJson(root, &problems);
            // A layout with no panels counts as invalid, and the default layout is used instead.
            if (layout && !layout->panels.isEmpty()) {
                logRepairs(kCurrentLayoutKey, problems);
                m_current = std::move(*layout);
                useDefault = false;
            } else {
                qCWarning(lcLayout).noquote() << kInvalidLayout;
            }
        }
    }

    // The map is cleared before reading, so a reload (as in a full reset) starts from nothing.
    m_tabStates.clear();
    if (const auto text = read(kTabStatesKey)) {
        if (const auto doc = parseStored(kTabStatesKey, *text)) {
            QStringList problems;
            // A non-array document is noted as a problem; array() then gives an empty list, so no
            // entries load.
            if (!doc->isArray())
                problems.append(QStringLiteral("not a list of pairs"));
            const QJsonArray pairs = doc->array();
            for (const QJsonValue &v : pairs) {
                const QJsonArray pair = v.toArray();
                // Each entry must be exactly [string, object]; any other entry is dropped with a
                // note.
                if (pair.size() != 2 || !pair[0].isString() || !pair[1].isObject()) {
                    problems.append(QStringLiteral("entry that is not a tab id and a state dropped"));
                    continue;
                }
                m_tabStates.insert(pair[0].toString(), pair[1].toObject());
            }
            logRepairs(kTabStatesKey, problems);
        }
    }

    m_saved.clear();
    if (const auto text = read(kSavedLayoutsKey)) {
        if (const auto doc = parseStored(kSavedLayoutsKey, *text)) {
            QStringList problems;
            if (!doc->isArray())
                problems.append(QStringLiteral("not a list of layouts"));
            const QJsonArray list = doc->array();
            for (const QJsonValue &v : list) {
                // fromJson adds its own repairs to the same problems list.
                if (auto layout = Layout::fromJson(v, &problems))
                    m_saved.append(std::move(*layout));
                else
                    problems.append(QStringLiteral("saved layout that is not a record dropped"));
            }
            logRepairs(kSavedLayoutsKey, problems);
        }
    }

    // The default is applied after the tab states are loaded, so the write it makes carries those
    // states rather than an empty map.
    if (useDefault)
        applyDefaultLayout();
    // Both signals fire on every load, the default path included.
    Q_EMIT layoutChanged();
    Q_EMIT savedLayoutsChanged();
}

} // namespace qb
