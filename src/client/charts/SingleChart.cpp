/*
 * A widget that shows one candlestick chart for a symbol id and timeframe, with a toolbar,
 * overlays for the offline and loading states, and lines for the current price, ask/bid, positions
 * and orders. The id is turned into a code through the symbols store, and both resolveSymbol and
 * selectTimeframe lead into setUpSymbol. setUpSymbol empties the series and then, in a coroutine,
 * loads a snapshot, subscribes to candles and ticks, and feeds the bars. A serial number lets only
 * the newest setup finish, so quick changes of symbol or timeframe cannot cross. feed points the
 * series at the cached bars, fits the view once the widget has a size, and refreshes the countdown
 * price line, which a one-second timer also ticks. Chart events go out and come in over the
 * context's bus, matched by chart id.
 */
#include "SingleChart.h"

#include "CandleMarketData.h"
#include "ChartFormat.h"
#include "ChartIndicators.h"
#include "IndicatorList.h"
#include "Timeframe.h"
#include "ChartOrderLines.h"
#include "TradingLines.h"

#include <chartkit/views/ChartWidget.h>
#include <client/app/AppContext.h>
#include <client/app/Tasks.h>
#include <client/app/ThemeStore.h>
#include <client/realtime/QuoteStore.h>
#include <client/realtime/SymbolsStore.h>
#include <client/realtime/WsConnection.h>
#include <client/records/AccountScope.h>
#include <client/records/TradingEvents.h>
#include <client/trading/OneClickTrading.h>
#include <client/trading/SymbolSelectWithPrices.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

// The category under which the qCInfo and qCWarning messages below are logged.
Q_LOGGING_CATEGORY(lcChart, "qb.chart")

