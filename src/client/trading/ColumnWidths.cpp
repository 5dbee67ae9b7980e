/*
 * Sizes table columns. fittedColumnWidth widens a column to fit bold text plus padding.
 * stretchColumn attaches a helper object that keeps one column filling the viewport's spare width.
 * The helper recomputes when the viewport is resized, through an event filter, and when any other
 * header section is resized. That way the stretched column follows both window changes and the
 * user dragging other columns.
 */
#include "ColumnWidths.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace qb {
namespace {

/// Gives the column the spare width whenever the table or another column changes size.
class ColumnStretch final : public QObject
{
public:
    // The helper is parented to the table, so it is deleted with it; stretchColumn keeps no
    // pointer to it.
    ColumnStretch(QTableView *table, int column, int floor)
        : QObject(table)
        , m_table(table)
        , m_column(column)
        , m_floor(floor)
    {
        table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Interactive);
        table->viewport()->installEventFilter(this);
        // The stretched column's own resize is skipped, because fit() resizes that very section
        // and reacting to it would run fit again.
        connect(table->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section) {
            if (section != m_column)
                fit();
        });
        fit();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            fit();
        return QObject::eventFilter(watched, event);
    }

private:
    void fit()
    {
        const QHeaderView *header = m_table->horizontalHeader();
        int others = 0;
        for (int c = 0; c < header->count(); ++c)
            if (c != m_column && !header->isSectionHidden(c))
                others += header->sectionSize(c);
        // E.g. a 900 px viewport with 700 px of other visible columns gives 200. With floor 90 and
        // 850 px of others it stays 90, and the table scrolls.
        m_table->setColumnWidth(m_column, std::max(m_floor, m_table->viewport()->width() - others));
    }

    QTableView *m_table;
    int m_column;
    int m_floor;
};

} // namespace

int fittedColumnWidth(const QWidget *table, int wanted, const QStringList &texts)
{
    QFont bold = table->font();
    bold.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(bold);
    constexpr int kRoom = 20; // the cells' and the header's padding on both sides
    int widest = 0;
    for (const QString &text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    return std::max(wanted, widest + kRoom);
}

void stretchColumn(QTableView *table, int column, int floor)
{
    new ColumnStretch(table, column, floor);
}

} // namespace qb
