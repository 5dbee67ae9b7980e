/*
 * Builds two modal dialogs for one pending order. ModifyOrderDialog shows the bid and ask it was
 * given at construction, plus one price block for each price the order already has (limit and/or
 * stop). Every text change in a price field runs refresh. refresh validates each present field
 * against the order's side and those quotes, enables the step buttons only while the text parses,
 * and enables Save only when a price differs and no error message is shown. Save emits
 * saveRequested with change(). setBusy locks the button while the caller works and recomputes its
 * state afterwards. CancelOrderDialog lists the order's figures and emits cancelRequested on
 * confirm.
 */
#include "OrderDialogs.h"

#include "OrderTypes.h"
#include "PendingOrders.h"

#include <algorithm>

#include <QDoubleValidator>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {

namespace {

// A null role leaves the "role" property unset entirely; the headings in the price blocks and the
// warning icon are built that way.
QLabel *label(const QString &text, const char *role, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    if (role)
        l->setProperty("role", role);
    return l;
}

/// A price as the fields show it: at the symbol's digits.
QString priceText(double v, int digits)
{
    return pending::formatPrice(v, digits);
}

} // namespace

ModifyOrderDialog::ModifyOrderDialog(const PendingOrder &order, double bid, double ask, QWidget *parent)
    : QDialog(parent)
    , m_order(order)
    , m_bid(bid)
    , m_ask(ask)
    , m_buy(isBuy(order.side))
    , m_changed(new QLabel(QLatin1Char(' ') + tr("💡 Changes will be applied immediately") + QLatin1Char(' '), this))
    , m_save(new QPushButton(tr("Save Changes"), this))
{
    setObjectName(QStringLiteral("ModifyOrderDialog"));
    setWindowTitle(tr("Modify Order"));
    setModal(true);
    setFixedWidth(550);
    const QString &id = order.id;

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(20, 16, 20, 16);
    col->setSpacing(10);
    col->addWidget(label(tr("Modify Order"), "heading", this));

    auto *head = new QHBoxLayout;
    // Falls back to the symbol code when the order carries no display name.
    head->addWidget(label(order.symbolName.isEmpty() ? order.symbol.code : order.symbolName, "title", this));
    QLabel *side = label(sideText(order.side), m_buy ? "success" : "danger", this);
    side->setObjectName(QStringLiteral("OrderSide"));
    head->addWidget(side);
    head->addStretch();
    head->addWidget(label(tr("Order #%1").arg(id), "muted", this));
    col->addLayout(head);

    auto *quotes = new QHBoxLayout;
    // Quotes are printed with five decimals whatever the symbol's digits. The accessible name
    // joins the title and the shown text, e.g. "Current Bid 1.08452".
    const auto quote = [this](const QString &title, double value, const char *role) {
        auto *box = new QVBoxLayout;
        box->addWidget(label(title, "muted", this));
        QLabel *v = label(QString::number(value, 'f', 5), role, this);
        v->setProperty("mono", true);
        v->setAccessibleName(title + QLatin1Char(' ') + v->text());
        box->addWidget(v);
        return box;
    };
    quotes->addLayout(quote(tr("Current Bid"), bid, "danger"));
    quotes->addLayout(quote(tr("Current Ask"), ask, "success"));
    quotes->addStretch();
    col->addLayout(quotes);

    // A block is built only for a price the order has. With neither price, m_limit and m_stop stay
    // null, isChanged stays false and Save never enables.
    if (order.limitPrice)
        col->addWidget(priceBlock(tr("Limit Price"), *order.limitPrice, true));
    if (order.stopPrice)
        col->addWidget(priceBlock(tr("Stop Price"), *order.stopPrice, false));

    m_changed->setObjectName(QStringLiteral("ModifyChanged"));
    m_changed->setProperty("role", "muted");
    col->addWidget(m_changed);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(tr("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    m_save->setProperty("variant", "primary");
    m_save->setDefault(true);
    // Emits only while Save is enabled, which refresh allows only for a changed and fully valid
    // set of fields.
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (m_save->isEnabled())
            Q_EMIT saveRequested(change());
    });
    buttons->addWidget(m_save);
    col->addLayout(buttons);
    // Runs once before any edit so the error labels, step buttons and Save start in step with the
    // initial texts.
    refresh();
}

