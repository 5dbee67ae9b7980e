/*
 * Builds a one-click trading bar: a segmented order-type selector, Sell and Buy buttons showing
 * bid and ask on either side of a volume field, limit and stop price fields shown only for types
 * that need them, and volume presets. setSymbol moves the bar's tick subscription and quote watch
 * to the symbol it trades. Quote, liveness and connection signals, volume edits and type changes
 * all end in refresh, which redraws the labels and enables trading only while isReady holds and no
 * order is executing. press builds an OrderRequest for TradingDesk; its result reaches
 * actionFinished, which emits trade on success, and release re-enables pressing after kHoldMs.
 */
#include "OneClickTrading.h"

#include "desk/TradingDesk.h"

#include <client/records/AccountScope.h>

#include <client/app/AppContext.h>
#include <client/app/Scheduler.h>
#include <client/app/Tasks.h>
#include <client/realtime/QuoteStore.h>
#include <client/realtime/SymbolsStore.h>
#include <client/records/RecordReaders.h>
#include <client/session/AuthStore.h>

#include <QButtonGroup>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

// Used for the warning logged when the desk refuses a trade.
Q_LOGGING_CATEGORY(lcOneClick, "qb.oneclick")

namespace qb {
namespace {

// One order-type segment. label and tooltip are only marked with QT_TRANSLATE_NOOP under the
// "qb::OneClickTrading" context, so tr() translates them where they are used.
struct TypeButton
{
    OrderType type;
    const char *label;
    const char *tooltip;
};

// This order is the left-to-right order of the segments, and shortLabel searches it.
constexpr TypeButton kTypeButtons[] = {
    { OrderType::Market, QT_TRANSLATE_NOOP("qb::OneClickTrading", "MKT"),
        QT_TRANSLATE_NOOP("qb::OneClickTrading", "Market Order - Executes immediately at current market price") },
    { OrderType::Limit, QT_TRANSLATE_NOOP("qb::OneClickTrading", "LMT"),
        QT_TRANSLATE_NOOP("qb::OneClickTrading", "Limit Order - Executes only at specified price or better") },
    { OrderType::Stop, QT_TRANSLATE_NOOP("qb::OneClickTrading", "STP"),
        QT_TRANSLATE_NOOP("qb::OneClickTrading", "Stop Order - Triggers when price reaches stop level") },
    { OrderType::StopLimit, QT_TRANSLATE_NOOP("qb::OneClickTrading", "S/L"),
        QT_TRANSLATE_NOOP("qb::OneClickTrading", "Stop Limit - Triggers at stop price, executes at limit price") },
};

// Each value becomes a checkable preset button, keyed by volumeText, so 1 keys as "1" and 0.5 as
// "0.5".
constexpr double kPresets[] = { 0.01, 0.1, 0.5, 1 };

// Returns the translated short label, or an empty string for a type not in the table; refresh uses
// it to build names such as "BUY LMT".
QString shortLabel(OrderType type)
{
    for (const TypeButton &b : kTypeButtons)
        if (b.type == type)
            return OneClickTrading::tr(b.label);
    return {};
}

// Ten significant digits in 'g' form drop trailing zeros: 0.10 gives "0.1" and 1.0 gives "1". The
// field text and the preset keys both go through here, so they compare equal.
QString volumeText(double volume)
{
    return QString::number(volume, 'g', 10);
}

/// Up and down keys step a number field, as a spin box would.
class StepFilter final : public QObject
{
public:
    // Parented to the field, so the filter is deleted with it.
    StepFilter(QLineEdit *field, double step, int decimals, double minimum)
        : QObject(field)
        , m_step(step)
        , m_decimals(decimals)
        , m_minimum(minimum)
    {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Every other event passes through untouched.
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Up && key != Qt::Key_Down)
            return false;
        auto *field = static_cast<QLineEdit *>(watched);
        // Empty or unparsable text reads as 0.
        const double value = field->text().toDouble();
        // Snaps to the step grid, then clamps. Up from "0.37" with step 0.01: 37 + 1 = 38, times
        // 0.01 gives 0.38. Down from "0.01": 1 - 1 = 0, and max with the 0.01 minimum keeps 0.01.
        const double next = std::max(m_minimum, std::round(value / m_step + (key == Qt::Key_Up ? 1 : -1)) * m_step);
        field->setText(QString::number(next, 'f', m_decimals));
        // setText does not emit textEdited, so the signal is emitted by hand for listeners of user
        // edits; textChanged fires from setText anyway.
        Q_EMIT field->textEdited(field->text());
        // Consumes the key, so the field does not also handle it.
        return true;
    }

private:
    double m_step;
    int m_decimals;
    double m_minimum;
};

} // namespace

