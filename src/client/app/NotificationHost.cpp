/*
 * Draws toasts as an overlay in the bottom right of its parent. The constructor registers the host
 * with the notification service, which lets posts succeed. Each posted notification becomes a
 * frame kept in m_toasts, oldest first. relayout sizes the host to exactly the stacked frames and
 * reruns on every add, dismissal and parent resize, hiding the host when no toast is left.
 */
#include "NotificationHost.h"

#include "AppContext.h"
#include "NotificationService.h"
#include "Scheduler.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {
namespace {

constexpr int kToastWidth = 340;
constexpr int kMargin = 16;
constexpr int kGap = 8;

QString severityGlyph(const QString &severity)
{
    if (severity == QLatin1String("success"))
        return QStringLiteral("✔");
    if (severity == QLatin1String("error"))
        return QStringLiteral("✖");
    if (severity == QLatin1String("warn"))
        return QStringLiteral("⚠");
    return QStringLiteral("ℹ");
}

} // namespace

NotificationHost::NotificationHost(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("NotificationHost"));
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setAttribute(Qt::WA_NoSystemBackground);
    // The parent must not be null, because its resizes drive relayout.
    parent->installEventFilter(this);
    auto &service = ctx.notifications();
    service.attachToastHost(this);
    connect(&service, &NotificationService::notificationPosted, this, &NotificationHost::show);
    hide();
}

int NotificationHost::visibleCount() const
{
    return int(m_toasts.size());
}

void NotificationHost::show(const Notification &n)
{
    auto *toast = new QFrame(this);
    toast->setObjectName(QStringLiteral("Toast"));
    toast->setProperty("severity", n.severity);
    toast->setAccessibleName(n.summary);
    toast->setAccessibleDescription(n.detail);
    toast->setFixedWidth(kToastWidth);

    auto *row = new QHBoxLayout(toast);
    row->setContentsMargins(12, 10, 6, 10);
    row->setSpacing(10);
    auto *glyph = new QLabel(severityGlyph(n.severity), toast);
    glyph->setProperty("role", n.severity == QLatin1String("error") ? "danger"
                               : n.severity == QLatin1String("success") ? "success"
                               : n.severity == QLatin1String("warn")    ? "warning"
                                                                        : "muted");
    glyph->setAlignment(Qt::AlignTop);
    row->addWidget(glyph);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *summary = new QLabel(n.summary, toast);
    summary->setObjectName(QStringLiteral("ToastSummary"));
    auto *detail = new QLabel(toast);
    detail->setObjectName(QStringLiteral("ToastDetail"));
    detail->setTextFormat(Qt::PlainText);
    detail->setText(n.detail);
    detail->setWordWrap(true);
    detail->setVisible(!n.detail.isEmpty());
    texts->addWidget(summary);
    texts->addWidget(detail);
    row->addLayout(texts, 1);

    auto *close = new QToolButton(toast);
    close->setText(QStringLiteral("✕"));
    close->setAccessibleName(tr("Close notification"));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    row->addWidget(close, 0, Qt::AlignTop);

    // The membership check makes a second dismissal do nothing. This covers a click before the
    // timer fires, or a toast already trimmed.
    const auto dismiss = [this, toast] {
        if (!m_toasts.contains(toast))
            return;
        m_toasts.removeOne(toast);
        toast->deleteLater();
        relayout();
    };
    connect(close, &QToolButton::clicked, this, dismiss);
    // Lives shorter than 500 ms are raised to 500.
    m_ctx.scheduler().singleShot(std::max(500, n.life), toast, dismiss);

    m_toasts.append(toast);
    // Past kMaxVisible, the oldest toasts go first.
    while (m_toasts.size() > kMaxVisible)
        m_toasts.takeFirst()->deleteLater();
    toast->show();
    relayout();
}

void NotificationHost::relayout()
{
    QWidget *p = parentWidget();
    if (m_toasts.isEmpty()) {
        hide();
        return;
    }
    int height = 0;
    for (QWidget *t : m_toasts) {
        t->adjustSize();
        // Each toast adds its height plus one gap, so the total carries a trailing gap.
        height += t->sizeHint().height() + kGap;
    }
    const int width = kToastWidth;
    // Two toasts 60 high give height 136. In an 800x600 parent the host sits at x 444, y 448. It
    // is clamped to y 0 when the stack is taller than the parent.
    setGeometry(p->width() - width - kMargin, std::max(0, p->height() - height - kMargin), width, height);
    int y = 0;
    for (QWidget *t : m_toasts) {
        const int h = t->sizeHint().height();
        t->setGeometry(0, y, width, h);
        y += h + kGap;
    }
    // The call is qualified because the private show(Notification) hides QWidget::show in this
    // class.
    QWidget::show();
    raise();
}

bool NotificationHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

} // namespace qb
