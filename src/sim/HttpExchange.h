#pragma once

#include "sim/HttpReply.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

class QHttpServerRequest;
class QTcpSocket;

/// One parsed HTTP request and the socket its answer goes to.
class HttpExchange final
{
public:
    HttpExchange(const QHttpServerRequest &request, QTcpSocket *socket);
    /// A request from its parts, answered nowhere (fuzzing); target is path plus query.
    HttpExchange(QString method, const QByteArray &target, QList<QPair<QByteArray, QByteArray>> headers, QByteArray body, QHostAddress remote);

    [[nodiscard]] const QString &method() const { return m_method; }
    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] const QHash<QString, QString> &query() const { return m_query; }
    [[nodiscard]] QString queryValue(const QString &key) const { return m_query.value(key); }
    [[nodiscard]] bool hasQuery(const QString &key) const { return m_query.contains(key); }
    [[nodiscard]] QByteArray header(const QByteArray &name) const;
    [[nodiscard]] const QByteArray &rawBody() const { return m_body; }
    [[nodiscard]] QHostAddress remoteAddress() const { return m_remote; }
    /// Bearer token from the Authorization header, or empty.
    [[nodiscard]] QString bearerToken() const;

    /// Body as a JSON object; empty body gives an empty object. Throws ApiError on anything else.
    [[nodiscard]] QJsonObject jsonBody() const;

    /// Writes the answer; does nothing when the client has gone.
    void send(const HttpReply &reply) const;
    /// Closes the connection without an answer (a lost answer, for tests).
    void drop() const;

    /// Percent-decoding with "+" as a blank, as form-encoded queries use it.
    static QString decodeComponent(const QByteArray &raw);

private:
    void parseQuery(const QByteArray &encoded);

    QString m_method;
    QString m_path;
    QHash<QString, QString> m_query;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    QByteArray m_body;
    QHostAddress m_remote;
    QPointer<QTcpSocket> m_socket;
};
