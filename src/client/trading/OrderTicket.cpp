/*
 * Shows an order ticket for the symbol of the followed chart: its live quote, an order type, the
 * volume, pending prices and SL/TP fields, and the SELL and BUY buttons that hand the order to the
 * trading desk. followChart and watch choose the symbol, subscribe to its ticks and register a
 * watcher that calls refresh on every quote. refresh redraws the labels, placeholders and button
 * texts, and enables trading only while the price is live and the desk is not already opening an
 * order. submit reads the fields through orderFor and shows the first problem found. Typed prices
 * are cleared whenever the symbol or the account changes.
 */
#include "OrderTicket.h"

#include "OrderTypes.h"
#include "desk/TradingDesk.h"

#include <client/app/AppContext.h>
#include <client/app/NotificationService.h>
#include <client/records/AccountScope.h>
#include <client/realtime/QuoteStore.h>
#include <client/realtime/SymbolsStore.h>
#include <client/records/AccountScope.h>
#include <client/records/TradingEvents.h>
#include <client/records/RecordReaders.h>
#include <client/session/AuthStore.h>

#include <QButtonGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcTicket, "qb.ticket")

namespace qb {
namespace {

void repolish(QWidget *w)
{
    // Qt style sheets do not re-evaluate property selectors on their own, so the style is removed
    // and applied again after a property changes.
    w->style()->unpolish(w);
    w->style()->polish(w);
}

void setDirection(QLabel *label, const char *direction)
{
    // refresh runs on every tick; an unchanged property skips the costly repolish.
    if (label->property("direction").toString() == QLatin1String(direction))
        return;
    label->setProperty("direction", direction);
    repolish(label);
}

} // namespace

OrderTicket::OrderTicket(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_name(new QLabel(this))
    , m_code(new QLabel(this))
    , m_chart(new QLabel(this))
    , m_priceBlock(new QWidget(this))
    , m_current(new QLabel(m_priceBlock))
    , m_change(new QLabel(m_priceBlock))
    , m_bid(new QLabel(m_priceBlock))
    , m_ask(new QLabel(m_priceBlock))
    , m_liveNote(new QLabel(this))
    , m_types(new QButtonGroup(this))
    , m_limitRow(new QWidget(this))
    , m_stopRow(new QWidget(this))
    , m_volumeUnit(new QLabel(this))
    , m_sell(new QPushButton(this))
    , m_buy(new QPushButton(this))
{
    setObjectName(QStringLiteral("OrderTicket"));
    setAttribute(Qt::WA_StyledBackground);
    setProperty("surface", "surface");

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(8);

    // Header: symbol name and code, and the chart it follows.
    m_name->setProperty("role", "heading");
    m_code->setProperty("role", "muted");
    m_code->setProperty("mono", true);
    m_chart->setProperty("chip", true);
    auto *header = new QHBoxLayout;
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(m_name);
    names->addWidget(m_code);
    header->addLayout(names, 1);
    header->addWidget(m_chart, 0, Qt::AlignTop);
    col->addLayout(header);

    // Price block, while a quote is held.
    auto *prices = new QGridLayout(m_priceBlock);
    prices->setContentsMargins(0, 0, 0, 0);
    m_current->setProperty("mono", true);
    m_current->setProperty("role", "title");
    m_change->setProperty("mono", true);
    prices->addWidget(m_current, 0, 0, 1, 2);
    prices->addWidget(m_change, 0, 2, 1, 2, Qt::AlignRight | Qt::AlignVCenter);
    // Bid's name and value go in columns 0 and 1, Ask's in columns 2 and 3.
    for (auto [label, value, column] : { std::tuple { tr("Bid"), m_bid, 0 }, std::tuple { tr("Ask"), m_ask, 2 } }) {
        auto *name = new QLabel(label, m_priceBlock);
        name->setProperty("role", "muted");
        value->setProperty("mono", true);
        value->setAccessibleName(label);
        prices->addWidget(name, 1, column);
        prices->addWidget(value, 1, column + 1, Qt::AlignRight);
    }
    m_liveNote->setObjectName(QStringLiteral("TicketLiveNote"));
    m_liveNote->setProperty("direction", "warn");
    m_liveNote->setWordWrap(true);
    // Stays hidden until refresh finds a symbol whose price is not live.
    m_liveNote->hide();
    col->addWidget(m_priceBlock);
    col->addWidget(m_liveNote);

    // Order type.
    auto *typeLabel = new QLabel(tr("Order Type:"), this);
    typeLabel->setProperty("role", "muted");
    col->addWidget(typeLabel);
    auto *typeRow = new QHBoxLayout;
    typeRow->setSpacing(0);
    for (OrderType type : kOrderTypes) {
        auto *button = new QPushButton(orderTypeText(type), this);
        button->setCheckable(true);
        button->setProperty("segment", true);
        button->setChecked(type == m_type);
        // The button's id is the enum's value, so idToggled maps back to the type through
        // OrderType(id).
        m_types->addButton(button, int(type));
        typeRow->addWidget(button, 1);
    }
    m_types->setExclusive(true);
    col->addLayout(typeRow);
    // Toggled, not clicked: an accessible Toggle action changes the type as a click does.
    connect(m_types, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // setOrderType also checks the button, which toggles again: m_type already holds that
        // type, so the guard ends the loop, and unchecking is ignored.
        if (checked && OrderType(id) != m_type)
            setOrderType(OrderType(id));
    });

    // Fields with their + and − buttons.
    const auto makeField = [this](Field which, const QString &title, const QString &accessible, QWidget *host,
                               QLabel *unit) -> QLayout * {
        auto *field = new QLineEdit(host);
        field->setProperty("mono", true);
        field->setAccessibleName(accessible);
        field->setAlignment(Qt::AlignRight);
        // Keyed by field, so step, orderFor, pendingPrice and refresh reach the edit later.
        m_fields.insert(which, field);
        auto *minus = new QToolButton(host);
        minus->setText(QStringLiteral("−"));
        minus->setAccessibleName(tr("%1 down").arg(accessible));
        auto *plus = new QToolButton(host);
        plus->setText(QStringLiteral("+"));
        plus->setAccessibleName(tr("%1 up").arg(accessible));
        connect(minus, &QToolButton::clicked, this, [this, which] { step(which, -1); });
        connect(plus, &QToolButton::clicked, this, [this, which] { step(which, 1); });
        // textEdited fires only on the user's edits, not on setText, so step calls refresh itself.
        connect(field, &QLineEdit::textEdited, this, [this] { refresh(); });
        auto *box = new QVBoxLayout;
        box->setSpacing(2);
        auto *label = new QLabel(title, host);
        label->setProperty("role", "muted");
        label->setBuddy(field);
        box->addWidget(label);
        auto *row = new QHBoxLayout;
        row->setSpacing(2);
        row->addWidget(minus);
        row->addWidget(field, 1);
        row->addWidget(plus);
        if (unit)
            row->addWidget(unit);
        box->addLayout(row);
        return box;
    };
    m_volumeUnit->setProperty("role", "muted");
    m_volumeUnit->setProperty("mono", true);
    col->addLayout(makeField(Field::Volume, tr("Volume:"), tr("Volume"), this, m_volumeUnit));
    // 1.00 lot is filled in, while the placeholder only shows an example once the field is
    // emptied.
    m_fields[Field::Volume]->setPlaceholderText(QStringLiteral("0.05"));
    m_fields[Field::Volume]->setText(QStringLiteral("1.00"));
    for (auto [row, which, title, name] :
        { std::tuple { m_limitRow, Field::LimitPrice, tr("Limit Price:"), tr("Limit Price") },
            std::tuple { m_stopRow, Field::StopPrice, tr("Stop Price:"), tr("Stop Price") } }) {
        // Each pending price has its own row widget, so setOrderType can show or hide the whole
        // row.
        auto *layout = new QVBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addLayout(makeField(which, title, name, row, nullptr));
        col->addWidget(row);
    }
    col->addLayout(makeField(Field::StopLoss, tr("Stop Loss:"), tr("Stop Loss"), this, nullptr));
    col->addLayout(makeField(Field::TakeProfit, tr("Take Profit:"), tr("Take Profit"), this, nullptr));
    col->addStretch(1);

    // Sell and buy.
    auto *sides = new QHBoxLayout;
    sides->setSpacing(8);
    m_sell->setObjectName(QStringLiteral("TicketSell"));
    m_sell->setProperty("variant", "danger");
    m_buy->setObjectName(QStringLiteral("TicketBuy"));
    m_buy->setProperty("variant", "success");
    for (QPushButton *b : { m_sell, m_buy }) {
        b->setMinimumHeight(48);
        sides->addWidget(b, 1);
    }
    col->addLayout(sides);
    connect(m_sell, &QPushButton::clicked, this, [this] { submit(Side::Sell); });
    connect(m_buy, &QPushButton::clicked, this, [this] { submit(Side::Buy); });
    // Runs after the type buttons and the layout exist, since fitWidth reads both.
    fitWidth();

    // The buttons wait while an order is on its way.
    connect(&TradingDesk::use(ctx), &TradingDesk::started, this, [this] { refresh(); });
    connect(&TradingDesk::use(ctx), &TradingDesk::finished, this, [this] { refresh(); });
    auto &quotes = ctx.store<QuoteStore>();
    connect(&quotes, &QuoteStore::liveChanged, this, [this](const QString &symbol) {
        if (symbol == m_symbol.code)
            refresh();
    });
    connect(&quotes, &QuoteStore::connectionStateChanged, this, [this] { refresh(); });
    // A new catalogue (another account's) may give the code another id, or lack it.
    connect(&ctx.store<SymbolsStore>(), &SymbolsStore::digitsChanged, this, [this](const QString &code) {
        if (code == m_symbol.code)
            refresh();
    });
    connect(&ctx.store<SymbolsStore>(), &SymbolsStore::symbolsChanged, this, [this] {
        if (m_symbol.code.isEmpty())
            return;
        // In the new catalogue the code may have another id or other digits, or be missing; a
        // missing code gives an empty ref, which watch treats as no symbol.
        const TradeableSymbol *known = m_ctx.store<SymbolsStore>().findByCode(m_symbol.code);
        const SymbolRef fresh = known ? known->ref() : SymbolRef{};
        if (!(fresh == m_symbol) || fresh.digits != m_symbol.digits)
            watch(fresh);
        refresh();
    });
    ctx.bus().subscribe<ChartSelected>(this, [this](const ChartSelected &e) { followChart(e); });
    // Another chart's symbol is not what BUY and SELL trade: only the followed chart moves the ticket.
    ctx.bus().subscribe<ChartSymbolChanged>(this, [this](const ChartSymbolChanged &e) {
        // While no chart is followed yet, any chart's symbol change moves the ticket.
        if (!m_chartId || e.chartId == *m_chartId)
            followChart(e);
    });
    // Prices typed on one account's market would place orders nobody meant on another's.
    AccountScope::use(ctx).enrol(this, [this] {
        clearPrices();
        refresh();
    });
    // Makes the initial type visible: it hides or shows the price rows and draws the first
    // refresh.
    setOrderType(OrderType::Market);
}

OrderTicket::~OrderTicket()
{
    // Let go of the quotes now: the store's signals must not reach a half-destroyed view.
    auto &quotes = m_ctx.store<QuoteStore>();
    // Disconnected first, so nothing emitted while the store releases this holder reaches the
    // view.
    QObject::disconnect(&quotes, nullptr, this, nullptr);
    quotes.releaseHolder(this);
    // The watcher calls refresh on this ticket, so it is removed before the ticket is destroyed.
    if (m_unwatch)
        m_unwatch();
}

void OrderTicket::fitWidth()
{
    // Wide enough for the longest texts of the language at once ("COMPRA STOP LIMIT"): no type
    // cuts a word, and switching types never makes the panel change width.
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(bold);
    int side = 0;
    int types = 0;
    for (OrderType type : kOrderTypes) {
        for (Side way : { Side::Buy, Side::Sell }) {
            // The same texts refresh puts on the buttons, measured for both sides.
            const QString name = type != OrderType::Market ? sideAndTypeText(way, type) : way == Side::Buy ? tr("BUY") : tr("SELL");
            side = std::max(side, metrics.horizontalAdvance(name));
        }
        types += metrics.horizontalAdvance(typeButton(type)->text()) + 2 * 6 + 2; // a segment's padding and border
    }
    const QMargins margins = layout()->contentsMargins();
    // For example, with the widest button text 120 px: 2 × (120 + 24 + 2) + 8 = 300, plus the 12 +
    // 12 margins gives 324, which beats the 260 minimum.
    const int buttons = 2 * (side + 2 * 12 + 2) + 8; // two trade buttons with their padding, border and gap
    setMinimumWidth(std::max({ 260, buttons + margins.left() + margins.right(), types + margins.left() + margins.right() }));
}

void OrderTicket::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Text widths depend on the font, so the minimum width is measured again.
    if (event->type() == QEvent::FontChange)
        fitWidth();
}

