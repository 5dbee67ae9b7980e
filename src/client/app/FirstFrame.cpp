#include "FirstFrame.h"

#include "AppContext.h"
#include "Scheduler.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace qb {

FirstFrame::FirstFrame(AppContext &ctx)
    : m_ctx(ctx)
{
    connect(&ctx, &AppContext::windowChanged, this, [this](QWidget *window) {
        if (!m_painted)
            watch(window);
    });
    watch(ctx.window());
    ctx.scheduler().singleShot(kFallbackMs, this, [this] { markPainted(); });
}

FirstFrame::~FirstFrame()
{
    if (m_watching)
        qApp->removeEventFilter(this);
}

void FirstFrame::watch(QWidget *window)
{
    m_window = window;
    if (!window) {
        // A context without a window has no frame to wait for.
        markPainted();
        return;
    }
    // A window already on screen has painted (a store asked for this gate late).
    if (window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed()) {
        markPainted();
        return;
    }
    // The application sees the paint of every widget, so an opaque child covering the
    // window cannot hide the frame; the filter goes as soon as the frame is seen.
    if (!m_watching && qApp) {
        qApp->installEventFilter(this);
        m_watching = true;
    }
}

bool FirstFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched->isWidgetType() && m_window
        && static_cast<QWidget *>(watched)->window() == m_window)
        markPainted();
    return false;
}

void FirstFrame::markPainted()
{
    if (m_painted)
        return;
    m_painted = true;
    if (m_watching) {
        qApp->removeEventFilter(this);
        m_watching = false;
    }
    // Two turns of the event loop: the frame finishes painting and what it posted (the
    // start-up figure among them) runs before the held work.
    QMetaObject::invokeMethod(this, [this] { QMetaObject::invokeMethod(this, &FirstFrame::runHeld, Qt::QueuedConnection); },
                              Qt::QueuedConnection);
}

void FirstFrame::whenPainted(QObject *context, std::function<void()> work)
{
    if (!context)
        context = this;
    if (!m_painted || !m_held.empty()) {
        m_held.emplace_back(context, std::move(work));
        return;
    }
    QMetaObject::invokeMethod(context ? context : this, std::move(work), Qt::QueuedConnection);
}

void FirstFrame::runHeld()
{
    // Work may hold more work; it joins the end of the list.
    for (std::size_t i = 0; i < m_held.size(); ++i) {
        auto [context, work] = std::move(m_held[i]);
        if (context)
            work();
    }
    m_held.clear();
}

} // namespace qb
