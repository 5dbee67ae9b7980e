/*
 * A modal dialog for editing one position's stop-loss and take-profit. It shows the position's
 * symbol, side, ticket, entry price and current mark, and fills each field with its existing level
 * at the symbol's price digits. On Update it checks both fields, then emits updateRequested with
 * the trimmed texts. It saves nothing itself: the caller reacts to the signal, calls setBusy while
 * its request runs, and closes the dialog. Errors appear in a label that hides again as soon as
 * either field is edited.
 */
#include "EditSlTpDialog.h"

#include "DisplayFormat.h"
#include "OrderTypes.h"
#include "PositionsModel.h"

#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace qb {

QString EditSlTpDialog::levelText(double value, int digits)
{
    // Digits are clamped to 0..10, the same cap isPrice uses. E.g. 1.2 at 5 digits gives
    // "1.20000".
    return QString::number(value, 'f', std::clamp(digits, 0, 10));
}

bool EditSlTpDialog::isPrice(const QString &text, int digits)
{
    // With digits 2 the pattern accepts "1.25" and "12" but not "1.", ".5" or "1.255". With digits
    // 0 only whole numbers match.
    const QRegularExpression shape(digits > 0 ? QStringLiteral("^[0-9]+(\\.[0-9]{1,%1})?$").arg(std::min(digits, 10))
                                              : QStringLiteral("^[0-9]+$"));
    const QString trimmed = text.trimmed();
    // The pattern alone lets "0" or "0.00" through, so the value must also be above zero.
    return shape.match(trimmed).hasMatch() && trimmed.toDouble() > 0;
}

QString EditSlTpDialog::errorText() const
{
    // Returns empty while the label is hidden, even if it still holds an older message.
    return m_error->isHidden() ? QString() : m_error->text();
}

EditSlTpDialog::EditSlTpDialog(const ValuedPosition &valued, QWidget *parent)
    : QDialog(parent)
    , m_position(valued.position)
    , m_stopLoss(new QLineEdit(this))
    , m_takeProfit(new QLineEdit(this))
    , m_update(new QPushButton(tr("Update"), this))
    , m_error(new QLabel(this))
{
    setObjectName(QStringLiteral("EditSlTpDialog"));
    setWindowTitle(tr("Edit Stop Loss / Take Profit"));
    setModal(true);
    setFixedWidth(450);
    const QString ticket = m_position.id;

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(20, 16, 20, 16);
    col->setSpacing(10);
    auto *heading = new QLabel(tr("Edit Stop Loss / Take Profit"), this);
    heading->setProperty("role", "heading");
    col->addWidget(heading);

    auto *top = new QHBoxLayout;
    auto *symbol = new QLabel(m_position.symbol.code, this);
    symbol->setProperty("role", "title");
    auto *side = new QLabel(sideText(m_position.side), this);
    side->setProperty("badge", isBuy(m_position.side) ? "buy" : "sell");
    top->addWidget(symbol);
    top->addWidget(side);
    top->addStretch(1);
    col->addLayout(top);
    for (const QString &line : { tr("Ticket: %1").arg(ticket),
             tr("Entry: %1").arg(formatMoney(m_position.entryPrice, m_position.symbol.priceDigits())),
             tr("Current: %1").arg(valued.mark ? formatMoney(*valued.mark, m_position.symbol.priceDigits()) : QStringLiteral("-")) }) {
        auto *label = new QLabel(line, this);
        label->setProperty("role", "muted");
        label->setProperty("mono", true);
        col->addWidget(label);
    }

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft);
    const auto addLevel = [&](const QString &title, QLineEdit *field, const QString &placeholder,
                                  const std::optional<double> &level) {
        // The validator allows at least one decimal even when the symbol has zero price digits. It
        // is the isPrice check on Update that holds the text to the symbol's digits.
        auto *validator = new QDoubleValidator(0, 1e12, std::max(m_position.symbol.priceDigits(), 1), field);
        validator->setNotation(QDoubleValidator::StandardNotation);
        // The C locale keeps the decimal separator a '.', which is what isPrice and levelText use,
        // whatever the interface language.
        validator->setLocale(QLocale::c());
        field->setValidator(validator);
        field->setPlaceholderText(placeholder);
        field->setAccessibleName(title);
        field->setProperty("mono", true);
        if (level)
            field->setText(levelText(*level, m_position.symbol.priceDigits()));
        auto *box = new QVBoxLayout;
        box->setSpacing(2);
        box->addWidget(field);
        // Shows the level as it stood when the dialog opened; this label doesn't follow the field
        // while it is edited.
        auto *current = new QLabel(QLatin1Char(' ') + tr("Current: %1").arg(level ? levelText(*level, m_position.symbol.priceDigits()) : tr("Not set")), this);
        current->setProperty("role", "muted");
        box->addWidget(current);
        form->addRow(title, box);
    };
    addLevel(tr("Stop Loss"), m_stopLoss, tr("Enter Stop Loss price"), m_position.stopLoss);
    addLevel(tr("Take Profit"), m_takeProfit, tr("Enter Take Profit price"), m_position.takeProfit);
    col->addLayout(form);
    m_error->setObjectName(QStringLiteral("SlTpError"));
    m_error->setProperty("role", "danger");
    m_error->setWordWrap(true);
    m_error->hide();
    col->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    m_update->setProperty("variant", "primary");
    m_update->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_update);
    col->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    for (QLineEdit *field : { m_stopLoss, m_takeProfit })
        connect(field, &QLineEdit::textEdited, m_error, &QWidget::hide);
    connect(m_update, &QPushButton::clicked, this, [this] {
        // Half-typed text ("1.") must never reach the server as a level.
        for (auto [field, name] :
            { std::pair { m_stopLoss, tr("Stop Loss") }, std::pair { m_takeProfit, tr("Take Profit") } }) {
            const QString text = field->text().trimmed();
            // An empty field is allowed and means that level is absent; only non-empty text is
            // checked.
            if (!text.isEmpty() && !isPrice(text, m_position.symbol.priceDigits())) {
                m_error->setText(tr("%1: \"%2\" is not a valid price").arg(name, text));
                m_error->show();
                // Stops at the first bad field, Stop Loss before Take Profit, and puts the cursor
                // there.
                field->setFocus();
                return;
            }
        }
        m_error->hide();
        const auto valueOf = [](QLineEdit *field) -> std::optional<QString> {
            const QString text = field->text().trimmed();
            return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        };
        // Emits the trimmed texts rather than parsed numbers, so the caller gets exactly what
        // passed isPrice.
        Q_EMIT updateRequested(valueOf(m_stopLoss), valueOf(m_takeProfit));
    });
}

void EditSlTpDialog::setBusy(bool busy)
{
    // Disabling Update while busy keeps a second request from being sent before the first answers.
    m_update->setEnabled(!busy);
    m_update->setText(busy ? tr("Updating…") : tr("Update"));
}

} // namespace qb
