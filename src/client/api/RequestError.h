#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <exception>
#include <optional>

namespace qb {

/// What a failed REST call raises: the text shown to users, the HTTP status when a
/// response arrived, and its parsed body when there was one.
class RequestError : public std::exception
{
public:
    explicit RequestError(QString message, std::optional<int> status = std::nullopt,
                          std::optional<QJsonValue> body = std::nullopt)
        : m_message(std::move(message))
        , m_status(status)
        , m_body(std::move(body))
        , m_what(m_message.toUtf8())
    {
    }

    /// The request left whole but no answer came: the server may have acted on it.
    [[nodiscard]] static RequestError answerLost(QString message)
    {
        RequestError e(std::move(message));
        e.m_answerLost = true;
        return e;
    }
    [[nodiscard]] bool isAnswerLost() const { return m_answerLost; }

    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] std::optional<int> status() const { return m_status; }
    [[nodiscard]] const std::optional<QJsonValue> &body() const { return m_body; }

private:
    QString m_message;
    std::optional<int> m_status;
    std::optional<QJsonValue> m_body;
    QByteArray m_what;
    bool m_answerLost = false;
};

} // namespace qb