namespace qb {

// An unknown timeframe falls back to "1m", so a stored "7q" opens as "1m". The body wires the
// stores, the bus and the timers. It then calls applyTheme, resolveSymbol and refreshOverlays,
// which start loading the first symbol.
SingleChart::SingleChart(AppContext &ctx, int chartId, int symbolId, QString timeframe, int totalCharts, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_chartId(chartId)
    , m_totalCharts(totalCharts)
    , m_symbolId(symbolId)
    , m_timeframe(findTimeframe(timeframe) ? std::move(timeframe) : QStringLiteral("1m"))
    , m_candles(new CandleMarketData(ctx, MarketDataOptions{false}))
    , m_chart(new chart::ChartWidget(this))
    , m_offline(new QLabel(tr("🔌\nNot connected to market data"), this))
    , m_waiting(new QLabel(this))
    , m_scrollButton(new QToolButton(this))
{
    setObjectName(QStringLiteral("SingleChart"));
    // Among several charts a frame shows which one the ticket and the symbol lists act on.
    setAttribute(Qt::WA_StyledBackground);
    // The "multi" property lets the style sheet draw the selection frame only when the panel has
    // more than one chart.
    setProperty("multi", m_totalCharts > 1);
    // Parenting the candle data to this widget ties its lifetime to the chart's.
    m_candles->setParent(this);
    m_chart->model().setTimeUnitsPerSecond(1000); // the client's bars carry epoch milliseconds
    // The single candlestick series sits on price scale 0. Its precision of 2 is only a start:
    // applyPriceFormat replaces it once the symbol's digits are known.
    m_series = m_chart->model().addSeries(chart::SeriesKind::Candlestick, 0, candleSeriesOptions(2));
    // The filter lets eventFilter see presses on the chart so that a press can select this chart.
    m_chart->installEventFilter(this);
    // Both line helpers get the symbol through this lambda. They therefore see an empty SymbolRef
    // while no code is resolved, and they follow symbol changes without being told.
    const auto shown = [this] { return m_code.isEmpty() ? SymbolRef{} : symbolRef(); };
    m_tradingLines = new TradingLines(ctx, m_chart, m_series, shown);
    // The order lines are built on the trading lines, so they are created after them. The
    // destructor deletes them explicitly.
    m_orderLines = new ChartOrderLines(ctx, m_chart, m_series, m_tradingLines, shown);
    // The indicators share the chart's model and series. feed and clearSeries set or drop their
    // bar source.
    m_chartIndicators = new ChartIndicators(m_chart->model(), m_series, this);
    m_chart->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is built again on each request and deleted on close, so its Ask/Bid label and the
    // check mark show the current state.
    connect(m_chart, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        auto *menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(m_showAskBid ? tr("🚫 Ocultar Ask/Bid") : tr("👁 Mostrar Ask/Bid"), this,
                        [this] { setShowAskBid(!m_showAskBid); });
        QAction *book = menu->addAction(tr("Show orders and positions"), this,
                                        [this](bool on) { m_orderLines->setShown(on); });
        book->setCheckable(true);
        book->setChecked(m_orderLines->isShown());
        menu->popup(m_chart->mapToGlobal(at));
    });
    // Every published quote calls refreshAskBid, which returns early while the lines are off,
    // there is no data, or no code is set.
    connect(&ctx.store<QuoteStore>(), &QuoteStore::quotePublished, this, [this] { refreshAskBid(); });
    // Both overlays are centred and muted, and they let mouse events through to the chart. They
    // fill their background so the chart under them does not show.
    for (QLabel *overlay : {m_offline, m_waiting}) {
        overlay->setAlignment(Qt::AlignCenter);
        overlay->setProperty("role", "muted");
        overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
        overlay->setAutoFillBackground(true);
    }
    m_scrollButton->setText(QStringLiteral("»"));
    m_scrollButton->setToolTip(tr("Ir a las últimas velas"));
    m_scrollButton->setAccessibleName(tr("Ir a las últimas velas"));
    m_scrollButton->setFixedSize(32, 32);
    m_scrollButton->hide();
    // The time scale is moved and then viewChanged reports it, the same pairing used in
    // fitWhenSized and clearSeries.
    connect(m_scrollButton, &QToolButton::clicked, this, [this] {
        m_chart->model().timeScale().scrollToNewest();
        m_chart->model().viewChanged();
    });
    // The toolbar is built only after m_chartIndicators exists, because buildToolbar connects to
    // its indicatorsChanged signal.
    buildToolbar();

    // The cache reports changes per key, and only the entry for this chart's code and timeframe
    // calls feed. While "5m" is shown, a change to the "1m" entry of the same symbol is ignored.
    connect(m_candles, &CandleMarketData::entryChanged, this, [this](const QString &key) {
        if (!m_code.isEmpty() && key == CandleMarketData::cacheKey(m_code, m_timeframe))
            feed();
    });
    // Scrolling the view can page in older history and show or hide the scroll button.
    connect(&m_chart->model(), &chart::ChartModel::visibleLogicalRangeChanged, this, [this] { onVisibleRangeChanged(); });
    connect(&ctx.store<ThemeStore>(), &Store::changed, this, [this](const QString &) { applyTheme(); });
    // Changes of connection state show or hide the offline overlay and the waiting overlay.
    connect(&WsConnection::use(ctx), &WsConnection::stateChanged, this, [this] { refreshOverlays(); });
    // A new catalogue may map the id to another code, which resolveSymbol handles. If the code
    // stays the same, resolveSymbol returns early, so the digits are applied again here.
    connect(&ctx.store<SymbolsStore>(), &SymbolsStore::symbolsChanged, this, [this] {
        const QString before = m_code;
        resolveSymbol();
        if (!m_code.isEmpty() && m_code == before)
            applyPriceFormat(); // the same code in a new catalogue may have other digits
    });
    connect(&ctx.store<SymbolsStore>(), &SymbolsStore::digitsChanged, this, [this](const QString &code) {
        if (code == m_code)
            applyPriceFormat();
    });
    EventBus &bus = ctx.bus();
    // Selecting another chart deselects this one. The chart that was selected marked itself in
    // select() before publishing.
    bus.subscribe<ChartSelected>(this, [this](const ChartSelected &e) {
        if (e.chartId != m_chartId)
            setSelected(false);
    });
    // Requests to change this chart's symbol come in here. Ids of 0 or less and the current id are
    // ignored, as selectSymbol also ignores them.
    bus.subscribe<ChartSymbolChanged>(this, [this](const ChartSymbolChanged &e) {
        if (e.chartId == m_chartId && e.symbol.id > 0 && e.symbol.id != m_symbolId)
            selectSymbol(e.symbol.id);
    });
    // Position lines are drawn only for this chart id and only when the event's account is the
    // current one.
    bus.subscribe<ChartShowPositionLines>(this, [this](const ChartShowPositionLines &e) {
        if (e.chartId != m_chartId)
            return;
        if (!AccountScope::use(m_ctx).isCurrent(e.account)) {
            qCWarning(lcChart).noquote() << "⚠️ Position lines of another account not drawn:" << e.account.text();
            return;
        }
        m_tradingLines->showPositionLines(e.position, e.account);
    });
    // SL/TP updates and closes are passed on for every position, whatever the chart id or symbol.
    bus.subscribe<PositionSlTpUpdated>(this, [this](const PositionSlTpUpdated &e) {
        m_tradingLines->applyLevels(e.positionId, e.stopLoss, e.takeProfit);
    });
    bus.subscribe<PositionClosed>(this, [this](const PositionClosed &e) { m_tradingLines->handlePositionClosed(e.positionId); });
    // A repeating one-second timer keeps the countdown on the price line moving between feeds.
    m_countdownTimer = ctx.scheduler().repeating(1000, this, [this] { refreshCountdown(); });

    // The theme comes first so the overlays get the chart's background. The symbol is resolved
    // next, which starts loading, and then the overlays are set for the starting state.
    applyTheme();
    resolveSymbol();
    refreshOverlays();
}

SingleChart::~SingleChart()
{
    // All three scheduler timers are cancelled so that none of them fires for a chart that is
    // being destroyed.
    m_ctx.scheduler().cancel(m_countdownTimer);
    m_ctx.scheduler().cancel(m_reapplyTimer);
    m_ctx.scheduler().cancel(m_describeTimer);
    // Position lines are cleared while the chart model still exists.
    m_tradingLines->clearPositionLines();
    delete m_orderLines; // its lines leave while the chart's model is still there
    m_orderLines = nullptr;
    // Only a live subscription is undone. A setup that is still waiting for its snapshot has not
    // subscribed yet.
    if (m_candlesSubscribed && !m_code.isEmpty())
        m_candles->unsubscribeCandles(m_code, m_timeframe);
}

// Builds the symbol chooser, the timeframe combo, the indicators button with its badge, and the
// new-order and 1-click buttons in one row. resizeEvent places the row at (8, 8).
void SingleChart::buildToolbar()
{
    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("ChartToolbar"));
    m_toolbar->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(m_toolbar);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(6);
    m_symbolSelect = new SymbolSelectWithPrices(m_ctx, m_toolbar);
    m_symbolSelect->setPlaceholder(tr("Select Symbol"));
    m_symbolSelect->setSelectedId(m_symbolId);
    connect(m_symbolSelect, &SymbolSelectWithPrices::symbolChosen, this, &SingleChart::selectSymbol);
    m_timeframeSelect = new QComboBox(m_toolbar);
    m_timeframeSelect->setAccessibleName(tr("Timeframe"));
    // Each item shows the timeframe's label and carries its id as data, which findData and
    // selectTimeframe use.
    for (const Timeframe &t : kTimeframes)
        m_timeframeSelect->addItem(QString(t.label), QString(t.id));
    // This runs before the currentIndexChanged connection below, so setting the starting index
    // does not call selectTimeframe.
    m_timeframeSelect->setCurrentIndex(m_timeframeSelect->findData(m_timeframe));
    connect(m_timeframeSelect, &QComboBox::currentIndexChanged, this,
            [this](int index) { selectTimeframe(m_timeframeSelect->itemData(index).toString()); });
    m_indicators = new QToolButton(m_toolbar);
    m_indicators->setText(tr("📊 Indicadores"));
    m_indicators->setToolTip(tr("Indicadores Técnicos"));
    m_indicators->setAccessibleName(tr("Indicadores"));
    connect(m_indicators, &QToolButton::clicked, this, &SingleChart::toggleIndicatorList);
    // The badge is a child of the indicators button, and refreshIndicatorBadge keeps it at the
    // button's top-right corner.
    m_indicatorBadge = new QLabel(m_indicators);
    m_indicatorBadge->setObjectName(QStringLiteral("IndicatorBadge"));
    m_indicatorBadge->setAlignment(Qt::AlignCenter);
    m_indicatorBadge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_indicatorBadge->setStyleSheet(QStringLiteral("QLabel#IndicatorBadge { background: #3b82f6; color: white; border-radius: 7px;"
                                                   " font-size: 9px; font-weight: 600; padding: 0px 3px; }"));
    m_indicatorBadge->hide();
    connect(m_chartIndicators, &ChartIndicators::indicatorsChanged, this, &SingleChart::refreshIndicatorBadge);
    auto *newOrder = new QToolButton(m_toolbar);
    m_newOrder = newOrder;
    newOrder->setText(tr("📈 Nueva orden"));
    newOrder->setToolTip(tr("Abrir Operación"));
    newOrder->setAccessibleName(tr("Nueva orden"));
    // Publishes a TradeOpenForm with this chart's id and the symbol as symbolRef resolves it.
    connect(newOrder, &QToolButton::clicked, this, [this] {
        m_ctx.bus().publish(TradeOpenForm{m_chartId, symbolRef()});
    });
    m_oneClickToggle = new QToolButton(m_toolbar);
    m_oneClickToggle->setText(tr("⚡ 1-Click"));
    m_oneClickToggle->setToolTip(tr("Operación a 1 Click"));
    m_oneClickToggle->setAccessibleName(tr("1-Click"));
    m_oneClickToggle->setCheckable(true);
    // On toggled: a screen reader's toggle action never clicks.
    connect(m_oneClickToggle, &QToolButton::toggled, this, [this](bool on) {
        // A bar is created only when the toggle turns on and none exists. Turning it off schedules
        // deletion, and because m_oneClick is a QPointer it reads null once the bar is gone.
        if (on && !m_oneClick) {
            m_oneClick = new OneClickTrading(m_ctx, this);
            followSymbolInOneClick();
            // The bar is placed 6 pixels below the toolbar's bottom edge, at its left inset of 8.
            m_oneClick->move(8, m_toolbar->geometry().bottom() + 6);
            m_oneClick->adjustSize();
            m_oneClick->show();
            qCInfo(lcChart).noquote() << "✅ 1-Click Trading ACTIVADO para" << m_code;
        } else if (!on && m_oneClick) {
            m_oneClick->deleteLater();
            qCInfo(lcChart).noquote() << "❌ 1-Click Trading DESACTIVADO";
        }
        // The "variant" property styles the toggle as "success" while it is on, and an empty
        // QVariant clears it.
        m_oneClickToggle->setProperty("variant", on ? "success" : QVariant());
    });
    row->addWidget(m_symbolSelect);
    row->addWidget(m_timeframeSelect);
    row->addWidget(m_indicators);
    row->addWidget(newOrder);
    row->addWidget(m_oneClickToggle);
    m_toolbar->adjustSize();
}

