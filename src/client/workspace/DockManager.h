#pragma once

#include <client/app/EventBus.h>

#include <QMap>
#include <QPointer>
#include <QWidget>

class QLabel;
class QSplitter;

namespace qb {

class AppContext;
struct Layout;
class LayoutStore;
class TabPanel;
struct WidgetDefinition;

/// The three docking panels of the workspace: a left column and a main area over a bottom
/// strip, sized in percent from the layout.
class DockManager final : public QWidget
{
    Q_OBJECT
public:
    explicit DockManager(AppContext &ctx, QWidget *parent = nullptr);
    ~DockManager() override;

    [[nodiscard]] TabPanel *panel(const QString &panelId) const;
    /// Opens a widget as the menus do ("widget:open-from-menu").
    void openWidget(const WidgetDefinition &widget);

    /// Split sizes in percent for the layout's panels: {upper, bottom} and {left, main}.
    struct Split
    {
        double upper = 50, bottom = 50, left = 25, main = 75;
        bool hasBottom = false, hasLeft = false, hasMain = false;
    };
    [[nodiscard]] static Split splitFor(const Layout &layout);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void applySizes();
    void clampSplitter(QSplitter *splitter, double minFirst, double maxFirst, double minSecond);

    AppContext &m_ctx;
    LayoutStore &m_layout;
    QSplitter *m_outer = nullptr;
    QSplitter *m_upper = nullptr;
    QLabel *m_loading = nullptr;
    QMap<QString, QPointer<TabPanel>> m_panels;
    QStringList m_builtPanelIds;
    Split m_split;
    bool m_userMoved = false; // after a drag the dividers stay where the user put them
};

} // namespace qb
