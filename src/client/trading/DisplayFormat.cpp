/*
 * Turns raw numbers and JSON values into display text: money with fixed decimals and en-US
 * grouping, and timestamps as local date-times. The JSON overload of formatMoney first reduces its
 * input to a double and then uses the numeric overload.
 */
#include "DisplayFormat.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace qb {
namespace {

// Built once on first use, and fixed to en-US so figures never follow the system locale.
const QLocale &enUs()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

} // namespace

QString formatMoney(double value, int decimals)
{
    // Non-finite values such as NaN or infinity render as zero.
    if (!std::isfinite(value))
        value = 0;
    // "-0.00" reads as a loss; a value that rounds to zero is shown unsigned.
    if (std::abs(value) < 0.5 * std::pow(10.0, -decimals))
        value = 0;
    return enUs().toString(value, 'f', decimals);
}

QString formatMoney(const QJsonValue &value, int decimals)
{
    if (value.isDouble())
        return formatMoney(value.toDouble(), decimals);
    if (value.isString()) {
        bool ok = false;
        const double parsed = value.toString().trimmed().toDouble(&ok);
        return formatMoney(ok ? parsed : 0.0, decimals);
    }
    return formatMoney(0.0, decimals);
}

QString formatLocalDateTime(const QJsonValue &value)
{
    QDateTime when;
    if (value.isDouble()) {
        when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(value.toDouble()));
    } else if (value.isString()) {
        bool ok = false;
        const qint64 ms = value.toString().toLongLong(&ok);
        // Numeric text is read as epoch milliseconds first; only text that isn't a whole number is
        // parsed as an ISO date-time with milliseconds.
        when = ok ? QDateTime::fromMSecsSinceEpoch(ms) : QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    }
    if (!when.isValid())
        return QStringLiteral("-");
    return when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace qb
