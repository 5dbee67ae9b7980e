#pragma once

#include <chartkit/model/Series.h>

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace qb {

namespace chart {
class ChartWidget;
}

/// What a draggable price line shows and whom it tells while it is dragged.
struct DraggableLineOptions
{
    double price = 0;
    QColor color{QStringLiteral("#9E9E9E")};
    int lineWidth = 2;
    chart::LineStyle lineStyle = chart::LineStyle::Solid;
    QString title;
    bool axisLabelVisible = true;
    bool draggable = true;
    /// Decimals a dragged price is rounded to (the symbol's digits); negative: not rounded.
    int digits = -1;
    std::function<void(double price)> onDragStart;
    std::function<void(double price)> onDragMove;
    std::function<void(double price)> onDragEnd;
    /// Escape during a drag: the line is back at `price`, nothing is dropped.
    std::function<void(double price)> onDragCancel;
};

/// A price line of a series that the user can drag up and down: the pointer hits it within
/// 5 px of its level, left of the chart's rightmost 80 px (the price axis). Hovered it turns
/// black; dragged it follows the pointer, never past the edges of its pane, and reports its
/// price rounded to the symbol's digits. Escape puts it back where the drag started.
class DraggablePriceLine final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kHitDistance = 5;
    static constexpr int kAxisExclusion = 80;

    DraggablePriceLine(chart::ChartWidget *chart, chart::SeriesId series, DraggableLineOptions options);
    ~DraggablePriceLine() override;

    /// Replaces the options; the colour given becomes the line's base colour.
    void applyOptions(DraggableLineOptions options);
    [[nodiscard]] const DraggableLineOptions &options() const { return m_options; }
    [[nodiscard]] double price() const { return m_options.price; }
    void setPrice(double price);
    /// Stops listening, drops the highlight and removes the drawn line.
    void remove();
    [[nodiscard]] chart::PriceLineId priceLine() const { return m_line; }
    [[nodiscard]] bool isDragging() const { return m_dragging; }
    [[nodiscard]] bool isHighlighted() const { return m_highlighted; }
    /// True when a pointer at `position` (chart coordinates) would take the line.
    [[nodiscard]] bool hits(const QPointF &position) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void draw();
    void setHighlighted(bool on);
    void endDrag();
    void cancelDrag();

    QPointer<chart::ChartWidget> m_chart;
    chart::SeriesId m_series;
    DraggableLineOptions m_options;
    chart::PriceLineId m_line = 0;
    bool m_dragging = false;
    double m_dragStart = 0;
    bool m_highlighted = false;
};

} // namespace qb
