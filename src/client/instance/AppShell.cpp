#include "AppShell.h"

#include <client/accounts/AuthPanel.h>
#include <client/app/AppContext.h>
#include <client/app/ShellBridge.h>
#include <client/app/Logging.h>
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
    delete m_current;
    m_showingWorkspace = authed;
    m_current = authed ? buildWorkspace() : static_cast<QWidget *>(new AuthPanel(m_ctx, this));
    if (authed)
        loadSessionData();
    layout()->addWidget(m_current);
    m_current->show();
}

void AppShell::loadSessionData()
{
    // Once a session exists: the account's spread mark-ups (not reloaded on account switches).
    auto &spreads = m_ctx.store<SpreadsStore>();
    if (!spreads.isLoaded() && !spreads.isLoading())
        spawn(spreads.loadSpreads(), [](const std::exception &e) {
            qCWarning(lcApp).noquote() << "❌ Error cargando spreads:" << e.what();
        });
    // The quote store brings the broker binding, which opens the live connection.
    m_ctx.store<QuoteStore>();
}

QWidget *AppShell::buildWorkspace()
{
    auto *workspace = new QWidget(this);
    workspace->setObjectName(QStringLiteral("Workspace"));
    workspace->setProperty("surface", "background");
    workspace->setAttribute(Qt::WA_StyledBackground);
    auto *col = new QVBoxLayout(workspace);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *bar = new QFrame(workspace);
    bar->setObjectName(QStringLiteral("WorkspaceBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 6, 10, 6);
    auto *logo = new QLabel(bar);
    QPixmap pix;
    pix.loadFromData(m_ctx.shell().asset(QStringLiteral("/icons/32x32.png")));
    logo->setPixmap(pix.scaled(20, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    logo->setAccessibleName(QStringLiteral("Quorbex Trader"));
    const QJsonObject user = m_ctx.store<AuthStore>().loggedUser();
    const QJsonObject broker = m_ctx.store<BrokerStore>().selectedBroker();
    auto *account = new QLabel(tr("%1 · Login %2").arg(broker.value(QStringLiteral("name")).toString(),
                                                      user.value(QStringLiteral("login")).toVariant().toString()),
                               bar);
    account->setObjectName(QStringLiteral("ActiveAccount"));
    auto *logout = new QPushButton(tr("Logout"), bar);
    logout->setObjectName(QStringLiteral("LogoutButton"));
    row->addWidget(logo);
    row->addWidget(account, 1);
    row->addWidget(logout);
    col->addWidget(bar);

    auto *body = new QLabel(tr("Workspace"), workspace);
    body->setProperty("role", "muted");
    body->setAlignment(Qt::AlignCenter);
    col->addWidget(body, 1);

    AppContext &ctx = m_ctx;
    connect(logout, &QPushButton::clicked, this, [&ctx] { spawn(ctx.store<AuthStore>().logout()); });
    return workspace;
}

} // namespace qb