// Hosted charts hide the symbol chooser and the 1-click toggle. Unchecking the toggle removes any
// open bar through its toggled handler.
void SingleChart::setHosted(bool hosted)
{
    m_symbolSelect->setVisible(!hosted);
    m_oneClickToggle->setVisible(!hosted);
    if (hosted)
        m_oneClickToggle->setChecked(false);
    m_toolbar->adjustSize();
}

void SingleChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_chart->setGeometry(chartRect());
    // A pending fit can run only once the widget has a non-zero size. fitWhenSized below checks
    // this flag.
    m_sized = width() > 0 && height() > 0;
    // Below kWideWidth, for example at 600 px, the buttons show only their emoji and the new-order
    // button is hidden.
    const bool wide = width() >= kWideWidth;
    m_indicators->setText(wide ? tr("📊 Indicadores") : QStringLiteral("📊"));
    m_oneClickToggle->setText(wide ? tr("⚡ 1-Click") : QStringLiteral("⚡"));
    m_newOrder->setVisible(wide);
    m_toolbar->adjustSize();
    // The badge is placed again because the indicators button's width changed with its text.
    refreshIndicatorBadge();
    fitWhenSized();
    // The overlays cover the whole widget, frame included, not just chartRect.
    m_offline->setGeometry(rect());
    m_waiting->setGeometry(rect());
    m_toolbar->move(8, 8);
    m_toolbar->raise();
    // The button sits 80 px from the right edge and 32 px from the bottom, plus its own 32 px
    // size. In an 800×600 chart its top-left corner is at (688, 536).
    m_scrollButton->move(width() - 80 - m_scrollButton->width(), height() - 32 - m_scrollButton->height());
    m_scrollButton->raise();
    if (m_oneClick)
        m_oneClick->raise();
}

