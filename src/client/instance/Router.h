#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace qb {

struct RouteMatch
{
    QString name;                 // "trade-module", "connect-account", "floating-window", "orders", "positions"
    QMap<QString, QString> params; // ":type" and ":tabId" of the floating window, without the colon
};

/// Maps a window's path to its route; nothing for an unknown path.
[[nodiscard]] std::optional<RouteMatch> matchRoute(const QString &path);

} // namespace qb