QPushButton *OrderTicket::typeButton(OrderType type) const
{
    // The group hands out QAbstractButton, so the cast gives back the QPushButton.
    return qobject_cast<QPushButton *>(m_types->button(int(type)));
}

void OrderTicket::setOrderType(OrderType type)
{
    const OrderType before = m_type;
    m_type = type;
    // A price belonging to the type left behind is cleared, so returning to that type starts with
    // an empty field.
    if (needsLimitPrice(before) && !needsLimitPrice(type))
        m_fields[Field::LimitPrice]->clear();
    if (needsStopPrice(before) && !needsStopPrice(type))
        m_fields[Field::StopPrice]->clear();
    m_types->button(int(type))->setChecked(true);
    m_limitRow->setVisible(needsLimitPrice(type));
    m_stopRow->setVisible(needsStopPrice(type));
    refresh();
}

void OrderTicket::followChart(const ChartState &chart)
{
    const int chartId = chart.chartId;
    // m_onlyCharts is a first id and a count: first 2, count 3 accepts charts 2, 3 and 4 and
    // ignores every other chart.
    if (m_onlyCharts && (chartId < m_onlyCharts->first || chartId >= m_onlyCharts->first + m_onlyCharts->second))
        return;
    m_chartId = chartId;
    // The ticket trades what the chart shows, or nothing when the chart shows no symbol of
    // this account; the id and the code always change together.
    watch(chart.symbol.isValid() ? chart.symbol : SymbolRef{});
    refresh();
}

