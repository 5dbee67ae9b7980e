#pragma once

#include <QWidget>

namespace qb {

class AppContext;
struct Notification;

/// Shows the window's notifications stacked at its bottom right, newest at the bottom.
/// An overlay on its parent: it follows the parent's size and lets clicks through
/// everywhere but on the toasts.
class NotificationHost final : public QWidget
{
    Q_OBJECT
public:
    NotificationHost(AppContext &ctx, QWidget *parent);

    [[nodiscard]] int visibleCount() const;
    static constexpr int kMaxVisible = 5;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show(const Notification &notification);
    void relayout();

    AppContext &m_ctx;
    QList<QWidget *> m_toasts;
};

} // namespace qb
