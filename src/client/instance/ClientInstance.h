#pragma once

#include <client/app/AppContext.h>
#include <client/app/Scheduler.h>

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

class QWidget;

namespace qb {

class RootView;
class StartupLoader;

/// The composition root of one window: builds its services, mounts the root view for
/// the window's path and removes the start-up loader.
class ClientInstance final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFadeDelayMs = 100;
    static constexpr int kFadeDurationMs = 300;

    /// Builds the instance inside `window` (which it fills); `scheduler` null gives a real clock.
    ClientInstance(QString label, const QUrl &url, ProcessServices services, QWidget *window,
                   std::unique_ptr<Scheduler> scheduler = {});
    ~ClientInstance() override;

    [[nodiscard]] AppContext &context() { return *m_ctx; }
    [[nodiscard]] RootView *rootView() const;
    /// The start-up loader while it exists.
    [[nodiscard]] StartupLoader *loader() const;
    /// The route name the window shows; empty for an unknown path.
    [[nodiscard]] const QString &routeName() const { return m_routeName; }

private:
    void setupSounds();
    void setupDeveloperHints();
    void setupTheme();
    void setupRestLayer();
    QWidget *createRoutedView(QWidget *parent);
    void mountRootView(QWidget *window);
    /// Tells the user, once per run, when settings could not be read or saved.
    void setupStorageWarnings();
    void scheduleLoaderRemoval();

    std::unique_ptr<AppContext> m_ctx;
    QPointer<StartupLoader> m_loader;
    QPointer<RootView> m_root;
    QString m_routeName;
};

} // namespace qb