void OrderTicket::watch(const SymbolRef &symbol)
{
    // The code is the same and the quotes are already watched: only the ref changes (id or
    // digits), and the subscription stays.
    if (symbol.code == m_symbol.code && m_unwatch) {
        m_symbol = symbol;
        return;
    }
    // A price typed for one symbol means nothing for another; the volume may stay.
    if (symbol.code != m_symbol.code)
        clearPrices();
    auto &quotes = m_ctx.store<QuoteStore>();
    // The old watcher and tick subscription go before the new ones, so one ticket never holds two
    // symbols' quotes.
    if (m_unwatch)
        m_unwatch();
    // The ticket holds the quotes of the symbol it shows for as long as it shows it.
    if (!m_symbol.code.isEmpty())
        quotes.unsubscribeTicks({ m_symbol.code }, this);
    m_unwatch = nullptr;
    m_symbol = symbol;
    if (!symbol.code.isEmpty()) {
        quotes.subscribeTicks({ symbol.code }, this);
        // Every quote of the symbol redraws the ticket.
        m_unwatch = quotes.watchSymbol(symbol.code, [this](const Quote &) { refresh(); });
    }
}

void OrderTicket::clearPrices()
{
    for (Field which : { Field::LimitPrice, Field::StopPrice, Field::StopLoss, Field::TakeProfit })
        m_fields[which]->clear();
}

