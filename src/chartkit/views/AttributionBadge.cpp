#include "AttributionBadge.h"

#include <QDesktopServices>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVariantAnimation>

namespace qb::chart {
namespace {

const QColor kLogo(0x13, 0xd3, 0xc9);

} // namespace

AttributionBadge::AttributionBadge(QWidget *parent)
    : QAbstractButton(parent)
    , m_fade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("quorbex-attr-logo"));
    setToolTip(QStringLiteral("Powered by Quorbex Charts"));
    setAccessibleName(QStringLiteral("Powered by Quorbex Charts"));
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab like any link a screen reader announces (Space opens it); a click on the
    // chart still leaves the keyboard with the chart.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(kSize);
    m_fade->setDuration(300);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_opacity = v.toDouble();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_url.isEmpty())
            QDesktopServices::openUrl(QUrl(m_url));
    });
}

void AttributionBadge::fadeTo(double opacity)
{
    m_fade->stop();
    m_fade->setStartValue(m_opacity);
    m_fade->setEndValue(opacity);
    m_fade->start();
}

void AttributionBadge::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    fadeTo(1);
}

void AttributionBadge::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    fadeTo(0.8);
}

void AttributionBadge::paintEvent(QPaintEvent *)
{
    // The logo: a rounded "Q" ring whose tail is a rising candle, and a second candle beside it.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    p.setPen(QPen(kLogo, 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(4, 4, 16, 16));
    p.setPen(Qt::NoPen);
    p.setBrush(kLogo);
    p.drawRoundedRect(QRectF(16, 14, 5, 8), 1, 1);
    p.drawRect(QRectF(18, 11, 1, 13));
    p.drawRoundedRect(QRectF(28, 6, 5, 11), 1, 1);
    p.drawRect(QRectF(30, 3, 1, 17));
    p.drawRoundedRect(QRectF(37, 9, 5, 7), 1, 1);
    p.drawRect(QRectF(39, 5, 1, 15));
}

} // namespace qb::chart