// Lays out the heading, a −/field/+ row, an error label and a "Current:" line on a grid. It then
// stores the field, error label and step buttons in the limit or stop members, which is how
// refresh, change and stepButton find them; a second call for the same kind would replace the
// first block's pointers.
QWidget *ModifyOrderDialog::priceBlock(const QString &title, double current, bool limit)
{
    auto *block = new QWidget(this);
    auto *grid = new QGridLayout(block);
    grid->setContentsMargins(0, 4, 0, 4);
    grid->setHorizontalSpacing(6);
    QLabel *heading = label(title, nullptr, block);
    heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
    grid->addWidget(heading, 0, 0, 1, 3);
    auto *minus = new QPushButton(QStringLiteral("−"), block);
    auto *plus = new QPushButton(QStringLiteral("+"), block);
    minus->setAccessibleName(tr("%1 down").arg(title));
    plus->setAccessibleName(tr("%1 up").arg(title));
    auto *field = new QLineEdit(priceText(current, m_order.symbol.priceDigits()), block);
    field->setObjectName(limit ? QStringLiteral("LimitPriceField") : QStringLiteral("StopPriceField"));
    field->setPlaceholderText(limit ? tr("Enter limit price") : tr("Enter stop price"));
    field->setAccessibleName(title);
    field->setProperty("mono", true);
    field->setAlignment(Qt::AlignRight);
    // Accepts 0 to 1e12, with at least one decimal even for a symbol with zero digits. The C
    // locale makes '.' the decimal separator whatever the system locale.
    auto *validator = new QDoubleValidator(0, 1e12, std::max(m_order.symbol.priceDigits(), 1), field);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(QLocale::c());
    field->setValidator(validator);
    grid->addWidget(minus, 1, 0);
    grid->addWidget(field, 1, 1);
    grid->addWidget(plus, 1, 2);
    QLabel *error = label({}, "danger", block);
    error->setObjectName(limit ? QStringLiteral("LimitPriceError") : QStringLiteral("StopPriceError"));
    error->setWordWrap(true);
    grid->addWidget(error, 2, 1);
    grid->addWidget(label(QLatin1Char(' ') + tr("Current: %1").arg(pending::formatPrice(current, m_order.symbol.priceDigits())), "muted", block), 3, 1);
    grid->setColumnStretch(1, 1);

    // Each press re-reads the field, moves the price one step with pending::stepPrice in direction
    // −1 or +1, and rewrites the text at the symbol's digits. Text that does not parse is left
    // alone; refresh has already disabled both buttons in that case. The setText call fires
    // textChanged, so a step is validated like typing.
    for (auto [button, direction] : {std::pair{minus, -1}, std::pair{plus, 1}})
        connect(button, &QPushButton::clicked, this, [this, field, direction = direction] {
            const std::optional<double> v = pending::priceOf(field->text());
            if (v)
                field->setText(priceText(pending::stepPrice(*v, direction, m_order.symbol.priceDigits()), m_order.symbol.priceDigits()));
        });
    connect(field, &QLineEdit::textChanged, this, &ModifyOrderDialog::refresh);
    if (limit) {
        m_limit = field;
        m_limitError = error;
        m_limitSteps[0] = minus;
        m_limitSteps[1] = plus;
    } else {
        m_stop = field;
        m_stopError = error;
        m_stopSteps[0] = minus;
        m_stopSteps[1] = plus;
    }
    return block;
}

QPushButton *ModifyOrderDialog::stepButton(bool limit, int direction) const
{
    // A positive direction picks the plus button (index 1); zero or negative picks minus. The
    // result is null for a kind the order has no block for.
    return (limit ? m_limitSteps : m_stopSteps)[direction > 0 ? 1 : 0];
}

// Compares the parsed text with the order's original optional price by exact equality. An empty
// parse result differs from a price the order has, so clearing a field counts as a change;
// validation still decides whether Save enables.
bool ModifyOrderDialog::isChanged() const
{
    const auto differs = [](QLineEdit *field, const std::optional<double> &was) {
        return field && pending::priceOf(field->text()) != was;
    };
    return differs(m_limit, m_order.limitPrice) || differs(m_stop, m_order.stopPrice);
}

// A kind with no field leaves that member at PendingChange's default. A present field whose text
// does not parse gives an empty optional.
PendingChange ModifyOrderDialog::change() const
{
    PendingChange c;
    if (m_limit)
        c.limitPrice = pending::priceOf(m_limit->text());
    if (m_stop)
        c.stopPrice = pending::priceOf(m_stop->text());
    return c;
}

