#pragma once

#include <QColor>
#include <QList>
#include <QPalette>
#include <QString>

namespace qb {

struct ThemeColors
{
    QColor primary, secondary, accent, background, surface, surfaceAlt, text, textMuted, border, success,
        warning, error, info;
};

struct Theme
{
    QString id;
    QString name;
    QString icon;
    QString mode; // "light" or "dark"
    ThemeColors colors;

    [[nodiscard]] bool isDark() const { return mode == QLatin1String("dark"); }
};

/// The four themes, in menu order: light, dark, ocean, sunset.
[[nodiscard]] const QList<Theme> &availableThemes();
/// The theme with this id, or null.
[[nodiscard]] const Theme *findTheme(const QString &id);

/// Colour token name → style property name, in table order ("primary" → "--theme-primary").
[[nodiscard]] QList<std::pair<QString, QString>> themeTokenProperties();
[[nodiscard]] QColor themeToken(const Theme &theme, const QString &token);

/// The palette a window gets for this theme.
[[nodiscard]] QPalette themePalette(const Theme &theme);
/// The one style sheet of a window: the theme's tokens put into property selectors.
[[nodiscard]] QString themeStyleSheet(const Theme &theme);

} // namespace qb
