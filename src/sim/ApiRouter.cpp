/*
 * Dispatches HTTP requests to handlers by method and path template. Routes are kept in the order
 * add was called, and find walks them in that order: the segment count must match, then each
 * literal segment, while braced segments capture parameters. The method is compared only after the
 * path matches, so a path known under another method yields WrongMethod rather than NotFound.
 * answer turns the match result into a 404 or 405 reply, or runs the handler and converts any
 * thrown ApiError or other std::exception into an error reply.
 */
#include "sim/ApiRouter.h"

#include "sim/ApiError.h"
#include "sim/SimLog.h"

namespace {

// Empty segments are dropped, so "/a//b/" and "a/b" both give ["a","b"] and compare equal.
QStringList split(const QString &path)
{
    // A trailing slash names the same resource (some catalog paths carry one).
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

} // namespace

void ApiRouter::add(const QString &method, const QString &pattern, RouteHandler handler)
{
    // The pattern is split once here, not per request. When two patterns fit the same path and
    // method, the route added first wins.
    m_routes.append(Route{method, split(pattern), std::move(handler)});
}

ApiRouter::Match ApiRouter::find(const QString &method, const QString &path, RouteHandler &handler, RouteParams &params) const
{
    const QStringList segs = split(path);
    bool pathMatched = false;
    for (const Route &r : m_routes) {
        // A placeholder captures exactly one segment, so routes with a different segment count can
        // never match.
        if (r.segments.size() != segs.size())
            continue;
        RouteParams captured;
        bool ok = true;
        for (qsizetype i = 0; i < segs.size() && ok; ++i) {
            const QString &p = r.segments.at(i);
            // A segment such as "{id}" stores the request segment under the name between the
            // braces. Any other segment must equal the request segment exactly, case included.
            if (p.startsWith(QLatin1Char('{')) && p.endsWith(QLatin1Char('}')))
                captured.insert(p.mid(1, p.size() - 2), segs.at(i));
            else
                ok = p == segs.at(i);
        }
        if (!ok)
            continue;
        // This is set before the method test, so a matching path with the wrong verb is reported
        // as 405, not 404.
        pathMatched = true;
        if (r.method != method)
            continue;
        // The outputs are written only on Found and stay untouched otherwise.
        handler = r.handler;
        params = captured;
        return Match::Found;
    }
    return pathMatched ? Match::WrongMethod : Match::NotFound;
}

HttpReply ApiRouter::answer(const HttpExchange &req) const
{
    RouteHandler handler;
    RouteParams params;
    switch (find(req.method(), req.path(), handler, params)) {
    case Match::NotFound:
        // The echoed path is cut to 200 characters so error messages stay bounded.
        return HttpReply::error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No endpoint %1 %2").arg(req.method(), req.path().left(200)));
    case Match::WrongMethod:
        return HttpReply::error(405, QStringLiteral("VALIDATION_ERROR"), QStringLiteral("Method %1 is not allowed on %2").arg(req.method(), req.path().left(200)));
    case Match::Found:
        break;
    }
    try {
        return handler(req, params);
    } catch (const ApiError &e) {
        return HttpReply::error(e.status, e.code, e.message, e.errors);
    } catch (const std::exception &e) {
        qCWarning(lcSim) << "Handler failed on" << req.method() << req.path().left(200) << ":" << e.what();
        return HttpReply::error(500, QStringLiteral("SERVER_ERROR"), QStringLiteral("Internal server error"));
    }
}
