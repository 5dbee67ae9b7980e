#pragma once

#include <chartkit/model/ChartModel.h>

#include <QColor>
#include <QLocale>
#include <QHash>
#include <QImage>
#include <QRegion>
#include <QStaticText>
#include <QTimer>
#include <QWidget>

namespace qb::chart {

/// How the chart looks; everything else keeps the kit's defaults.
struct ChartOptions
{
    QColor background{0xF8, 0xFA, 0xFC};
    QColor text{0x64, 0x74, 0x8b};
    QColor grid{0xe2, 0xe8, 0xf0};
    QColor border{0xe2, 0xe8, 0xf0};
    QColor crosshair{0x94, 0xa3, 0xb8};
    /// The maker's badge in the bottom-left corner, linking to `attributionUrl`.
    bool attribution = true;
    QString attributionUrl;
    /// The badge's tooltip and accessible name, in the application's language.
    QString attributionText = QStringLiteral("Powered by Quorbex Charts");
    /// Month names on the time axis and under the crosshair.
    QLocale dateLocale{QLocale::English, QLocale::UnitedStates};
    /// Where the crosshair's legend (open, high, low, close of the bar under it) starts.
    QPointF legendPosition{8, 8};
};

class AttributionBadge;

/// The chart: panes stacked over a shared time axis, a price axis on the right, a crosshair.
/// Series are drawn into a cached layer; pointer feedback is drawn over it, so moving the
/// mouse never repaints the candles. Wheel zooms, drag pans, a drag on the price axis
/// scales it; by keyboard Left/Right pan a bar (Shift: a screen), + and − zoom, Home shows
/// the oldest bar and End the newest.
class ChartWidget final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPriceAxisWidth = 68;
    /// Live changes are shown at most this often (about one display frame).
    static constexpr int kLiveFrameMs = 16;
    static constexpr int kTimeAxisHeight = 24;

    explicit ChartWidget(QWidget *parent = nullptr);

    [[nodiscard]] ChartModel &model() { return m_model; }
    [[nodiscard]] const ChartOptions &options() const { return m_options; }
    void applyOptions(const ChartOptions &options);
    /// The rectangle of a pane, in widget coordinates.
    [[nodiscard]] QRectF paneRect(int pane) const;
    /// Renders the chart into an image (also what the benchmarks time).
    void render(QPainter &painter);
    /// Brings the kept picture up to date (only what live changes touched, when that is all
    /// that changed) and draws what it repainted; returns that region. A paint event does
    /// the same with the region Qt asks for.
    QRegion renderUpdate(QPainter &painter);

    /// One label of the time axis: "HH:mm", or the date ("d MMM") where the day changes.
    struct TimeLabel
    {
        double x = 0;
        QString text;
        bool isDate = false;
    };
    /// Without text: only where the labels (and their grid lines) go.
    [[nodiscard]] QList<TimeLabel> timeAxisLabels(bool withText = true) const;
    /// A pane's legend as drawn: each named series with its value at the crosshair's bar, or
    /// at the newest bar without a crosshair.
    [[nodiscard]] QStringList paneLegend(int pane) const;
    /// A value tag on the price axis: a price line's or a series' last value.
    struct AxisTag
    {
        QRectF box;
        QColor color;
        QString text;
    };
    /// A pane's tags where they are drawn: stacked in price order, never over each other.
    [[nodiscard]] QList<AxisTag> axisTags(int pane, double dpr = 1) const;

    [[nodiscard]] QSize sizeHint() const override { return {800, 480}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void layoutScales();
    /// Repaints the kept picture where needed; the region repainted.
    QRegion refreshLayer();
    void rememberRows();
    [[nodiscard]] std::pair<double, double> newestRows(int pane, int from) const;
    void blit(QPainter &painter, const QRegion &region);
    /// Where the live changes the model reports are drawn (old and new places alike).
    /// What live changes made stale in the kept picture; `shown` gets what only needs showing
    /// again (moving lines are drawn over the picture).
    [[nodiscard]] QRegion liveRegion(const LiveDamage &damage, QRegion *shown) const;
    /// Over the kept picture: moving lines, legends, the crosshair.
    void paintOverlay(QPainter &painter);
    void paintLiveLines(QPainter &painter);
    static void strokeLine(QPainter &painter, const PriceLineOptions &line, const QRectF &area, double y);
    [[nodiscard]] QRegion lineBand(SeriesId series, const PriceLineOptions &line) const;
    [[nodiscard]] QRectF legendRect() const;
    /// Where a pane's legend (its named series and their values) goes.
    [[nodiscard]] QRectF paneLegendRect(int pane) const;
    void paintLegends(QPainter &painter);
    void paintLayer(QPainter &painter);
    void paintPane(QPainter &painter, int pane);
    /// The scale a pane's axis shows, and its series' decimals.
    [[nodiscard]] const PriceScale &axisScale(int pane, int *precision = nullptr) const;
    /// Decimals of a pane's axis ticks: the series' precision, or finer where the ticks need it.
    [[nodiscard]] int axisDecimals(int pane) const;
    void paintTimeAxis(QPainter &painter);
    void paintCrosshair(QPainter &painter);
    void placeBadge();
    [[nodiscard]] int paneAt(double y) const;
    /// Axis texts repeat from frame to frame: their layout is kept.
    void drawLabel(QPainter &painter, const QRectF &box, Qt::Alignment align, const QString &text);

    /// Turns the live damage gathered since the last call into stale and pending regions;
    /// returns what needs showing again.
    QRegion collectLive();

    ChartModel m_model;
    ChartOptions m_options;
    QTimer m_liveFlush;
    bool m_liveDirty = false;
    QImage m_layer;
    bool m_layerValid = false;
    /// Parts of the kept picture that live changes made stale.
    QRegion m_stale;
    /// What live changes need shown again, repainted or not, since the last paint.
    QRegion m_pending;
    /// Each pane's value tags as last drawn: a live change repaints only those that differ.
    QHash<int, QList<AxisTag>> m_drawnTags;
    /// Each pane's rows the newest bars reached when last drawn.
    QHash<int, std::pair<double, double>> m_drawnRows;
    /// While part of the picture repaints: what lies outside it is not drawn at all.
    QRectF m_clip; // its bounding rectangle
    QRegion m_clipRegion;
    enum class Drag { None, Pan, PriceAxis } m_drag = Drag::None;
    QPointF m_dragFrom;
    int m_dragPane = 0;
    QHash<QString, QStaticText> m_labels;
    AttributionBadge *m_badge = nullptr;
};

} // namespace qb::chart