bool SingleChart::eventFilter(QObject *watched, QEvent *event)
{
    // A press anywhere on the chart selects it; the toolbar's own buttons do not.
    if (watched == m_chart && event->type() == QEvent::MouseButtonPress)
        select();
    // The event is not consumed: the base filter returns false, so the chart still receives the
    // press.
    return QWidget::eventFilter(watched, event);
}

void SingleChart::select()
{
    // The chart marks itself first. Other charts unmark themselves when they receive the
    // ChartSelected published next.
    setSelected(true);
    emitChartEvent(ChartEvent::Selected);
}

void SingleChart::setTotalCharts(int total)
{
    m_totalCharts = total;
    // "selected" is worked out again because the frame depends on the count. Unpolish and polish
    // make the style sheet read the changed dynamic properties.
    setProperty("multi", m_totalCharts > 1);
    setProperty("selected", m_selected && m_totalCharts > 1);
    style()->unpolish(this);
    style()->polish(this);
    m_chart->setGeometry(chartRect());
}

QRect SingleChart::chartRect() const
{
    // Among several charts the chart is inset 2 px on each side to leave room for the frame. A
    // 400×300 widget gives a 396×296 chart at (2, 2).
    return m_totalCharts > 1 ? rect().adjusted(2, 2, -2, -2) : rect();
}

QRect SingleChart::toolbarGeometry() const
{
    return m_toolbar->geometry();
}

OneClickTrading *SingleChart::oneClick() const
{
    return m_oneClick.data();
}

void SingleChart::setSelected(bool selected)
{
    // Returning early on no change avoids repolishing the style on every press.
    if (selected == m_selected)
        return;
    m_selected = selected;
    setProperty("selected", selected && m_totalCharts > 1);
    style()->unpolish(this);
    style()->polish(this);
}

void SingleChart::emitChartEvent(ChartEvent event)
{
    // Each event carries the chart id, the symbol ref and the timeframe as they are at the moment
    // of publishing.
    const ChartState state{m_chartId, symbolRef(), m_timeframe};
    switch (event) {
    case ChartEvent::Selected: m_ctx.bus().publish(ChartSelected{state}); break;
    case ChartEvent::SymbolChanged: m_ctx.bus().publish(ChartSymbolChanged{state}); break;
    case ChartEvent::TimeframeChanged: m_ctx.bus().publish(ChartTimeframeChanged{state}); break;
    }
}

