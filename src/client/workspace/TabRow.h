#pragma once

#include <QPoint>
#include <QTabBar>

namespace qb {

/// Where a dragged tab lands: `from` is its index, `dropIndex` the gap under the pointer
/// (-1 for none), `overIndex` the tab it was dropped on. -1 when nothing moves.
[[nodiscard]] int reorderTarget(int from, int dropIndex, int overIndex, int count);

/// One panel's tab row: tabs 30 px high, titles cut at 140 px, drag to reorder within the row.
class TabRow final : public QTabBar
{
    Q_OBJECT
public:
    static constexpr int kHeight = 30;
    static constexpr int kMinWidth = 70;
    static constexpr int kMaxTitleWidth = 140;

    explicit TabRow(QWidget *parent = nullptr);

    /// The gap the pointer is over: before the tab under it, or after it past its middle.
    [[nodiscard]] int dropIndexAt(const QPoint &pos) const;

Q_SIGNALS:
    void moveRequested(int from, int to);

protected:
    QSize tabSizeHint(int index) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void clearDrag();

    QPoint m_pressPos;
    int m_dragIndex = -1;
    int m_dropIndex = -1;
};

} // namespace qb
