#pragma once

#include <QToolButton>

class QMenu;

namespace qb {

class AppContext;
class LayoutStore;
class ThemeStore;

/// The status bar's layout button: themes, saving and loading layouts, the default layout
/// and a full reset of the stored arrangement.
class LayoutManager final : public QToolButton
{
    Q_OBJECT
public:
    explicit LayoutManager(AppContext &ctx, QWidget *parent = nullptr);

    /// The pop-over as it would open now (rebuilt on every opening).
    [[nodiscard]] QMenu *menu() const { return m_menu; }
    void rebuildMenu();
    /// Opens the pop-over above the button, as a click does (also assistive technology's press).
    void openMenu();
    /// Asks for a name and saves the current layout under it.
    void askToSaveLayout();
    /// Forgets the three stored layout keys and starts from the default layout.
    void fullReset();

private:
    void refreshText();

    AppContext &m_ctx;
    LayoutStore &m_layout;
    ThemeStore &m_theme;
    QMenu *m_menu;
};

} // namespace qb
