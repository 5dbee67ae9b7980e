/*
 * Keeps the stored theme choice (an id defaulting to "light" and an auto-detect flag defaulting to
 * off) and applies the chosen theme to the context's window. setTheme stores a known id and then
 * calls applyTheme, which records the applied id so that a window created later is themed the same
 * way. initializeTheme either reapplies the stored id or, with auto-detect on, follows the system
 * colour scheme. It connects to that scheme's change signal only once per store.
 */
#include "ThemeStore.h"

#include "AppContext.h"
#include "Logging.h"
#include "SystemColorScheme.h"

#include <QJsonObject>
#include <QWidget>

namespace qb {

ThemeStore::ThemeStore(AppContext &ctx)
    : Store(QString::fromLatin1(id),
            QJsonObject{{QStringLiteral("currentThemeId"), QStringLiteral("light")}, {QStringLiteral("autoDetect"), false}},
            ctx.storage())
    , m_ctx(ctx)
{
    // A window created after the theme was applied still gets it.
    connect(&ctx, &AppContext::windowChanged, this, [this](QWidget *window) {
        // A new window is themed only when the last applied id names a known theme and the window
        // pointer is non-null.
        if (const Theme *t = findTheme(m_appliedId); t && window)
            applyThemeToWidget(window, *t);
    });
}

const Theme &ThemeStore::currentTheme() const
{
    // An unknown stored id falls back to the first entry of availableThemes, and the stored value
    // is not rewritten.
    const Theme *theme = findTheme(currentThemeId());
    return theme ? *theme : qb::availableThemes().front();
}

void ThemeStore::setTheme(const QString &themeId)
{
    const Theme *theme = findTheme(themeId);
    // An unknown id is only logged: neither the stored id nor the window changes.
    if (!theme) {
        qCWarning(lcTheme).noquote() << "❌ Tema no encontrado:" << themeId;
        return;
    }
    set(QStringLiteral("currentThemeId"), theme->id);
    applyTheme(*theme);
}

void ThemeStore::toggleTheme()
{
    // Only "light" goes to dark; any other id, including ocean or sunset, goes to light.
    setTheme(currentThemeId() == QLatin1String("light") ? QStringLiteral("dark") : QStringLiteral("light"));
}

void applyThemeToWidget(QWidget *window, const Theme &theme)
{
    window->setAttribute(Qt::WA_WindowPropagation);
    // These dynamic properties are what the sheet's property selectors can match.
    window->setProperty("dataTheme", theme.id);
    window->setProperty("dark", theme.isDark());
    window->setProperty("themeColor", theme.colors.background.name());
    window->setPalette(themePalette(theme));
    // Setting even the same sheet again re-styles every widget of the window.
    if (const QString sheet = themeStyleSheet(theme); window->styleSheet() != sheet)
        window->setStyleSheet(sheet);
}

void ThemeStore::applyTheme(const Theme &theme)
{
    // Recorded before the window is touched, so the windowChanged handler can give this theme to a
    // window created later.
    m_appliedId = theme.id;
    if (QWidget *window = m_ctx.window())
        applyThemeToWidget(window, theme);
    Q_EMIT themeApplied(theme);
}

void ThemeStore::detectSystemTheme()
{
    if (!autoDetect())
        return;
    // Auto-detect only ever picks dark or light, never the other themes.
    setTheme(m_ctx.store<SystemColorScheme>().prefersDark() ? QStringLiteral("dark") : QStringLiteral("light"));
}

void ThemeStore::initializeTheme()
{
    if (!autoDetect()) {
        setTheme(currentThemeId());
        return;
    }
    detectSystemTheme();
    // The system-change connection is made once per store; calling initializeTheme again only
    // re-detects.
    if (m_following)
        return;
    m_following = true;
    connect(&m_ctx.store<SystemColorScheme>(), &SystemColorScheme::changed, this, [this](bool dark) {
        // Checked again at each change, because turning auto-detect off does not remove this
        // connection.
        if (autoDetect())
            setTheme(dark ? QStringLiteral("dark") : QStringLiteral("light"));
    });
}

void ThemeStore::setAutoDetect(bool on)
{
    set(QStringLiteral("autoDetect"), on);
    // Turning auto-detect off leaves the current theme as it is.
    if (on)
        detectSystemTheme();
}

} // namespace qb
