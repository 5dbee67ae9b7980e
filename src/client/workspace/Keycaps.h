#pragma once

#include <QFrame>
#include <QPointer>
#include <QToolButton>

namespace qb {

class AppContext;

/// The status bar's shortcut help: a button, and the panel listing every shortcut by group.
class Keycaps final : public QToolButton
{
    Q_OBJECT
public:
    explicit Keycaps(AppContext &ctx, QWidget *parent = nullptr);

    void togglePanel();
    [[nodiscard]] bool isPanelOpen() const { return m_panel && m_panel->isVisible(); }
    [[nodiscard]] QFrame *panel() const { return m_panel; }

private:
    QFrame *buildPanel();

    AppContext &m_ctx;
    QPointer<QFrame> m_panel;
};

} // namespace qb