bool OrderTicket::isPriceLive() const
{
    return !m_symbol.code.isEmpty() && m_ctx.store<QuoteStore>().isLive(m_symbol.code);
}

std::optional<Quote> OrderTicket::quote() const
{
    if (m_symbol.code.isEmpty())
        return std::nullopt;
    return m_ctx.store<QuoteStore>().getPrice(m_symbol.code);
}

QString OrderTicket::suggestion(Field which) const
{
    if (which == Field::Volume)
        return QStringLiteral("1.00");
    const auto q = quote();
    // Without a quote, the price fields suggest 0.00.
    if (!q)
        return QStringLiteral("0.00");
    double value = q->current;
    // Stop loss sits 0.2 % below the current price and take profit 0.2 % above, whatever the side:
    // at 1.10000 with 5 digits they read 1.09780 and 1.10220.
    if (which == Field::StopLoss)
        value *= 0.998;
    else if (which == Field::TakeProfit)
        value *= 1.002;
    return QString::number(value, 'f', digits());
}

int OrderTicket::digits() const
{
    return m_ctx.store<SymbolsStore>().priceDigits(m_symbol.code);
}

QString OrderTicket::pendingPrice() const
{
    // Limit orders read the limit price; every other pending type reads the stop price.
    const Field field = m_type == OrderType::Limit ? Field::LimitPrice : Field::StopPrice;
    if (m_type == OrderType::Market || !m_fields.contains(field))
        return {};
    const QString entered = m_fields[field]->text().trimmed();
    bool ok = false;
    const double value = entered.toDouble(&ok);
    // A typed number is shown at the symbol's digits; an empty or unreadable field shows the
    // suggestion, which is the current price.
    return ok ? QString::number(value, 'f', digits()) : suggestion(field);
}

