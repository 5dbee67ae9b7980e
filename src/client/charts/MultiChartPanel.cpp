/*
 * Runs the trade panel. It reserves a block of kMaxCharts chart ids from TradeTabs and keeps one
 * ChartSlot per position as the stored description of that chart. SingleChart widgets are made
 * lazily by chartFor whenever DynamicLayout asks for a position. Symbol, timeframe and indicator
 * changes of the charts flow back into m_slots and out as stateChanged, and state() turns slots,
 * layout and divider shares into the JSON that fromState reads back. Bus events open the ticket,
 * show a position on the first chart and track the selected chart, while placeOverlays repositions
 * the layout picker and sizes the ticket.
 */
#include "MultiChartPanel.h"

#include <client/app/Language.h>

#include "ChartIndicators.h"
#include "SingleChart.h"
#include "Timeframe.h"

#include <client/app/AppContext.h>
#include <client/app/Scheduler.h>
#include <client/app/Tasks.h>
#include <client/realtime/SymbolsStore.h>
#include <client/records/TradingEvents.h>
#include <client/trading/OrderTicket.h>
#include <client/trading/TradeTabs.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>

#include <algorithm>

Q_LOGGING_CATEGORY(lcMultiChart, "qb.multichart")

namespace qb {

namespace {
// The ticket takes 30 percent of the panel's width but never less than its minimum size hint: a
// 1200-pixel panel gives 360. The picker sits 16 pixels from the top and 80 pixels left of the
// right edge.
constexpr int kTicketShare = 30; // percent of the panel's width
constexpr int kPickerTop = 16;
constexpr int kPickerRight = 80;
} // namespace

QList<ChartSlot> MultiChartPanel::defaultSlots()
{
    // Each position starts on a different symbol id, 1 to 4, with timeframe "1m" and no
    // indicators.
    return {{1, QStringLiteral("1m"), {}}, {2, QStringLiteral("1m"), {}}, {3, QStringLiteral("1m"), {}}, {4, QStringLiteral("1m"), {}}};
}

MultiChartPanel::MultiChartPanel(AppContext &ctx, const QString &initialLayout, const QList<ChartSlot> &initialCharts, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_firstChartId(ctx.store<TradeTabs>().acquireBlock(kMaxCharts, [this](int chartId) {
        if (SingleChart *c = chart(chartId - m_firstChartId))
            c->select();
    }))
    , m_layoutId(initialLayout)
    , m_slots(initialCharts)
    , m_layout(new DynamicLayout(this))
    , m_picker(new QFrame(this))
{
    setObjectName(QStringLiteral("MultiChartPanel"));
    setAttribute(Qt::WA_StyledBackground);
    setProperty("surface", "background");
    // The charts take all stretch; setTicketOpen later appends the ticket to this same row and
    // casts layout() back to QHBoxLayout.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_layout, 1);

    // The layout buttons float over the charts' top right corner.
    m_picker->setObjectName(QStringLiteral("LayoutPicker"));
    m_picker->setProperty("frame", "panel");
    m_picker->setStyleSheet(QStringLiteral("QFrame#LayoutPicker { border-radius: 8px; }"
                                           " QFrame#LayoutPicker QPushButton { min-width: 26px; padding: 2px 6px; border-radius: 4px; }"));
    m_picker->setToolTip(tr("Agrega gráficos"));
    m_picker->setAccessibleName(tr("Agrega gráficos"));
    // No drop shadow: the picker floats over live charts, and a shadow is blurred again with
    // every tick repainted under it. Its panel frame sets it apart.
    auto *buttons = new QHBoxLayout(m_picker);
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->setSpacing(4);
    // One checkable button per layout, in the order of chartLayouts; m_buttons keys them by id for
    // refreshButtons and layoutButton.
    for (const ChartLayout &layout : chartLayouts()) {
        auto *button = new QPushButton(layout.label, m_picker);
        button->setObjectName(QStringLiteral("Layout_") + layout.id);
        button->setProperty("compact", true);
        // The label stays as written; the description, for tooltip and screen readers, is shown
        // translated.
        const QString description = language::knownText("qb::DynamicLayout", layout.description);
        button->setToolTip(description);
        button->setAccessibleName(description);
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, id = layout.id] { setLayout(id); });
        buttons->addWidget(button);
        m_buttons.insert(layout.id, button);
    }

