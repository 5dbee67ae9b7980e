/*
 * Defines the fixed table of tab types, built once on first use, with a JSON form for each entry.
 * findWidget looks types up by a linear scan of that table. isClosableType and isDuplicableType
 * read the table's flags and answer yes for types it does not contain. Each entry lists the panels
 * its type may open in.
 */
#include "WidgetRegistry.h"

#include <QJsonArray>

namespace qb {
namespace {

// Only systemMenu passes permanent = true. That sets both flags at once, so it is not closable and
// is marked permanent; every other entry stays closable.
WidgetDefinition def(const char *id, const char *title, const char *description, bool multiple, QStringList panels,
    bool permanent = false)
{
    WidgetDefinition d;
    d.id = QString::fromUtf8(id);
    d.title = QString::fromUtf8(title);
    d.description = QString::fromUtf8(description);
    d.allowMultiple = multiple;
    d.allowedPanels = std::move(panels);
    d.isClosable = !permanent;
    d.isPermanent = permanent;
    return d;
}

// Panel ids shared by the entries' allowedPanels lists; their order within each list matters.
const QString L = QStringLiteral("left");
const QString TR = QStringLiteral("top-right");
const QString BR = QStringLiteral("bottom-right");

} // namespace

QJsonObject WidgetDefinition::toJson() const
{
    QJsonObject o { { QStringLiteral("id"), id }, { QStringLiteral("title"), title },
        { QStringLiteral("description"), description }, { QStringLiteral("allowMultiple"), allowMultiple },
        { QStringLiteral("allowedPanels"), QJsonArray::fromStringList(allowedPanels) } };
    // The two flags are written only when they differ from their defaults. A default entry's JSON
    // has just id, title, description, allowMultiple and allowedPanels.
    if (!isClosable)
        o.insert(QStringLiteral("isClosable"), false);
    if (isPermanent)
        o.insert(QStringLiteral("isPermanent"), true);
    return o;
}

const QList<WidgetDefinition> &widgetRegistry()
{
    // A function-local static, built on the first call and shared after that. Titles are marked
    // for translation under the "qb::Layout" context but stored untranslated; descriptions are not
    // marked.
    static const QList<WidgetDefinition> registry = {
        def("systemMenu", QT_TRANSLATE_NOOP("qb::Layout", "Menú del Sistema"), "Menú principal de navegación", false, { L }, true),
        def("marketWatch", QT_TRANSLATE_NOOP("qb::Layout", "Market Watch"), "Monitor de precios en tiempo real", false, { TR, L }),
        def("symbolBook", QT_TRANSLATE_NOOP("qb::Layout", "Symbol Book"), "Symbol Book List", false, { L }),
        def("symbolSelector", QT_TRANSLATE_NOOP("qb::Layout", "Symbol Selector"), "Quick symbol search with prices", false, { TR, L }),
        def("navigator", QT_TRANSLATE_NOOP("qb::Layout", "Navigator"), "Navegador de símbolos", false, { BR, TR }),
        def("dataWindow", QT_TRANSLATE_NOOP("qb::Layout", "Data Window"), "Ventana de datos", false, { TR, L }),
        def("tradingGroup", QT_TRANSLATE_NOOP("qb::Layout", "Trading Group"), "Trading Group List", true, { TR }),
        def("symbols", QT_TRANSLATE_NOOP("qb::Layout", "Symbols"), "Symbols List", true, { TR }),
        def("trade", QT_TRANSLATE_NOOP("qb::Layout", "Trade"), "Trade List", true, { TR }),
        def("historical", QT_TRANSLATE_NOOP("qb::Layout", "History"), "Historical List", false, { BR }),
        def("dom", QT_TRANSLATE_NOOP("qb::Layout", "DOM Panel"), "Depth of Market", true, { TR, BR }),
        def("terminalTrade", QT_TRANSLATE_NOOP("qb::Layout", "Trade Terminal"), "Terminal para ejecutar operaciones", false, { BR, TR }),
        def("terminalJournal", QT_TRANSLATE_NOOP("qb::Layout", "Trading Journal"), "Diario de operaciones", false, { TR }),
        def("terminalHistory", QT_TRANSLATE_NOOP("qb::Layout", "Trade History"), "Historial de operaciones", false, { TR, BR }),
        def("chart", QT_TRANSLATE_NOOP("qb::Layout", "Chart"), "Gráfico de precios", true, { TR, BR }),
        def("multiChart", QT_TRANSLATE_NOOP("qb::Layout", "Multi-Chart Panel"), "Panel con múltiples gráficos subdivididos (1-4 gráficos)", true,
            { TR, BR }),
        def("priceTicker", QT_TRANSLATE_NOOP("qb::Layout", "Price Ticker"), "Monitor de precios en tiempo real con WebSocket", false, { L, TR }),
        def("newGroup", QT_TRANSLATE_NOOP("qb::Layout", "Groups"), "Crear nuevo grupo", false, { TR, BR }),
        def("account", QT_TRANSLATE_NOOP("qb::Layout", "Cuentas"), "Crear nuevo grupo", false, { TR, BR }),
        def("countries", QT_TRANSLATE_NOOP("qb::Layout", "Countries"), "Countries List", false, { TR, BR }),
        def("auditLogs", QT_TRANSLATE_NOOP("qb::Layout", "Audit Logs"), "Registro de auditoría del sistema", false, { TR, BR }),
        def("groupDetails", QT_TRANSLATE_NOOP("qb::Layout", "Group Details"), "Detalles del grupo", true, { TR, BR }),
        def("rolesAndPermissions", QT_TRANSLATE_NOOP("qb::Layout", "Roles and Permisions"), "Manage roles and permision", false, { TR, BR }),
        def("candles", QT_TRANSLATE_NOOP("qb::Layout", "Candles"), "Candles List", false, { TR }),
        def("positions", QT_TRANSLATE_NOOP("qb::Layout", "Positions"), "Positions List", false, { TR }),
        def("positionTotals", QT_TRANSLATE_NOOP("qb::Layout", "Position Totals"), "Position Totals List", false, { BR }),
        def("pushNotification", QT_TRANSLATE_NOOP("qb::Layout", "Push Notification"), "Push Notification List", false, { TR }),
        def("orders", QT_TRANSLATE_NOOP("qb::Layout", "Orders"), "List orders pending", false, { BR }),
    };
    return registry;
}

// Returns a pointer into the static table, or null for an id that is not in it.
const WidgetDefinition *findWidget(const QString &id)
{
    for (const auto &w : widgetRegistry())
        if (w.id == id)
            return &w;
    return nullptr;
}

bool isClosableType(const QString &type)
{
    const WidgetDefinition *w = findWidget(type);
    // An unknown type is closable. A known one also needs isClosable set and isPermanent clear, so
    // systemMenu gives false and chart gives true.
    return !w || (w->isClosable && !w->isPermanent);
}

bool isDuplicableType(const QString &type)
{
    const WidgetDefinition *w = findWidget(type);
    // chart or dom give true, marketWatch gives false, and an unknown type gives true.
    return !w || w->allowMultiple;
}

} // namespace qb
