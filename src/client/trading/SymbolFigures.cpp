/*
 * Turns an optional quote into the bid, spread and ask strings and the change sign that rows draw,
 * and holds the search-match and list-difference helpers the panel uses.
 */
#include "SymbolFigures.h"

#include <client/realtime/Quote.h>
#include <client/realtime/TradeableSymbol.h>

#include <algorithm>
#include <cmath>

namespace qb {

QString SymbolFigures::price(std::optional<double> value, int digits)
{
    // Decimals are clamped to 0–10, so digits -2 prints whole numbers.
    const int decimals = std::clamp(digits, 0, 10);
    // Missing, NaN, infinite and zero prices all print as zero at the chosen decimals, e.g.
    // "0.00000" for five digits.
    if (!value || !std::isfinite(*value) || *value == 0)
        return QString::number(0.0, 'f', decimals);
    return QString::number(*value, 'f', decimals);
}

QString SymbolFigures::spreadPoints(std::optional<double> value)
{
    if (!value || !std::isfinite(*value) || *value <= 0)
        return QStringLiteral("-");
    return QString::number(*value, 'f', 1);
}

SymbolFigures SymbolFigures::of(const std::optional<Quote> &quote, int digits)
{
    if (!quote)
        return { price(std::nullopt, digits), spreadPoints(std::nullopt), price(std::nullopt, digits), 0 };
    // Only the sign of the change is kept: 1, -1 or 0.
    const int direction = quote->change > 0 ? 1 : (quote->change < 0 ? -1 : 0);
    return { price(quote->bid, digits), spreadPoints(quote->spreadPoints), price(quote->ask, digits), direction };
}

bool symbolMatches(const TradeableSymbol &symbol, const QString &text)
{
    return symbol.code.contains(text, Qt::CaseInsensitive) || symbol.name.contains(text, Qt::CaseInsensitive)
        || symbol.description.contains(text, Qt::CaseInsensitive);
}

// Keeps the order of `from` and its duplicates; each lookup scans `other`.
QStringList codesMissingFrom(const QStringList &from, const QStringList &other)
{
    QStringList out;
    for (const QString &code : from)
        if (!other.contains(code))
            out << code;
    return out;
}

} // namespace qb
