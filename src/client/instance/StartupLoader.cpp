/*
 * Covers its parent with a white panel and a turning arc until it is faded out. It follows the
 * parent's size through an event filter installed on the parent. An 800 ms looping animation feeds
 * the angle that paintEvent draws, and fadeOut runs once and animates an opacity effect to zero,
 * leaving the widget itself in place.
 */
#include "StartupLoader.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVariantAnimation>

namespace qb {

StartupLoader::StartupLoader(bool systemDark, QWidget *parent)
    : QWidget(parent)
    , m_dark(systemDark)
    , m_spin(new QVariantAnimation(this))
    , m_opacity(new QGraphicsOpacityEffect(this))
{
    setObjectName(QStringLiteral("app-loader"));
    setAccessibleName(tr("Loading"));
    m_opacity->setOpacity(1.0);
    setGraphicsEffect(m_opacity);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(800);
    // -1 loops without end, one full turn every 800 ms.
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_angle = v.toReal();
        update();
    });
    m_spin->start();
    // The parent is dereferenced here, so a loader always needs one.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    raise();
}

void StartupLoader::fadeOut()
{
    // A second call is ignored, so the fade starts only once.
    if (m_fading)
        return;
    m_fading = true;
    // Pointer input passes through to the view underneath while the cover fades.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *fade = new QPropertyAnimation(m_opacity, "opacity", this);
    fade->setDuration(300);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    // The animation frees itself when done; the effect stays at opacity 0.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

bool StartupLoader::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void StartupLoader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0xff, 0xff, 0xff)); // the cover stays white in both schemes
    const QColor ring = m_dark ? QColor(0x37, 0x41, 0x51) : QColor(0xe5, 0xe7, 0xeb);
    const QColor arc = m_dark ? QColor(0x60, 0xa5, 0xfa) : QColor(0x3b, 0x82, 0xf6);
    constexpr int kSize = 48;
    constexpr int kBorder = 4;
    // The box is inset by half the pen width so the 4-pixel stroke fits a centred 48×48 square; in
    // a 400×300 loader it lies at (178, 128) and is 44 wide.
    const QRectF box(width() / 2.0 - kSize / 2.0 + kBorder / 2.0, height() / 2.0 - kSize / 2.0 + kBorder / 2.0,
                     kSize - kBorder, kSize - kBorder);
    p.setPen(QPen(ring, kBorder));
    p.drawEllipse(box);
    // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock; at angle 0
    // the span runs from 45 to 135 degrees, and a growing angle moves it clockwise.
    p.setPen(QPen(arc, kBorder, Qt::SolidLine, Qt::FlatCap));
    // The top quarter of the ring, turned by the animation.
    p.drawArc(box, int((45 - m_angle) * 16), 90 * 16);
}

} // namespace qb
