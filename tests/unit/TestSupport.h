#pragma once

#include <client/app/AppContext.h>
#include <client/app/LocalStorage.h>
#include <client/app/Scheduler.h>
#include <client/app/SecretStore.h>
#include <client/app/ShellBridge.h>
#include <shell/AssetStore.h>

#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>

#include <exception>
#include <memory>
#include <optional>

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

/// Runs a task to its end and returns its value or rethrows its exception. (QCoro's
/// waitFor never returns when a task throws before its first suspension.)
template<class T>
T await(QCoro::Task<T> task)
{
    std::exception_ptr error;
    std::optional<T> result;
    auto wrapper = [&]() -> QCoro::Task<> {
        try {
            result = co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
    };
    QCoro::waitFor(wrapper());
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void await(QCoro::Task<> task)
{
    std::exception_ptr error;
    auto wrapper = [&]() -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
    };
    QCoro::waitFor(wrapper());
    if (error)
        std::rethrow_exception(error);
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
