#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

/// Reads typed fields from a JSON body or a query, collecting every problem before failing.
/// Numbers may arrive as JSON numbers or as numeric text (the client sends prices as text).
class FieldReader final
{
public:
    explicit FieldReader(QJsonObject source);

    [[nodiscard]] bool has(const QString &key) const;
    std::optional<qint64> optInteger(const QString &key);
    qint64 integer(const QString &key);
    std::optional<double> optNumber(const QString &key);
    double number(const QString &key);
    std::optional<QString> optText(const QString &key, int maxLength = 256);
    QString text(const QString &key, int maxLength = 256);
    void fail(const QString &key, const QString &message);

    /// Throws a 422 VALIDATION_ERROR listing every field problem, if any.
    void check() const;

private:
    QJsonObject m_source;
    QJsonArray m_errors;
};
