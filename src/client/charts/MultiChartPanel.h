#pragma once

#include "DynamicLayout.h"

#include <client/app/Scheduler.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

class QFrame;
class QPushButton;

namespace qb {

struct PositionShowOnChart;

class AppContext;
class OrderTicket;
class SingleChart;

/// What a chart position starts with.
struct ChartSlot
{
    int symbolId = 1;
    QString timeframe = QStringLiteral("1m");
    /// The indicators turned on, with their settings (`ChartIndicators::savedState`).
    QJsonArray indicators;

    friend bool operator==(const ChartSlot &, const ChartSlot &) = default;
};

/// The trade panel: one to four charts in the arrangement the user picks, the order ticket beside
/// them on request, and a position from the positions panel brought onto its first chart.
/// Its arrangement, dividers and each chart's symbol, timeframe and indicators are its tab's
/// state, so a layout brings the charts back as they were.
class MultiChartPanel final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxCharts = 4;
    static constexpr int kSameSymbolLinesDelayMs = 100;
    static constexpr int kOtherSymbolLinesDelayMs = 800;
    static constexpr int kDividerReportDelayMs = 300;

    [[nodiscard]] static QList<ChartSlot> defaultSlots();

    explicit MultiChartPanel(AppContext &ctx, const QString &initialLayout = QStringLiteral("single"),
                             const QList<ChartSlot> &initialCharts = defaultSlots(), QWidget *parent = nullptr);
    ~MultiChartPanel() override;
    /// A panel as a tab's stored state describes it; what cannot be read takes the defaults.
    [[nodiscard]] static MultiChartPanel *fromState(AppContext &ctx, const QJsonObject &state, QWidget *parent = nullptr);
    /// What `fromState` reads back: {"layout", "charts": [{"symbolId", "timeframe", "indicators"}], "dividers"}.
    [[nodiscard]] QJsonObject state() const;

    [[nodiscard]] const QString &layoutId() const { return m_layoutId; }
    [[nodiscard]] int chartCount() const;
    [[nodiscard]] const QList<ChartSlot> &slots() const { return m_slots; }
    /// The chart at a position of the arrangement; none past the chart count.
    [[nodiscard]] SingleChart *chart(int position) const;
    /// The bus id of the chart at a position: each open panel's charts have their own.
    [[nodiscard]] int chartIdOf(int position) const { return m_firstChartId + position; }
    [[nodiscard]] DynamicLayout *arrangement() const { return m_layout; }
    [[nodiscard]] QPushButton *layoutButton(const QString &id) const;
    [[nodiscard]] QFrame *layoutPicker() const { return m_picker; }

    void setLayout(const QString &id);
    [[nodiscard]] bool isTicketOpen() const { return m_ticketOpen; }
    void setTicketOpen(bool open);
    /// The order ticket, made the first time it opens.
    [[nodiscard]] OrderTicket *ticket() const { return m_ticket; }
    /// Brings a position ("position:show-on-chart" payload) onto the first chart.
    void showPosition(const PositionShowOnChart &event);
    /// Makes the panel's selected chart the symbol lists' target.
    void activate();

Q_SIGNALS:
    /// The arrangement, a divider, or a chart's symbol, timeframe or indicators changed.
    void stateChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *chartFor(int position);
    /// The slot of a position takes its chart's symbol and timeframe.
    void followChart(int position);
    void placeOverlays();
    void refreshButtons();
    [[nodiscard]] bool ownsChart(int chartId) const { return chartId >= m_firstChartId && chartId < m_firstChartId + kMaxCharts; }

    AppContext &m_ctx;
    const int m_firstChartId;
    QString m_layoutId;
    QList<ChartSlot> m_slots;
    Scheduler::TimerId m_dividerReport = 0;
    QList<QList<double>> m_pendingShares; // restored dividers, applied once the panel has its size
    QMap<int, SingleChart *> m_charts; // by position
    int m_selected = 0; // position of the chart in use
    bool m_ticketOpen = false;
    DynamicLayout *m_layout;
    QFrame *m_picker;
    bool m_placeQueued = false;
    QMap<QString, QPushButton *> m_buttons;
    OrderTicket *m_ticket = nullptr;
};

} // namespace qb
