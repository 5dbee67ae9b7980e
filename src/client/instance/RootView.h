#pragma once

#include <QWidget>

class QStackedWidget;

namespace qb {

class AppContext;
class AppUpdate;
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
    /// The window's update flow.
    [[nodiscard]] AppUpdate &update() const { return *m_update; }
    /// The update screen shown now (the success confirmation first); null when none.
    [[nodiscard]] QWidget *currentUpdateScreen() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showUpdateScreen();
    void setScreen(QWidget *screen);

    AppContext &m_ctx;
    QWidget *m_routed;
    NotificationHost *m_notifications;
    ConfirmDialogHost *m_confirm;
    QStackedWidget *m_updateSlot;
    AppUpdate *m_update;
    QWidget *m_success = nullptr; // the confirmation after an update, until it closes
    QWidget *m_screen = nullptr; // the screen of the update state
    QString m_screenState;
};

} // namespace qb
