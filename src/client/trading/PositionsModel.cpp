/*
 * Provides a table model of open positions and the delegate that paints it. Each row keeps the
 * server's record, a valued copy produced by the valuer callback, and optional stop-loss and
 * take-profit levels set locally. Those local levels override the server's until the server's
 * levels move away from the values recorded when the local ones were set. setPositions rebuilds
 * the model only when the ordered ids differ, and otherwise updates rows in place, signalling just
 * the cells whose values changed. The model reports tones as the strings "up", "down" and
 * "neutral" in custom roles, and the delegate maps them to theme colours. The delegate also draws
 * the Close column's button and emits closeRequested when it is clicked.
 */
#include "PositionsModel.h"


#include "DisplayFormat.h"
#include "OrderTypes.h"

#include <client/app/Theme.h>

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace qb {
namespace {

// These strings are the contract between the tone roles and the delegate's colorOf, which compares
// against the same literals.
const QString kUp = QStringLiteral("up");
const QString kDown = QStringLiteral("down");
const QString kNeutral = QStringLiteral("neutral");

QString signedFixed(double value, int decimals)
{
    // Only positive values get a "+"; negatives keep their own "-" and zero has no sign. For
    // example, 0.00012 at 5 decimals gives "+0.00012".
    return (value > 0 ? QStringLiteral("+") : QString()) + QString::number(value, 'f', decimals);
}

QString toneOf(double value)
{
    return value > 0 ? kUp : value < 0 ? kDown : kNeutral;
}

QRect closeButtonRect(const QRect &cell)
{
    // The button is a square of cell height minus 8, capped at 22 and centred. A 36-pixel row
    // gives 22 and a 20-pixel cell gives 12. Painting and hit-testing both use this rect, so they
    // stay aligned.
    const int side = std::min(cell.height() - 8, 22);
    return { cell.center().x() - side / 2, cell.center().y() - side / 2, side, side };
}

} // namespace

void PositionsModel::setDigitsOf(DigitsOf digitsOf)
{
    m_digitsOf = std::move(digitsOf);
    // Displayed prices depend on this callback, so every cell is signalled again.
    reformat();
}

void PositionsModel::reformat()
{
    // An empty model is skipped because there is no valid index for the range's end.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, columnCount() - 1));
}

int PositionsModel::digitsOf(const Position &p) const
{
    return m_digitsOf ? m_digitsOf(p.symbol) : p.symbol.priceDigits();
}

PositionsModel::PositionsModel(Valuer valuer, QObject *parent)
    : QAbstractTableModel(parent)
    , m_valuer(std::move(valuer))
{
}

// The optional is taken by reference, and a mismatch clears it in the caller's row. For example, a
// local stop-loss of 1.0750 is set while the server has 1.0800. The row shows 1.0750 as long as
// the server still sends 1.0800. Once the server sends any other stop-loss or take-profit, the
// local levels are dropped and the server's shown.
Position PositionsModel::shown(const Position &source, std::optional<LocalLevels> &local)
{
    if (!local)
        return source;
    if (source.stopLoss != local->baseStopLoss || source.takeProfit != local->baseTakeProfit) {
        local.reset(); // the server's levels have arrived
        return source;
    }
    Position out = source;
    out.stopLoss = local->stopLoss.applied(out.stopLoss);
    out.takeProfit = local->takeProfit.applied(out.takeProfit);
    return out;
}

void PositionsModel::setPositions(const QList<Position> &positions)
{
    // Rows count as the same only when the count matches and each index holds the same id, so a
    // reorder alone triggers a reset.
    bool sameRows = positions.size() == m_rows.size();
    for (int i = 0; sameRows && i < positions.size(); ++i)
        sameRows = positions[i].id == m_rows[i].key;
    if (!sameRows) {
        // Local levels follow their position wherever its row goes.
        QHash<QString, LocalLevels> locals;
        for (const Row &r : std::as_const(m_rows))
            if (r.local)
                locals.insert(r.key, *r.local);
        beginResetModel();
        m_rows.clear();
        for (const Position &p : positions) {
            Row row { p.id, p.symbol.code, {}, p, std::nullopt };
            if (auto it = locals.constFind(row.key); it != locals.constEnd())
                row.local = it.value();
            // shown may clear row.local here when the server's levels have moved on since the
            // local ones were set.
            row.valued = m_valuer(shown(p, row.local));
            m_rows.append(std::move(row));
        }
        endResetModel();
        return;
    }
    for (int i = 0; i < positions.size(); ++i) {
        Row &row = m_rows[i];
        row.source = positions[i];
        const Position record = shown(positions[i], row.local);
        // When the record shown is unchanged, only prices may have moved, so revalue signals at
        // most the Current and Profit cells. Any other change revalues the row and signals every
        // cell in it.
        if (row.valued.position == record) {
            revalue(i);
            continue;
        }
        row.valued = m_valuer(record);
        Q_EMIT dataChanged(index(i, 0), index(i, ColumnCount - 1));
    }
}

void PositionsModel::revalue(int row)
{
    Row &r = m_rows[row];
    // Valuation starts from the stored position, so local stop-loss and take-profit levels already
    // applied to it are kept.
    const ValuedPosition next = m_valuer(r.valued.position);
    const ValuedPosition &was = r.valued;
    // Only these five valued fields decide whether to signal. Change and its percent feed the
    // Current cell's subtext, and profit's percent feeds the Profit cell's.
    if (next.mark == was.mark && next.profit == was.profit && next.profitPct == was.profitPct
        && next.change == was.change && next.changePct == was.changePct)
        return;
    r.valued = next;
    Q_EMIT dataChanged(index(row, Current), index(row, Current));
    Q_EMIT dataChanged(index(row, Profit), index(row, Profit));
}

void PositionsModel::refreshSymbol(const QString &symbol)
{
    // Rows are matched on the symbol code stored when the row was built.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].symbol == symbol)
            revalue(i);
}

void PositionsModel::refreshAll()
{
    for (int i = 0; i < m_rows.size(); ++i)
        revalue(i);
}

bool PositionsModel::applySlTp(const QString &positionId, const LevelChange &stopLoss, const LevelChange &takeProfit)
{
    const int row = rowOf(positionId);
    // Returns false for an id that is not in the list.
    if (row < 0)
        return false;
    Row &r = m_rows[row];
    // The base records the server's current levels, so the next server update that differs from
    // them drops the local overrides in shown.
    if (!r.local)
        r.local = LocalLevels { {}, {}, r.source.stopLoss, r.source.takeProfit };
    if (stopLoss.kind != LevelChange::Kind::Unchanged)
        r.local->stopLoss = stopLoss;
    if (takeProfit.kind != LevelChange::Kind::Unchanged)
        r.local->takeProfit = takeProfit;
    // The valued position is edited directly without calling the valuer; the next revalue starts
    // from these levels.
    Position &position = r.valued.position;
    position.stopLoss = stopLoss.applied(position.stopLoss);
    position.takeProfit = takeProfit.applied(position.takeProfit);
    Q_EMIT dataChanged(index(row, StopLoss), index(row, TakeProfit));
    return true;
}

void PositionsModel::setHighlighted(const QString &positionId)
{
    if (positionId == m_highlighted)
        return;
    const int before = rowOf(m_highlighted);
    m_highlighted = positionId;
    // Both the previously highlighted row and the new one are repainted. An empty id maps to -1,
    // so clearing the highlight repaints only the old row.
    for (int row : { before, rowOf(positionId) })
        if (row >= 0)
            Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void PositionsModel::setClosing(const QString &positionId, bool closing)
{
    // Setting the same state again does nothing. The set is keyed by id, so the closing state
    // lasts across model resets.
    if (closing == m_closing.contains(positionId))
        return;
    if (closing)
        m_closing.insert(positionId);
    else
        m_closing.remove(positionId);
    if (const int row = rowOf(positionId); row >= 0)
        Q_EMIT dataChanged(index(row, Close), index(row, Close));
}

int PositionsModel::rowOf(const QString &positionId) const
{
    // An empty id never matches, even if a row's key is empty.
    if (positionId.isEmpty())
        return -1;
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].key == positionId)
            return i;
    return -1;
}

int PositionsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PositionsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PositionsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    // The entries follow the Column order, and the last, empty entry belongs to Close.
    static const char *const kHeaders[] = { QT_TR_NOOP("Symbol"), QT_TR_NOOP("Ticket"), QT_TR_NOOP("Time"), QT_TR_NOOP("Type"),
        QT_TR_NOOP("Volume"), QT_TR_NOOP("Entry Price"), QT_TR_NOOP("Current Price"), QT_TR_NOOP("SL"), QT_TR_NOOP("TP"),
        QT_TR_NOOP("Swap"), QT_TR_NOOP("Commission"), QT_TR_NOOP("Profit"), "" };
    if (section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return section == Close ? QString() : tr(kHeaders[section]);
    if (role == Qt::AccessibleTextRole)
        return section == Close ? tr("Close") : tr(kHeaders[section]);
    if (role == Qt::TextAlignmentRole)
        return int((section >= Volume && section <= Profit ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

QVariant PositionsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &r = m_rows[index.row()];
    const ValuedPosition &v = r.valued;
    const Position &p = v.position;
    const int column = index.column();

    if (role == KeyRole)
        return r.key;
    if (role == ClosingRole)
        return m_closing.contains(r.key);
    if (role == Qt::TextAlignmentRole)
        return int((column >= Volume && column <= Profit ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole && column == Close)
        return tr("Close Position");
    if (role == Qt::FontRole) {
        QFont font;
        // Volume through Profit use a monospace font so digits line up. Symbol and Profit are
        // bold.
        if (column >= Volume && column <= Profit) {
            font.setFamily(QStringLiteral("JetBrains Mono"));
            font.setStyleHint(QFont::Monospace);
        }
        font.setBold(column == Symbol || column == Profit);
        return font;
    }

    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        QString main;
        switch (column) {
        case Symbol: main = r.symbol; break;
        case Ticket: main = r.key; break;
        // A time of zero or less has no known opening and shows "-".
        case Time: main = p.openedAt > 0 ? formatLocalDateTime(QJsonValue(double(p.openedAt))) : QStringLiteral("-"); break;
        case Type: main = sideText(p.side); break;
        case Volume: main = formatMoney(p.volume); break;
        // Prices at the symbol's digits: 1.08412 for EURUSD, 157.311 for USDJPY.
        case Entry: main = formatMoney(p.entryPrice, digitsOf(p)); break;
        case Current: main = v.mark ? formatMoney(*v.mark, digitsOf(p)) : QStringLiteral("-"); break;
        case StopLoss:
        case TakeProfit: {
            const auto &level = column == StopLoss ? p.stopLoss : p.takeProfit;
            main = level ? formatMoney(*level, digitsOf(p)) : QStringLiteral("-");
            break;
        }
        case Swap: main = formatMoney(p.swap); break;
        case Commission: main = formatMoney(p.commission); break;
        case Profit: main = v.profit ? formatMoney(*v.profit) : QStringLiteral("-"); break;
        case Close:
            // The Close cell shows no text; its button is painted by the delegate. It has
            // accessible text only, which depends on the closing state.
            if (role == Qt::AccessibleTextRole)
                main = m_closing.contains(r.key) ? tr("Closing…") : tr("Close Position");
            break;
        default: break;
        }
        if (role == Qt::AccessibleTextRole) {
            // Accessible text is the main text followed by the subtext, read through this same
            // method.
            const QString sub = data(index, SubtextRole).toString();
            return sub.isEmpty() ? main : main + QLatin1Char(' ') + sub;
        }
        return main;
    }
    if (role == SubtextRole) {
        // Change and its percent. For example, a change of 0.00012 at 5 digits with 0.011% gives
        // "+0.00012 (+0.01%)". A missing percent prints as 0.
        if (column == Current && v.change)
            return signedFixed(*v.change, digitsOf(p)) + QStringLiteral(" (") + signedFixed(v.changePct.value_or(0), 2)
                + QStringLiteral("%)");
        if (column == Profit && v.profit)
            return signedFixed(v.profitPct.value_or(0), 2) + QLatin1Char('%');
        return {};
    }
    if (role == ToneRole) {
        switch (column) {
        case Type: return isBuy(p.side) ? kUp : kDown;
        case Swap: return p.swap > 0 ? kUp : p.swap < 0 ? kDown : kNeutral;
        // Any non-zero commission is shown as a cost, whatever its sign.
        case Commission: return p.commission != 0 ? kDown : kNeutral;
        case Profit: return v.profit ? toneOf(*v.profit) : kNeutral;
        default: return {};
        }
    }
    if (role == SubToneRole) {
        if (column == Current && v.change)
            return toneOf(*v.change);
        if (column == Profit && v.profit)
            return toneOf(*v.profit);
        return {};
    }
    return {};
}

PositionsDelegate::PositionsDelegate(Colors colors, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_colors(std::move(colors))
{
}

void PositionsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ThemeColors colors = m_colors();
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const auto *model = qobject_cast<const PositionsModel *>(index.model());
    const bool highlighted = model && !model->highlighted().isEmpty()
        && index.data(PositionsModel::KeyRole).toString() == model->highlighted();
    // Background and selection from the style; the text is drawn here.
    opt.text.clear();
    opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    if (highlighted) {
        QColor tint = colors.primary;
        tint.setAlpha(40);
        // The highlight is a translucent primary tint laid over the whole cell, including any
        // selection colour.
        painter->fillRect(option.rect, tint);
    }

    const auto colorOf = [&](const QString &tone) {
        if (tone == QLatin1String("up"))
            return colors.success;
        if (tone == QLatin1String("down"))
            return colors.error;
        if (tone == QLatin1String("neutral"))
            return colors.textMuted;
        // An empty or unknown tone falls back to the plain text colour.
        return colors.text;
    };

    if (index.column() == PositionsModel::Close) {
        const QRect button = closeButtonRect(option.rect);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // While its close runs the button reads as busy and takes no hover.
        const bool closing = index.data(PositionsModel::ClosingRole).toBool();
        // Normally the fill is faint error colour with an error-coloured glyph. On hover the fill
        // is solid with a white glyph.
        const bool hover = !closing && option.state.testFlag(QStyle::State_MouseOver);
        QColor fill = colors.error;
        fill.setAlpha(hover ? 255 : 30);
        QPainterPath path;
        path.addRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter->fillPath(path, fill);
        painter->setPen(hover ? QColor(Qt::white) : colors.error);
        painter->drawText(button, Qt::AlignCenter, closing ? QStringLiteral("…") : QStringLiteral("✕"));
        painter->restore();
        return;
    }

    const QString main = index.data(Qt::DisplayRole).toString();
    const QString sub = index.data(PositionsModel::SubtextRole).toString();
    const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    const QRect area = option.rect.adjusted(8, 2, -8, -2);
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(colorOf(index.data(PositionsModel::ToneRole).toString()));
    // With subtext, the area splits into two halves. The main text sits at the bottom of the upper
    // half, and the subtext sits at the top of the lower half in a smaller, non-bold font coloured
    // by SubToneRole.
    if (sub.isEmpty()) {
        painter->drawText(area, int(align), main);
    } else {
        const int half = area.height() / 2;
        painter->drawText(QRect(area.left(), area.top(), area.width(), half), int((align & Qt::AlignHorizontal_Mask) | Qt::AlignBottom), main);
        QFont small = opt.font;
        small.setBold(false);
        small.setPointSizeF(small.pointSizeF() * 0.85);
        painter->setFont(small);
        painter->setPen(colorOf(index.data(PositionsModel::SubToneRole).toString()));
        painter->drawText(QRect(area.left(), area.top() + half, area.width(), area.height() - half),
            int((align & Qt::AlignHorizontal_Mask) | Qt::AlignTop), sub);
    }
    painter->restore();
}

QSize PositionsDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Close is fixed at 36 pixels wide, and every row is at least 36 pixels high, which leaves
    // room for two text lines and the 22-pixel button.
    if (index.column() == PositionsModel::Close)
        size.setWidth(36);
    size.setHeight(std::max(size.height(), 36));
    return size;
}

bool PositionsDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
    const QModelIndex &index)
{
    if (index.column() == PositionsModel::Close && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a left-button release inside the button rect counts, and it is consumed so the base
        // class does not act on it. Other clicks in the cell go to the default handling.
        if (mouse->button() == Qt::LeftButton && closeButtonRect(option.rect).contains(mouse->position().toPoint())) {
            Q_EMIT closeRequested(index.data(PositionsModel::KeyRole).toString());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace qb
