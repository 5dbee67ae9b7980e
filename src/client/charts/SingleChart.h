#pragma once

#include "Bar.h"

#include <client/app/Scheduler.h>

#include <chartkit/model/Series.h>
#include <client/records/SymbolRef.h>

#include <QPointer>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QToolButton;

namespace qb {

class AppContext;
class CandleMarketData;
class ChartOrderLines;
class ChartIndicators;
class IndicatorList;
class OneClickTrading;
class SymbolSelectWithPrices;
class TradingLines;
namespace chart {
class ChartWidget;
}

/// One candlestick chart of a symbol and timeframe: a toolbar over the chart, fed from the
/// candle data, older history paged in as the user scrolls back, a countdown to the close of
/// the bar in progress on the current-price line, and the chart events of the window's bus.
class SingleChart final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHistoryTriggerBars = 50;
    static constexpr int kScrollButtonBars = 100;
    /// Narrower than this, the toolbar buttons show their emoji only and "Nueva orden" goes.
    static constexpr int kWideWidth = 720;
    static constexpr int kDescriptionIntervalMs = 1000;
    /// A new series opens on its newest bars, this many pixels each.
    static constexpr double kOpeningBarSpacing = 7;
    /// Bars of room right of the newest, so the bar in progress is not against the axis.
    static constexpr double kOpeningRightOffset = 3;

    SingleChart(AppContext &ctx, int chartId, int symbolId = 1, QString timeframe = QStringLiteral("1m"),
                int totalCharts = 1, QWidget *parent = nullptr);
    ~SingleChart() override;

    [[nodiscard]] int chartId() const { return m_chartId; }
    [[nodiscard]] int symbolId() const { return m_symbolId; }
    [[nodiscard]] const QString &symbolCode() const { return m_code; }
    /// The symbol shown, as the catalogue names it (id, code and digits).
    [[nodiscard]] SymbolRef symbolRef() const;
    [[nodiscard]] const QString &timeframe() const { return m_timeframe; }
    [[nodiscard]] bool hasData() const { return m_hasData; }
    /// "Waiting for candle data...", over the chart until its series has bars.
    [[nodiscard]] QLabel *waitingOverlay() const { return m_waiting; }
    [[nodiscard]] bool isSelected() const { return m_selected; }
    [[nodiscard]] bool showsScrollButton() const;
    [[nodiscard]] QString countdown() const { return m_countdown; }
    [[nodiscard]] chart::ChartWidget *chart() const { return m_chart; }
    [[nodiscard]] CandleMarketData &candles() const { return *m_candles; }
    [[nodiscard]] TradingLines &tradingLines() const { return *m_tradingLines; }
    /// The open positions and pending orders of the chart's symbol, drawn as lines.
    [[nodiscard]] ChartOrderLines &orderLines() const { return *m_orderLines; }
    [[nodiscard]] ChartIndicators &indicators() const { return *m_chartIndicators; }
    /// The open "📊 Indicadores" list, if any.
    [[nodiscard]] IndicatorList *indicatorList() const;
    [[nodiscard]] QToolButton *indicatorsButton() const { return m_indicators; }
    void toggleIndicatorList();
    [[nodiscard]] bool showsAskBid() const { return m_showAskBid; }
    /// The chart area's context-menu choice: Ask/Bid lines on or off.
    void setShowAskBid(bool on);

    void selectSymbol(int symbolId);
    /// Selects this chart and says so on the bus ("chart:selected"), as a click on it does.
    void select();
    /// How many charts its panel shows: only among several is the selected one marked.
    void setTotalCharts(int total);
    [[nodiscard]] QToolButton *oneClickToggle() const { return m_oneClickToggle; }
    /// Where the toolbar is, in the chart's coordinates.
    [[nodiscard]] QRect toolbarGeometry() const;
    /// The one-click bar while "⚡ 1-Click" is on.
    [[nodiscard]] OneClickTrading *oneClick() const;
    /// Inside a trade tab, which has its own symbol chooser and one-click bar: the toolbar
    /// keeps the timeframes and the new-order button.
    void setHosted(bool hosted);
    void selectTimeframe(const QString &timeframe);

Q_SIGNALS:
    /// The user (or the panel) chose another symbol or timeframe; its bars may still be loading.
    void choiceChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolbar();
    [[nodiscard]] QRect chartRect() const;
    void resolveSymbol();
    void setUpSymbol(const QString &oldCode);
    void feed();
    void fitWhenSized();
    void refreshCountdown();
    void onVisibleRangeChanged();
    void refreshOverlays();
    /// Empties the chart (bars, indicators, price line) and waits for the next series.
    void clearSeries();
    void applyTheme();
    void applyPriceFormat();
    enum class ChartEvent { Selected, SymbolChanged, TimeframeChanged };
    void emitChartEvent(ChartEvent event);
    void followSymbolInOneClick();
    void setSelected(bool selected);
    void updateAccessibleText();
    void refreshAskBid();
    void removeAskBid();
    void refreshIndicatorBadge();
    void reapplyIndicatorsLater();

    AppContext &m_ctx;
    const int m_chartId;
    int m_totalCharts;
    int m_symbolId;
    QString m_timeframe;
    QString m_code;
    bool m_hasData = false;
    bool m_candlesSubscribed = false;
    bool m_selected = false;
    bool m_fitPending = false;
    bool m_sized = false; // laid out at least once: only then can the bars be fitted
    quint64 m_setupSerial = 0; // the newest symbol or timeframe choice wins
    qsizetype m_fedCount = 0;
    std::optional<Bar> m_current;
    QString m_countdown = QStringLiteral("--:--");
    // What the current-price line's title was made from.
    QString m_title;
    qint64 m_titleBarTime = 0;
    qint64 m_titleSecond = -1;
    std::optional<qint64> m_titleClose;
    chart::SeriesId m_series = 0;
    chart::PriceLineId m_priceLine = 0;
    chart::PriceLineId m_askLine = 0;
    chart::PriceLineId m_bidLine = 0;
    bool m_showAskBid = false;
    TradingLines *m_tradingLines = nullptr;
    ChartOrderLines *m_orderLines = nullptr;
    ChartIndicators *m_chartIndicators = nullptr;
    QPointer<IndicatorList> m_indicatorList;
    QLabel *m_indicatorBadge = nullptr;
    Scheduler::TimerId m_reapplyTimer = 0;
    Scheduler::TimerId m_countdownTimer = 0;
    Scheduler::TimerId m_describeTimer = 0;
    qint64 m_describedAt = -1'000'000; // when the accessible description last changed

    CandleMarketData *m_candles;
    chart::ChartWidget *m_chart;
    QWidget *m_toolbar = nullptr;
    SymbolSelectWithPrices *m_symbolSelect = nullptr;
    QComboBox *m_timeframeSelect = nullptr;
    QToolButton *m_oneClickToggle = nullptr;
    QToolButton *m_indicators = nullptr;
    QToolButton *m_newOrder = nullptr;
    QPointer<OneClickTrading> m_oneClick;
    QLabel *m_offline;
    QLabel *m_waiting;
    QToolButton *m_scrollButton;
};

} // namespace qb
