/*
 * Builds one trading tab: a toolbar with the symbol chooser and the one-click toggle, a chart area
 * showing a caption or a hosted chart with the one-click bar floating over it, and a 300-pixel
 * order ticket beside them. The tab's chart id comes from the window's TradeTabs store and goes
 * back to it in the destructor. Symbol changes go through selectSymbol, which updates the chooser,
 * bar, caption and hosted chart, then tells the bus and saves the tab's state. Focus entering the
 * tab, clicks and non-spontaneous shows call activate, which makes this chart the symbol lists'
 * target.
 */
#include "TradeTerminalPanel.h"

#include "OneClickTrading.h"
#include "OrderTicket.h"
#include "SymbolSelectWithPrices.h"
#include "TradeTabs.h"

#include <client/app/AppContext.h>
#include <client/app/Tasks.h>
#include <client/realtime/QuoteStore.h>
#include <client/realtime/SymbolsStore.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

Q_LOGGING_CATEGORY(lcTradePanel, "qb.tradepanel")

namespace qb {

TradeTerminalPanel::TradeTerminalPanel(AppContext &ctx, const QJsonObject &state, StateSink stateSink, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_chartId(ctx.store<TradeTabs>().acquire([this] { activate(); }))
    , m_chooser(new SymbolSelectWithPrices(ctx, this))
    , m_oneClickToggle(new QToolButton(this))
    , m_chartArea(new QWidget(this))
    , m_chartCaption(new QLabel(m_chartArea))
    , m_oneClick(new OneClickTrading(ctx, m_chartArea))
    , m_ticket(new OrderTicket(ctx, this))
    , m_saveState(std::move(stateSink))
{
    setObjectName(QStringLiteral("TradeTerminalPanel"));
    setAttribute(Qt::WA_StyledBackground);
    setProperty("surface", "background");
    ctx.store<QuoteStore>(); // the live connection

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *left = new QVBoxLayout;
    left->setContentsMargins(8, 8, 8, 8);
    left->setSpacing(8);
    auto *toolbar = new QHBoxLayout;
    toolbar->addWidget(m_chooser);
    m_oneClickToggle->setText(QStringLiteral("⚡ One-Click"));
    m_oneClickToggle->setAccessibleName(QStringLiteral("One-Click"));
    m_oneClickToggle->setToolTip(QStringLiteral("Show the one-click trading bar"));
    m_oneClickToggle->setCheckable(true);
    // A state without "oneClick", such as a new tab's, leaves the bar shown, because the default
    // passed is true.
    m_oneClickToggle->setChecked(state.value(QStringLiteral("oneClick")).toBool(true));
    m_oneClick->setVisible(m_oneClickToggle->isChecked());
    toolbar->addWidget(m_oneClickToggle);
    toolbar->addStretch(1);
    left->addLayout(toolbar);

    m_chartArea->setObjectName(QStringLiteral("ChartArea"));
    m_chartArea->setProperty("surface", "surface");
    m_chartArea->setAttribute(Qt::WA_StyledBackground);
    auto *area = new QVBoxLayout(m_chartArea);
    m_chartCaption->setAlignment(Qt::AlignCenter);
    m_chartCaption->setProperty("role", "muted");
    m_chartCaption->setWordWrap(true);
    area->addWidget(m_chartCaption);
    left->addWidget(m_chartArea, 1);
    row->addLayout(left, 1);

    // The ticket listens only to this tab's chart id, so selections made on other tabs never
    // change what it trades.
    m_ticket->followOnlyChart(m_chartId);
    m_ticket->setFixedWidth(300);
    row->addWidget(m_ticket);

    connect(m_chooser, &SymbolSelectWithPrices::symbolChosen, this, &TradeTerminalPanel::selectSymbol);
    connect(m_oneClickToggle, &QToolButton::toggled, this, [this](bool on) {
        m_oneClick->setVisible(on);
        // Placed again after the visibility change so the bar is sized and raised over whatever
        // the chart area now holds.
        placeOneClick();
        saveState();
    });
    connect(m_oneClick, &OneClickTrading::trade, this,
        [this](const QString &code, const QString &type, double volume, double price, int orderType) {
            qCInfo(lcTradePanel).noquote() << "⚡ One-click" << type << code << volume << "@" << price;
            // Only trades with a non-zero orderType are announced as pending orders; the trade
            // itself is only logged here.
            if (orderType != 0)
                m_ctx.bus().emit(QStringLiteral("order:pending-created"),
                    QJsonObject { { QStringLiteral("symbol"), code }, { QStringLiteral("type"), type },
                        { QStringLiteral("orderType"), orderType } });
        });
    // The symbol book puts its rows on the selected chart; this tab is chart `m_chartId`.
    m_symbolChangedHandler = ctx.bus().on(QStringLiteral("chart:symbol-changed"), this, [this](const QJsonValue &p) {
        const QJsonObject payload = p.toObject();
        // The second test stops an echo. A hidden tab's selectSymbol publishes this same event for
        // its own chart, and without the test the handler would select that symbol again and
        // publish again.
        if (payload.value(QStringLiteral("chartId")).toInt() == m_chartId
            && payload.value(QStringLiteral("symbolId")).toInt() != m_chooser->selectedId())
            selectSymbol(payload.value(QStringLiteral("symbolId")).toInt());
    });

    // A click or focus anywhere in the tab makes it the symbol lists' target.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // Only focus moving into the tab from outside it counts; focus moving between the tab's
        // own widgets does not activate the tab again.
        if (now && isAncestorOf(now) && !(old && isAncestorOf(old)))
            activate();
    });

