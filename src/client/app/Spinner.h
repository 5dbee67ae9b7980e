#pragma once

#include <QWidget>

class QVariantAnimation;

namespace qb {

/// A small turning ring in the theme's primary colour, for work in progress.
class Spinner final : public QWidget
{
    Q_OBJECT
public:
    explicit Spinner(int size = 18, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    qreal m_angle = 0;
    QVariantAnimation *m_spin;
};

} // namespace qb
