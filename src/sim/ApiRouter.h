#pragma once

#include "sim/HttpExchange.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

/// Path parameters captured by a route, e.g. {id}.
using RouteParams = QHash<QString, QString>;
using RouteHandler = std::function<HttpReply(const HttpExchange &, const RouteParams &)>;

/// Method + path-template dispatch ("/app/acc/account/{id}").
class ApiRouter final
{
public:
    void add(const QString &method, const QString &pattern, RouteHandler handler);

    enum class Match { Found, WrongMethod, NotFound };
    /// Finds the handler for a request; params receive the captured segments.
    Match find(const QString &method, const QString &path, RouteHandler &handler, RouteParams &params) const;
    /// Finds and runs the handler; refusals and failures become error answers, never throws.
    HttpReply answer(const HttpExchange &request) const;

private:
    struct Route
    {
        QString method;
        QStringList segments;
        RouteHandler handler;
    };
    QList<Route> m_routes;
};
