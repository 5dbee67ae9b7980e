/*
 * A tab bar with fixed-height tabs whose widths follow the capped title width plus their buttons,
 * and with drag reordering inside the row. A press records the tab under the pointer. Moving past
 * the drag distance starts a QDrag that carries the tab id and a half-transparent image of the
 * tab. Drag moves track the gap under the pointer, and the drop turns that gap into a target index
 * through reorderTarget and emits moveRequested. Drags from any other source are ignored.
 */
#include "TabRow.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace qb {

// The gap index counts the dragged tab itself, so moving right loses one. With four tabs: from 1
// onto gap 3 gives 2; from 2 onto gap 0 gives 0; from 1 onto gap 2 gives 1, the same place, so -1.
// Without a gap, the index of the tab under the drop is used.
int reorderTarget(int from, int dropIndex, int overIndex, int count)
{
    int to = dropIndex >= 0 ? dropIndex : overIndex;
    if (from < to)
        --to;
    if (from == to || to < 0 || to >= count || from < 0 || from >= count)
        return -1;
    return to;
}

TabRow::TabRow(QWidget *parent)
    : QTabBar(parent)
{
    setObjectName(QStringLiteral("TabRow"));
    setExpanding(false);
    setElideMode(Qt::ElideRight);
    setUsesScrollButtons(true);
    setDrawBase(false);
    setAcceptDrops(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setFocusPolicy(Qt::TabFocus);
}

QSize TabRow::tabSizeHint(int index) const
{
    QSize size = QTabBar::tabSizeHint(index);
    // Width is max(70, min(title, 140) + each button's width plus 4 + 44). A 200 px title with a
    // 16 px close button gives 140 + 20 + 44 = 204. Height is always 30.
    const int text = std::min(fontMetrics().horizontalAdvance(tabText(index)), kMaxTitleWidth);
    int buttons = 0;
    for (auto side : { QTabBar::LeftSide, QTabBar::RightSide })
        if (QWidget *b = tabButton(index, side))
            buttons += b->sizeHint().width() + 4;
    size.setWidth(std::max(kMinWidth, text + buttons + 44)); // room for the padding of the tab style
    size.setHeight(kHeight);
    return size;
}

int TabRow::dropIndexAt(const QPoint &pos) const
{
    const int over = tabAt(pos);
    // -1 when the pointer is over no tab; the drop then leaves the order alone.
    if (over < 0)
        return -1;
    return pos.x() < tabRect(over).center().x() ? over : over + 1;
}

void TabRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressPos = event->position().toPoint();
        m_dragIndex = tabAt(m_pressPos);
    }
    QTabBar::mousePressEvent(event);
}

void TabRow::mouseMoveEvent(QMouseEvent *event)
{
    // A drag starts only with the left button held, a press that landed on a tab, and movement of
    // at least the platform drag distance. Anything else gets ordinary tab-bar handling.
    if (!(event->buttons() & Qt::LeftButton) || m_dragIndex < 0
        || (event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance()) {
        QTabBar::mouseMoveEvent(event);
        return;
    }
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    mime->setText(tabData(m_dragIndex).toString());
    drag->setMimeData(mime);
    QPixmap ghost = grab(tabRect(m_dragIndex));
    QPixmap faded(ghost.size());
    faded.fill(Qt::transparent);
    {
        QPainter p(&faded);
        p.setOpacity(0.5);
        p.drawPixmap(0, 0, ghost);
    }
    drag->setPixmap(faded);
    // exec blocks until the drop or a cancel, so clearDrag afterwards resets the indices either
    // way.
    drag->exec(Qt::MoveAction);
    clearDrag();
}

void TabRow::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags that started in this row: tabs never move between panels.
    if (event->source() == this && event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TabRow::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    m_dropIndex = dropIndexAt(event->position().toPoint());
    event->acceptProposedAction();
}

void TabRow::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_dropIndex = -1;
    QTabBar::dragLeaveEvent(event);
}

void TabRow::dropEvent(QDropEvent *event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    const int over = tabAt(event->position().toPoint());
    const int to = reorderTarget(m_dragIndex, m_dropIndex, over, count());
    // from is read before clearDrag resets m_dragIndex. The move is emitted only for a drop onto a
    // tab that reorderTarget accepts.
    const int from = m_dragIndex;
    clearDrag();
    event->acceptProposedAction();
    if (to >= 0 && over >= 0)
        Q_EMIT moveRequested(from, to);
}

void TabRow::clearDrag()
{
    m_dragIndex = -1;
    m_dropIndex = -1;
}

} // namespace qb