OneClickTrading::OneClickTrading(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_types(new QButtonGroup(this))
    , m_sell(new QPushButton(this))
    , m_buy(new QPushButton(this))
    , m_volume(new QLineEdit(this))
    , m_limit(new QLineEdit(this))
    , m_stop(new QLineEdit(this))
    , m_liveNote(new QLabel(this))
{
    setObjectName(QStringLiteral("OneClickTrading"));
    // Needed for a style sheet background to paint on a plain QWidget.
    setAttribute(Qt::WA_StyledBackground);
    setProperty("frame", "panel");
    setAccessibleName(tr("One-click trading"));
    // Clicks on the bar stay on the bar, never on the chart under it.
    setAttribute(Qt::WA_NoMousePropagation);
    // Every desk action's finish arrives here; actionFinished keeps only this bar's own.
    connect(&TradingDesk::use(ctx), &TradingDesk::finished, this, &OneClickTrading::actionFinished);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(6, 6, 6, 6);
    col->setSpacing(4);

    auto *types = new QHBoxLayout;
    types->setSpacing(0);
    for (const TypeButton &t : kTypeButtons) {
        auto *b = new QPushButton(tr(t.label), this);
        b->setCheckable(true);
        b->setProperty("segment", true);
        b->setProperty("compact", true);
        b->setToolTip(tr(t.tooltip));
        // The button id is the OrderType's int value, so m_types->button(int(type)) finds it.
        m_types->addButton(b, int(t.type));
        types->addWidget(b, 1);
    }
    m_types->setExclusive(true);
    // Toggled, not clicked: an accessible Toggle action changes the type as a click does.
    connect(m_types, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // setOrderType checks the button itself, which toggles again with the same id; because
        // m_type already equals it, the loop stops here.
        if (checked && OrderType(id) != m_type)
            setOrderType(OrderType(id));
    });
    col->addLayout(types);

    auto *trade = new QHBoxLayout;
    trade->setSpacing(4);
    m_sell->setObjectName(QStringLiteral("OneClickSell"));
    m_sell->setProperty("variant", "danger");
    m_buy->setObjectName(QStringLiteral("OneClickBuy"));
    m_buy->setProperty("variant", "success");
    for (QPushButton *b : { m_sell, m_buy })
        b->setMinimumSize(96, 40);
    auto *volumeValidator = new QDoubleValidator(0, 1e6, 2, m_volume);
    volumeValidator->setNotation(QDoubleValidator::StandardNotation);
    volumeValidator->setLocale(QLocale::c());
    m_volume->setValidator(volumeValidator);
    m_volume->setPlaceholderText(QStringLiteral("0.01"));
    m_volume->setAccessibleName(tr("Volume"));
    m_volume->setAlignment(Qt::AlignCenter);
    m_volume->setProperty("mono", true);
    m_volume->setFixedWidth(70);
    // Up and Down step by 0.01 and never go below 0.01.
    new StepFilter(m_volume, 0.01, 2, 0.01);
    trade->addWidget(m_sell, 1);
    trade->addWidget(m_volume);
    trade->addWidget(m_buy, 1);
    col->addLayout(trade);
    m_liveNote->setObjectName(QStringLiteral("OneClickLiveNote"));
    // Hidden at first; refresh shows it whenever a symbol is set but its price is not live.
    m_liveNote->setText(tr("⏸ Price not live"));
    m_liveNote->setProperty("direction", "warn");
    m_liveNote->setAlignment(Qt::AlignCenter);
    m_liveNote->hide();
    col->addWidget(m_liveNote);

    // Limit and stop fields get the same setup: 0 to 1e12, 5 decimals, stepping by 0.00001 from a
    // floor of 0.
    for (auto [field, placeholder, tip] :
        { std::tuple { m_limit, tr("Limit Price"), tr("Enter the limit price for your order") },
            std::tuple { m_stop, tr("Stop Price"), tr("Enter the stop price to trigger your order") } }) {
        auto *validator = new QDoubleValidator(0, 1e12, 5, field);
        validator->setNotation(QDoubleValidator::StandardNotation);
        validator->setLocale(QLocale::c());
        field->setValidator(validator);
        field->setPlaceholderText(placeholder);
        field->setToolTip(tip);
        field->setAccessibleName(placeholder);
        field->setProperty("mono", true);
        new StepFilter(field, 0.00001, 5, 0);
        col->addWidget(field);
    }

    auto *presets = new QHBoxLayout;
    presets->setSpacing(2);
    for (double preset : kPresets) {
        auto *b = new QPushButton(volumeText(preset), this);
        b->setProperty("compact", true);
        b->setProperty("segment", true);
        b->setCheckable(true);
        b->setToolTip(tr("Set volume to %1 lots").arg(volumeText(preset)));
        // Toggled, not clicked, so the accessible Toggle action picks the preset too; a preset
        // toggled off while its volume stays is checked again by the refresh.
        connect(b, &QPushButton::toggled, this, [this, preset](bool checked) {
            if (!checked)
                refresh();
            else if (volumeText(volume()) != volumeText(preset))
                setVolume(preset);
        });
        // Keyed by volumeText so refresh can compare each key with the current volume text.
        m_presets.insert(volumeText(preset), b);
        presets->addWidget(b, 1);
    }
    col->addLayout(presets);

    // textChanged rather than textEdited, so setVolume and StepFilter changes also refresh.
    connect(m_volume, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_sell, &QPushButton::clicked, this, [this] { press(Side::Sell); });
    connect(m_buy, &QPushButton::clicked, this, [this] { press(Side::Buy); });
    auto &quotes = ctx.store<QuoteStore>();
    // Only the traded symbol's liveness matters here.
    connect(&quotes, &QuoteStore::liveChanged, this, [this](const QString &symbol) {
        if (symbol == m_symbol.code)
            refresh();
    });
    connect(&quotes, &QuoteStore::connectionStateChanged, this, [this] { refresh(); });
    // Both calls refresh; setOrderType also checks the MKT segment and hides the price fields.
    setVolume(0.01);
    setOrderType(OrderType::Market);
}

