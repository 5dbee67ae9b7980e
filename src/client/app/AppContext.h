#pragma once

#include "EventBus.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace qb {

struct DeploymentConfig;
class LocalStorage;
class NotificationService;
class Scheduler;
class SecretStore;
class ShellBridge;
class SoundCache;

/// Process-wide services a window borrows; the shell (or a test) owns them.
struct ProcessServices
{
    ShellBridge *shell = nullptr;
    LocalStorage *storage = nullptr;
    SecretStore *secrets = nullptr;
    const DeploymentConfig *config = nullptr; // null: build defaults
};

/// The services of one window's client instance. Stores and per-window services are
/// created on first use and live as long as the window.
class AppContext final : public QObject
{
    Q_OBJECT
public:
    /// `scheduler` null gives the window a real clock.
    AppContext(QString label, QUrl url, ProcessServices services, std::unique_ptr<Scheduler> scheduler = {});
    ~AppContext() override;

    [[nodiscard]] const QString &windowLabel() const { return m_label; }
    /// A form window ("modal_…"): it connects accounts without taking over the shared session.
    [[nodiscard]] bool isModalWindow() const { return m_label.startsWith(QLatin1String("modal_")); }
    /// The main window: the one writer of the stored session and the session token, so the
    /// next start opens on its account. Any other label, an empty one included, only reads them.
    [[nodiscard]] bool ownsSession() const { return m_label == QLatin1String("main"); }
    [[nodiscard]] const QUrl &url() const { return m_url; }
    [[nodiscard]] EventBus &bus() { return m_bus; }
    [[nodiscard]] Scheduler &scheduler() { return *m_scheduler; }
    [[nodiscard]] ShellBridge &shell() { return *m_services.shell; }
    [[nodiscard]] bool hasShell() const { return m_services.shell != nullptr; }
    [[nodiscard]] LocalStorage *storage() { return m_services.storage; }
    [[nodiscard]] SecretStore *secrets() { return m_services.secrets; }
    [[nodiscard]] const DeploymentConfig &config() const;
    [[nodiscard]] NotificationService &notifications();
    [[nodiscard]] SoundCache &sounds();

    /// While a screen that holds the keyboard covers the window, the window's shortcuts are off.
    void setKeyboardCaptured(bool captured) { m_keyboardCaptured = captured; }
    [[nodiscard]] bool keyboardCaptured() const { return m_keyboardCaptured; }

    /// The top-level widget of this window; themes and hints apply to it.
    void setWindow(QWidget *window);
    [[nodiscard]] QWidget *window() const { return m_window; }

    /// The store or service of type T for this window, created on first use with `T(AppContext&)`.
    template<class T>
    T &store()
    {
        const std::type_index key(typeid(T));
        if (auto it = m_registry.find(key); it != m_registry.end())
            return *static_cast<T *>(it->second);
        auto owned = std::make_unique<T>(*this);
        T *raw = owned.get();
        m_registry.emplace(key, raw);
        m_owned.push_back(Owned(std::move(owned)));
        return *raw;
    }

    template<class T>
    [[nodiscard]] bool hasStore() const
    {
        return m_registry.count(std::type_index(typeid(T))) > 0;
    }

Q_SIGNALS:
    void windowChanged(QWidget *window);

private:
    // Type-erased owner, destroyed in reverse creation order.
    struct Owned
    {
        template<class T>
        explicit Owned(std::unique_ptr<T> p)
            : ptr(p.release(), [](void *v) { delete static_cast<T *>(v); })
        {
        }
        std::unique_ptr<void, void (*)(void *)> ptr;
    };

    QString m_label;
    QUrl m_url;
    ProcessServices m_services;
    std::unique_ptr<Scheduler> m_scheduler;
    EventBus m_bus;
    QPointer<QWidget> m_window;
    bool m_keyboardCaptured = false;
    std::unordered_map<std::type_index, void *> m_registry;
    std::vector<Owned> m_owned;
};

} // namespace qb
