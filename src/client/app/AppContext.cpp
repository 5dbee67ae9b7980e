/*
 * Builds a window's context, uses a real scheduler when none is given, and owns the lazily created
 * stores, destroying them newest first.
 */
#include "AppContext.h"

#include "DeploymentConfig.h"
#include "NotificationService.h"
#include "Scheduler.h"
#include "SoundCache.h"

#include <QWidget>

namespace qb {

AppContext::AppContext(QString label, QUrl url, ProcessServices services, std::unique_ptr<Scheduler> scheduler)
    : m_label(std::move(label))
    , m_url(std::move(url))
    , m_services(services)
    , m_scheduler(scheduler ? std::move(scheduler) : std::make_unique<RealScheduler>())
{
}

AppContext::~AppContext()
{
    // Popping from the back destroys stores in reverse creation order; the registry's raw pointers
    // are dropped after.
    while (!m_owned.empty())
        m_owned.pop_back();
    m_registry.clear();
}

const DeploymentConfig &AppContext::config() const
{
    // A null config in the services falls back to one shared copy of the build defaults.
    static const DeploymentConfig fallback = DeploymentConfig::defaults();
    return m_services.config ? *m_services.config : fallback;
}

NotificationService &AppContext::notifications()
{
    return store<NotificationService>();
}

SoundCache &AppContext::sounds()
{
    return store<SoundCache>();
}

void AppContext::setWindow(QWidget *window)
{
    m_window = window;
    Q_EMIT windowChanged(window);
}

} // namespace qb
