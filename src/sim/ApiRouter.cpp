#include "sim/ApiRouter.h"

namespace {

QStringList split(const QString &path)
{
    // A trailing slash names the same resource (some catalog paths carry one).
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

} // namespace

void ApiRouter::add(const QString &method, const QString &pattern, RouteHandler handler)
{
    m_routes.append(Route{method, split(pattern), std::move(handler)});
}

ApiRouter::Match ApiRouter::find(const QString &method, const QString &path, RouteHandler &handler, RouteParams &params) const
{
    const QStringList segs = split(path);
    bool pathMatched = false;
    for (const Route &r : m_routes) {
        if (r.segments.size() != segs.size())
            continue;
        RouteParams captured;
        bool ok = true;
        for (qsizetype i = 0; i < segs.size() && ok; ++i) {
            const QString &p = r.segments.at(i);
            if (p.startsWith(QLatin1Char('{')) && p.endsWith(QLatin1Char('}')))
                captured.insert(p.mid(1, p.size() - 2), segs.at(i));
            else
                ok = p == segs.at(i);
        }
        if (!ok)
            continue;
        pathMatched = true;
        if (r.method != method)
            continue;
        handler = r.handler;
        params = captured;
        return Match::Found;
    }
    return pathMatched ? Match::WrongMethod : Match::NotFound;
}
