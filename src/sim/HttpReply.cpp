/*
 * Builds the three kinds of JSON answer as compact documents. Each starts with delayMs 0, so any
 * delay is set by the caller afterwards.
 */
#include "sim/HttpReply.h"

#include <QJsonDocument>
#include <QJsonObject>

HttpReply HttpReply::envelope(const QJsonValue &data)
{
    QJsonObject o;
    o.insert(QStringLiteral("statusCode"), 200);
    o.insert(QStringLiteral("data"), data);
    return HttpReply{200, QJsonDocument(o).toJson(QJsonDocument::Compact), "application/json", 0};
}

HttpReply HttpReply::json(const QJsonValue &value, int status)
{
    // A value that is not an array goes through toObject, so a scalar becomes an empty object.
    const QJsonDocument doc = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return HttpReply{status, doc.toJson(QJsonDocument::Compact), "application/json", 0};
}

HttpReply HttpReply::error(int status, const QString &code, const QString &message, const QJsonArray &errors)
{
    QJsonObject o;
    o.insert(QStringLiteral("statusCode"), status);
    o.insert(QStringLiteral("code"), code);
    o.insert(QStringLiteral("error"), message);
    o.insert(QStringLiteral("message"), message);
    // The errors key appears only when field errors are given.
    if (!errors.isEmpty())
        o.insert(QStringLiteral("errors"), errors);
    return HttpReply{status, QJsonDocument(o).toJson(QJsonDocument::Compact), "application/json", 0};
}
