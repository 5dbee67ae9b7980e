/*
 * Gathers device details for a login: device info from the desktop shell and the public IP address
 * through the auth store. Each reports failure as an empty optional. getDeviceInfo keeps its
 * loading flag, last error and last info in members. getPublicIP turns exceptions into an empty
 * result, and getPublicIPWithin races that lookup against a timer so a caller waits at most
 * waitMs.
 */
#include "DeviceInfoService.h"

#include "AuthStore.h"

#include <client/app/AppContext.h>
#include <client/app/Scheduler.h>
#include <client/app/ShellBridge.h>
#include <client/app/TaskGuard.h>
#include <client/app/Tasks.h>

#include <QPointer>

#include <QLoggingCategory>

// Uses the category defined in BrokerStore.cpp, so these warnings log under "qb.session".
Q_DECLARE_LOGGING_CATEGORY(lcBroker)

namespace qb {

DeviceInfoService::DeviceInfoService(AppContext &ctx, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
{
}

bool DeviceInfoService::isInsideShell() const
{
    return m_ctx.hasShell();
}

QCoro::Task<std::optional<QJsonObject>> DeviceInfoService::getDeviceInfo()
{
    // Outside the shell, it fails at once with an error and sends no command.
    if (!isInsideShell()) {
        m_error = QString::fromLatin1("Not running inside the desktop shell");
        co_return std::nullopt;
    }
    m_loading = true;
    m_error.clear();
    const QString command = QString::fromLatin1("get_device_info");
    const QJsonObject noArguments;
    const ShellResult result = co_await m_ctx.shell().invoke(command, noArguments);
    // Cleared once the shell answers, whether the answer is a success or a failure.
    m_loading = false;
    // A reply whose value is not a JSON object also counts as a failure.
    if (!result.ok || !result.value.isObject()) {
        m_error = result.error.isEmpty() ? QString::fromLatin1("Failed to get device info") : result.error;
        qCWarning(lcBroker).noquote() << "Error getting device info:" << m_error;
        co_return std::nullopt;
    }
    m_deviceInfo = result.value.toObject();
    co_return m_deviceInfo;
}

QCoro::Task<std::optional<QString>> DeviceInfoService::getPublicIP()
{
    try {
        co_return co_await m_ctx.store<AuthStore>().getPublicIp();
    } catch (const std::exception &e) {
        qCWarning(lcBroker).noquote() << "Error getting public IP:" << e.what();
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> DeviceInfoService::getPublicIPWithin(qint64 waitMs)
{
    struct Lookup
    {
        std::optional<QString> ip;
        bool done = false;
    };
    // Shared, so the spawned lookup can still write its result after this coroutine has returned
    // on timeout.
    auto lookup = std::make_shared<Lookup>();
    // The lookup and the timer both emit finished on this relay; whichever comes first resumes the
    // wait.
    auto *relay = new TaskRelay(this);
    // After deleteLater runs, a late lookup or timer finds this pointer null and emits nothing.
    const QPointer<TaskRelay> watch(relay);
    spawn([](DeviceInfoService *service, QPointer<TaskRelay> to, std::shared_ptr<Lookup> out) -> QCoro::Task<> {
        const QPointer<TaskRelay> guard = to;
        auto ip = co_await service->getPublicIP();
        out->ip = std::move(ip);
        out->done = true;
        if (guard)
            Q_EMIT guard->finished();
    }(this, watch, lookup));
    // The lookup may already have finished while being spawned; then there is nothing to wait for.
    if (!lookup->done) {
        m_ctx.scheduler().singleShot(waitMs, relay, [watch] {
            if (watch)
                Q_EMIT watch->finished();
        });
        co_await qCoro(relay, &TaskRelay::finished);
    }
    relay->deleteLater();
    // If done is still false, the timer won, and the result is empty even if the lookup finishes
    // later.
    if (!lookup->done)
        qCWarning(lcBroker).noquote() << "⚠️ Public IP lookup is slow; logging in without it";
    co_return lookup->ip;
}

} // namespace qb