OneClickTrading::~OneClickTrading()
{
    // Let go of the quotes now: the store's signals must not reach a half-destroyed view.
    auto &quotes = m_ctx.store<QuoteStore>();
    // Drops every connection from the quote store to this bar.
    QObject::disconnect(&quotes, nullptr, this, nullptr);
    quotes.releaseHolder(this);
    // Ends the quote watch made in setSymbol.
    if (m_unwatch)
        m_unwatch();
}

QPushButton *OneClickTrading::typeButton(OrderType type) const
{
    return qobject_cast<QPushButton *>(m_types->button(int(type)));
}

QPushButton *OneClickTrading::presetButton(double volume) const
{
    return m_presets.value(volumeText(volume));
}

void OneClickTrading::setSymbol(const SymbolRef &symbol, const QString &symbolName)
{
    // Both codes are copied before m_symbol is overwritten. Subscriptions move only when the code
    // changes; a call with the same code, such as a new name, only refreshes.
    const QString symbolCode = symbol.code;
    const QString previous = m_symbol.code;
    m_symbol = symbol;
    m_symbolName = symbolName;
    if (symbolCode != previous) {
        auto &quotes = m_ctx.store<QuoteStore>();
        if (m_unwatch)
            m_unwatch();
        // Cleared so neither a later change nor the destructor calls a stale watch when the new
        // code is empty.
        m_unwatch = nullptr;
        // The bar holds the quotes of the symbol it trades, whoever else lets them go.
        if (!previous.isEmpty())
            quotes.unsubscribeTicks({ previous }, this);
        // An empty code leaves the bar with no subscription and no watch.
        if (!symbolCode.isEmpty()) {
            quotes.subscribeTicks({ symbolCode }, this);
            m_unwatch = quotes.watchSymbol(symbolCode, [this](const Quote &) { refresh(); });
        }
    }
    refresh();
}

