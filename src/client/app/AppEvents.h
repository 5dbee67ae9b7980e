#pragma once

#include <QString>

namespace qb {

/// Open a panel's widget from the system menu, a shortcut or a symbol panel.
struct WidgetOpenFromMenu
{
    static constexpr auto kName = "widget:open-from-menu";
    QString widgetId;
    bool fromMenu = true;
};

/// Show or hide the keyboard-shortcut help.
struct ShortcutsTogglePanel
{
    static constexpr auto kName = "shortcuts:toggle-panel";
};

} // namespace qb
