/*
 * Tracks whether the system prefers a dark colour scheme. The preference is read once at
 * construction, then read again whenever the application sees a palette or theme change, through
 * an application-wide event filter. changed fires only when the answer flips.
 */
#include "SystemColorScheme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace qb {

SystemColorScheme::SystemColorScheme(AppContext &)
    : m_dark(readPlatformPreference())
{
    if (qApp)
        qApp->installEventFilter(this);
}

bool SystemColorScheme::readPlatformPreference()
{
    const QByteArray forced = qgetenv("QUORBEX_COLOR_SCHEME").toLower();
    // The variable is lower-cased, so "DARK" also matches; any other value falls through to the
    // palette.
    if (forced == "dark")
        return true;
    if (forced == "light")
        return false;
    if (!qGuiApp)
        return false;
    // Windows are themed one by one, so the application palette stays the platform's.
    const QPalette palette = QGuiApplication::palette();
    // Dark means the window background is darker than its text, judged by HSL lightness.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

void SystemColorScheme::setPrefersDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT changed(dark);
}

bool SystemColorScheme::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange))
        setPrefersDark(readPlatformPreference());
    // The filter only observes; the event still reaches the application.
    return QObject::eventFilter(watched, event);
}

} // namespace qb
