/*
 * Builds the window's root widget, with the routed view filling a zero-margin layout and the
 * notification host, confirm host, update flow and a stacked slot for update screens as children
 * above it. The update flow's changed signal drives showUpdateScreen, which builds a new screen
 * only when the state string changes and picks the top screen. It then hands that screen to
 * setScreen, which shows the slot over the whole view and calls holdKeyboard. holdKeyboard
 * disables the routed view, or, under the optional dialog, lets a field the user is typing in keep
 * its keys until they tab or focus away. mounted is called once the view sits in its window.
 */
#include "RootView.h"

#include "AppUpdate.h"
#include "UpdateScreens.h"

#include <client/app/AppContext.h>
#include <client/app/ConfirmDialogHost.h>
#include <client/app/FirstFrame.h>
#include <client/app/NotificationHost.h>
#include <client/app/StartupClock.h>
#include <client/app/Tasks.h>
#include <client/app/ThemeStore.h>

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qb {

// Wraps an already built widget in a factory that ignores the parent it is given; the main
// constructor then reparents it into this view.
RootView::RootView(AppContext &ctx, QWidget *routedView, QWidget *parent)
    : RootView(ctx, [routedView](QWidget *) { return routedView; }, parent)
{
}

RootView::RootView(AppContext &ctx, const RoutedViewFactory &makeRoutedView, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("app"));
    setProperty("surface", "background");
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The factory receives this view as parent. The setParent call that follows also covers a
    // factory that returns a widget built elsewhere, as the delegating constructor does.
    m_routed = makeRoutedView(this);
    m_routed->setParent(this);
    layout->addWidget(m_routed);

    m_notifications = new NotificationHost(ctx, this);
    m_confirm = new ConfirmDialogHost(ctx, this);
    m_update = new AppUpdate(ctx, QString::fromLatin1(version::kAppKey), this);
    connect(m_update, &AppUpdate::changed, this, &RootView::showUpdateScreen);
    // Created hidden; it only shows once a screen is made current, and it is raised explicitly so
    // it covers the notification host as well.
    m_updateSlot = new QStackedWidget(this);
    m_updateSlot->setObjectName(QStringLiteral("UpdateScreens"));
    m_updateSlot->hide();
    // The slot shows itself whenever an update screen is put into it.
    connect(m_updateSlot, &QStackedWidget::currentChanged, this, [this](int index) {
        // Removing the last widget makes the index -1, which hides the slot. Any real index fills
        // the view and raises the slot above its siblings.
        m_updateSlot->setVisible(index >= 0);
        if (index >= 0) {
            m_updateSlot->setGeometry(rect());
            m_updateSlot->raise();
        }
    });
}

void RootView::mounted()
{
    // A client instance themed the window before building it (then this changes nothing).
    m_ctx.store<ThemeStore>().initializeTheme();
    // The confirmation of an update first (only the first window after the restart sees it),
    // then this version's standing with the central service.
    const AppUpdate::Success success = AppUpdate::checkUpdateSuccess(m_ctx.storage());
    // The confirmation is kept in m_success until it closes. On closing it is deleted later,
    // because closed is emitted from inside its own code, and showUpdateScreen runs again so that
    // the state's screen, if any, takes the top or the slot empties.
    if (success.wasUpdated) {
        auto *overlay = new UpdateSuccessOverlay(m_ctx, success.version, m_updateSlot);
        connect(overlay, &UpdateSuccessOverlay::closed, this, [this, overlay] {
            overlay->deleteLater();
            m_success = nullptr;
            showUpdateScreen();
        });
        m_success = overlay;
        showUpdateScreen();
    }
    // The check goes to the network: it starts once the window shows its first frame.
    if (m_ctx.hasShell())
        m_ctx.store<FirstFrame>().whenPainted(this, [this] { spawn(m_update->checkForUpdates()); });
}

QWidget *RootView::currentUpdateScreen() const
{
    // An empty stack reports index -1, so this gives null exactly when no screen is in the slot.
    return m_updateSlot->currentIndex() >= 0 ? m_updateSlot->currentWidget() : nullptr;
}

void RootView::setScreen(QWidget *screen)
{
    // Null empties the slot. removeWidget only takes widgets out without deleting them, and
    // emptying the stack hides the slot through the currentChanged handler before the keyboard is
    // released.
    if (!screen) {
        while (m_updateSlot->count() > 0)
            m_updateSlot->removeWidget(m_updateSlot->widget(0));
        releaseKeyboard();
        return;
    }
    // A screen already in the slot, such as the confirmation kept while the state screen changes,
    // is only made current again and is not added twice.
    if (m_updateSlot->indexOf(screen) < 0)
        m_updateSlot->addWidget(screen);
    m_updateSlot->setCurrentWidget(screen);
    m_updateSlot->setVisible(true);
    m_updateSlot->setGeometry(rect());
    m_updateSlot->raise();
    // Runs on every setScreen, including repeated calls for the same screen when only the progress
    // changed.
    holdKeyboard(screen);
}

namespace {

// Counts only widgets that accept typed text; a non-editable combo box returns false, so under the
// optional dialog it is locked behind like any button.
bool takesTyping(const QWidget *w)
{
    if (!w)
        return false;
    if (const auto *combo = qobject_cast<const QComboBox *>(w))
        return combo->isEditable();
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QTextEdit *>(w)
           || qobject_cast<const QPlainTextEdit *>(w);
}

} // namespace

