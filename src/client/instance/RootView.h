#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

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
    using RoutedViewFactory = std::function<QWidget *(QWidget *parent)>;

    /// Builds the routed view inside this view: built in its styled window, each widget is
    /// styled once rather than again when a finished tree is moved in.
    RootView(AppContext &ctx, const RoutedViewFactory &makeRoutedView, QWidget *parent);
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
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showUpdateScreen();
    void setScreen(QWidget *screen);
    /// The screen holds the keyboard: nothing behind it takes focus, keys or shortcuts. A field
    /// the user is typing in keeps its keys under the optional dialog until they leave it.
    void holdKeyboard(QWidget *screen);
    void lockBehind(QWidget *screen);
    void releaseKeyboard();

    AppContext &m_ctx;
    QWidget *m_routed;
    NotificationHost *m_notifications;
    ConfirmDialogHost *m_confirm;
    QStackedWidget *m_updateSlot;
    AppUpdate *m_update;
    QWidget *m_success = nullptr; // the confirmation after an update, until it closes
    QWidget *m_screen = nullptr; // the screen of the update state
    QString m_screenState;
    QPointer<QWidget> m_focusBefore; // where the keyboard was before a screen took it
    QPointer<QWidget> m_typing; // the field that keeps its keys under the optional dialog
};

} // namespace qb