    // The charts wait for the symbol list; a failure leaves them waiting.
    spawn([](AppContext &c) -> QCoro::Task<> {
        QCoro::Task<QJsonValue> loading = c.store<SymbolsStore>().getTradeableSymbols();
        co_await std::move(loading);
    }(ctx),
          [](const std::exception &e) { qCWarning(lcMultiChart).noquote() << "Failed to load tradeable symbols:" << e.what(); });

    EventBus &bus = ctx.bus();
    bus.subscribe<TradeOpenForm>(this, [this](const TradeOpenForm &event) {
        const int chartId = event.chartId;
        // Any TradeOpenForm toggles the ticket, whichever panel's chart sent it; only an opening
        // from one of this panel's charts selects that chart.
        setTicketOpen(!m_ticketOpen);
        // Opened from one of this panel's charts: the ticket trades that chart's symbol.
        if (m_ticketOpen && ownsChart(chartId))
            if (SingleChart *c = chart(chartId - m_firstChartId))
                c->select();
    });
    bus.subscribe<PositionShowOnChart>(this, [this](const PositionShowOnChart &event) { showPosition(event); });
    // A divider reports every pixel of its drag: the state is reported once it rests.
    connect(m_layout, &DynamicLayout::dividerMoved, this, [this] {
        if (m_dividerReport)
            return;
        m_dividerReport = m_ctx.scheduler().singleShot(kDividerReportDelayMs, this, [this] {
            // Cleared before emitting, so a move during the handlers starts a new timer.
            m_dividerReport = 0;
            Q_EMIT stateChanged();
        });
    });
    bus.subscribe<ChartSelected>(this, [this](const ChartSelected &event) {
        const int chartId = event.chartId;
        if (!ownsChart(chartId))
            return;
        // The position of the selected chart, used by activate and by the ticket when it first
        // opens.
        m_selected = chartId - m_firstChartId;
        m_ctx.store<TradeTabs>().activated(chartId);
    });

    // An unknown layout id falls back to "single"; setLayout makes the charts.
    setLayout(findChartLayout(initialLayout) ? initialLayout : QStringLiteral("single"));
}

MultiChartPanel::~MultiChartPanel()
{
    // The charts end before the ids are handed back, so none of them announces itself afterwards.
    qDeleteAll(m_charts);
    // Cleared so nothing reads deleted charts after the ids are released.
    m_charts.clear();
    m_ctx.store<TradeTabs>().releaseBlock(m_firstChartId);
}

MultiChartPanel *MultiChartPanel::fromState(AppContext &ctx, const QJsonObject &state, QWidget *parent)
{
    // Starts from the defaults and reads at most kMaxCharts entries. A symbol id must be positive
    // and a timeframe known, else the slot keeps its default: {"symbolId": 0, "timeframe": "7x"}
    // at index 0 leaves symbol 1 and "1m". Indicators are taken as they are.
    QList<ChartSlot> slots = defaultSlots();
    const QJsonArray charts = state.value(QStringLiteral("charts")).toArray();
    for (qsizetype i = 0; i < std::min<qsizetype>(charts.size(), kMaxCharts); ++i) {
        const QJsonObject c = charts.at(i).toObject();
        const int symbolId = c.value(QStringLiteral("symbolId")).toInt(0);
        if (symbolId > 0)
            slots[i].symbolId = symbolId;
        const QString timeframe = c.value(QStringLiteral("timeframe")).toString();
        if (findTimeframe(timeframe))
            slots[i].timeframe = timeframe;
        slots[i].indicators = c.value(QStringLiteral("indicators")).toArray();
    }
    const QString layout = state.value(QStringLiteral("layout")).toString();
    auto *panel = new MultiChartPanel(ctx, findChartLayout(layout) ? layout : QStringLiteral("single"), slots, parent);
    for (const QJsonValue &row : state.value(QStringLiteral("dividers")).toArray()) {
        QList<double> shares;
        for (const QJsonValue &share : row.toArray())
            shares << share.toDouble(-1);
        panel->m_pendingShares << shares;
    }
    return panel;
}

