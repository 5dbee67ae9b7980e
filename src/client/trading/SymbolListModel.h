#pragma once

#include <client/realtime/TradeableSymbol.h>

#include <QAbstractListModel>
#include <QHash>
#include <QList>

namespace qb {

class FavoritesStore;
class QuoteStore;

/// Symbols with their live figures, one per row. A publish repaints only the rows that show
/// the published symbol.
class SymbolListModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        SymbolIdRole = Qt::UserRole + 1,
        CodeRole,
        NameRole,
        DescriptionRole,
        FavoriteRole,
        BidRole,
        SpreadRole,
        AskRole,
        DirectionRole, // int: sign of the last change
    };

    /// `favorites` null: no row is a favourite.
    SymbolListModel(QuoteStore &quotes, FavoritesStore *favorites, QObject *parent = nullptr);

    void setSymbols(QList<TradeableSymbol> symbols);
    [[nodiscard]] const QList<TradeableSymbol> &symbols() const { return m_symbols; }
    /// Null outside the list.
    [[nodiscard]] const TradeableSymbol *symbolAt(int row) const;
    /// Row of the symbol with this id, or -1.
    [[nodiscard]] int rowOfId(int symbolId) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    /// Widest bid or ask and widest spread among the rows, in characters: figure columns are
    /// this wide. They grow with a publish and are measured anew when the rows change.
    [[nodiscard]] int priceChars() const { return m_priceChars; }
    [[nodiscard]] int spreadChars() const { return m_spreadChars; }

    /// What a screen reader reads for a row: name, description and the three figures.
    [[nodiscard]] QString accessibleText(int row) const;

private:
    void onQuotePublished(const QString &code);
    /// True when the figures of `symbol` widened the columns.
    bool measure(const TradeableSymbol &symbol);

    QuoteStore &m_quotes;
    FavoritesStore *m_favorites;
    QList<TradeableSymbol> m_symbols;
    QMultiHash<QString, int> m_rowsByCode;
    int m_priceChars = kMinPriceChars;
    int m_spreadChars = kMinSpreadChars;

    static constexpr int kMinPriceChars = 9;
    static constexpr int kMinSpreadChars = 4;
};

} // namespace qb
