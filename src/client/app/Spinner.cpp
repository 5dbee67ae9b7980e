/*
 * Draws a busy indicator: a full ring in the palette's Mid colour with a 100-degree Highlight arc
 * on top. A looping animation turns the arc once every 800 ms, but only while the widget is shown.
 * Each animation step stores the angle and schedules a repaint.
 */
#include "Spinner.h"

#include <QPainter>
#include <QVariantAnimation>

namespace qb {

Spinner::Spinner(int size, QWidget *parent)
    : QWidget(parent)
    , m_spin(new QVariantAnimation(this))
{
    setFixedSize(size, size);
    setAccessibleName(tr("Loading"));
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(800);
    // A loop count of -1 makes the animation repeat until hideEvent stops it.
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_angle = v.toReal();
        update();
    });
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_spin->start();
}

void Spinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_spin->stop();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke is an eighth of the width but never under 2 px; the default size of 18 gives 2.25
    // px.
    const qreal pen = std::max(2.0, width() / 8.0);
    // Insetting by half the pen keeps the whole stroke inside the widget, since a pen is centred
    // on the path it draws.
    const QRectF box = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    QColor ring = palette().color(QPalette::Mid);
    p.setPen(QPen(ring, pen));
    p.drawEllipse(box);
    p.setPen(QPen(palette().color(QPalette::Highlight), pen, Qt::SolidLine, Qt::RoundCap));
    // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock. The start
    // of 90 − angle begins at twelve o'clock and moves clockwise as the angle grows; at angle 90
    // the arc starts at three o'clock.
    p.drawArc(box, int((90 - m_angle) * 16), 100 * 16);
}

} // namespace qb