void OrderTicket::step(Field which, int direction)
{
    QLineEdit *field = m_fields[which];
    const QString text = field->text().trimmed();
    if (text.isEmpty()) {
        // An empty field takes the suggestion first rather than stepping from zero.
        field->setText(suggestion(which));
    } else {
        // Volumes move by 0.01 lot, prices by one point of the symbol.
        const int decimals = which == Field::Volume ? 2 : digits();
        const double unit = std::pow(10.0, -decimals);
        bool ok = false;
        double value = text.toDouble(&ok);
        if (!ok)
            value = 0;
        // Whole steps, so repeated presses never collect floating-point drift.
        const double next = std::max(0.0, std::round(value / unit + direction) * unit);
        field->setText(QString::number(next, 'f', decimals));
    }
    refresh();
}

std::optional<OrderRequest> OrderTicket::orderFor(Side side, QString *problem) const
{
    OrderRequest order;
    // withDigits gives the symbol ref with its digits filled in.
    order.symbol = m_ctx.store<SymbolsStore>().withDigits(m_symbol);
    order.side = side;
    order.type = m_type;
    // A field left empty asks for nothing; one that holds no number stops the order, never guessed.
    bool readable = true;
    const auto number = [&](Field which) -> std::optional<double> {
        const QString text = m_fields[which]->text().trimmed();
        if (text.isEmpty())
            return std::nullopt;
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || !std::isfinite(value) || value <= 0) {
            // Only the first unreadable field is reported; later ones leave the message as it is.
            if (readable && problem)
                *problem = tr("\"%1\" is not a price or a volume").arg(text);
            readable = false;
            return std::nullopt;
        }
        return value;
    };
    // An empty volume becomes 0, which the check below turns into "Enter a volume".
    order.volume = number(Field::Volume).value_or(0);
    if (needsLimitPrice(m_type))
        order.limitPrice = number(Field::LimitPrice);
    if (needsStopPrice(m_type))
        order.stopPrice = number(Field::StopPrice);
    order.stopLoss = number(Field::StopLoss);
    order.takeProfit = number(Field::TakeProfit);
    // The volume message appears only when every field was readable, so it never replaces an
    // earlier one.
    if (readable && !(order.volume > 0)) {
        if (problem)
            *problem = tr("Enter a volume");
        readable = false;
    }
    return readable ? std::optional<OrderRequest>(order) : std::nullopt;
}

