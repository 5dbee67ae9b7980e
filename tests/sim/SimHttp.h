#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QString>

class SimProcess;

/// One HTTP answer: status and parsed JSON body (raw bytes kept too).
struct HttpResult
{
    int status = 0;
    QJsonValue json;
    QByteArray raw;
    QString networkError;

    [[nodiscard]] QJsonObject object() const { return json.toObject(); }
    /// The envelope's data field.
    [[nodiscard]] QJsonValue data() const { return json.toObject().value(QStringLiteral("data")); }
};

/// Blocking HTTPS helper that trusts only the sim's CA.
class SimHttp final
{
public:
    explicit SimHttp(const SimProcess &sim);
    HttpResult request(const QByteArray &method, const QString &pathAndQuery, const QJsonValue &body = QJsonValue::Undefined,
                       const QString &token = {}, const QList<QPair<QByteArray, QByteArray>> &headers = {}) const;
    HttpResult rawRequest(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body, const QString &token = {}) const;
    HttpResult get(const QString &path, const QString &token = {}) const { return request("GET", path, QJsonValue::Undefined, token); }
    HttpResult post(const QString &path, const QJsonValue &body, const QString &token = {}) const { return request("POST", path, body, token); }
    HttpResult admin(const QByteArray &method, const QString &path, const QJsonValue &body = QJsonObject{}) const;

    /// Logs in; fails the current test when the login does not succeed. Returns the login payload.
    QJsonObject login(const QString &login, const QString &password) const;

private:
    HttpResult send(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body, const QString &token,
                    const QList<QPair<QByteArray, QByteArray>> &headers) const;

    QString m_base;
    QSslConfiguration m_tls;
    QString m_adminKey;
};
