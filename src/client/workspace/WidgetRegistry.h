#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace qb {

/// What can be opened as a tab, and where.
struct WidgetDefinition
{
    QString id;
    QString title;
    QString description;
    bool allowMultiple = true;
    QStringList allowedPanels; // the first is where new tabs open
    bool isClosable = true;
    bool isPermanent = false;

    [[nodiscard]] QJsonObject toJson() const;
};

/// The fixed registry, in menu order.
[[nodiscard]] const QList<WidgetDefinition> &widgetRegistry();
[[nodiscard]] const WidgetDefinition *findWidget(const QString &id);
/// A tab of this type offers a close action (types without a definition do).
[[nodiscard]] bool isClosableType(const QString &type);
/// A tab of this type may be duplicated (types without a definition may).
[[nodiscard]] bool isDuplicableType(const QString &type);

} // namespace qb
