#pragma once

#include <client/records/PendingChange.h>
#include <client/records/PendingOrder.h>

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qb {

/// "Modify Order": new limit and/or stop price of a pending order, checked against the live bid
/// and ask. Reports the change asked for; the caller has it sent and closes the dialog.
class ModifyOrderDialog final : public QDialog
{
    Q_OBJECT
public:
    ModifyOrderDialog(const PendingOrder &order, double bid, double ask, QWidget *parent = nullptr);

    [[nodiscard]] const PendingOrder &order() const { return m_order; }
    /// The price fields; none for a price the order does not have.
    [[nodiscard]] QLineEdit *limitField() const { return m_limit; }
    [[nodiscard]] QLineEdit *stopField() const { return m_stop; }
    [[nodiscard]] QLabel *limitError() const { return m_limitError; }
    [[nodiscard]] QLabel *stopError() const { return m_stopError; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] QPushButton *stepButton(bool limit, int direction) const;
    [[nodiscard]] bool isChanged() const;
    /// The limit and/or stop price of every field that holds a value.
    [[nodiscard]] PendingChange change() const;
    void setBusy(bool busy);

Q_SIGNALS:
    void saveRequested(const qb::PendingChange &change);

private:
    QWidget *priceBlock(const QString &title, double current, bool limit);
    void refresh();

    PendingOrder m_order;
    double m_bid;
    double m_ask;
    bool m_buy;
    QLineEdit *m_limit = nullptr;
    QLineEdit *m_stop = nullptr;
    QLabel *m_limitError = nullptr;
    QLabel *m_stopError = nullptr;
    QPushButton *m_limitSteps[2] = {nullptr, nullptr};
    QPushButton *m_stopSteps[2] = {nullptr, nullptr};
    QLabel *m_changed;
    QPushButton *m_save;
};

/// "Cancel Order": the order's figures and a confirmation before it is cancelled.
class CancelOrderDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit CancelOrderDialog(const PendingOrder &order, QWidget *parent = nullptr);

    [[nodiscard]] const PendingOrder &order() const { return m_order; }
    [[nodiscard]] QPushButton *confirmButton() const { return m_confirm; }
    void setBusy(bool busy);

Q_SIGNALS:
    void cancelRequested();

private:
    PendingOrder m_order;
    QPushButton *m_confirm;
};

} // namespace qb
