#pragma once

#include "ActionTableView.h"

#include <client/records/PendingOrder.h>

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;

namespace qb {

struct ActionResult;
struct DeskAction;

class AppContext;
class BannerStack;
class CancelOrderDialog;
class FigureFooter;
class ModifyOrderDialog;
struct ThemeColors;

/// The pending orders as the orders panel lists them.
class OrdersModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Symbol, OrderId, Created, Type, Side, Volume, LimitPrice, StopPrice, Status, Actions, ColumnCount };

    explicit OrdersModel(std::function<ThemeColors()> colors, QObject *parent = nullptr);
    void setOrders(const QList<PendingOrder> &orders);
    [[nodiscard]] const PendingOrder &order(int row) const { return m_orders.at(row); }
    [[nodiscard]] int rowOf(const QString &orderId) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<PendingOrder> m_orders;
    std::function<ThemeColors()> m_colors;
};

/// The logged-in account's pending orders: modify a price, cancel after confirming, reload.
/// Keyboard: Enter modifies the selected order, Delete asks to cancel it. An account change
/// empties the list and closes the dialogs at once, then the new account's orders load.
class OrdersPanel final : public QWidget
{
    Q_OBJECT
public:
    explicit OrdersPanel(AppContext &ctx, QWidget *parent = nullptr);
    ~OrdersPanel() override;

    [[nodiscard]] ActionTableView *table() const { return m_table; }
    [[nodiscard]] OrdersModel *model() const { return m_model; }
    [[nodiscard]] QStringList bannerTitles() const;
    [[nodiscard]] QString footerValue(const QString &label) const;
    [[nodiscard]] QPushButton *refreshButton() const { return m_refresh; }
    [[nodiscard]] ModifyOrderDialog *modifyDialog() const;
    [[nodiscard]] CancelOrderDialog *cancelDialog() const;

    /// Loads the list when an account is logged in.
    void load();
    /// The refresh button: loads and says how it went.
    void refresh();
    void modifyOrder(const QString &orderId);
    void cancelOrder(const QString &orderId);
    [[nodiscard]] QMenu *contextMenuFor(const QModelIndex &index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showState();
    void placeActionButtons();
    void showOrders();
    /// Ends the open Modify and Cancel dialogs: what they show belongs to the account left.
    void closeDialogs();
    void actionFinished(const DeskAction &action, const ActionResult &result);

    AppContext &m_ctx;
    OrdersModel *m_model;
    ActionTableView *m_table;
    QStackedWidget *m_stack;
    BannerStack *m_banners;
    QLabel *m_emptyTitle;
    QLabel *m_emptyText;
    QPushButton *m_refresh;
    FigureFooter *m_footer;
    QPointer<ModifyOrderDialog> m_modify;
    QPointer<CancelOrderDialog> m_cancel;
    quint64 m_dialogAction = 0; // the desk's action the open dialog waits for
};

} // namespace qb
