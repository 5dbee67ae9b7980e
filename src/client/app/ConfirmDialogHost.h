#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace qb {

class AppContext;
struct ConfirmOptions;

/// Answers the window's confirmation requests with a modal dialog.
class ConfirmDialogHost final : public QObject
{
    Q_OBJECT
public:
    ConfirmDialogHost(AppContext &ctx, QWidget *parent);

private:
    void ask(const ConfirmOptions &options);

    QPointer<QWidget> m_parent;
};

} // namespace qb
