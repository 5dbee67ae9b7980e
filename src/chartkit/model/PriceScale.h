#pragma once

#include "Units.h"

namespace qb::chart {

/// The vertical axis of a pane: the price range it shows and the margins kept free above
/// and below it. Automatic scaling fits the range to what is visible.
class PriceScale final
{
public:
    struct Margins
    {
        double top = 0.2; // share of the height kept free above the highest price
        double bottom = 0.1;
    };

    [[nodiscard]] double height() const { return m_height; }
    void setHeight(double height);
    [[nodiscard]] const Margins &margins() const { return m_margins; }
    void setMargins(Margins margins);
    [[nodiscard]] bool autoScale() const { return m_autoScale; }
    void setAutoScale(bool on) { m_autoScale = on; }
    /// The line between the pane and its price axis.
    [[nodiscard]] bool borderVisible() const { return m_border; }
    void setBorderVisible(bool on) { m_border = on; }

    [[nodiscard]] double minimum() const { return m_min; }
    [[nodiscard]] double maximum() const { return m_max; }
    /// The range the visible data spans; a single price gets a small band around it.
    void setRange(double minimum, double maximum);
    /// Scales the range around its middle (a drag on the axis); turns automatic scaling off.
    void scaleBy(double factor);

    [[nodiscard]] Coordinate priceToY(Price price) const;
    [[nodiscard]] Price yToPrice(Coordinate y) const;

private:
    [[nodiscard]] double innerTop() const { return m_height * m_margins.top; }
    [[nodiscard]] double innerHeight() const;

    double m_height = 0;
    Margins m_margins;
    bool m_autoScale = true;
    bool m_border = true;
    double m_min = 0;
    double m_max = 1;
};

} // namespace qb::chart