QJsonObject MultiChartPanel::state() const
{
    QJsonArray charts;
    // Every slot is written, even those past the current chart count, so a later, larger layout
    // brings them back.
    for (const ChartSlot &slot : m_slots)
        charts.append(QJsonObject{{QStringLiteral("symbolId"), slot.symbolId},
                                  {QStringLiteral("timeframe"), slot.timeframe},
                                  {QStringLiteral("indicators"), slot.indicators}});
    QJsonArray dividers;
    for (const QList<double> &row : m_layout->shares()) {
        QJsonArray shares;
        for (double share : row)
            shares.append(std::round(share * 1000) / 1000);
        dividers.append(shares);
    }
    return {{QStringLiteral("layout"), m_layoutId}, {QStringLiteral("charts"), charts}, {QStringLiteral("dividers"), dividers}};
}

void MultiChartPanel::followChart(int position)
{
    SingleChart *c = chart(position);
    if (!c || position >= m_slots.size())
        return;
    ChartSlot &slot = m_slots[position];
    // Emits only on a real change; indicators reach the slot through the handler in chartFor.
    if (slot.symbolId == c->symbolId() && slot.timeframe == c->timeframe())
        return;
    slot.symbolId = c->symbolId();
    slot.timeframe = c->timeframe();
    Q_EMIT stateChanged();
}

int MultiChartPanel::chartCount() const
{
    const ChartLayout *layout = findChartLayout(m_layoutId);
    // An unknown id counts as one chart, matching the single-chart tree setLayout uses for it.
    return layout ? layout->chartCount : 1;
}

SingleChart *MultiChartPanel::chart(int position) const
{
    return m_charts.value(position, nullptr);
}

QPushButton *MultiChartPanel::layoutButton(const QString &id) const
{
    return m_buttons.value(id, nullptr);
}

void MultiChartPanel::setLayout(const QString &id)
{
    const ChartLayout *layout = findChartLayout(id);
    // The id is stored even when unknown; chartCount then reports 1.
    m_layoutId = id;
    const int count = chartCount();
    // Slots grow to the chart count but never shrink.
    while (m_slots.size() < count)
        m_slots.append(ChartSlot{});
    // Charts past the new count end; their slots stay for a later layout.
    for (auto it = m_charts.begin(); it != m_charts.end();) {
        if (it.key() >= count) {
            delete it.value();
            it = m_charts.erase(it);
        } else {
            ++it;
        }
    }
    if (m_selected >= count)
        m_selected = 0;
    // Positions still in the map return their existing chart; the rest are made by chartFor.
    m_layout->setTree(layout ? layout->tree : LayoutNode::single(0, std::nullopt), [this](int position) { return chartFor(position); });
    // Kept charts learn the new count here; new ones got it from their constructor.
    for (SingleChart *c : std::as_const(m_charts))
        c->setTotalCharts(count);
    refreshButtons();
    placeOverlays();
    Q_EMIT stateChanged();
}

QWidget *MultiChartPanel::chartFor(int position)
{
    if (position < 0 || position >= kMaxCharts)
        return nullptr;
    // A chart that keeps its place keeps its symbol, timeframe, indicators and view.
    if (SingleChart *kept = m_charts.value(position, nullptr))
        return kept;
    // A position without a slot starts from ChartSlot's defaults.
    const ChartSlot slot = position < m_slots.size() ? m_slots.at(position) : ChartSlot{};
    auto *c = new SingleChart(m_ctx, chartIdOf(position), slot.symbolId, slot.timeframe, chartCount(), m_layout);
    m_charts.insert(position, c);
    c->indicators().restoreState(slot.indicators);
    // The handlers only act while c is still the chart at that position, so only that chart writes
    // into the slot.
    connect(c, &SingleChart::choiceChanged, this, [this, c, position] {
        if (m_charts.value(position) == c)
            followChart(position);
    });
    connect(&c->indicators(), &ChartIndicators::indicatorsChanged, this, [this, c, position] {
        if (position < m_slots.size() && m_charts.value(position) == c) {
            m_slots[position].indicators = c->indicators().savedState();
            Q_EMIT stateChanged();
        }
    });
    return c;
}

void MultiChartPanel::refreshButtons()
{
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        QPushButton *b = it.value();
        const bool chosen = it.key() == m_layoutId;
        b->setChecked(chosen);
        b->setProperty("variant", chosen ? QStringLiteral("primary") : QVariant());
        // The style sheet reads the "variant" property only when polished, so the button is
        // unpolished and polished again.
        b->style()->unpolish(b);
        b->style()->polish(b);
    }
}

