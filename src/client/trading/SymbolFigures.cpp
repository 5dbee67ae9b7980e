#include "SymbolFigures.h"

#include <client/realtime/Quote.h>
#include <client/realtime/TradeableSymbol.h>

#include <cmath>

namespace qb {

QString SymbolFigures::price(std::optional<double> value)
{
    if (!value || !std::isfinite(*value) || *value == 0)
        return QStringLiteral("0.00000");
    return QString::number(*value, 'f', 5);
}

QString SymbolFigures::spreadPoints(std::optional<double> value)
{
    if (!value || !std::isfinite(*value) || *value <= 0)
        return QStringLiteral("-");
    return QString::number(*value, 'f', 1);
}

SymbolFigures SymbolFigures::of(const std::optional<Quote> &quote)
{
    if (!quote)
        return { price(std::nullopt), spreadPoints(std::nullopt), price(std::nullopt), 0 };
    const int direction = quote->change > 0 ? 1 : (quote->change < 0 ? -1 : 0);
    return { price(quote->bid), spreadPoints(quote->spreadPoints), price(quote->ask), direction };
}

bool symbolMatches(const TradeableSymbol &symbol, const QString &text)
{
    return symbol.code.contains(text, Qt::CaseInsensitive) || symbol.name.contains(text, Qt::CaseInsensitive)
        || symbol.description.contains(text, Qt::CaseInsensitive);
}

QStringList codesMissingFrom(const QStringList &from, const QStringList &other)
{
    QStringList out;
    for (const QString &code : from)
        if (!other.contains(code))
            out << code;
    return out;
}

} // namespace qb
