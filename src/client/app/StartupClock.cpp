/*
 * Times the start of the process. markStartupStage logs debug-level stage stamps in qb.startup.
 * reportFirstPaint attaches a one-shot watcher to a view, and that watcher logs the first paint in
 * qb.perf. A process-wide atomic flag records that a first paint was reported; once it is set,
 * stage marks go silent and later watchers log nothing.
 */
#include "StartupClock.h"

#include "Logging.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QTimer>
#include <QWidget>

#include <atomic>

Q_LOGGING_CATEGORY(lcStartup, "qb.startup", QtInfoMsg)

namespace qb {
namespace {

// Set at most once; the exchange lets only the first watcher to finish a paint log it.
std::atomic_bool g_firstPaintReported { false };

class FirstPaintWatcher final : public QObject
{
public:
    // Parenting to the view deletes the watcher with the view if the view never paints.
    FirstPaintWatcher(QWidget *view, const char *what)
        : QObject(view)
        , m_what(what)
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            // The filter is removed at the first paint, so later paints are not inspected.
            watched->removeEventFilter(this);
            markStartupStage("first paint event");
            // Report once the whole frame (children included) has been painted.
            QTimer::singleShot(0, this, [this] {
                if (!g_firstPaintReported.exchange(true))
                    qCInfo(lcPerf).noquote() << "⏱" << m_what << "painted" << msSinceProcessStart()
                                             << "ms after process start";
                deleteLater();
            });
        }
        // Returning false never swallows the paint.
        return false;
    }

private:
    const char *m_what;
};

} // namespace

void markStartupStage(const char *stage)
{
    // The atomic flag is checked first, so no stage is logged after the first paint, even with
    // debug enabled.
    if (!g_firstPaintReported.load() && lcStartup().isDebugEnabled())
        qCDebug(lcStartup).noquote() << "⏱ stage" << stage << msSinceProcessStart() << "ms";
}

void reportFirstPaint(QWidget *view, const char *what)
{
    if (view)
        new FirstPaintWatcher(view, what);
}

} // namespace qb
