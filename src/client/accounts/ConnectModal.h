#pragma once

#include <QWidget>

namespace qb {

class AppContext;
class LoginForm;
class NativeModal;

/// The account connection window: the broker search and login form in a window of its own.
/// The account it connects joins the shared account list; the main window keeps its session.
class ConnectModal final : public QWidget
{
    Q_OBJECT
public:
    explicit ConnectModal(AppContext &ctx, QWidget *parent = nullptr);

    [[nodiscard]] LoginForm *loginForm() const { return m_form; }
    [[nodiscard]] NativeModal *frame() const { return m_frame; }

private:
    NativeModal *m_frame;
    LoginForm *m_form;
};

} // namespace qb
