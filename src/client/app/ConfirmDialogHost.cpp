/*
 * Registers with the window's notification service and answers each confirmationRequested signal
 * with a modal dialog built from the options: a header, a plain-text message, an optional checkbox
 * and two buttons. Accepting reports the checkbox and then confirms; any other dismissal cancels.
 */
#include "ConfirmDialogHost.h"

#include "AppContext.h"
#include "NotificationService.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace qb {

ConfirmDialogHost::ConfirmDialogHost(AppContext &ctx, QWidget *parent)
    : QObject(parent)
    , m_parent(parent)
{
    auto &service = ctx.notifications();
    service.attachConfirmHost(this);
    connect(&service, &NotificationService::confirmationRequested, this, &ConfirmDialogHost::ask);
}

void ConfirmDialogHost::ask(const ConfirmOptions &options)
{
    // With WA_DeleteOnClose the dialog frees itself once closed, so nothing else has to own it.
    auto *dialog = new QDialog(m_parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(options.header);
    dialog->setAccessibleName(options.header);
    dialog->setModal(true);
    dialog->setMinimumWidth(380);

    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(14);
    auto *header = new QLabel(options.header, dialog);
    header->setProperty("role", "heading");
    layout->addWidget(header);

    auto *body = new QHBoxLayout;
    auto *icon = new QLabel(QStringLiteral("⚠"), dialog);
    icon->setProperty("role", "warning");
    QFont big = icon->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    icon->setFont(big);
    auto *message = new QLabel(dialog);
    // Plain text keeps any markup in the message from being rendered.
    message->setTextFormat(Qt::PlainText);
    message->setText(options.message);
    message->setWordWrap(true);
    body->addWidget(icon, 0, Qt::AlignTop);
    body->addWidget(message, 1);
    layout->addLayout(body);
    QCheckBox *check = nullptr;
    if (!options.checkLabel.isEmpty()) {
        check = new QCheckBox(options.checkLabel, dialog);
        layout->addWidget(check);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *reject = new QPushButton(options.rejectLabel, dialog);
    reject->setProperty("variant", "danger");
    auto *accept = new QPushButton(options.acceptLabel, dialog);
    accept->setProperty("variant", "success");
    accept->setDefault(true);
    buttons->addWidget(reject);
    buttons->addWidget(accept);
    layout->addLayout(buttons);

    // The lambdas keep their own copies of the callbacks, so nothing refers to the options after
    // this call returns.
    auto onConfirm = options.onConfirm;
    auto onCancel = options.onCancel;
    auto onCheck = options.onCheck;
    connect(accept, &QPushButton::clicked, dialog, [dialog, onConfirm, onCheck, check] {
        // The box is read before accept() closes the dialog. onCheck runs before onConfirm, and
        // accepting never emits rejected, so onCancel does not run.
        const bool checked = check && check->isChecked();
        dialog->accept();
        if (onCheck)
            onCheck(checked);
        if (onConfirm)
            onConfirm();
    });
    connect(reject, &QPushButton::clicked, dialog, &QDialog::reject);
    // Escape and the window's close button reject too, so every dismissal other than accept
    // reaches onCancel.
    connect(dialog, &QDialog::rejected, dialog, [onCancel] {
        if (onCancel)
            onCancel();
    });
    // open() shows the dialog window-modal and returns at once; the answer arrives through the
    // callbacks.
    dialog->open();
    accept->setFocus();
}

} // namespace qb
