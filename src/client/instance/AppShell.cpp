#include "AppShell.h"

#include <client/app/AppContext.h>
#include <client/app/ShellBridge.h>

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace qb {

AppShell::AppShell(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("AppShell"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildLoggedOutScreen());
}

QWidget *AppShell::buildLoggedOutScreen()
{
    auto *screen = new QWidget(this);
    screen->setObjectName(QStringLiteral("LoggedOutScreen"));
    screen->setProperty("surface", "surface");
    screen->setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(screen);
    outer->addStretch(2);

    auto *card = new QFrame(screen);
    card->setProperty("frame", "card");
    card->setFixedWidth(440);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(32, 32, 32, 28);
    col->setSpacing(10);

    auto *logo = new QLabel(card);
    QPixmap pix;
    pix.loadFromData(m_ctx.shell().asset(QStringLiteral("/icons/128x128.png")));
    if (!pix.isNull())
        logo->setPixmap(pix.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    logo->setAlignment(Qt::AlignCenter);
    logo->setAccessibleName(tr("Quorbex Trader logo"));
    col->addWidget(logo);

    auto *title = new QLabel(QStringLiteral("Quorbex Trader"), card);
    title->setProperty("role", "title");
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto *slogan = new QLabel(QStringLiteral("Professional Trading Platform"), card);
    slogan->setProperty("role", "muted");
    slogan->setAlignment(Qt::AlignCenter);
    col->addWidget(slogan);
    col->addSpacing(12);
    auto *hint = new QLabel(tr("You are not connected to a broker account."), card);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    col->addWidget(hint);

    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(3);
    return screen;
}

} // namespace qb
