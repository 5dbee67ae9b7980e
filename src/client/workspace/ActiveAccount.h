#pragma once

#include <QWidget>

class QLabel;

namespace qb {

class AppContext;

/// The status bar's logged-in account: a green dot, "Account:" and the login.
class ActiveAccount final : public QWidget
{
    Q_OBJECT
public:
    explicit ActiveAccount(AppContext &ctx, QWidget *parent = nullptr);
    [[nodiscard]] QString text() const;

private:
    void refresh();

    AppContext &m_ctx;
    QLabel *m_dot;
    QLabel *m_caption;
    QLabel *m_login;
};

} // namespace qb