    m_chartCaption->setText(QStringLiteral("📈\nChoose a symbol to trade it with the ticket or the one-click bar."));
    // The tab's symbol comes back after a restart; a new tab starts on the first symbol.
    const int kept = state.value(QStringLiteral("symbolId")).toInt();
    // Does nothing if a symbol was already chosen by the time the list arrives, or if the list is
    // empty. A kept id the list does not hold falls back to the list's first entry.
    const auto start = [kept](TradeTerminalPanel *panel, const QList<TradeableSymbol> &list) {
        if (panel->m_chooser->selectedId() != 0 || list.isEmpty())
            return;
        const bool known = std::any_of(list.cbegin(), list.cend(), [kept](const TradeableSymbol &s) { return s.id == kept; });
        panel->selectSymbol(known ? kept : list.first().id);
    };
    auto &symbols = ctx.store<SymbolsStore>();
    if (symbols.tradeableSymbols().isEmpty()) {
        // The coroutine awaits the load and may outlive the tab; the guarded pointer makes a
        // closed tab a no-op instead of a call on a destroyed widget.
        QPointer<TradeTerminalPanel> self(this);
        spawn([](AppContext &c, QPointer<TradeTerminalPanel> panel, auto begin) -> QCoro::Task<> {
            QCoro::Task<QJsonValue> load = c.store<SymbolsStore>().getTradeableSymbols();
            co_await std::move(load);
            if (panel)
                begin(panel.data(), c.store<SymbolsStore>().tradeableSymbols());
        }(ctx, self, start),
            [](const std::exception &e) { qCWarning(lcTradePanel).noquote() << "❌ Error loading symbols:" << e.what(); });
    } else {
        // Symbols are already loaded, so the starting symbol is chosen at once.
        start(this, symbols.tradeableSymbols());
    }
    placeOneClick();
}

// Unsubscribes before giving the chart id back, so no chart event reaches a tab that is being
// destroyed.
TradeTerminalPanel::~TradeTerminalPanel()
{
    m_ctx.bus().off(QStringLiteral("chart:symbol-changed"), m_symbolChangedHandler);
    m_ctx.store<TradeTabs>().release(m_chartId);
}

