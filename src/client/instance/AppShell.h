#pragma once

#include <QWidget>

namespace qb {

class AppContext;

/// The main window's route "/": the workspace while a session exists, otherwise the
/// logged-out screen.
class AppShell final : public QWidget
{
    Q_OBJECT
public:
    explicit AppShell(AppContext &ctx, QWidget *parent = nullptr);

private:
    void render();
    void loadSessionData();
    QWidget *buildWorkspace();

    AppContext &m_ctx;
    QWidget *m_current = nullptr;
    bool m_showingWorkspace = false;
};

} // namespace qb