void OrderTicket::submit(Side side)
{
    TradingDesk &desk = TradingDesk::use(m_ctx);
    // The same conditions that enable the buttons: a click without a live quote, or while an open
    // is under way, does nothing.
    if (!quote() || !isPriceLive() || desk.isBusy(DeskAction::Kind::Open))
        return;
    QString problem;
    const std::optional<OrderRequest> order = orderFor(side, &problem);
    if (!order) {
        m_ctx.notifications().toastError(problem, tr("Order Failed"), 5000);
        return;
    }
    // The account is the scope's one at the moment of the click.
    desk.open(AccountScope::use(m_ctx).account(), *order);
}

void OrderTicket::refresh()
{
    // The catalogue is searched only with an id above 0; otherwise the code stands in for the
    // name.
    const TradeableSymbol *symbol = m_symbol.id > 0 ? m_ctx.store<SymbolsStore>().findById(m_symbol.id) : nullptr;
    m_name->setText(symbol ? symbol->name : (m_symbol.code.isEmpty() ? tr("No symbol selected") : m_symbol.code));
    m_code->setText(m_symbol.code.isEmpty() ? QStringLiteral("---") : m_symbol.code);
    m_chart->setVisible(m_chartId.has_value());
    // Chart ids count from 0, while the chip counts from 1.
    if (m_chartId)
        m_chart->setText(tr("Chart #%1").arg(*m_chartId + 1));
    m_volumeUnit->setText(tr("lots"));

    const auto q = quote();
    const bool live = q && isPriceLive();
    m_priceBlock->setVisible(q.has_value());
    // A frozen price next to a trade button would mislead: say so, and trade on none.
    m_liveNote->setVisible(!m_symbol.code.isEmpty() && !live);
    // The note says whether the quote feed is connected and waiting for a tick or has lost the
    // connection.
    m_liveNote->setText(m_ctx.store<QuoteStore>().isConnected()
            ? tr("⏸ Price not live: waiting for the next tick")
            : tr("⏸ Price not live: connection lost"));
    const int decimals = digits();
    if (q) {
        m_current->setText(QString::number(q->current, 'f', decimals));
        // The direction property picks the colour through the style sheet.
        setDirection(m_current, q->change > 0 ? "up" : q->change < 0 ? "down" : "");
        // A change that rounds to zero reads "0.00000" in neither colour, never "-0.00000".
        const double shown = std::abs(q->change) < 0.5 * std::pow(10.0, -decimals) ? 0.0 : q->change;
        m_change->setText((shown > 0 ? QStringLiteral("+") : QString()) + QString::number(shown, 'f', decimals));
        setDirection(m_change, shown > 0 ? "up" : shown < 0 ? "down" : "");
        m_bid->setText(QString::number(q->bid, 'f', decimals));
        m_ask->setText(QString::number(q->ask, 'f', decimals));
    }
    // Placeholders are recomputed every time so that they follow the current quote.
    for (Field which : { Field::LimitPrice, Field::StopPrice, Field::StopLoss, Field::TakeProfit })
        m_fields[which]->setPlaceholderText(suggestion(which));

    // A market order's buttons say the action, a pending one's the order it places ("SELL LIMIT").
    const QString sellName = m_type == OrderType::Market ? tr("SELL") : sideAndTypeText(Side::Sell, m_type);
    const QString buyName = m_type == OrderType::Market ? tr("BUY") : sideAndTypeText(Side::Buy, m_type);
    // A pending order's buttons show the price it would be placed at, not the live bid and ask.
    const QString pending = q ? pendingPrice() : QString();
    const QString sellPrice = !pending.isEmpty() ? pending : q ? QString::number(q->bid, 'f', decimals) : QStringLiteral("---");
    const QString buyPrice = !pending.isEmpty() ? pending : q ? QString::number(q->ask, 'f', decimals) : QStringLiteral("---");
    m_sell->setText(sellName + QLatin1Char('\n') + sellPrice);
    m_buy->setText(buyName + QLatin1Char('\n') + buyPrice);
    m_sell->setAccessibleName(sellName);
    m_buy->setAccessibleName(buyName);
    // Both sides share one rule: the price is live and no open action is under way on the desk.
    const bool enabled = live && !TradingDesk::use(m_ctx).isBusy(DeskAction::Kind::Open);
    m_sell->setEnabled(enabled);
    m_buy->setEnabled(enabled);
}
} // namespace qb
