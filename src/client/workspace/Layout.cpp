/*
 * Provides layout lookup, JSON conversion and the built-in default arrangement. Lookups scan the
 * panels in order and return the first match as a pointer into panels, so the pointer is valid
 * only until that list changes. toJson writes the record with the current format version. fromJson
 * reads it leniently: missing fields get defaults, and each panel goes through Panel::fromJson,
 * which may leave it out.
 */
#include "Layout.h"

#include <client/app/Language.h>

#include <QJsonArray>
#include <QJsonValue>

namespace qb {

namespace {

// Builds a tab from UTF-8 literals. All other tab fields keep their defaults.
Tab defaultTab(const char *id, const char *type, const char *title, qint64 lastActive)
{
    Tab t;
    t.id = QString::fromUtf8(id);
    t.type = QString::fromUtf8(type);
    t.title = QString::fromUtf8(title);
    t.lastActive = lastActive;
    return t;
}

// Callers must pass at least one tab, because first() needs one. The first tab becomes the active
// one, and the panel's size comes from defaultSize.
Panel defaultPanel(const char *id, QList<Tab> tabs)
{
    Panel p;
    p.id = QString::fromUtf8(id);
    p.size = Layout::defaultSize(p.id);
    p.tabs = std::move(tabs);
    p.tabs.first().isActive = true;
    p.activeTabId = p.tabs.first().id;
    return p;
}

} // namespace

const Panel *Layout::panel(const QString &panelId) const
{
    for (const Panel &p : panels) {
        if (p.id == panelId)
            return &p;
    }
    return nullptr;
}

Panel *Layout::panel(const QString &panelId)
{
    for (Panel &p : panels) {
        if (p.id == panelId)
            return &p;
    }
    return nullptr;
}

Panel *Layout::panelOfTab(const QString &tabId)
{
    for (Panel &p : panels) {
        if (p.indexOf(tabId) >= 0)
            return &p;
    }
    return nullptr;
}

const Tab *Layout::tab(const QString &tabId) const
{
    for (const Panel &p : panels) {
        if (const Tab *t = p.tab(tabId))
            return t;
    }
    return nullptr;
}

QJsonObject Layout::toJson() const
{
    QJsonArray list;
    for (const Panel &p : panels)
        list.append(p.toJson());
    // The version written is always kFormatVersion, whatever version the layout was read from.
    return QJsonObject { { QStringLiteral("version"), kFormatVersion }, { QStringLiteral("id"), id },
        { QStringLiteral("name"), name }, { QStringLiteral("orientation"), orientation },
        { QStringLiteral("createdAt"), createdAt }, { QStringLiteral("isDefault"), isDefault },
        { QStringLiteral("panels"), list } };
}

std::optional<Layout> Layout::fromJson(const QJsonValue &value, QStringList *problems)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    Layout l;
    l.id = o.value(QStringLiteral("id")).toString();
    l.name = o.value(QStringLiteral("name")).toString();
    // A missing or non-string orientation reads as "horizontal", and a missing createdAt reads as
    // 0.
    l.orientation = o.value(QStringLiteral("orientation")).toString(QStringLiteral("horizontal"));
    l.createdAt = o.value(QStringLiteral("createdAt")).toInteger(0);
    l.isDefault = o.value(QStringLiteral("isDefault")).toBool();
    // One seen set is passed to every Panel::fromJson call, so whatever it records carries over
    // from one panel to the next.
    QSet<QString> seen;
    const QJsonArray list = o.value(QStringLiteral("panels")).toArray();
    for (const QJsonValue &v : list) {
        // Panels that Panel::fromJson rejects are left out. A layout with no panels is still
        // returned; callers decide whether that is usable.
        if (auto p = Panel::fromJson(v, seen, problems))
            l.panels.append(std::move(*p));
    }
    return l;
}

QString layoutNameText(const QString &name)
{
    // Both functions look the text up in the qb::Layout context, which matches the
    // QT_TRANSLATE_NOOP marks in makeDefault.
    return language::knownText("qb::Layout", name);
}

QString tabTitleText(const QString &title)
{
    return language::knownText("qb::Layout", title);
}

Layout Layout::makeDefault(qint64 now)
{
    Layout l;
    // The id is built from the timestamp: now = 1700 gives "layout_1700".
    l.id = QStringLiteral("layout_") + QString::number(now);
    // The name is stored untranslated. layoutNameText translates it when it is shown.
    l.name = QStringLiteral(QT_TRANSLATE_NOOP("qb::Layout", "Default Layout"));
    l.createdAt = now;
    l.isDefault = true;

    // The system menu tab is pinned. Tabs are stamped with now, except the symbol book, which gets
    // now - 2.
    Tab menu = defaultTab("system_menu_default", "systemMenu", QT_TRANSLATE_NOOP("qb::Layout", "Menú del Sistema"), now);
    menu.isPinned = true;
    l.panels = {
        defaultPanel("left", { menu, defaultTab("symbol_book_default", "symbolBook", QT_TRANSLATE_NOOP("qb::Layout", "Symbol Book"), now - 2) }),
        defaultPanel("top-right", { defaultTab("trade_default", "trade", QT_TRANSLATE_NOOP("qb::Layout", "Trade"), now) }),
        defaultPanel("bottom-right",
            { defaultTab("positions_default", "positions", QT_TRANSLATE_NOOP("qb::Layout", "Positions"), now),
                defaultTab("orders_default", "orders", QT_TRANSLATE_NOOP("qb::Layout", "Orders"), now),
                defaultTab("historical_default", "historical", QT_TRANSLATE_NOOP("qb::Layout", "History"), now) }),
    };
    return l;
}

// Shares for the three default panels. Any other id gets 0.
double Layout::defaultSize(const QString &panelId)
{
    if (panelId == QLatin1String("left"))
        return 15;
    if (panelId == QLatin1String("top-right"))
        return 85;
    if (panelId == QLatin1String("bottom-right"))
        return 30;
    return 0;
}

} // namespace qb
