/*
 * Builds the account connection window: a native modal frame holding a login form that starts with
 * an empty record. The frame closes when the form either logs in or is cancelled. A device query
 * runs at once, and its record is handed to the form when it arrives.
 */
#include "ConnectModal.h"

#include <client/app/AppContext.h>
#include <client/app/NativeModal.h>
#include <client/app/Tasks.h>
#include <client/session/DeviceInfoService.h>
#include <client/session/LoginForm.h>

#include <QPointer>
#include <QVBoxLayout>

namespace qb {

ConnectModal::ConnectModal(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_frame(new NativeModal(ctx, tr("Conectar a nueva cuenta"), QStringLiteral("account-connected"), this))
    , m_form(new LoginForm(ctx, QJsonObject{}, m_frame))
{
    setObjectName(QStringLiteral("ConnectModal"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_frame);
    m_frame->setContent(m_form);
    connect(m_form, &LoginForm::loggedIn, m_frame, &NativeModal::close);
    connect(m_form, &LoginForm::cancel, m_frame, &NativeModal::close);

    // The device record reaches the form when the shell answers.
    auto *device = new DeviceInfoService(ctx, this);
    // Guarded pointer: the window can be closed before the device query answers, and then the form
    // is gone and setDeviceInfo is skipped.
    const QPointer<LoginForm> form(m_form);
    spawn([](QPointer<LoginForm> f, DeviceInfoService *d) -> QCoro::Task<> {
        QCoro::Task<std::optional<QJsonObject>> asking = d->getDeviceInfo();
        const auto info = co_await std::move(asking);
        if (f && info)
            f->setDeviceInfo(*info);
    }(form, device));
}

} // namespace qb
