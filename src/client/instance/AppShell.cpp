#include "AppShell.h"

#include <client/trading/TradingSync.h>
#include <client/trading/desk/TradingDesk.h>
#include <client/trading/desk/TradingJournal.h>

#include <client/accounts/AuthPanel.h>
#include <client/app/AppContext.h>
#include <client/app/ShellBridge.h>
#include <client/app/Logging.h>
#include <client/app/StartupClock.h>
#include <client/workspace/ActiveAccount.h>
#include <client/workspace/DockManager.h>
#include <client/workspace/Keycaps.h>
#include <client/workspace/Shortcuts.h>
#include <client/workspace/WsStatus.h>
#include <client/workspace/LayoutManager.h>
#include <client/workspace/LayoutStore.h>
#include <client/app/Tasks.h>
#include <client/realtime/QuoteStore.h>
#include <client/realtime/SpreadsStore.h>
#include <client/session/AuthStore.h>
#include <client/session/BrokerStore.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {

AppShell::AppShell(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("AppShell"));
    // Orders whose answer was lost in an earlier run are checked at login, whatever shows.
    if (ctx.ownsSession())
        TradingDesk::use(ctx);
    // Every window catches up with the server after a reconnection, whatever shows.
    TradingSync::use(ctx);
    // Every window journals its trading session from its start, before any view asks.
    TradingJournal::use(ctx);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The switch is live: logging in or out swaps the view.
    connect(&ctx.store<AuthStore>(), &Store::changed, this, [this](const QString &field) {
        if (field.isEmpty() || field == QLatin1String("token") || field == QLatin1String("loggedUser"))
            render();
    });
    render();
}

void AppShell::render()
{
    const bool authed = m_ctx.store<AuthStore>().isAuthed();
    if (m_current && authed == m_showingWorkspace)
        return;
    // Later, never here: this runs inside the session's change, which a handler of a widget
    // in the outgoing view may have started.
    if (m_current) {
        m_current->hide();
        layout()->removeWidget(m_current);
        m_current->deleteLater();
    }
    m_showingWorkspace = authed;
    markStartupStage("session read");
    if (authed)
        loadSessionData(); // first: the broker binding owns the connection the status bar shows
    markStartupStage("session data, live connection, shortcuts");
    m_current = authed ? buildWorkspace() : static_cast<QWidget *>(new AuthPanel(m_ctx, this));
    layout()->addWidget(m_current);
    m_current->show();
}

void AppShell::loadSessionData()
{
    // Once a session exists: the account's spread mark-ups (the store reloads them for every later session).
    auto &spreads = m_ctx.store<SpreadsStore>();
    if (!spreads.isLoaded() && !spreads.isLoading())
        spawn(spreads.loadSpreads(), [](const std::exception &e) {
            qCWarning(lcApp).noquote() << "❌ Error cargando spreads:" << e.what();
        });
    // The quote store brings the broker binding, which opens the live connection.
    m_ctx.store<QuoteStore>();
    // Shortcuts stay registered for the life of the window once a session exists.
    m_ctx.store<Shortcuts>().install();
}

QWidget *AppShell::buildWorkspace()
{
    auto *workspace = new QWidget(this);
    workspace->setObjectName(QStringLiteral("Workspace"));
    workspace->setProperty("surface", "surface");
    workspace->setAttribute(Qt::WA_StyledBackground);
    auto *col = new QVBoxLayout(workspace);
    col->setContentsMargins(8, 8, 8, 6);
    col->setSpacing(8);
    m_ctx.store<LayoutStore>();
    markStartupStage("layout restored");
    col->addWidget(new DockManager(m_ctx, workspace), 1);
    markStartupStage("dock and panels built");

    // The status bar: layout menu and version on the left, account and connection on the right.
    auto *bar = new QFrame(workspace);
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setFixedHeight(35);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(12);
    auto *version = new QLabel(QStringLiteral("v") + m_ctx.shell().appVersion(), bar);
    version->setObjectName(QStringLiteral("AppVersion"));
    version->setProperty("role", "muted");
    row->addWidget(new LayoutManager(m_ctx, bar));
    row->addWidget(new Keycaps(m_ctx, bar));
    row->addWidget(version);
    row->addStretch(1);
    row->addWidget(new ActiveAccount(m_ctx, bar));
    row->addWidget(new WsStatus(m_ctx, bar));
    col->addWidget(bar);
    markStartupStage("status bar built");

    reportFirstPaint(workspace, "Logged-in workspace");
    return workspace;
}

} // namespace qb
