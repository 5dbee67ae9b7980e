#pragma once

#include <QJsonArray>
#include <QString>

#include <exception>

/// A refused request: HTTP status, application code, readable message, optional field errors.
struct ApiError final : std::exception
{
    ApiError(int httpStatus, QString appCode, QString text, QJsonArray fieldErrors = {})
        : status(httpStatus)
        , code(std::move(appCode))
        , message(std::move(text))
        , errors(std::move(fieldErrors))
    {
    }
    const char *what() const noexcept override { return "api error"; }

    int status;
    QString code;
    QString message;
    QJsonArray errors;
};
