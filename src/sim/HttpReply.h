#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>

/// What a handler answers: status, body and content type.
struct HttpReply
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    /// Sent this much later, without holding up other requests (login back-off).
    int delayMs = 0;

    /// The broker envelope: statusCode plus the payload in data.
    static HttpReply envelope(const QJsonValue &data);
    /// A plain JSON document (central service and public-IP answers).
    static HttpReply json(const QJsonValue &value, int status = 200);
    /// An error body with error and message (and code, and field errors when given).
    static HttpReply error(int status, const QString &code, const QString &message, const QJsonArray &errors = {});
};
