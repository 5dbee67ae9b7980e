#pragma once

#include <client/realtime/PositionValuation.h>

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qb {

/// "Edit Stop Loss / Take Profit" for one position. Takes the position in and reports the
/// typed levels out; the caller saves them and closes the dialog.
class EditSlTpDialog final : public QDialog
{
    Q_OBJECT
public:
    EditSlTpDialog(const ValuedPosition &position, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *stopLossField() const { return m_stopLoss; }
    [[nodiscard]] QLineEdit *takeProfitField() const { return m_takeProfit; }
    [[nodiscard]] QPushButton *updateButton() const { return m_update; }
    [[nodiscard]] const Position &position() const { return m_position; }
    void setBusy(bool busy);

    /// A price as the fields show it: at the symbol's digits.
    [[nodiscard]] static QString levelText(double value, int digits);
    /// Whether `text` is a whole price a level can be set to: digits, at most `digits` decimals
    /// after a point with at least one digit, above 0 ("1." or "." are still being typed).
    [[nodiscard]] static bool isPrice(const QString &text, int digits);
    /// The message under the fields when a typed level is not a price; empty when none.
    [[nodiscard]] QString errorText() const;

Q_SIGNALS:
    /// Empty fields are absent.
    void updateRequested(const std::optional<QString> &stopLoss, const std::optional<QString> &takeProfit);

private:
    Position m_position;
    QLineEdit *m_stopLoss;
    QLineEdit *m_takeProfit;
    QPushButton *m_update;
    QLabel *m_error;
};

} // namespace qb
