#include "RootView.h"

#include <client/app/AppContext.h>
#include <client/app/ConfirmDialogHost.h>
#include <client/app/NotificationHost.h>
#include <client/app/ThemeStore.h>

#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qb {

RootView::RootView(AppContext &ctx, QWidget *routedView, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_routed(routedView)
{
    setObjectName(QStringLiteral("app"));
    setProperty("surface", "background");
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_routed->setParent(this);
    layout->addWidget(m_routed);

    m_notifications = new NotificationHost(ctx, this);
    m_confirm = new ConfirmDialogHost(ctx, this);
    m_updateSlot = new QStackedWidget(this);
    m_updateSlot->setObjectName(QStringLiteral("UpdateScreens"));
    m_updateSlot->hide();
    // The slot shows itself whenever an update screen is put into it.
    connect(m_updateSlot, &QStackedWidget::currentChanged, this, [this](int index) {
        m_updateSlot->setVisible(index >= 0);
        if (index >= 0) {
            m_updateSlot->setGeometry(rect());
            m_updateSlot->raise();
        }
    });
}

void RootView::mounted()
{
    m_ctx.store<ThemeStore>().initializeTheme();
}

void RootView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_updateSlot->setGeometry(rect());
}

} // namespace qb
