#include "PendingOrders.h"

#include <client/app/JsonNumber.h>

#include <QDate>
#include <QLocale>

#include <cmath>

namespace qb::pending {

namespace {

/// A type as its code 0–3; -1 when unknown.
int typeCode(const QJsonValue &type)
{
    if (type.isDouble()) {
        const double d = type.toDouble();
        return d == 0 || d == 1 || d == 2 || d == 3 ? int(d) : -1;
    }
    const QString t = type.toString().toLower();
    if (t == QLatin1String("market"))
        return 0;
    if (t == QLatin1String("limit"))
        return 1;
    if (t == QLatin1String("stop"))
        return 2;
    if (t == QLatin1String("stop_limit"))
        return 3;
    return -1;
}

QString fixed5(double v)
{
    return QString::number(v, 'f', 5);
}

} // namespace

bool isBuy(const QJsonValue &side)
{
    if (side.isString())
        return side.toString().compare(QLatin1String("buy"), Qt::CaseInsensitive) == 0;
    return side.isDouble() && side.toDouble() == 0;
}

QString sideLabel(const QJsonValue &side)
{
    if (side.isString() && !side.toString().isEmpty())
        return side.toString().toUpper();
    return isBuy(side) ? QStringLiteral("BUY") : QStringLiteral("SELL");
}

QString typeLabel(const QJsonValue &type)
{
    static const char *labels[] = {"Market", "Limit", "Stop", "Stop Limit"};
    const int code = typeCode(type);
    return code < 0 ? QStringLiteral("Unknown") : QString::fromLatin1(labels[code]);
}

QColor typeColor(const QJsonValue &type)
{
    switch (typeCode(type)) {
    case 0: return QColor(0x3b, 0x82, 0xf6);
    case 1: return QColor(0x22, 0xc5, 0x5e);
    case 2: return QColor(0xf5, 0x9e, 0x0b);
    case 3: return QColor(0xa8, 0x55, 0xf7);
    default: return {};
    }
}

QString formatNumber(const QJsonValue &value)
{
    const std::optional<double> v = jsonNumber(value);
    if (!v || !std::isfinite(*v))
        return QStringLiteral("-");
    if (*v < 1) {
        QString text = QString::number(*v, 'f', 8);
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        return text;
    }
    return fixed5(*v);
}

double priceStep(double value)
{
    if (value < 1)
        return 0.00001;
    if (value < 100)
        return 0.01;
    if (value < 1000)
        return 0.1;
    return 1;
}

double stepPrice(double value, int direction)
{
    const double moved = value + priceStep(value) * direction;
    return std::round(moved * 1e5) / 1e5;
}

std::optional<double> priceOf(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v <= 0)
        return std::nullopt;
    return v;
}

QString validatePrice(PriceKind kind, const QString &text, bool buy, double bid, double ask)
{
    if (text.trimmed().isEmpty())
        return {};
    const std::optional<double> v = priceOf(text);
    if (!v)
        return QStringLiteral("Invalid price format");
    if (kind == PriceKind::Limit) {
        if (buy && *v >= ask)
            return QStringLiteral("Limit price must be below current Ask (") + fixed5(ask) + QLatin1Char(')');
        if (!buy && *v <= bid)
            return QStringLiteral("Limit price must be above current Bid (") + fixed5(bid) + QLatin1Char(')');
    } else {
        if (buy && *v <= ask)
            return QStringLiteral("Stop price must be above current Ask (") + fixed5(ask) + QLatin1Char(')');
        if (!buy && *v >= bid)
            return QStringLiteral("Stop price must be below current Bid (") + fixed5(bid) + QLatin1Char(')');
    }
    return {};
}

} // namespace qb::pending

namespace qb {

QJsonObject HistoryQuery::params(const QJsonValue &accountId) const
{
    QJsonObject p{{QStringLiteral("id"), accountId},
                  {QStringLiteral("page"), page},
                  {QStringLiteral("page_size"), pageSize},
                  {QStringLiteral("sort_by"), sortBy},
                  {QStringLiteral("sort_order"), sortOrder}};
    if (symbolId)
        p.insert(QStringLiteral("symbol_id"), *symbolId);
    if (fromDate)
        p.insert(QStringLiteral("from_date"), fromDate->toString(Qt::ISODate));
    if (toDate)
        p.insert(QStringLiteral("to_date"), toDate->toString(Qt::ISODate));
    return p;
}

} // namespace qb