void MultiChartPanel::setTicketOpen(bool open)
{
    if (open == m_ticketOpen)
        return;
    m_ticketOpen = open;
    // The ticket is made once, limited to this panel's block of chart ids, then only shown or
    // hidden.
    if (open && !m_ticket) {
        m_ticket = new OrderTicket(m_ctx, this);
        m_ticket->followOnlyCharts(m_firstChartId, kMaxCharts);
        static_cast<QHBoxLayout *>(layout())->addWidget(m_ticket);
        // The ticket starts on the chart in use.
        if (SingleChart *c = chart(m_selected))
            m_ticket->followChart(ChartState{c->chartId(), c->symbolRef(), c->timeframe()});
    }
    if (m_ticket)
        m_ticket->setVisible(open);
    placeOverlays();
}

void MultiChartPanel::showPosition(const PositionShowOnChart &event)
{
    const SymbolRef symbol = event.position.symbol;
    // Never another symbol in its place: an unknown one is refused where the request starts.
    if (!symbol.isValid()) {
        qCWarning(lcMultiChart).noquote() << "⚠️ Position" << event.position.id << "has no symbol of this account";
        return;
    }
    // Makes sure slot 0 exists before it is read and written.
    if (m_slots.isEmpty())
        m_slots.append(ChartSlot{});
    const QString timeframe = m_slots.first().timeframe;
    const int chartId = chartIdOf(0);
    const ChartState selection{chartId, symbol, timeframe};
    SingleChart *first = chart(0);
    // Without a chart at position 0, the symbol counts as another one.
    const bool sameSymbol = first && first->symbolId() == symbol.id;
    // Selection is published first, then the symbol change if any, and the lines only after a
    // delay.
    m_ctx.bus().publish(ChartSelected{selection});
    if (!sameSymbol) {
        m_slots.first().symbolId = symbol.id;
        m_ctx.bus().publish(ChartSymbolChanged{selection});
    }
    // The chart draws the lines once its candles are there.
    const ChartShowPositionLines lines{chartId, event.position, event.account};
    // A chart switching symbol gets 800 ms to load candles before the lines come; the same symbol
    // gets 100 ms.
    m_ctx.scheduler().singleShot(sameSymbol ? kSameSymbolLinesDelayMs : kOtherSymbolLinesDelayMs, this,
                                 [this, lines] { m_ctx.bus().publish(lines); });
}

void MultiChartPanel::activate()
{
    if (SingleChart *c = chart(m_selected))
        c->select();
}

void MultiChartPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A panel brought to the front is the one in use.
    if (!event->spontaneous())
        activate();
    placeOverlays();
}

void MultiChartPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Restored dividers wait for a real size, or the splitters would squeeze them.
    if (!m_pendingShares.isEmpty() && width() > 100 && height() > 100)
        m_layout->applyShares(std::exchange(m_pendingShares, {}));
    placeOverlays();
}

void MultiChartPanel::placeOverlays()
{
    if (m_ticket && m_ticketOpen)
        m_ticket->setFixedWidth(std::max(m_ticket->minimumSizeHint().width(), width() * kTicketShare / 100));
    m_picker->adjustSize();
    // Over the chart area, clear of the price axis and of every chart's toolbar: a toolbar it
    // would cover pushes it down below that toolbar.
    const int right = m_ticketOpen && m_ticket ? width() - m_ticket->width() : width();
    // The picker's right edge is kPickerRight left of the charts' right edge, not below x 0: a
    // 1000-pixel panel with a 300-pixel ticket and a 120-pixel picker puts it at x 500.
    QRect place(QPoint(std::max(0, right - kPickerRight - m_picker->width()), kPickerTop), m_picker->size());
    for (int i = 0; i < chartCount(); ++i) {
        SingleChart *c = chart(i);
        if (!c)
            continue;
        // Installing the same filter again does not add a second one.
        c->installEventFilter(this); // a divider moved re-places the picker
        const QRect bar = c->toolbarGeometry();
        const QRect inPanel(c->mapTo(this, bar.topLeft()), bar.size());
        // Visible toolbars are checked in position order; each one the picker overlaps pushes it 6
        // pixels below that toolbar.
        if (c->isVisible() && inPanel.intersects(place))
            place.moveTop(inPanel.bottom() + 6);
    }
    m_picker->move(place.topLeft());
    m_picker->raise();
}

bool MultiChartPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Re-placed once the charts are laid out, never while the panel rearranges them.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && watched != this && !m_placeQueued) {
        m_placeQueued = true;
        QMetaObject::invokeMethod(this, [this] {
            m_placeQueued = false;
            placeOverlays();
        }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qb