SymbolRef SingleChart::symbolRef() const
{
    // The catalogue entry is used only while its code matches m_code. After a catalogue change,
    // and before resolveSymbol runs, the id may name another code. Otherwise the ref carries
    // kUnknownDigits.
    if (const TradeableSymbol *symbol = m_ctx.store<SymbolsStore>().findById(m_symbolId); symbol && symbol->code == m_code)
        return symbol->ref();
    return {m_symbolId, m_code, SymbolRef::kUnknownDigits};
}

void SingleChart::followSymbolInOneClick()
{
    // The bar trades what the chart shows, whenever the chart's symbol changes.
    if (!m_oneClick)
        return;
    const TradeableSymbol *symbol = m_ctx.store<SymbolsStore>().findById(m_symbolId);
    // The display name falls back to the code when the catalogue has no entry for the id.
    m_oneClick->setSymbol(m_code.isEmpty() ? SymbolRef{} : symbolRef(), symbol ? symbol->name : m_code);
}

void SingleChart::selectSymbol(int symbolId)
{
    if (symbolId == m_symbolId || symbolId <= 0)
        return;
    qCInfo(lcChart).noquote() << QStringLiteral("📊 Chart #%1: Symbol ID changed from %2 to %3").arg(m_chartId).arg(m_symbolId).arg(symbolId);
    m_symbolId = symbolId;
    m_symbolSelect->setSelectedId(symbolId);
    resolveSymbol();
    // choiceChanged is emitted even when the new id resolves to the same code or to no code.
    Q_EMIT choiceChanged();
}

void SingleChart::resolveSymbol()
{
    const TradeableSymbol *symbol = m_ctx.store<SymbolsStore>().findById(m_symbolId);
    const QString code = symbol ? symbol->code : QString();
    // The same code under a different id changes nothing on the chart.
    if (code == m_code)
        return;
    const QString old = m_code;
    m_code = code;
    // A position's lines belong to the symbol they were drawn on.
    m_tradingLines->clearPositionLines();
    followSymbolInOneClick();
    // With no code the chart is emptied and left waiting. The old candle subscription stays as it
    // is.
    if (m_code.isEmpty()) {
        clearSeries();
        refreshOverlays();
        return;
    }
    if (!old.isEmpty()) // a change is announced at once; a first symbol once it is set up
        emitChartEvent(ChartEvent::SymbolChanged);
    // The coroutine in setUpSymbol announces SymbolChanged after setup, so a replaced symbol is
    // announced both now and then, and a first symbol only then.
    setUpSymbol(old);
}

void SingleChart::setUpSymbol(const QString &oldCode)
{
    // The old code's candles are unsubscribed with the current timeframe. From selectTimeframe,
    // m_candlesSubscribed is already false, so this step is skipped there.
    if (!oldCode.isEmpty() && m_candlesSubscribed)
        m_candles->unsubscribeCandles(oldCode, m_timeframe);
    m_candlesSubscribed = false;
    // Another symbol or timeframe: the previous bars never stay on screen under the new name.
    clearSeries();
    m_candles->clearCandles(m_code, m_timeframe);
    removeAskBid();
    applyPriceFormat();
    updateAccessibleText();
    refreshOverlays();
    // Each setup takes a new serial. If A gets 5 and B gets 6 before A's snapshot arrives, A's
    // coroutine sees 5 ≠ 6 and stops.
    const quint64 serial = ++m_setupSerial;
    // The coroutine gets a QPointer and copies of the code and timeframe, so it works with this
    // setup's values and not with later ones.
    const QPointer<SingleChart> self(this);
    const QString code = m_code;
    const QString timeframe = m_timeframe;
    // A setup whose old code equals the current one is a timeframe change.
    const bool timeframeChange = oldCode == m_code;
    spawn([](QPointer<SingleChart> view, quint64 setup, QString symbol, QString tf, bool tfChange) -> QCoro::Task<> {
        if (!view->m_candles->hasSnapshot(symbol, tf)) {
            auto loading = view->m_candles->loadSnapshot(symbol, tf, CandleMarketData::kPageSize);
            co_await std::move(loading);
        }
        // A newer symbol or timeframe choice took over while this one waited.
        if (!view || setup != view->m_setupSerial)
            co_return;
        // Ticks are subscribed only for a new symbol. A timeframe change keeps the symbol's
        // existing tick subscription.
        if (!tfChange)
            view->m_ctx.store<QuoteStore>().subscribeTicks({symbol}, view.data());
        view->m_candles->subscribeCandles(symbol, tf);
        view->m_candlesSubscribed = true;
        view->feed();
        view->reapplyIndicatorsLater();
        view->refreshCountdown();
        view->emitChartEvent(tfChange ? ChartEvent::TimeframeChanged : ChartEvent::SymbolChanged);
    }(self, serial, code, timeframe, timeframeChange));
}

