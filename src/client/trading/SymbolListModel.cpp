/*
 * Serves a list of symbols to views, computing each figure from the quote store at every data()
 * call rather than storing prices in the rows. setSymbols resets the model, rebuilds the
 * code-to-rows index and re-measures the widest figures. Each quote publish looks up the rows for
 * its code and emits dataChanged: for all rows when the new figures widened priceChars or
 * spreadChars, since those widths drive every row's layout, otherwise for just that code's rows. A
 * price clear repaints every row.
 */
#include "SymbolListModel.h"

#include "SymbolFigures.h"

#include <client/realtime/FavoritesStore.h>
#include <client/realtime/QuoteStore.h>

#include <algorithm>

namespace qb {

SymbolListModel::SymbolListModel(QuoteStore &quotes, FavoritesStore *favorites, QObject *parent)
    : QAbstractListModel(parent)
    , m_quotes(quotes)
    , m_favorites(favorites)
{
    connect(&quotes, &QuoteStore::quotePublished, this, &SymbolListModel::onQuotePublished);
    // Every figure falls back to zero after a clear; an empty list is skipped because index(-1) is
    // invalid.
    connect(&quotes, &QuoteStore::pricesCleared, this, [this] {
        if (!m_symbols.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_symbols.size()) - 1));
    });
}

void SymbolListModel::setSymbols(QList<TradeableSymbol> symbols)
{
    beginResetModel();
    m_symbols = std::move(symbols);
    m_rowsByCode.clear();
    // Widths restart at 9 and 4 characters so they can shrink when a narrower set of symbols
    // replaces a wider one.
    m_priceChars = kMinPriceChars;
    m_spreadChars = kMinSpreadChars;
    for (int row = 0; row < int(m_symbols.size()); ++row) {
        // A code may appear in several rows; the multi-hash keeps every row for it.
        m_rowsByCode.insert(m_symbols.at(row).code, row);
        // Symbols with no quote yet are not measured; their columns keep the minimum until a
        // publish.
        measure(m_symbols.at(row));
    }
    endResetModel();
}

const TradeableSymbol *SymbolListModel::symbolAt(int row) const
{
    return row >= 0 && row < int(m_symbols.size()) ? &m_symbols.at(row) : nullptr;
}

// Linear scan returning the first row with this id.
int SymbolListModel::rowOfId(int symbolId) const
{
    for (int row = 0; row < int(m_symbols.size()); ++row)
        if (m_symbols.at(row).id == symbolId)
            return row;
    return -1;
}

int SymbolListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_symbols.size());
}

QString SymbolListModel::accessibleText(int row) const
{
    const TradeableSymbol *symbol = symbolAt(row);
    if (!symbol)
        return {};
    const SymbolFigures figures = SymbolFigures::of(m_quotes.getPrice(symbol->code), symbol->ref().priceDigits());
    // Falls back to the code when the name is empty.
    QStringList parts { symbol->name.isEmpty() ? symbol->code : symbol->name };
    if (!symbol->description.isEmpty())
        parts << symbol->description;
    parts << tr("Bid %1").arg(figures.bid) << tr("Spread %1").arg(figures.spread) << tr("Ask %1").arg(figures.ask);
    return parts.join(QLatin1Char(' '));
}

QVariant SymbolListModel::data(const QModelIndex &index, int role) const
{
    const TradeableSymbol *symbol = index.isValid() ? symbolAt(index.row()) : nullptr;
    if (!symbol)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return accessibleText(index.row());
    case Qt::AccessibleDescriptionRole:
        return m_favorites && m_favorites->isFavorite(symbol->id) ? tr("Favorite") : QString();
    case SymbolIdRole:
        return symbol->id;
    case CodeRole:
        return symbol->code;
    case NameRole:
        return symbol->name;
    case DescriptionRole:
        return symbol->description;
    case FavoriteRole:
        return m_favorites && m_favorites->isFavorite(symbol->id);
    case BidRole:
        // Each figure role builds all three figures, so painting one row calls SymbolFigures::of
        // four times.
        return SymbolFigures::of(m_quotes.getPrice(symbol->code), symbol->ref().priceDigits()).bid;
    case SpreadRole:
        return SymbolFigures::of(m_quotes.getPrice(symbol->code), symbol->ref().priceDigits()).spread;
    case AskRole:
        return SymbolFigures::of(m_quotes.getPrice(symbol->code), symbol->ref().priceDigits()).ask;
    case DirectionRole:
        return SymbolFigures::of(m_quotes.getPrice(symbol->code), symbol->ref().priceDigits()).direction;
    default:
        return {};
    }
}

// Widths are string lengths in characters. Example with minimum 9: a bid "1.23456" (7 characters)
// changes nothing and returns false; "12345.67890" (11 characters) raises m_priceChars to 11 and
// returns true.
bool SymbolListModel::measure(const TradeableSymbol &symbol)
{
    const auto quote = m_quotes.getPrice(symbol.code);
    if (!quote)
        return false;
    const SymbolFigures figures = SymbolFigures::of(quote, symbol.ref().priceDigits());
    const int price = int(std::max(figures.bid.size(), figures.ask.size()));
    const int spread = int(figures.spread.size());
    if (price <= m_priceChars && spread <= m_spreadChars)
        return false;
    m_priceChars = std::max(m_priceChars, price);
    m_spreadChars = std::max(m_spreadChars, spread);
    return true;
}

void SymbolListModel::onQuotePublished(const QString &code)
{
    const QList<int> rows = m_rowsByCode.values(code);
    // Only the first row holding this code is measured.
    if (!rows.isEmpty() && measure(m_symbols.at(rows.first()))) {
        // Wider columns move every row's figures.
        Q_EMIT dataChanged(index(0), index(int(m_symbols.size()) - 1));
        return;
    }
    // Narrow updates name only the roles that depend on the quote.
    static const QList<int> roles { Qt::DisplayRole, Qt::AccessibleTextRole, BidRole, SpreadRole, AskRole,
        DirectionRole };
    for (int row : rows)
        Q_EMIT dataChanged(index(row), index(row), roles);
}

} // namespace qb
