/*
 * Shows the logged-in account as a dot, a caption and the login. It re-reads AuthStore whenever
 * that store signals a change, and hides itself while nobody is authenticated or the login is
 * empty.
 */
#include "ActiveAccount.h"

#include <client/app/AppContext.h>
#include <client/session/AuthStore.h>

#include <QHBoxLayout>
#include <QLabel>

namespace qb {

ActiveAccount::ActiveAccount(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_dot(new QLabel(QStringLiteral("●"), this))
    , m_caption(new QLabel(tr("Account:"), this))
    , m_login(new QLabel(this))
{
    setObjectName(QStringLiteral("ActiveAccount"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_dot->setProperty("role", "success");
    m_caption->setProperty("role", "muted");
    m_login->setProperty("mono", true);
    row->addWidget(m_dot);
    row->addWidget(m_caption);
    row->addWidget(m_login);
    connect(&ctx.store<AuthStore>(), &Store::changed, this, &ActiveAccount::refresh);
    refresh();
}

QString ActiveAccount::text() const
{
    // Empty while the widget is hidden; otherwise the caption and the login joined by a space, as
    // they appear on screen.
    return isHidden() ? QString() : m_caption->text() + QLatin1Char(' ') + m_login->text();
}

void ActiveAccount::refresh()
{
    const auto &auth = m_ctx.store<AuthStore>();
    const QString login = auth.loggedUser().login;
    setVisible(auth.isAuthed() && !login.isEmpty());
    m_login->setText(login);
    setAccessibleName(tr("Account: %1").arg(login));
}

} // namespace qb
