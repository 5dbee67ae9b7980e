#include "PendingOrders.h"

#include <QDate>
#include <QLocale>

#include <cmath>

namespace qb::pending {

namespace {

QString fixed5(double v)
{
    return QString::number(v, 'f', 5);
}

} // namespace

QColor typeColor(OrderType type)
{
    switch (type) {
    case OrderType::Market: return QColor(0x3b, 0x82, 0xf6);
    case OrderType::Limit: return QColor(0x22, 0xc5, 0x5e);
    case OrderType::Stop: return QColor(0xf5, 0x9e, 0x0b);
    case OrderType::StopLimit: return QColor(0xa8, 0x55, 0xf7);
    case OrderType::Unknown: break;
    }
    return {};
}

QString formatNumber(std::optional<double> value)
{
    if (!value || !std::isfinite(*value))
        return QStringLiteral("-");
    const double v = *value;
    if (v < 1) {
        QString text = QString::number(v, 'f', 8);
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        return text;
    }
    return fixed5(v);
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
