#pragma once

#include <client/app/AppContext.h>
#include <client/app/LocalStorage.h>
#include <client/app/Scheduler.h>
#include <client/app/SecretStore.h>
#include <client/app/ShellBridge.h>
#include <shell/AssetStore.h>

#include <QDir>
#include <QEventLoop>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace qb::test {

/// Where tests keep the pictures they take (QUORBEX_ARTIFACTS, else a temporary folder).
inline QString artifactPath(const QString &name)
{
    QString dir = qEnvironmentVariable("QUORBEX_ARTIFACTS");
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/quorbex-artifacts");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

/// How long `await` lets a task run before it fails the test.
inline constexpr int kAwaitTimeoutMs = 20000;

namespace detail {

template<class T>
struct AwaitState
{
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    QPointer<QEventLoop> loop;
};

template<>
struct AwaitState<void>
{
    std::exception_ptr error;
    bool done = false;
    QPointer<QEventLoop> loop;
};

// The state is shared, not on the caller's stack: a task given up on may still end later.
template<class T>
QCoro::Task<> runToEnd(QCoro::Task<T> task, std::shared_ptr<AwaitState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            T value = co_await std::move(task);
            state->result.emplace(std::move(value));
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    if (state->loop)
        state->loop->quit();
}

template<class T>
void runWithDeadline(QCoro::Task<T> task, const std::shared_ptr<AwaitState<T>> &state, int timeoutMs)
{
    // Runs eagerly up to its first suspension; a task that throws at once is done here.
    auto runner = runToEnd(std::move(task), state);
    if (!state->done) {
        QEventLoop loop;
        state->loop = &loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        deadline.start(timeoutMs);
        loop.exec();
    }
    if (!state->done) {
        const std::string message = "test::await: the task did not finish within " + std::to_string(timeoutMs) + " ms";
        ADD_FAILURE() << message;
        throw std::runtime_error(message);
    }
}

} // namespace detail

/// Runs a task to its end and returns its value or rethrows its exception; a task still
/// running after `timeoutMs` fails the test. (QCoro's waitFor never returns when a task
/// throws before its first suspension, and has no deadline.)
template<class T>
T await(QCoro::Task<T> task, int timeoutMs = kAwaitTimeoutMs)
{
    auto state = std::make_shared<detail::AwaitState<T>>();
    detail::runWithDeadline(std::move(task), state, timeoutMs);
    if (state->error)
        std::rethrow_exception(state->error);
    return std::move(*state->result);
}

inline void await(QCoro::Task<> task, int timeoutMs = kAwaitTimeoutMs)
{
    auto state = std::make_shared<detail::AwaitState<void>>();
    detail::runWithDeadline(std::move(task), state, timeoutMs);
    if (state->error)
        std::rethrow_exception(state->error);
}

/// A shell that runs no commands; packaged files come from the real table unless overridden.
class FakeShell final : public ShellBridge
{
public:
    QCoro::Task<ShellResult> invoke(const QString &command, const QJsonObject &) override
    {
        co_return ShellResult::failure(QStringLiteral("not available in tests: ") + command);
    }
    [[nodiscard]] QString appVersion() const override { return QStringLiteral("1.0.5"); }
    [[nodiscard]] QString platformName() const override { return QStringLiteral("linux"); }
    [[nodiscard]] QByteArray asset(const QString &path) const override
    {
        return assets.contains(path) ? assets.value(path) : AssetStore::file(path).value_or(QByteArray());
    }
    void closeWindow(const QString &label) override { closed << label; }
    void restart() override {}

    QHash<QString, QByteArray> assets;
    QStringList closed;
};

/// One window's context over a shared storage file and a virtual clock.
struct Window
{
    /// `sharedSecrets` stands for the process's credential store when several windows share it.
    explicit Window(LocalStorage *storage, QString label = QStringLiteral("main"), QString path = QStringLiteral("/"),
                    SecretStore *sharedSecrets = nullptr)
    {
        auto clock = std::make_unique<VirtualScheduler>();
        scheduler = clock.get();
        ctx = std::make_unique<AppContext>(std::move(label), QUrl(path),
                                           ProcessServices{&shell, storage, sharedSecrets ? sharedSecrets : &secrets, nullptr},
                                           std::move(clock));
    }
    FakeShell shell;
    SecretStore secrets{SecretStore::Mode::Memory};
    VirtualScheduler *scheduler = nullptr;
    std::unique_ptr<AppContext> ctx;
};

} // namespace qb::test
