#pragma once

#include "Store.h"
#include "Theme.h"

namespace qb {

class AppContext;

/// Store "theme": the active theme of this window and whether it follows the system.
class ThemeStore final : public Store
{
    Q_OBJECT
public:
    static constexpr auto id = "theme";

    explicit ThemeStore(AppContext &ctx);

    [[nodiscard]] QString currentThemeId() const { return get(QStringLiteral("currentThemeId")).toString(); }
    [[nodiscard]] bool autoDetect() const { return get(QStringLiteral("autoDetect")).toBool(); }
    /// The current theme, or the light theme when the stored id matches none.
    [[nodiscard]] const Theme &currentTheme() const;
    [[nodiscard]] const QList<Theme> &availableThemes() const { return qb::availableThemes(); }
    [[nodiscard]] bool isDarkMode() const { return currentTheme().isDark(); }
    /// Id of the theme last applied to the window; empty before the first.
    [[nodiscard]] const QString &appliedThemeId() const { return m_appliedId; }

    void setTheme(const QString &themeId);
    void toggleTheme();
    /// Palette, style sheet, dark flag and theme colour for this instance's window.
    void applyTheme(const Theme &theme);
    void detectSystemTheme();
    void initializeTheme();
    void setAutoDetect(bool on);

Q_SIGNALS:
    void themeApplied(const qb::Theme &theme);

private:
    AppContext &m_ctx;
    QString m_appliedId;
    bool m_following = false;
};

/// Applies `theme` to one top-level widget and everything it owns.
void applyThemeToWidget(QWidget *window, const Theme &theme);

} // namespace qb
