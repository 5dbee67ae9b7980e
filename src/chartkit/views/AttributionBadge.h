#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace qb::chart {

/// The maker's badge over the chart's bottom-left corner: the logo, 80 % opaque (fully while
/// hovered), opening the maker's site in the browser when pressed.
class AttributionBadge final : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr QSize kSize{46, 24};

    explicit AttributionBadge(QWidget *parent = nullptr);
    void setUrl(const QString &url) { m_url = url; }
    [[nodiscard]] double opacity() const { return m_opacity; }

    [[nodiscard]] QSize sizeHint() const override { return kSize; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void fadeTo(double opacity);

    QString m_url;
    double m_opacity = 0.8;
    QVariantAnimation *m_fade;
};

} // namespace qb::chart
