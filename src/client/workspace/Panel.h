#pragma once

#include "Tab.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace qb {

/// A docking panel: its share of the split and its tab row, left to right.
struct Panel
{
    QString id;
    double size = 0;
    QList<Tab> tabs;
    QString activeTabId; // empty: the panel has no active tab (null when stored)

    [[nodiscard]] int indexOf(const QString &tabId) const;
    [[nodiscard]] const Tab *tab(const QString &tabId) const;
    [[nodiscard]] Tab *tab(const QString &tabId);

    [[nodiscard]] QJsonObject toJson() const;
    /// Reads a stored panel; nothing when it has no string id. Tabs whose id is in `seenIds`
    /// are dropped, so ids stay unique across the layout.
    [[nodiscard]] static std::optional<Panel> fromJson(
        const QJsonValue &value, QSet<QString> &seenIds, QStringList *problems = nullptr);

    friend bool operator==(const Panel &, const Panel &) = default;
};

} // namespace qb