void SingleChart::selectTimeframe(const QString &timeframe)
{
    if (timeframe == m_timeframe || !findTimeframe(timeframe))
        return;
    const QString old = m_timeframe;
    // The old timeframe is unsubscribed here because setUpSymbol unsubscribes with m_timeframe,
    // which will already be the new value.
    if (m_candlesSubscribed && !m_code.isEmpty())
        m_candles->unsubscribeCandles(m_code, old);
    m_candlesSubscribed = false;
    m_timeframe = timeframe;
    // Moving the combo fires currentIndexChanged, but selectTimeframe then returns at once because
    // the timeframe already matches.
    m_timeframeSelect->setCurrentIndex(m_timeframeSelect->findData(timeframe));
    if (!m_code.isEmpty())
        setUpSymbol(m_code); // same code: a timeframe change
    Q_EMIT choiceChanged();
}

void SingleChart::feed()
{
    if (m_code.isEmpty())
        return;
    const CandleEntry *entry = m_candles->entry(m_code, m_timeframe);
    if (!entry)
        return;
    // The source is compared by pointer, so the bars are set again only when the entry holds
    // another bar list.
    chart::ChartModel &model = m_chart->model();
    // The chart and its indicators read the entry's bars in place and follow their changes.
    if (model.series(m_series)->source != entry->bars) {
        model.setBarSource(m_series, entry->bars);
        m_chartIndicators->setSource(entry->bars);
    }
    // If the count goes from 500 to 501, auto-scaling turns back on. A tick that only updates the
    // last bar keeps the same count and leaves the user's price scaling alone.
    const qsizetype size = entry->bars->size();
    // A list that grew (a new bar or an older page) turns automatic price scaling on again.
    if (size > m_fedCount)
        model.priceScale(0).setAutoScale(true);
    m_fedCount = size;
    m_current = entry->currentCandle();
    // This is the first feed with bars since a clearSeries. It fits the view, hides the waiting
    // overlay and draws the orders.
    if (size > 0 && !m_hasData) {
        m_hasData = true; // first, so the fit below already pages in older history when needed
        m_fitPending = true;
        fitWhenSized();
        refreshOverlays();
        m_orderLines->refresh();
    }
    refreshCountdown();
    updateAccessibleText();
}

void SingleChart::fitWhenSized()
{
    // Fitting needs the chart's width: a view not laid out yet fits when it gets its size.
    if (!m_fitPending || !m_sized || m_chart->width() <= chart::ChartWidget::kPriceAxisWidth)
        return;
    m_fitPending = false;
    chart::ChartModel &model = m_chart->model();
    // The time scale's width is the chart's width minus the price axis.
    model.timeScale().setWidth(m_chart->width() - chart::ChartWidget::kPriceAxisWidth);
    // The newest bars at a width a trader can read; older ones are a scroll away.
    model.timeScale().setBarSpacing(kOpeningBarSpacing);
    model.timeScale().scrollToNewest();
    model.timeScale().setRightOffset(kOpeningRightOffset);
    model.viewChanged();
}

void SingleChart::refreshCountdown()
{
    // Texts are made only when what they show changes: a close to the title's three decimals
    // or a second of the countdown. A busy feed calls this for every push.
    const qint64 now = m_ctx.scheduler().now();
    // Whole seconds into the bar: the countdown's text changes exactly when this does.
    const qint64 second = m_current ? (now - m_current->time) / 1000 : now / 1000;
    // A new bar, a new second, or no bar at all rebuilds the countdown. Resetting m_titleClose
    // forces the title to be rebuilt with it.
    if (!m_current || m_current->time != m_titleBarTime || second != m_titleSecond) {
        m_countdown = countdownText(m_current, m_timeframe, now);
        m_titleBarTime = m_current ? m_current->time : 0;
        m_titleSecond = second;
        m_titleClose.reset();
    }
    // Without a bar or data, the existing price line stays where it is.
    if (!m_current || !m_hasData)
        return; // the line keeps its last title
    const int digits = symbolRef().priceDigits();
    // The close is scaled to whole units of the last digit. With 5 digits, 1.083714 gives 108371,
    // and a move to 1.083712 gives the same value, so the title is kept.
    const qint64 shown = std::llround(m_current->close * std::pow(10.0, digits));
    if (m_titleClose != shown || m_title.isEmpty()) {
        m_title = priceLineTitle(m_current->close, digits, m_countdown);
        m_titleClose = shown;
    }
    chart::ChartModel &model = m_chart->model();
    // A dashed blue line at the close, carrying the price-and-countdown title.
    const chart::PriceLineOptions line{m_current->close, QColor("#3b82f6"), 1, chart::LineStyle::Dashed, true, m_title, true};
    // Moved in place, so a tick repaints only the line's old and new places.
    if (m_priceLine)
        model.applyPriceLine(m_priceLine, line);
    else
        m_priceLine = model.createPriceLine(m_series, line);
}