void RootView::holdKeyboard(QWidget *screen)
{
    m_ctx.setKeyboardCaptured(true);
    // The earlier focus is recorded only once and only when it lies in the routed view, so
    // switching from one screen to another still restores the original field, and focus inside a
    // screen is never recorded.
    QWidget *focus = window()->focusWidget();
    if (!m_focusBefore && focus && m_routed->isAncestorOf(focus))
        m_focusBefore = focus;
    const bool optional = qobject_cast<OptionalUpdateModal *>(screen) != nullptr;
    // Once a field is keeping its keys, a later optional screen leaves it alone rather than
    // locking.
    if (optional && m_typing)
        return; // still typing: the field keeps its keys until the user leaves it
    // Only the optional dialog spares a typing field. The filter installed here watches for Tab or
    // loss of focus, while forced, blocked, updating and confirmation screens lock at once.
    if (optional && takesTyping(focus) && m_routed->isAncestorOf(focus)) {
        m_typing = focus;
        focus->installEventFilter(this);
        return;
    }
    lockBehind(screen);
}

void RootView::lockBehind(QWidget *screen)
{
    // Any field that was kept typing loses its filter first, so locking always ends the typing
    // exception.
    if (m_typing) {
        m_typing->removeEventFilter(this);
        m_typing = nullptr;
    }
    // The focus goes in first; a disabled view behind then cannot be reached by Tab, keys or a
    // screen reader's press.
    QWidget *focus = window()->focusWidget();
    // Focus already inside the screen, on one of its buttons for example, stays there; otherwise
    // the screen itself takes it through its strong focus policy or its focus proxy.
    if (!focus || !screen->isAncestorOf(focus))
        screen->setFocus(Qt::OtherFocusReason);
    m_routed->setEnabled(false);
}

void RootView::releaseKeyboard()
{
    m_ctx.setKeyboardCaptured(false);
    if (m_typing) {
        m_typing->removeEventFilter(this);
        m_typing = nullptr;
    }
    // The saved target is cleared on every release. Focus is restored only if lockBehind had
    // disabled the view, because in the typing case the field never lost focus.
    const QPointer<QWidget> before = std::exchange(m_focusBefore, nullptr);
    if (m_routed->isEnabled())
        return;
    m_routed->setEnabled(true);
    // The QPointer is null if the widget was deleted meanwhile, and a hidden widget is skipped.
    if (before && before->isVisible())
        before->setFocus(Qt::OtherFocusReason);
}

bool RootView::eventFilter(QObject *watched, QEvent *event)
{
    // Acts only on the kept field while a screen is up; all other objects and events pass through
    // unchanged.
    if (watched != m_typing || !currentUpdateScreen())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Leaving the field by keyboard leads into the dialog, never to what lies behind it.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            QWidget *screen = currentUpdateScreen();
            lockBehind(screen);
            // The Tab is sent to the screen as a fresh press, where its focusNextPrevChild finds
            // the focus outside its stops and moves to the first stop, or to the last for Backtab.
            // Returning true keeps the field from handling the original press.
            QKeyEvent step(QEvent::KeyPress, key, static_cast<QKeyEvent *>(event)->modifiers());
            QCoreApplication::sendEvent(screen, &step);
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Queued so the check runs after the focus has settled; if the field is still the kept one
        // and a screen still shows, the view is locked.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_typing && currentUpdateScreen())
                    lockBehind(currentUpdateScreen());
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void RootView::showUpdateScreen()
{
    // The states that build a screen are available, forced, blocked (each needing version info)
    // and updating; any other state leaves m_screen null.
    const QString state = m_update->uiState();
    if (state != m_screenState) {
        // A new state, a new screen; the old one goes.
        if (m_screen) {
            m_updateSlot->removeWidget(m_screen);
            // Deleted later rather than at once, so the old screen stays valid if this runs from
            // inside one of its own signals.
            m_screen->deleteLater();
            m_screen = nullptr;
        }
        m_screenState = state;
        const std::optional<VersionInfo> &info = m_update->versionInfo();
        if (state == QLatin1String("available") && info) {
            auto *modal = new OptionalUpdateModal(*info, m_updateSlot);
            connect(modal, &OptionalUpdateModal::updateNow, this, [this] { spawn(m_update->performUpdate()); });
            connect(modal, &OptionalUpdateModal::dismissed, m_update, &AppUpdate::dismissUpdate);
            m_screen = modal;
        } else if (state == QLatin1String("forced") && info) {
            auto *modal = new ForcedUpdateModal(*info, m_updateSlot);
            connect(modal, &ForcedUpdateModal::updateNow, this, [this] { spawn(m_update->performUpdate()); });
            m_screen = modal;
        } else if (state == QLatin1String("blocked") && info) {
            m_screen = new BlockedScreen(*info, m_updateSlot);
        } else if (state == QLatin1String("updating")) {
            m_screen = new UpdatingOverlay(m_updateSlot);
        }
    }
    // Runs even when the state has not changed, which is how each progress change reaches the
    // updating overlay.
    if (auto *progress = qobject_cast<UpdatingOverlay *>(m_screen))
        progress->setProgress(m_update->downloadProgress());
    // The blocking screen covers everything; otherwise the confirmation comes first.
    QWidget *top = state == QLatin1String("blocked") ? m_screen : (m_success ? m_success : m_screen);
    // For example, state forced with a pending confirmation shows the confirmation first and the
    // forced modal once it closes; state blocked ignores the confirmation; no state screen and no
    // confirmation empties the slot.
    if (!top) {
        setScreen(nullptr);
        return;
    }
    setScreen(top);
}

void RootView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keeps the overlay covering the whole view whenever the view resizes.
    m_updateSlot->setGeometry(rect());
}

} // namespace qb