void OneClickTrading::setOrderType(OrderType type)
{
    const OrderType before = m_type;
    m_type = type;
    // A price is cleared only when moving from a type that needed it to one that does not, so a
    // type that still needs a price keeps what was typed.
    if (needsLimitPrice(before) && !needsLimitPrice(type))
        m_limit->clear();
    if (needsStopPrice(before) && !needsStopPrice(type))
        m_stop->clear();
    // This triggers idToggled, which the lambda ignores because m_type already equals type.
    m_types->button(int(type))->setChecked(true);
    m_limit->setVisible(needsLimitPrice(type));
    m_stop->setVisible(needsStopPrice(type));
    refresh();
}

void OneClickTrading::setVolume(double volume)
{
    m_volume->setText(volumeText(volume));
}

double OneClickTrading::volume() const
{
    bool ok = false;
    // Empty or unparsable text gives 0, which makes isReady false.
    const double v = m_volume->text().trimmed().toDouble(&ok);
    return ok ? v : 0;
}

std::pair<double, double> OneClickTrading::bidAsk() const
{
    // No symbol or no quote gives zeros; refresh then shows dashes and isReady fails.
    if (m_symbol.code.isEmpty())
        return { 0, 0 };
    const auto quote = m_ctx.store<QuoteStore>().getPrice(m_symbol.code);
    return quote ? std::pair { quote->bid, quote->ask } : std::pair { 0.0, 0.0 };
}

bool OneClickTrading::isPriceLive() const
{
    return !m_symbol.code.isEmpty() && m_ctx.store<QuoteStore>().isLive(m_symbol.code);
}

bool OneClickTrading::isReady() const
{
    const auto [bid, ask] = bidAsk();
    // A missing or zero side of the quote, or a price that is not live, blocks trading.
    return m_symbol.isValid() && volume() > 0 && bid > 0 && ask > 0 && isPriceLive();
}

void OneClickTrading::press(Side side)
{
    // refresh already disables the buttons; this also stops a call made while not ready or while
    // an order is in flight.
    if (!isReady() || m_executing)
        return;
    // Set and redrawn before the desk call, so both buttons are disabled while it runs.
    m_executing = true;
    refresh();
    const auto [bid, ask] = bidAsk();
    const bool buy = side == Side::Buy;
    // Empty, unparsable or non-positive text gives no price rather than 0.
    const auto price = [](QLineEdit *field) -> std::optional<double> {
        bool ok = false;
        const double value = field->text().trimmed().toDouble(&ok);
        return ok && value > 0 ? std::optional<double>(value) : std::nullopt;
    };
    OrderRequest order;
    order.symbol = m_ctx.store<SymbolsStore>().withDigits(m_symbol);
    order.side = side;
    order.type = m_type;
    order.volume = volume();
    order.comment = buy ? QStringLiteral("1-Click BUY") : QStringLiteral("1-Click SELL");
    if (needsLimitPrice(m_type))
        order.limitPrice = price(m_limit);
    if (needsStopPrice(m_type))
        order.stopPrice = price(m_stop);
    // Ask for buys, bid for sells: the price shown when pressed, which trade reports later.
    m_pressPrice = buy ? ask : bid;
    TradingDesk &desk = TradingDesk::use(m_ctx);
    m_action = desk.open(AccountScope::use(m_ctx).account(), order);
    // While open runs, m_action is still 0, so a finished signal sent during open is dropped by
    // actionFinished; recent replays an action that has already ended.
    if (m_action == 0)
        release(); // held for the trader's answer: the desk sends it if they confirm
    else if (const auto ended = desk.recent(m_action))
        actionFinished(ended->first, ended->second);
}

