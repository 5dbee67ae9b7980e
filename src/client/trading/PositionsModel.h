#pragma once

#include <client/realtime/PositionValuation.h>
#include <client/records/TradingEvents.h>

#include <QAbstractTableModel>
#include <QSet>
#include <QStyledItemDelegate>

#include <functional>

namespace qb {

struct ThemeColors;

/// The open positions as table rows. Quotes revalue only the rows of their symbol, so a
/// burst of ticks repaints those cells and nothing else.
class PositionsModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Symbol, Ticket, Time, Type, Volume, Entry, Current, StopLoss, TakeProfit, Swap, Commission, Profit, Close, ColumnCount };
    enum Role {
        SubtextRole = Qt::UserRole + 1, // the second line of Current Price and Profit
        ToneRole,                       // "up", "down", "neutral" or empty for the main text
        SubToneRole,
        KeyRole,                        // the position's id as text
        ClosingRole,                    // true while the position's close request runs
    };
    using Valuer = std::function<ValuedPosition(const Position &position)>;

    using DigitsOf = std::function<int(const SymbolRef &symbol)>;

    explicit PositionsModel(Valuer valuer, QObject *parent = nullptr);
    /// Where each row's price decimals come from (the catalogue); the record's own by default.
    void setDigitsOf(DigitsOf digitsOf);
    /// Every cell is written again (a symbol's digits became known).
    void reformat();

    /// Replaces the rows; keeps the model's rows (and selection) when the same positions stay.
    void setPositions(const QList<Position> &positions);
    /// Revalues the rows of `symbol` and reports the cells that changed.
    void refreshSymbol(const QString &symbol);
    /// Revalues every row (the live tracker moved).
    void refreshAll();
    /// Writes new levels into the row of `positionId`; false when no row has it. The levels
    /// stay shown over later records of the position that still carry the levels it had
    /// before, until a record with other levels (the server's update) arrives.
    bool applySlTp(const QString &positionId, const LevelChange &stopLoss, const LevelChange &takeProfit);
    void setHighlighted(const QString &positionId);
    void setClosing(const QString &positionId, bool closing);
    [[nodiscard]] const QString &highlighted() const { return m_highlighted; }
    [[nodiscard]] int rowOf(const QString &positionId) const;
    [[nodiscard]] const ValuedPosition &valued(int row) const { return m_rows.at(row).valued; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    [[nodiscard]] int digitsOf(const Position &p) const;

    DigitsOf m_digitsOf;
    struct LocalLevels
    {
        LevelChange stopLoss, takeProfit;
        std::optional<double> baseStopLoss, baseTakeProfit; // what the stream's record held
    };
    struct Row
    {
        QString key;
        QString symbol;
        ValuedPosition valued;
        Position source; // the record as the stream holds it
        std::optional<LocalLevels> local;
    };
    void revalue(int row);
    /// The record to show for `source`: the local levels while the source still has the old ones.
    [[nodiscard]] static Position shown(const Position &source, std::optional<LocalLevels> &local);

    Valuer m_valuer;
    QList<Row> m_rows;
    QString m_highlighted;
    QSet<QString> m_closing;
};

/// Paints the two-line cells, the side and sign colours from the theme, and the close button.
class PositionsDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using Colors = std::function<ThemeColors()>;
    explicit PositionsDelegate(Colors colors, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

Q_SIGNALS:
    void closeRequested(const QString &positionId);

private:
    Colors m_colors;
};


} // namespace qb