void SingleChart::onVisibleRangeChanged()
{
    if (!m_hasData)
        return;
    const chart::TimeScale &time = m_chart->model().timeScale();
    const chart::LogicalRange range = time.visibleLogicalRange();
    // Fewer than kHistoryTriggerBars bars left of the view starts one older page, unless a page is
    // already loading or no older history remains.
    if (time.barsBefore(range) < kHistoryTriggerBars && !m_code.isEmpty() &&
        !m_candles->isLoadingHistoryData(m_code, m_timeframe) && m_candles->hasMoreHistory(m_code, m_timeframe))
        spawn(m_candles->loadMoreHistory(m_code, m_timeframe, CandleMarketData::kPageSize));
    // The scroll button shows once more than kScrollButtonBars bars lie right of the view.
    m_scrollButton->setVisible(time.barsAfter(range) > kScrollButtonBars);
}

bool SingleChart::showsScrollButton() const
{
    return !m_scrollButton->isHidden();
}

void SingleChart::clearSeries()
{
    m_hasData = false;
    // Zeroing the count makes the next feed turn auto-scaling on and treat its bars as first data.
    m_fedCount = 0;
    m_current.reset();
    chart::ChartModel &model = m_chart->model();
    if (m_priceLine) {
        model.removePriceLine(m_priceLine);
        // A line id of 0 means no line, for this line and for the ask and bid lines.
        m_priceLine = 0;
    }
    model.setBarSource(m_series, nullptr);
    m_chartIndicators->setSource(nullptr);
    m_orderLines->refresh(); // another symbol's orders go with its bars
    // The new series opens on its newest bars, wherever the previous one was scrolled to.
    model.timeScale().scrollToNewest();
    model.viewChanged();
}

void SingleChart::refreshOverlays()
{
    const bool connected = WsConnection::use(m_ctx).isConnected();
    // The offline overlay shows only while disconnected and the waiting overlay only while
    // connected, so the two never show at once.
    m_offline->setVisible(!connected);
    const TradeableSymbol *symbol = m_ctx.store<SymbolsStore>().findById(m_symbolId);
    const QString name = symbol && !symbol->name.isEmpty() ? symbol->name : m_code;
    // The chart number shown starts at 1, so chart id 0 reads "Chart #1".
    m_waiting->setText(tr("📈\n%1 • %2\nChart #%3\nWaiting for candle data...").arg(name, m_timeframe).arg(m_chartId + 1));
    m_waiting->setVisible(connected && !m_hasData);
    // The toolbar is raised above the overlays that were just shown.
    m_toolbar->raise();
}

void SingleChart::applyTheme()
{
    const bool dark = m_ctx.store<ThemeStore>().isDarkMode();
    chart::ChartOptions options = chartAppearance(dark);
    // The attribution URL is kept from the current options, since chartAppearance builds its
    // options afresh.
    options.attributionUrl = m_chart->options().attributionUrl;
    options.legendPosition = QPointF(12, 48); // under the toolbar
    m_chart->applyOptions(options);
    // The overlays cover the chart: they take its background, not the window's grey. A palette
    // would be reset when the theme's style sheet polishes the window again.
    const QString background = QStringLiteral("background: %1;").arg(options.background.name());
    for (QLabel *overlay : {m_offline, m_waiting})
        overlay->setStyleSheet(background);
}

void SingleChart::applyPriceFormat()
{
    // The symbol's digits: 1.08371 for EURUSD, 157.311 for USDJPY.
    const int digits = symbolRef().priceDigits();
    // Digits come from symbolRef, so kUnknownDigits applies whenever the catalogue does not match
    // the code.
    m_chart->model().applySeriesOptions(m_series, candleSeriesOptions(digits));
    m_chartIndicators->setPricePrecision(digits);
    // Clearing m_titleClose makes the next countdown refresh rebuild the title with the new
    // digits.
    m_titleClose.reset();
    // The refresh is skipped while m_orderLines is null.
    if (m_orderLines)
        m_orderLines->refresh();
}

void SingleChart::reapplyIndicatorsLater()
{
    // Once the new bars are drawn; the volume maps then follow the new candles.
    m_ctx.scheduler().cancel(m_reapplyTimer);
    // Each call restarts a 500 ms timer, so calls within 500 ms of each other lead to a single
    // reapply after the last one. The id is zeroed on firing so a later cancel has nothing to
    // target.
    m_reapplyTimer = m_ctx.scheduler().singleShot(500, this, [this] {
        m_reapplyTimer = 0;
        if (m_hasData && m_chartIndicators->activeIndicatorsCount() > 0)
            m_chartIndicators->reapplyIndicators();
    });
}

IndicatorList *SingleChart::indicatorList() const
{
    return m_indicatorList.data();
}

