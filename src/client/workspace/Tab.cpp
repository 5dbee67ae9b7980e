/*
 * Converts a layout tab to and from JSON: toJson writes every field, and fromJson rebuilds a tab
 * leniently, giving a missing field its default and rejecting only a tab without an id, whose
 * reason goes into the optional problems list.
 */
#include "Tab.h"

#include "WidgetRegistry.h"

#include <QJsonValue>

namespace qb {

QJsonObject Tab::toJson() const
{
    return QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("type"), type },
        { QStringLiteral("title"), title }, { QStringLiteral("props"), props }, { QStringLiteral("state"), state },
        { QStringLiteral("isActive"), isActive }, { QStringLiteral("isPinned"), isPinned },
        { QStringLiteral("lastActive"), lastActive } };
}

// The problems list may be null; nothing else here reports a problem.
std::optional<Tab> Tab::fromJson(const QJsonValue &value, QStringList *problems)
{
    // A value that is not an object gives an empty object, so its id is empty and the tab is
    // dropped.
    const QJsonObject o = value.toObject();
    const QString id = o.value(QStringLiteral("id")).toString();
    if (id.isEmpty()) {
        if (problems)
            problems->append(QStringLiteral("tab without an id dropped"));
        return std::nullopt;
    }
    Tab t;
    t.id = id;
    t.type = o.value(QStringLiteral("type")).toString();
    t.title = o.value(QStringLiteral("title")).toString();
    // Earlier default layouts titled some tabs by their widget's id ("orders"): show the title.
    if (t.title == t.type)
        if (const WidgetDefinition *widget = findWidget(t.type))
            t.title = widget->title;
    t.props = o.value(QStringLiteral("props")).toObject();
    t.state = o.value(QStringLiteral("state")).toObject();
    // A missing or non-boolean flag reads as false.
    t.isActive = o.value(QStringLiteral("isActive")).toBool();
    t.isPinned = o.value(QStringLiteral("isPinned")).toBool();
    // toInteger refuses fractions and out-of-range numbers instead of overflowing.
    t.lastActive = o.value(QStringLiteral("lastActive")).toInteger(0);
    return t;
}

} // namespace qb
