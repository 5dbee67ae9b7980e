#pragma once

#include <QFrame>
#include <QJsonObject>

class QLabel;

namespace qb {

class AppContext;

/// The broker card: round logo, name, one-line slogan, tag chips and a chevron. An
/// interactive card emits `selected` on a click or Enter/Space.
class DetailBroker final : public QFrame
{
    Q_OBJECT
public:
    DetailBroker(AppContext &ctx, QJsonObject broker, bool interactive, QWidget *parent = nullptr);

    [[nodiscard]] const QJsonObject &broker() const { return m_broker; }

Q_SIGNALS:
    void selected(const QJsonObject &broker);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void loadLogo(AppContext &ctx);
    void elideSlogan();

    QJsonObject m_broker;
    bool m_interactive;
    QLabel *m_logo;
    QLabel *m_slogan;
};

/// A round logo of `size` px: the image clipped to a circle, or the name's initials while none.
[[nodiscard]] QPixmap roundLogo(const QPixmap &image, const QString &name, int size, const QColor &fill, const QColor &text);

} // namespace qb