void SingleChart::toggleIndicatorList()
{
    // A second click closes the open list. The QPointer reads null once the list is deleted.
    if (m_indicatorList) {
        m_indicatorList->close();
        return;
    }
    m_indicatorList = new IndicatorList(*m_chartIndicators, this);
    m_indicatorList->popup(m_indicators);
}

void SingleChart::refreshIndicatorBadge()
{
    const int active = m_chartIndicators->activeIndicatorsCount();
    m_indicatorBadge->setVisible(active > 0);
    m_indicators->setAccessibleDescription(active > 0 ? tr("%1 activos").arg(active) : QString());
    if (active > 0) {
        m_indicatorBadge->setText(QString::number(active));
        m_indicatorBadge->adjustSize();
        // The badge is 14 px high and at least 14 px wide, so "3" stays round and a wider "12"
        // keeps its own width. It is aligned to the button's right edge.
        const int side = std::max(14, m_indicatorBadge->width());
        m_indicatorBadge->setFixedSize(side, 14);
        m_indicatorBadge->move(m_indicators->width() - side, 0);
        m_indicatorBadge->raise();
    }
}

void SingleChart::setShowAskBid(bool on)
{
    // Returning early on no change avoids logging and removing lines again.
    if (on == m_showAskBid)
        return;
    m_showAskBid = on;
    qCInfo(lcChart).noquote() << "📊 Ask/Bid lines:" << (on ? "Mostradas" : "Ocultadas");
    if (on)
        refreshAskBid();
    else
        removeAskBid();
}

void SingleChart::removeAskBid()
{
    chart::ChartModel &model = m_chart->model();
    // Ids are reset to 0 even when already 0, so the next refreshAskBid creates fresh lines.
    for (chart::PriceLineId *line : {&m_askLine, &m_bidLine}) {
        if (*line)
            model.removePriceLine(*line);
        *line = 0;
    }
}

void SingleChart::refreshAskBid()
{
    if (!m_showAskBid || !m_hasData || m_code.isEmpty())
        return;
    const auto quote = m_ctx.store<QuoteStore>().getPrice(m_code);
    // A quote with a zero ask or bid is skipped, which leaves the previous lines in place.
    if (!quote || quote->ask == 0 || quote->bid == 0)
        return;
    chart::ChartModel &model = m_chart->model();
    // Each line is created on first use and moved in place after that.
    const auto place = [&](chart::PriceLineId *id, const chart::PriceLineOptions &line) {
        if (*id)
            model.applyPriceLine(*id, line);
        else
            *id = model.createPriceLine(m_series, line);
    };
    place(&m_askLine, {quote->ask, QColor("#EF4444"), 1, chart::LineStyle::Dashed, true, QStringLiteral("Ask"), true});
    place(&m_bidLine, {quote->bid, QColor("#3B82F6"), 1, chart::LineStyle::Dashed, true, QStringLiteral("Bid"), true});
}

void SingleChart::updateAccessibleText()
{
    const QString name = tr("Chart %1 %2").arg(m_code, m_timeframe);
    // The name is changed only when the code or timeframe changed.
    if (m_chart->accessibleName() != name) {
        m_chart->setAccessibleName(name);
        setAccessibleName(name);
    }
    // The last bar's figures change with every tick: a screen reader hears them at most once a second.
    const qint64 now = m_ctx.scheduler().now();
    // Descriptions run at most once per kDescriptionIntervalMs. If the last one was at 10000 ms
    // and a call comes at 10300 ms, one timer runs it 700 ms later, and calls made before then add
    // no timer. With no bars the wait is skipped.
    if (now - m_describedAt < kDescriptionIntervalMs && m_chart->model().series(m_series)
        && !m_chart->model().series(m_series)->bars().empty()) {
        if (m_describeTimer == 0)
            m_describeTimer = m_ctx.scheduler().singleShot(kDescriptionIntervalMs - (now - m_describedAt), this, [this] {
                m_describeTimer = 0;
                updateAccessibleText();
            });
        return;
    }
    // The far-past start value of m_describedAt lets the first call describe at once.
    m_describedAt = now;
    const int digits = symbolRef().priceDigits();
    const auto *series = m_chart->model().series(m_series);
    if (!series || series->bars().empty()) {
        m_chart->setAccessibleDescription(tr("Waiting for candle data"));
        return;
    }
    const chart::OhlcBar &b = series->bars().back();
    // Each figure is printed with the symbol's digits, so with 3 digits a close of 157.3114 reads
    // 157.311.
    m_chart->setAccessibleDescription(tr("Last bar: open %1, high %2, low %3, close %4")
                                          .arg(b.open, 0, 'f', digits)
                                          .arg(b.high, 0, 'f', digits)
                                          .arg(b.low, 0, 'f', digits)
                                          .arg(b.close, 0, 'f', digits));
}

} // namespace qb
