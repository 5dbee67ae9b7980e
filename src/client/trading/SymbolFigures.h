#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace qb {

struct Quote;
struct TradeableSymbol;

/// The bid, spread and ask texts every symbol list shows for one quote.
struct SymbolFigures
{
    QString bid;
    QString spread;
    QString ask;
    int direction = 0; // sign of the last change: 1 up, -1 down, 0 none

    /// Prices at `digits` decimals; a missing quote: zero prices and no spread.
    [[nodiscard]] static SymbolFigures of(const std::optional<Quote> &quote, int digits);
    /// `digits` decimals; zero at those decimals when missing.
    [[nodiscard]] static QString price(std::optional<double> value, int digits);
    /// 1 decimal; "-" when missing or not above zero.
    [[nodiscard]] static QString spreadPoints(std::optional<double> value);
};

/// Case-insensitive containment in the code, name or description.
[[nodiscard]] bool symbolMatches(const TradeableSymbol &symbol, const QString &text);

/// The codes of `from` that `other` lacks, in order: what leaves or enters a subscription set.
[[nodiscard]] QStringList codesMissingFrom(const QStringList &from, const QStringList &other);

} // namespace qb
