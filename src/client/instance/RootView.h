#pragma once

#include <QWidget>

class QStackedWidget;

namespace qb {

class AppContext;
class ConfirmDialogHost;
class NotificationHost;

/// The window's root: the routed view, the notification stack (bottom right), the
/// confirmation dialog host and a slot for the update screens above everything.
class RootView final : public QWidget
{
    Q_OBJECT
public:
    RootView(AppContext &ctx, QWidget *routedView, QWidget *parent);

    /// Runs once the view is in its window: theme first, then the background work.
    void mounted();

    [[nodiscard]] QWidget *routedView() const { return m_routed; }
    [[nodiscard]] NotificationHost *notificationHost() const { return m_notifications; }
    /// Full-window overlay where the update screens are shown; hidden while empty.
    [[nodiscard]] QStackedWidget *updateSlot() const { return m_updateSlot; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    AppContext &m_ctx;
    QWidget *m_routed;
    NotificationHost *m_notifications;
    ConfirmDialogHost *m_confirm;
    QStackedWidget *m_updateSlot;
};

} // namespace qb
