/*
 * Gives PanelSplitter dividers that can be used from the keyboard. createHandle makes a
 * PanelDivider for each handle QSplitter adds. The divider takes its accessible name from the
 * splitter, responds only to the arrow keys along its orientation and moves by the splitter's step
 * sizes. It repaints on every focus change, so its highlight fill shows only while it has focus.
 */
#include "PanelSplitter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QSplitterHandle>

namespace qb {
namespace {

class PanelDivider final : public QSplitterHandle
{
    // Its texts under its own name, not the base handle's.
    Q_DECLARE_TR_FUNCTIONS(qb::PanelDivider)
public:
    PanelDivider(Qt::Orientation orientation, PanelSplitter *parent)
        : QSplitterHandle(orientation, parent)
    {
        // TabFocus puts the divider in the Tab chain but a mouse press does not focus it, so
        // dragging does not leave it highlighted.
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(parent->dividerName());
        setAccessibleDescription(orientation == Qt::Horizontal ? tr("Left and Right arrow keys move it")
                                                               : tr("Up and Down arrow keys move it"));
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const bool horizontal = orientation() == Qt::Horizontal;
        int direction = 0;
        // Only arrows along the divider's own axis count: on a horizontal splitter, Up and Down
        // leave direction at 0 and go to the base handler.
        switch (event->key()) {
        case Qt::Key_Left:
            direction = horizontal ? -1 : 0;
            break;
        case Qt::Key_Right:
            direction = horizontal ? 1 : 0;
            break;
        case Qt::Key_Up:
            direction = horizontal ? 0 : -1;
            break;
        case Qt::Key_Down:
            direction = horizontal ? 0 : 1;
            break;
        default:
            break;
        }
        if (direction == 0) {
            QSplitterHandle::keyPressEvent(event);
            return;
        }
        const int step = event->modifiers().testFlag(Qt::ShiftModifier) ? PanelSplitter::kLargeKeyStep : PanelSplitter::kKeyStep;
        // moveSplitter takes a position in splitter coordinates, and the handle's x (or y) is
        // already one. Example: x = 200 with Shift and Left asks for 150; QSplitter keeps the
        // result within the neighbouring panels' size limits.
        const int position = horizontal ? x() : y();
        moveSplitter(position + direction * step);
        event->accept();
    }

    void focusInEvent(QFocusEvent *event) override
    {
        QSplitterHandle::focusInEvent(event);
        // The highlight depends on focus, so the handle must repaint whenever focus arrives or
        // leaves.
        update();
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        QSplitterHandle::focusOutEvent(event);
        update();
    }

    void paintEvent(QPaintEvent *event) override
    {
        QSplitterHandle::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter painter(this);
        // Fills the whole handle with the palette's highlight colour over the base drawing; this
        // fill is the only focus cue.
        painter.fillRect(rect(), palette().color(QPalette::Highlight));
    }
};

} // namespace

PanelSplitter::PanelSplitter(Qt::Orientation orientation, QString dividerName, QWidget *parent)
    : QSplitter(orientation, parent)
    , m_dividerName(std::move(dividerName))
{
}

QSplitterHandle *PanelSplitter::createHandle()
{
    return new PanelDivider(orientation(), this);
}

} // namespace qb
