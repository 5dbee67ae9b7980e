#include "WidgetRegistry.h"

#include <QJsonArray>

namespace qb {
namespace {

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

const QString L = QStringLiteral("left");
const QString TR = QStringLiteral("top-right");
const QString BR = QStringLiteral("bottom-right");

} // namespace

QJsonObject WidgetDefinition::toJson() const
{
    QJsonObject o { { QStringLiteral("id"), id }, { QStringLiteral("title"), title },
        { QStringLiteral("description"), description }, { QStringLiteral("allowMultiple"), allowMultiple },
        { QStringLiteral("allowedPanels"), QJsonArray::fromStringList(allowedPanels) } };
    if (!isClosable)
        o.insert(QStringLiteral("isClosable"), false);
    if (isPermanent)
        o.insert(QStringLiteral("isPermanent"), true);
    return o;
}

const QList<WidgetDefinition> &widgetRegistry()
{
    static const QList<WidgetDefinition> registry = {
        def("systemMenu", "Menú del Sistema", "Menú principal de navegación", false, { L }, true),
        def("marketWatch", "Market Watch", "Monitor de precios en tiempo real", false, { TR, L }),
        def("symbolBook", "Symbol Book", "Symbol Book List", false, { L }),
        def("symbolSelector", "Symbol Selector", "Quick symbol search with prices", false, { TR, L }),
        def("navigator", "Navigator", "Navegador de símbolos", false, { BR, TR }),
        def("dataWindow", "Data Window", "Ventana de datos", false, { TR, L }),
        def("tradingGroup", "Trading Group", "Trading Group List", true, { TR }),
        def("symbols", "Symbols", "Symbols List", true, { TR }),
        def("trade", "Trade", "Trade List", true, { TR }),
        def("historical", "History", "Historical List", false, { BR }),
        def("dom", "DOM Panel", "Depth of Market", true, { TR, BR }),
        def("terminalTrade", "Trade Terminal", "Terminal para ejecutar operaciones", false, { BR, TR }),
        def("terminalJournal", "Trading Journal", "Diario de operaciones", false, { TR }),
        def("terminalHistory", "Trade History", "Historial de operaciones", false, { TR, BR }),
        def("chart", "Chart", "Gráfico de precios", true, { TR, BR }),
        def("multiChart", "Multi-Chart Panel", "Panel con múltiples gráficos subdivididos (1-4 gráficos)", true,
            { TR, BR }),
        def("priceTicker", "Price Ticker", "Monitor de precios en tiempo real con WebSocket", false, { L, TR }),
        def("newGroup", "Groups", "Crear nuevo grupo", false, { TR, BR }),
        def("account", "Cuentas", "Crear nuevo grupo", false, { TR, BR }),
        def("countries", "Countries", "Countries List", false, { TR, BR }),
        def("auditLogs", "Audit Logs", "Registro de auditoría del sistema", false, { TR, BR }),
        def("groupDetails", "Group Details", "Detalles del grupo", true, { TR, BR }),
        def("rolesAndPermissions", "Roles and Permisions", "Manage roles and permision", false, { TR, BR }),
        def("candles", "Candles", "Candles List", false, { TR }),
        def("positions", "Positions", "Positions List", false, { TR }),
        def("positionTotals", "Position Totals", "Position Totals List", false, { BR }),
        def("pushNotification", "Push Notification", "Push Notification List", false, { TR }),
        def("orders", "Orders", "List orders pending", false, { BR }),
    };
    return registry;
}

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
    return !w || (w->isClosable && !w->isPermanent);
}

bool isDuplicableType(const QString &type)
{
    const WidgetDefinition *w = findWidget(type);
    return !w || w->allowMultiple;
}

} // namespace qb
