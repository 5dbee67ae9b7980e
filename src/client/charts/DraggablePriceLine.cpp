/*
 * Draws one price line on a chart series and lets the user drag it with the mouse by filtering the
 * chart's events. The line lives in the chart model under m_line, created on the first draw and
 * updated on later ones from m_options. A press records the start price, and moves rewrite the
 * price. A release, or the pointer leaving the chart, ends the drag through onDragEnd, while
 * Escape restores the start price through onDragCancel. remove detaches everything and is also run
 * by the destructor.
 */
#include "DraggablePriceLine.h"

#include <chartkit/views/ChartWidget.h>

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace qb {

DraggablePriceLine::DraggablePriceLine(chart::ChartWidget *chart, chart::SeriesId series, DraggableLineOptions options)
    : QObject(chart)
    , m_chart(chart)
    , m_series(series)
    , m_options(std::move(options))
{
    draw();
    // With the filter on the chart widget, its mouse and key events pass through eventFilter
    // first.
    chart->installEventFilter(this);
}

DraggablePriceLine::~DraggablePriceLine()
{
    remove();
}

void DraggablePriceLine::draw()
{
    if (!m_chart)
        return;
    // Under the pointer the line stands out against the chart's background, dark or light.
    const QColor strong = m_chart->options().background.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
    const chart::PriceLineOptions drawn{m_options.price, m_highlighted ? strong : m_options.color,
                                        m_options.lineWidth, m_options.lineStyle, m_options.axisLabelVisible,
                                        m_options.title, false};
    // Id 0 means no line exists yet, and remove resets it to 0.
    if (m_line == 0)
        m_line = m_chart->model().createPriceLine(m_series, drawn);
    else
        m_chart->model().applyPriceLine(m_line, drawn);
}

void DraggablePriceLine::applyOptions(DraggableLineOptions options)
{
    m_options = std::move(options);
    draw();
}

void DraggablePriceLine::setPrice(double price)
{
    m_options.price = price;
    draw();
}

void DraggablePriceLine::remove()
{
    if (!m_chart)
        return;
    m_chart->removeEventFilter(this);
    // The cursor is reset only when this line may have set it.
    if (m_highlighted || m_dragging)
        m_chart->unsetCursor();
    m_highlighted = false;
    m_dragging = false;
    if (m_line != 0)
        m_chart->model().removePriceLine(m_line);
    m_line = 0;
    // A null m_chart makes later draw, remove and hits calls do nothing.
    m_chart = nullptr;
}

bool DraggablePriceLine::hits(const QPointF &position) const
{
    // On a chart 800 px wide, points at x 720 or more never hit.
    if (!m_chart || position.x() >= m_chart->width() - kAxisExclusion)
        return false;
    const auto *series = m_chart->model().series(m_series);
    const auto y = m_chart->model().priceToY(m_series, {m_options.price});
    if (!series || !y || !std::isfinite(y->value))
        return false; // a price the series cannot place never hits
    // priceToY is relative to the pane, so the pane's top is added. With the top at 300 and y at
    // 40 the line sits at 340, and pointers from 335 to 345 hit it.
    const double lineY = m_chart->paneRect(series->pane).top() + y->value;
    return std::abs(position.y() - lineY) <= kHitDistance;
}

void DraggablePriceLine::setHighlighted(bool on)
{
    if (on == m_highlighted)
        return;
    m_highlighted = on;
    draw();
}

void DraggablePriceLine::cancelDrag()
{
    m_dragging = false;
    m_options.price = m_dragStart;
    setHighlighted(false);
    draw();
    if (m_chart)
        m_chart->unsetCursor();
    if (m_options.onDragCancel)
        m_options.onDragCancel(m_options.price);
}

void DraggablePriceLine::endDrag()
{
    m_dragging = false;
    setHighlighted(false);
    if (m_options.onDragEnd)
        m_options.onDragEnd(m_options.price);
}

bool DraggablePriceLine::eventFilter(QObject *watched, QEvent *event)
{
    // Lines that are not draggable let every event through untouched.
    if (watched != m_chart || !m_options.draggable)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !hits(mouse->position()))
            return false;
        m_dragging = true;
        m_dragStart = m_options.price;
        m_chart->setCursor(Qt::SizeVerCursor);
        if (m_options.onDragStart)
            m_options.onDragStart(m_options.price);
        return true; // the chart does not pan under a dragged line
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_dragging) {
            const auto *series = m_chart->model().series(m_series);
            const QRectF pane = series ? m_chart->paneRect(series->pane) : QRectF(m_chart->rect());
            // Off the pane the line stays at its edge: a level the user can see on the axis.
            const double y = std::clamp(mouse->position().y(), pane.top(), pane.bottom());
            // A price the series cannot give keeps the previous price, but the line is still
            // redrawn.
            if (const auto price = m_chart->model().yToPrice(m_series, {y - pane.top()}); price && std::isfinite(price->value)) {
                double value = price->value;
                if (m_options.digits >= 0) {
                    // With digits 2, 1.23456 becomes 123.456, rounds to 123 and ends as 1.23.
                    const double unit = std::pow(10.0, m_options.digits);
                    value = std::round(value * unit) / unit;
                }
                m_options.price = value;
            }
            draw();
            if (m_options.onDragMove)
                m_options.onDragMove(m_options.price);
            return true;
        }
        if (mouse->position().x() >= m_chart->width() - kAxisExclusion) {
            setHighlighted(false);
            return false;
        }
        // Returning false lets the other lines and the chart see the move too.
        const bool hit = hits(mouse->position());
        if (hit)
            m_chart->setCursor(Qt::SizeVerCursor);
        else if (m_highlighted)
            m_chart->unsetCursor();
        setHighlighted(hit);
        return false;
    }
    case QEvent::MouseButtonRelease:
        if (!m_dragging)
            return false;
        m_chart->unsetCursor();
        endDrag();
        return true;
    // Leaving the chart during a drag counts as a drop, not as a cancel.
    case QEvent::Leave:
        if (m_dragging)
            endDrag();
        else
            setHighlighted(false);
        return false;
    case QEvent::KeyPress:
        if (m_dragging && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            cancelDrag();
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace qb
