/*
 * Shows the shared WsConnection's state as a status-bar button: a painted dot, a label, latency
 * and message rate. refresh runs on connection state and stats changes and on changes to trading
 * synchronisation. It rewrites the text and accessible texts, repaints, and updates the details
 * popup when that is visible. openDetails builds the popup on first use with a text label and a
 * reconnect button, places it above the button, and starts a one-second timer. The timer refreshes
 * the popup while it is visible and cancels itself once it is not; the destructor cancels it too.
 */
#include "WsStatus.h"

#include <client/trading/TradingSync.h>

#include <client/app/AppContext.h>
#include <client/app/ThemeStore.h>
#include <client/realtime/WsConnection.h>

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {

WsStatus::WsStatus(AppContext &ctx, QWidget *parent)
    : QToolButton(parent)
    , m_ctx(ctx)
    , m_ws(WsConnection::use(ctx, WsOptions{QString(), true, {}, {}, {}}))
{
    setObjectName(QStringLiteral("WsStatus"));
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAutoRaise(true);
    connect(&m_ws, &WsConnection::stateChanged, this, &WsStatus::refresh);
    connect(&m_ws, &WsConnection::statsChanged, this, &WsStatus::refresh);
    connect(&TradingSync::use(ctx), &TradingSync::synchronisingChanged, this, &WsStatus::refresh);
    connect(this, &QToolButton::clicked, this, &WsStatus::openDetails);
    refresh();
}

WsStatus::~WsStatus()
{
    // The timer's callback captures this, so it is cancelled before the button goes away.
    m_ctx.scheduler().cancel(m_detailsTimer);
}

// While disconnected, the quality is ignored and the label is "Connecting..." or "Disconnected". A
// quality string that is none of the four known values gives plain "Connected".
QString WsStatus::qualityLabel(bool connected, bool connecting, const QString &quality)
{
    if (!connected)
        return connecting ? tr("Connecting...") : tr("Disconnected");
    if (quality == QLatin1String("excellent"))
        return tr("Excellent");
    if (quality == QLatin1String("good"))
        return tr("Good");
    if (quality == QLatin1String("fair"))
        return tr("Fair");
    if (quality == QLatin1String("poor"))
        return tr("Poor");
    return tr("Connected");
}

QColor WsStatus::qualityColor(const QString &quality) const
{
    const ThemeColors &k = m_ctx.store<ThemeStore>().currentTheme().colors;
    if (quality == QLatin1String("excellent"))
        return k.success;
    if (quality == QLatin1String("good"))
        return k.warning;
    // Channel-wise integer mean: warning (240, 180, 0) and error (220, 40, 40) give (230, 110,
    // 20).
    if (quality == QLatin1String("fair")) // orange: between the warning and the error colour
        return QColor((k.warning.red() + k.error.red()) / 2, (k.warning.green() + k.error.green()) / 2,
                      (k.warning.blue() + k.error.blue()) / 2);
    if (quality == QLatin1String("poor"))
        return k.error;
    return k.textMuted;
}

QString WsStatus::figuresText() const
{
    // Each unit on its own figure: "5 ms · 77 msg/s".
    return tr("%1 ms · %2 msg/s").arg(m_ws.latency()).arg(m_ws.messagesPerSecond());
}

void WsStatus::refresh()
{
    // Connected is not synchronised: until the catch-up is in, the bar says so.
    const QString label = m_ws.isConnected() && TradingSync::use(m_ctx).isSynchronising()
        ? tr("Connected · synchronising")
        : qualityLabel(m_ws.isConnected(), m_ws.isConnecting(), m_ws.connectionQuality());
    // The leading blanks leave room at the left for the dot that paintEvent draws at x 10.
    setText(QStringLiteral("     ") + label + QStringLiteral("  ") + figuresText());
    setAccessibleName(tr("Connection: %1").arg(label));
    // The figures the bar shows, for a screen reader too (the name stays steady).
    setAccessibleDescription(tr("Latency %1 ms, %2 messages per second").arg(m_ws.latency()).arg(m_ws.messagesPerSecond()));
    update();
    if (m_details && m_details->isVisible())
        refreshDetails();
}

void WsStatus::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor dot = qualityColor(m_ws.connectionQuality());
    // The dot sits 10 px from the left and is centred vertically. Only while connected, a 6.5 px
    // halo at alpha 70 is drawn under the 4 px dot.
    const QPointF centre(10, height() / 2.0);
    if (m_ws.isConnected()) {
        QColor ripple = dot;
        ripple.setAlpha(70);
        p.setPen(Qt::NoPen);
        p.setBrush(ripple);
        p.drawEllipse(centre, 6.5, 6.5);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(dot);
    p.drawEllipse(centre, 4, 4);
}

QStringList WsStatus::detailLines() const
{
    // The quality line passes connected = true, so it always names the quality word, upper-cased,
    // and never "Disconnected".
    QStringList lines{tr("Connection Status"),
                      tr("Quality: %1").arg(qualityLabel(true, false, m_ws.connectionQuality()).toUpper())};
    if (m_ws.isConnected()) {
        lines << tr("Current: %1ms").arg(m_ws.latency())
              << tr("Average: %1ms").arg(m_ws.averageLatency())
              << tr("Rate: %1 msg/s").arg(m_ws.messagesPerSecond())
              << tr("Last msg: %1ms").arg(m_ctx.scheduler().now() - m_ws.lastMessageTime());
    }
    if (m_ws.reconnectCount() > 0)
        lines << tr("⚠️ Reconnects: %1").arg(m_ws.reconnectCount());
    // The session counts as stable only while there have been no reconnects.
    lines << (m_ws.reconnectCount() == 0 ? tr("Session: ✓ Stable") : tr("Session: ⚠ Unstable"));
    return lines;
}

void WsStatus::refreshDetails()
{
    // Both widgets exist only after the first openDetails, hence the null checks.
    if (m_detailText)
        m_detailText->setText(detailLines().join(QLatin1Char('\n')));
    if (m_reconnect)
        m_reconnect->setVisible(!m_ws.isConnected() && !m_ws.currentUrl().isEmpty());
}

void WsStatus::openDetails()
{
    if (!m_details) {
        // A Qt::Popup frame closes on an outside click but is kept and reused by later clicks.
        // m_details is a QPointer, so the visibility checks still hold if the frame is deleted.
        m_details = new QFrame(this, Qt::Popup);
        m_details->setObjectName(QStringLiteral("WsStatusDetails"));
        m_details->setProperty("frame", "panel");
        m_details->setAccessibleName(tr("Connection Status"));
        auto *col = new QVBoxLayout(m_details);
        col->setContentsMargins(12, 10, 12, 10);
        m_detailText = new QLabel(m_details);
        m_detailText->setTextFormat(Qt::PlainText);
        col->addWidget(m_detailText);
        m_reconnect = new QPushButton(tr("Reconnect"), m_details);
        m_reconnect->setObjectName(QStringLiteral("WsReconnect"));
        m_reconnect->setProperty("variant", "primary");
        connect(m_reconnect, &QPushButton::clicked, this, [this] {
            m_ws.reconnectNow();
            refresh();
        });
        col->addWidget(m_reconnect);
    }
    refreshDetails();
    m_details->adjustSize();
    // adjustSize comes first so the size is known. The popup's right edge then lines up with the
    // button's, and its bottom sits 4 px above the button's top.
    m_details->move(mapToGlobal(QPoint(width() - m_details->width(), -m_details->height() - 4)));
    m_details->show();
    // "Last msg:" moves on its own while the details are open.
    m_ctx.scheduler().cancel(m_detailsTimer);
    // Any earlier timer was cancelled just above, so repeated clicks never stack timers. m_details
    // is passed as the timer's context.
    m_detailsTimer = m_ctx.scheduler().repeating(1000, m_details, [this] {
        if (m_details && m_details->isVisible())
            refreshDetails();
        else
            m_ctx.scheduler().cancel(m_detailsTimer);
    });
}

} // namespace qb
