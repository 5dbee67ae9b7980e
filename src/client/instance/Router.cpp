/*
 * Matches a window's path against a fixed route table by segment count and then segment by
 * segment, with segments starting with a colon capturing the path's value under the name after the
 * colon; the first matching entry in table order wins.
 */
#include "Router.h"

#include <QStringList>

namespace qb {
namespace {

struct RouteDef
{
    const char *pattern;
    const char *name;
};

// Children of "/orders" sit under the "orders-module" parent; "/auth/connect" under "auth-module".
constexpr RouteDef kRoutes[] = {
    {"/", "trade-module"},
    {"/auth/connect", "connect-account"},
    {"/window/:type/:tabId", "floating-window"},
    {"/orders", "orders"},
    {"/orders/positions", "positions"},
};

QStringList segments(const QString &path)
{
    // Empty parts are dropped, so "/" has no segments and "/orders/" or "//orders" match like
    // "/orders".
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

} // namespace

std::optional<RouteMatch> matchRoute(const QString &path)
{
    const QStringList parts = segments(path);
    for (const auto &route : kRoutes) {
        const QStringList pattern = segments(QString::fromLatin1(route.pattern));
        // Checked first, so "/orders/positions/x" with three segments matches nothing.
        if (pattern.size() != parts.size())
            continue;
        RouteMatch match{QString::fromLatin1(route.name), {}};
        bool ok = true;
        // For "/window/chart/7" this gives floating-window with type chart and tabId 7.
        for (int i = 0; i < pattern.size() && ok; ++i) {
            if (pattern[i].startsWith(QLatin1Char(':')))
                match.params.insert(pattern[i].mid(1), parts[i]);
            else
                ok = pattern[i] == parts[i];
        }
        if (ok)
            return match;
    }
    return std::nullopt;
}

} // namespace qb