void ModifyOrderDialog::refresh()
{
    bool valid = true;
    // Writes the field's message into its label and hides the label when the message is empty. It
    // also ANDs the result into valid, so one bad field is enough to block Save.
    const auto check = [&](QLineEdit *field, QLabel *error, QPushButton *const steps[2], pending::PriceKind kind) {
        if (!field)
            return;
        // Side, bid and ask are passed along, so whether a price is accepted depends on buy or
        // sell and on the quotes fixed at construction, not on live ones. An empty message means
        // valid.
        const QString message = pending::validatePrice(kind, field->text(), m_buy, m_bid, m_ask, m_order.symbol.priceDigits());
        error->setText(message);
        error->setVisible(!message.isEmpty());
        valid = valid && message.isEmpty();
        const bool stepping = pending::priceOf(field->text()).has_value();
        steps[0]->setEnabled(stepping);
        steps[1]->setEnabled(stepping);
    };
    check(m_limit, m_limitError, m_limitSteps, pending::PriceKind::Limit);
    check(m_stop, m_stopError, m_stopSteps, pending::PriceKind::Stop);
    const bool changed = isChanged();
    m_changed->setVisible(changed);
    m_save->setEnabled(changed && valid);
}

// Busy disables Save outright. Leaving busy calls refresh instead of re-enabling, so Save comes
// back only if the fields still justify it.
void ModifyOrderDialog::setBusy(bool busy)
{
    m_save->setText(busy ? tr("Saving…") : tr("Save Changes"));
    if (busy)
        m_save->setEnabled(false);
    else
        refresh();
}

CancelOrderDialog::CancelOrderDialog(const PendingOrder &order, QWidget *parent)
    : QDialog(parent)
    , m_order(order)
    , m_confirm(new QPushButton(tr("Cancel Order"), this))
{
    setObjectName(QStringLiteral("CancelOrderDialog"));
    setWindowTitle(tr("Cancel Order"));
    setModal(true);
    setFixedWidth(450);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(20, 16, 20, 16);
    col->setSpacing(10);
    col->addWidget(label(tr("Cancel Order"), "heading", this));
    auto *question = new QHBoxLayout;
    QLabel *icon = label(QStringLiteral("⚠️"), nullptr, this);
    icon->setStyleSheet(QStringLiteral("font-size: 22px;"));
    icon->setAccessibleName(tr("Warning"));
    question->addWidget(icon, 0, Qt::AlignTop);
    QLabel *text = label(tr("Are you sure you want to cancel this order?"), nullptr, this);
    text->setWordWrap(true);
    question->addWidget(text, 1);
    col->addLayout(question);

    auto *facts = new QFormLayout;
    facts->setHorizontalSpacing(16);
    const auto fact = [&](const QString &name, const QString &value) {
        QLabel *v = label(value, nullptr, this);
        v->setProperty("mono", true);
        facts->addRow(label(name, "muted", this), v);
    };
    fact(tr("Order ID:"), QStringLiteral("#") + order.id);
    fact(tr("Type:"), orderTypeText(order.type));
    fact(tr("Side:"), sideText(order.side));
    fact(tr("Volume:"), pending::formatVolume(order.volume));
    if (order.limitPrice)
        fact(tr("Limit Price:"), pending::formatPrice(order.limitPrice, order.symbol.priceDigits()));
    if (order.stopPrice)
        fact(tr("Stop Price:"), pending::formatPrice(order.stopPrice, order.symbol.priceDigits()));
    col->addLayout(facts);
    col->addWidget(label(QLatin1Char(' ') + tr("⚠️ This action cannot be undone.") + QLatin1Char(' '), "warning", this));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *keep = new QPushButton(tr("Cancel"), this);
    keep->setDefault(true); // Enter keeps the order: cancelling takes a deliberate choice
    connect(keep, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(keep);
    m_confirm->setProperty("variant", "danger");
    // Only emits; the dialog neither accepts nor closes itself, so cancelling and closing are left
    // to the receiver.
    connect(m_confirm, &QPushButton::clicked, this, [this] { Q_EMIT cancelRequested(); });
    buttons->addWidget(m_confirm);
    col->addLayout(buttons);
}

// Unlike ModifyOrderDialog::setBusy, leaving busy re-enables the confirm button unconditionally,
// since there is nothing to validate.
void CancelOrderDialog::setBusy(bool busy)
{
    m_confirm->setEnabled(!busy);
    m_confirm->setText(busy ? tr("Cancelling…") : tr("Cancel Order"));
}

} // namespace qb
