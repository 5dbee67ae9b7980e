/*
 * Presents the trading journal's entries as a nine-column table, keeping its own copy of the rows.
 * The constructor copies the journal's current entries, then mirrors added, droppedOldest and
 * cleared as row insertion, row removal and a model reset, so m_rows stays in step without reading
 * the journal again. text gives each cell's string, which data uses for display and tabSeparated
 * uses for copying. data adds tooltips, alignment, fonts and colours, and it asks the m_colors
 * callback for the colours on every foreground request.
 */
#include "JournalModel.h"

#include <client/app/Theme.h>
#include <client/realtime/PriceFormat.h>
#include <client/trading/OrderTypes.h>

#include <QDateTime>

namespace qb {
namespace {

// These are marked for translation only; tr is applied in headerData and tabSeparated. They are
// indexed by Column, so their order must match that enum.
const char *const kHeaders[] = { QT_TRANSLATE_NOOP("qb::JournalModel", "Time"),
    QT_TRANSLATE_NOOP("qb::JournalModel", "Account"), QT_TRANSLATE_NOOP("qb::JournalModel", "Action"),
    QT_TRANSLATE_NOOP("qb::JournalModel", "Symbol"), QT_TRANSLATE_NOOP("qb::JournalModel", "Side/Type"),
    QT_TRANSLATE_NOOP("qb::JournalModel", "Volume"), QT_TRANSLATE_NOOP("qb::JournalModel", "Price"),
    QT_TRANSLATE_NOOP("qb::JournalModel", "Result"), QT_TRANSLATE_NOOP("qb::JournalModel", "Reason") };

// Time, Volume and Price are drawn in figureFont.
bool isFigure(int column)
{
    return column == JournalModel::Time || column == JournalModel::Volume || column == JournalModel::Price;
}

// Only Volume and Price are right-aligned; Time uses the figure font but stays left-aligned.
bool rightAligned(int column)
{
    return column == JournalModel::Volume || column == JournalModel::Price;
}

/// Tabs and line breaks inside a cell would split it when pasted.
QString oneCell(QString text)
{
    // For example, "a\tb\nc" becomes "a b c", which keeps one journal entry on one pasted line.
    return text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace

// m_rows starts as a copy of the journal's entries, and the connections below keep it in step
// afterwards.
JournalModel::JournalModel(TradingJournal &journal, std::function<ThemeColors()> colors, QObject *parent)
    : QAbstractTableModel(parent)
    , m_rows(journal.entries())
    , m_colors(std::move(colors))
{
    connect(&journal, &TradingJournal::added, this, [this](const JournalEntry &entry) {
        // New entries always go at the end, matching the journal's append.
        const int row = int(m_rows.size());
        beginInsertRows({}, row, row);
        m_rows.append(entry);
        endInsertRows();
    });
    connect(&journal, &TradingJournal::droppedOldest, this, [this](int count) {
        // The count is clamped to the rows held, and a count of zero or less changes nothing.
        count = std::min(count, int(m_rows.size()));
        if (count <= 0)
            return;
        beginRemoveRows({}, 0, count - 1);
        m_rows.remove(0, count);
        endRemoveRows();
    });
    // A clear is reported as a reset rather than as a removal of every row.
    connect(&journal, &TradingJournal::cleared, this, [this] {
        beginResetModel();
        m_rows.clear();
        endResetModel();
    });
}

QFont JournalModel::figureFont()
{
    // The monospace style hint lets Qt choose a monospace fallback when this family is not
    // available.
    QFont font(QStringLiteral("JetBrains Mono"));
    font.setStyleHint(QFont::Monospace);
    return font;
}

QString JournalModel::actionText(JournalEntry::Action action)
{
    using A = JournalEntry::Action;
    // These texts are shown in the Action column and are also measured by the panel to size that
    // column.
    switch (action) {
    case A::Open:
        return tr("Open");
    case A::Close:
        return tr("Close");
    case A::ChangeLevels:
        return tr("SL/TP change");
    case A::Modify:
        return tr("Modify");
    case A::Cancel:
        return tr("Cancel");
    case A::Connection:
        return tr("Connection");
    }
    return {};
}

QString JournalModel::resultText(JournalEntry::Result result)
{
    using R = JournalEntry::Result;
    // The ForegroundRole case in data gives each of these results its colour.
    switch (result) {
    case R::Sent:
        return tr("Sent");
    case R::Done:
        return tr("Done");
    case R::Refused:
        return tr("Refused");
    case R::Unknown:
        return tr("Unknown");
    case R::AlreadyGone:
        return tr("Already gone");
    case R::Dropped:
        return tr("Dropped");
    case R::Connecting:
        return tr("Connecting");
    case R::Connected:
        return tr("Connected");
    case R::Reconnecting:
        return tr("Reconnecting");
    case R::Disconnected:
        return tr("Disconnected");
    case R::Synchronised:
        return tr("Synchronised");
    }
    return {};
}

QString JournalModel::text(int row, int column) const
{
    const JournalEntry &e = m_rows.at(row);
    // Connection entries leave empty the cells where a trade would show "-".
    const bool trade = e.action != JournalEntry::Action::Connection;
    // A trade cell whose value this window did not know reads "-"; the connection has none.
    const QString none = trade ? QStringLiteral("-") : QString();
    switch (column) {
    case Time:
        // Only the time of day, to the millisecond, is shown here; the tooltip adds the date.
        return QDateTime::fromMSecsSinceEpoch(e.time).toString(QStringLiteral("HH:mm:ss.zzz"));
    case Account:
        return e.account;
    case Action:
        return actionText(e.action);
    case Symbol:
        return e.symbol.code.isEmpty() ? none : e.symbol.code;
    case SideType:
        // When no side is known, no type is shown either.
        if (!e.side)
            return none;
        // A position has a side only; an order has a side and a type.
        return e.action == JournalEntry::Action::Close || e.action == JournalEntry::Action::ChangeLevels
            ? sideText(*e.side)
            : sideAndTypeText(*e.side, e.type);
    case Volume:
        return e.volume ? formatLots(e.volume) : none;
    case Price:
        // The price uses the entry's own symbol digits, so different symbols line up at their own
        // precision.
        return e.price ? formatPrice(e.price, e.symbol.priceDigits()) : none;
    case Result:
        return resultText(e.result);
    case Reason:
        return e.reason;
    default:
        return {};
    }
}

QString JournalModel::tabSeparated(QList<int> rows) const
{
    // An empty list means every row. rows is taken by value, so filling and sorting it leave the
    // caller's list untouched.
    if (rows.isEmpty())
        for (int r = 0; r < m_rows.size(); ++r)
            rows << r;
    // Sorting makes the copied lines follow journal order, whatever order the rows were selected
    // in.
    std::sort(rows.begin(), rows.end());
    QStringList cells;
    for (int c = 0; c < ColumnCount; ++c)
        cells << tr(kHeaders[c]);
    QString out = cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (int r : std::as_const(rows)) {
        // Indexes outside the rows are skipped.
        if (r < 0 || r >= m_rows.size())
            continue;
        cells.clear();
        for (int c = 0; c < ColumnCount; ++c)
            cells << oneCell(text(r, c));
        out += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return out;
}

int JournalModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int JournalModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant JournalModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The vertical header and sections outside the columns get nothing.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return tr(kHeaders[section]);
    if (role == Qt::TextAlignmentRole)
        return int((rightAligned(section) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

QVariant JournalModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const JournalEntry &e = m_rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return text(index.row(), column);
    case Qt::ToolTipRole:
        // The Time tooltip gives the full date and time, for example "2024-01-02 10:15:30.250".
        if (column == Time)
            return QDateTime::fromMSecsSinceEpoch(e.time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        // Long accounts and reasons may not fit their columns.
        if (column == Account || (column == Reason && !e.reason.isEmpty()))
            return text(index.row(), column);
        return {};
    case Qt::TextAlignmentRole:
        return int((rightAligned(column) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::FontRole: {
        // Figure columns use figureFont and the others the default font; Symbol, SideType and
        // Result are then made demi-bold.
        QFont font = isFigure(column) ? figureFont() : QFont();
        if (column == Symbol || column == SideType || column == Result)
            font.setWeight(QFont::DemiBold);
        return font;
    }
    case Qt::ForegroundRole: {
        const ThemeColors c = m_colors();
        using R = JournalEntry::Result;
        if (column == Time)
            return c.textMuted;
        // A buy side shows in the success colour and a sell side in the error colour.
        if (column == SideType && e.side)
            return isBuy(*e.side) ? c.success : c.error;
        if (column != Result)
            return {};
        // Results are coloured by outcome: success for Done and Connected, error for Refused and
        // Disconnected, warning for pending or ambiguous states, muted for Dropped, and info for
        // Sent and Synchronised.
        switch (e.result) {
        case R::Done:
        case R::Connected:
            return c.success;
        case R::Refused:
        case R::Disconnected:
            return c.error;
        case R::Unknown:
        case R::AlreadyGone:
        case R::Connecting:
        case R::Reconnecting:
            return c.warning;
        case R::Dropped:
            return c.textMuted;
        case R::Sent:
        case R::Synchronised:
            return c.info;
        }
        return {};
    }
    default:
        return {};
    }
}

} // namespace qb