void OneClickTrading::release()
{
    // At most one order in flight, and presses spaced after the answer.
    m_action = 0;
    // The bar may be destroyed before the delay ends; the QPointer check then skips the reset.
    QPointer<OneClickTrading> self(this);
    m_ctx.scheduler().singleShot(kHoldMs, this, [self] {
        if (!self)
            return;
        self->m_executing = false;
        self->refresh();
    });
}

void OneClickTrading::actionFinished(const DeskAction &action, const ActionResult &result)
{
    // Id 0 never matches, and actions this bar did not start are ignored.
    if (action.id == 0 || action.id != m_action)
        return;
    release();
    // Done emits trade with the press price, Refused logs a warning, and any other result only
    // releases.
    if (result.isDone())
        Q_EMIT trade(action.symbol, action.side, action.volume, m_pressPrice, action.type);
    else if (result.kind == ActionResult::Kind::Refused)
        qCWarning(lcOneClick).noquote() << "❌ Error ejecutando trade:" << result.reason;
}

void OneClickTrading::refresh()
{
    const auto [bid, ask] = bidAsk();
    // Market orders show plain "SELL"/"BUY"; other types append the short label, giving for
    // example "SELL STP".
    const QString sellName = m_type == OrderType::Market ? tr("SELL") : tr("SELL %1").arg(shortLabel(m_type));
    const QString buyName = m_type == OrderType::Market ? tr("BUY") : tr("BUY %1").arg(shortLabel(m_type));
    const int digits = m_ctx.store<SymbolsStore>().priceDigits(m_symbol.code);
    // No price yet: dashes as wide as one, "-.-----" for EURUSD, "-.--" for XAUUSD.
    const QString none = QStringLiteral("-.") + QString(digits, QLatin1Char('-'));
    const QString bidText = bid > 0 ? QString::number(bid, 'f', digits) : none;
    const QString askText = ask > 0 ? QString::number(ask, 'f', digits) : none;
    m_sell->setText(sellName + QLatin1Char('\n') + bidText);
    m_buy->setText(buyName + QLatin1Char('\n') + askText);
    m_sell->setAccessibleName(sellName);
    m_buy->setAccessibleName(buyName);
    m_sell->setToolTip(tr("Sell %1 at %2").arg(m_symbol.code, bidText));
    m_buy->setToolTip(tr("Buy %1 at %2").arg(m_symbol.code, askText));
    // With no symbol set, the note stays hidden.
    m_liveNote->setVisible(!m_symbol.code.isEmpty() && !isPriceLive());
    const bool enabled = isReady() && !m_executing;
    m_sell->setEnabled(enabled);
    m_buy->setEnabled(enabled);
    // A preset is checked only when its key equals the current volume text: "0.10" reads as 0.1
    // and checks the 0.1 preset, while "0.3" leaves every preset unchecked.
    const QString current = volumeText(volume());
    for (auto it = m_presets.cbegin(); it != m_presets.cend(); ++it)
        it.value()->setChecked(it.key() == current);
}
} // namespace qb
