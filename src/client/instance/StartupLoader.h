#pragma once

#include <QWidget>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace qb {

/// The start-up loader: a white cover with a turning ring, faded out once the root view is mounted.
class StartupLoader final : public QWidget
{
    Q_OBJECT
public:
    StartupLoader(bool systemDark, QWidget *parent);

    /// Fades to transparent over 300 ms and stops taking pointer input.
    void fadeOut();
    [[nodiscard]] bool isFading() const { return m_fading; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_dark;
    bool m_fading = false;
    qreal m_angle = 0;
    QVariantAnimation *m_spin;
    QGraphicsOpacityEffect *m_opacity;
};

} // namespace qb
