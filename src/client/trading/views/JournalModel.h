#pragma once

#include <client/trading/desk/TradingJournal.h>

#include <QAbstractTableModel>
#include <QFont>

#include <functional>

namespace qb {

struct ThemeColors;

/// The window's trading journal as a table, oldest first: it follows the journal as entries
/// come, old ones are dropped and the journal is cleared.
class JournalModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Time, Account, Action, Symbol, SideType, Volume, Price, Result, Reason, ColumnCount };

    JournalModel(TradingJournal &journal, std::function<ThemeColors()> colors, QObject *parent = nullptr);

    [[nodiscard]] const JournalEntry &entry(int row) const { return m_rows.at(row); }
    /// What a cell shows.
    [[nodiscard]] QString text(int row, int column) const;
    /// `rows` (every row when empty) as tab-separated lines under a line of column titles.
    [[nodiscard]] QString tabSeparated(QList<int> rows = {}) const;
    /// The font of the figures (time, volume, price).
    [[nodiscard]] static QFont figureFont();
    [[nodiscard]] static QString actionText(JournalEntry::Action action);
    [[nodiscard]] static QString resultText(JournalEntry::Result result);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<JournalEntry> m_rows;
    std::function<ThemeColors()> m_colors;
};

} // namespace qb
