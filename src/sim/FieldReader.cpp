/*
 * Reads typed fields from a JSON object and collects per-field errors, so a single check call
 * reports all of them as one 422. The required getters (number, integer, text) record "is
 * required" for an absent field and return zero or empty. The optional getters return nullopt when
 * a field is absent and record an error only for a value that is present but unusable. check must
 * come after the reads for any errors to surface.
 */
#include "sim/FieldReader.h"

#include "sim/ApiError.h"

#include <cmath>

FieldReader::FieldReader(QJsonObject source)
    : m_source(std::move(source))
{
}

bool FieldReader::has(const QString &key) const
{
    const QJsonValue v = m_source.value(key);
    // Null and empty text count as absent, so "" gives "is required" for a required field and
    // nullopt for an optional one.
    return !v.isUndefined() && !v.isNull() && !(v.isString() && v.toString().isEmpty());
}

void FieldReader::fail(const QString &key, const QString &message)
{
    m_errors.append(QJsonObject{{QStringLiteral("field"), key}, {QStringLiteral("message"), message}});
}

std::optional<double> FieldReader::optNumber(const QString &key)
{
    if (!has(key))
        return std::nullopt;
    const QJsonValue v = m_source.value(key);
    double d = 0;
    bool ok = false;
    if (v.isDouble()) {
        d = v.toDouble();
        ok = true;
    } else if (v.isString()) {
        // Numeric text is read after trimming, so " 1.25 " gives 1.25; any other JSON type leaves
        // ok false.
        d = v.toString().trimmed().toDouble(&ok);
    }
    if (!ok || !std::isfinite(d)) {
        fail(key, QStringLiteral("must be a number"));
        return std::nullopt;
    }
    return d;
}

double FieldReader::number(const QString &key)
{
    if (!has(key)) {
        fail(key, QStringLiteral("is required"));
        return 0;
    }
    // has was just checked, so any failure inside optNumber has already recorded its own error;
    // value_or(0) only fills the return value.
    return optNumber(key).value_or(0);
}

std::optional<qint64> FieldReader::optInteger(const QString &key)
{
    const std::optional<double> d = optNumber(key);
    if (!d)
        return std::nullopt;
    // Below 9e15 every whole number is exact in a double, so 12.0 passes as 12 and 12.5 fails.
    if (std::floor(*d) != *d || std::fabs(*d) > 9e15) {
        fail(key, QStringLiteral("must be a whole number"));
        return std::nullopt;
    }
    return qint64(*d);
}

qint64 FieldReader::integer(const QString &key)
{
    if (!has(key)) {
        fail(key, QStringLiteral("is required"));
        return 0;
    }
    return optInteger(key).value_or(0);
}

std::optional<QString> FieldReader::optText(const QString &key, int maxLength)
{
    if (!has(key))
        return std::nullopt;
    const QJsonValue v = m_source.value(key);
    if (!v.isString() && !v.isDouble()) {
        fail(key, QStringLiteral("must be text"));
        return std::nullopt;
    }
    // A whole JSON number becomes its decimal text, so 42 reads as "42", while 4.2 fails.
    if (v.isDouble() && (std::fabs(v.toDouble()) > 9e15 || std::floor(v.toDouble()) != v.toDouble())) {
        fail(key, QStringLiteral("must be text or a whole number"));
        return std::nullopt;
    }
    const QString s = v.isString() ? v.toString() : QString::number(qint64(v.toDouble()));
    // The length is counted in UTF-16 code units, as QString::size counts.
    if (s.size() > maxLength) {
        fail(key, QStringLiteral("must have at most %1 characters").arg(maxLength));
        return std::nullopt;
    }
    return s;
}

QString FieldReader::text(const QString &key, int maxLength)
{
    if (!has(key)) {
        fail(key, QStringLiteral("is required"));
        return {};
    }
    return optText(key, maxLength).value_or(QString());
}

void FieldReader::check() const
{
    if (!m_errors.isEmpty())
        throw ApiError(422, QStringLiteral("VALIDATION_ERROR"), QStringLiteral("The request data is not valid"), m_errors);
}