void TradeTerminalPanel::activate()
{
    m_ctx.store<TradeTabs>().activated(m_chartId);
    // If the chosen id is not found, the event carries only the chart id and the 1m timeframe.
    const TradeableSymbol *symbol = m_ctx.store<SymbolsStore>().findById(m_chooser->selectedId());
    QJsonObject payload { { QStringLiteral("chartId"), m_chartId },
        { QStringLiteral("timeframe"), QStringLiteral("1m") } };
    if (symbol) {
        payload.insert(QStringLiteral("symbolId"), symbol->id);
        payload.insert(QStringLiteral("symbolCode"), symbol->code);
    }
    m_ctx.bus().emit(QStringLiteral("chart:selected"), payload);
}

void TradeTerminalPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A tab brought to the front is the most recently active one.
    if (!event->spontaneous())
        activate();
}

void TradeTerminalPanel::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // The base handler runs first, so the press is handled normally before the tab becomes the
    // target.
    activate();
}

void TradeTerminalPanel::selectSymbol(int symbolId)
{
    const TradeableSymbol *symbol = m_ctx.store<SymbolsStore>().findById(symbolId);
    // An unknown id changes nothing: the chooser, bar, caption, chart and saved state keep the
    // previous symbol.
    if (!symbol)
        return;
    m_chooser->setSelectedId(symbolId);
    m_oneClick->setSymbol(symbol->id, symbol->code, symbol->name);
    m_chartCaption->setText(QStringLiteral("📈 ") + symbol->name + QLatin1Char('\n') + symbol->description);
    if (m_followSymbol)
        m_followSymbol(symbolId);
    // A tab in view is selected with its symbol; a tab behind another only announces its
    // symbol, so it never takes the symbol lists' target from the tab the user works in.
    if (isVisible())
        m_ctx.store<TradeTabs>().activated(m_chartId);
    // Both events carry the same payload: the chart id, the symbol's id and code, and the 1m
    // timeframe.
    m_ctx.bus().emit(isVisible() ? QStringLiteral("chart:selected") : QStringLiteral("chart:symbol-changed"),
        QJsonObject { { QStringLiteral("chartId"), m_chartId }, { QStringLiteral("symbolId"), symbol->id },
            { QStringLiteral("symbolCode"), symbol->code }, { QStringLiteral("timeframe"), QStringLiteral("1m") } });
    saveState();
}

// Replaces the caption with the chart and at once hands the chart the tab's current symbol, if one
// is chosen, so the two agree from the start. The bar then moves down to clear the chart's
// toolbar.
void TradeTerminalPanel::setChart(QWidget *chart, std::function<void(int symbolId)> followSymbol)
{
    m_chart = chart;
    m_followSymbol = std::move(followSymbol);
    m_chartCaption->hide();
    m_chartArea->layout()->setContentsMargins(0, 0, 0, 0);
    m_chartArea->layout()->addWidget(chart);
    if (m_followSymbol && m_chooser->selectedId() != 0)
        m_followSymbol(m_chooser->selectedId());
    placeOneClick();
}

void TradeTerminalPanel::saveState()
{
    // Writes the whole state each time, symbol id and toggle together, so the sink can replace
    // what it kept.
    if (m_saveState)
        m_saveState(QJsonObject { { QStringLiteral("symbolId"), m_chooser->selectedId() },
            { QStringLiteral("oneClick"), m_oneClickToggle->isChecked() } });
}

void TradeTerminalPanel::placeOneClick()
{
    // Sized to its contents before it moves, then raised so that a chart added to the area later
    // does not cover it.
    m_oneClick->adjustSize();
    // Under the chart's own toolbar when a chart is hosted.
    m_oneClick->move(12, m_chart ? 52 : 12);
    m_oneClick->raise();
}

void TradeTerminalPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keeps the bar in its corner after every resize of the tab.
    placeOneClick();
}
} // namespace qb
