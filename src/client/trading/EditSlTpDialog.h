#pragma once

#include <client/realtime/PositionValuation.h>

#include <QDialog>

#include <optional>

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
    [[nodiscard]] const QJsonObject &position() const { return m_position; }
    void setBusy(bool busy);

    /// A price as the fields show it: at least 2 and at most 5 decimals.
    [[nodiscard]] static QString levelText(double value);

Q_SIGNALS:
    /// Empty fields are absent.
    void updateRequested(const std::optional<QString> &stopLoss, const std::optional<QString> &takeProfit);

private:
    QJsonObject m_position;
    QLineEdit *m_stopLoss;
    QLineEdit *m_takeProfit;
    QPushButton *m_update;
};

} // namespace qb
