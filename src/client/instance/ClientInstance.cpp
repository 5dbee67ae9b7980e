#include "ClientInstance.h"

#include "AppShell.h"
#include "RootView.h"
#include "Router.h"
#include "StartupLoader.h"

#include <client/trading/PositionsPanel.h>
#include <client/accounts/AccountStores.h>
#include <client/accounts/ConnectModal.h>
#include <client/workspace/FloatingWindow.h>
#include <client/app/DeveloperHints.h>
#include <client/app/FirstFrame.h>
#include <client/app/LocalStorage.h>
#include <client/app/Logging.h>
#include <client/app/NotificationService.h>
#include <client/app/Scheduler.h>
#include <client/app/SoundCache.h>
#include <client/app/StartupClock.h>
#include <client/app/SystemColorScheme.h>
#include <client/app/ThemeStore.h>
#include <client/session/RestBinding.h>

#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace qb {
namespace {

/// A centred message for routes whose views arrive with later work.
QWidget *placeholderView(const QString &title, const QString &text, QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setProperty("surface", "surface");
    view->setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(view);
    layout->addStretch();
    auto *heading = new QLabel(title, view);
    heading->setProperty("role", "title");
    heading->setAlignment(Qt::AlignCenter);
    auto *body = new QLabel(text, view);
    body->setProperty("role", "muted");
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    layout->addWidget(heading);
    layout->addWidget(body);
    layout->addStretch();
    return view;
}

} // namespace

ClientInstance::ClientInstance(QString label, const QUrl &url, ProcessServices services, QWidget *window,
                               std::unique_ptr<Scheduler> scheduler)
    : m_ctx(std::make_unique<AppContext>(std::move(label), url, services, std::move(scheduler)))
{
    m_ctx->setWindow(window);
    // What the first frame does not show waits for it; the gate watches from the start.
    m_ctx->store<FirstFrame>();
    // 1. the loader is visible from the first paint
    m_loader = new StartupLoader(SystemColorScheme::readPlatformPreference(), window);
    m_loader->show();
    markStartupStage("loader");
    // 2-3. sounds and developer hints
    setupSounds();
    setupDeveloperHints();
    // Every account switch empties the balance store of this window.
    installAccountSwitchReset(*m_ctx);
    // 4. the REST layer follows the selected broker and the session token
    setupRestLayer();
    markStartupStage("sounds, hints, REST layer");
    // The theme is on the window before its views exist, so each widget is styled once.
    setupTheme();
    // 5-6. services are created on first use; the routed root view is mounted
    mountRootView(window);
    setupStorageWarnings();
    markStartupStage("root view mounted");
    // 7. the loader fades out and goes
    scheduleLoaderRemoval();
}

ClientInstance::~ClientInstance()
{
    delete m_root.data();
    delete m_loader.data();
}

RootView *ClientInstance::rootView() const
{
    return m_root;
}

StartupLoader *ClientInstance::loader() const
{
    return m_loader;
}

void ClientInstance::setupSounds()
{
    m_ctx->sounds().registerDefaultSounds();
}

void ClientInstance::setupRestLayer()
{
    configureRestLayer(*m_ctx);
}

void ClientInstance::setupTheme()
{
    m_ctx->store<ThemeStore>().initializeTheme();
    markStartupStage("theme applied");
}

void ClientInstance::setupDeveloperHints()
{
    m_ctx->store<DeveloperHints>();
}

QWidget *ClientInstance::createRoutedView(QWidget *parent)
{
    const auto match = matchRoute(m_ctx->url().path());
    if (!match) {
        qCWarning(lcApp).noquote() << "⚠️ No route for" << m_ctx->url().path();
        return new QWidget(parent); // an unknown path renders nothing
    }
    m_routeName = match->name;
    if (match->name == QLatin1String("trade-module"))
        return new AppShell(*m_ctx, parent);
    if (match->name == QLatin1String("connect-account"))
        return new ConnectModal(*m_ctx, parent);
    if (match->name == QLatin1String("floating-window"))
        return new FloatingWindow(*m_ctx, match->params.value(QStringLiteral("type")), match->params.value(QStringLiteral("tabId")), parent);
    if (match->name == QLatin1String("positions"))
        return new PositionsPanel(*m_ctx, parent);
    return placeholderView(tr("Orders"), QString(), parent);
}

void ClientInstance::mountRootView(QWidget *window)
{
    m_root = new RootView(*m_ctx, [this](QWidget *parent) { return createRoutedView(parent); }, window);
    markStartupStage("routed view built");
    if (!window->layout()) {
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    window->layout()->addWidget(m_root);
    m_root->show();
    m_root->mounted();
    if (m_loader)
        m_loader->raise();
}

void ClientInstance::setupStorageWarnings()
{
    LocalStorage *storage = m_ctx->storage();
    if (!storage)
        return;
    const auto tell = [this, storage] {
        // Problems met while this window's stores read their state at start are told here too.
        for (const QString &problem : storage->takeUnreportedProblems())
            m_ctx->notifications().toastWarn(problem, tr("Settings"), 10000);
    };
    connect(storage, &LocalStorage::problem, this, tell);
    tell();
}

void ClientInstance::scheduleLoaderRemoval()
{
    auto &scheduler = m_ctx->scheduler();
    scheduler.singleShot(kFadeDelayMs, this, [this] {
        if (!m_loader)
            return;
        m_loader->fadeOut();
        m_ctx->scheduler().singleShot(kFadeDurationMs, this, [this] {
            if (m_loader)
                m_loader->deleteLater();
        });
    });
}

} // namespace qb
