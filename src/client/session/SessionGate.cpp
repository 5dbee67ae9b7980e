/*
 * Decides whether this window may start a login, switch or logout. A refusal produces a translated
 * warning toast and an info log line naming the action and the window.
 */
#include "SessionGate.h"

#include <client/app/AppContext.h>
#include <client/app/NotificationService.h>

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcBroker)
#include <QCoreApplication>

namespace qb {

bool SessionGate::allows(AppContext &ctx, Action action)
{
    // The owning window passes every action, and a modal window passes Login and Switch. Example:
    // a modal window asking for Logout, or a non-modal window that does not own the session asking
    // for anything, falls through to the refusal.
    if (ctx.ownsSession() || (ctx.isModalWindow() && action != Action::Logout))
        return true;
    QString message;
    // what is plain ASCII for the log line, while message is the translated text shown to the
    // user.
    const char *what = "";
    switch (action) {
    case Action::Login:
        message = QCoreApplication::translate("qb::SessionGate", "Log in from the main window");
        what = "login";
        break;
    case Action::Switch:
        message = QCoreApplication::translate("qb::SessionGate", "Switch accounts from the main window");
        what = "account switch";
        break;
    case Action::Logout:
        message = QCoreApplication::translate("qb::SessionGate", "Log out from the main window");
        what = "logout";
        break;
    }
    qCInfo(lcBroker).noquote() << QStringLiteral("⛔ Refused %1 in %2: only the main window changes the session")
                                      .arg(QLatin1String(what), ctx.windowLabel());
    ctx.notifications().toastWarn(message);
    return false;
}

} // namespace qb
