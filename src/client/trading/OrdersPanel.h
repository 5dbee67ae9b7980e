#pragma once

#include <QAbstractTableModel>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace qb {

class AppContext;
class CancelOrderDialog;
class ModifyOrderDialog;
struct ThemeColors;

/// The pending orders as the orders panel lists them.
class OrdersModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Symbol, OrderId, Created, Type, Side, Volume, LimitPrice, StopPrice, Status, Actions, ColumnCount };
    static constexpr int OrderRole = Qt::UserRole + 1;

    explicit OrdersModel(std::function<ThemeColors()> colors, QObject *parent = nullptr);
    void setOrders(const QJsonArray &orders);
    [[nodiscard]] QJsonObject order(int row) const { return m_orders.at(row).toObject(); }
    [[nodiscard]] int rowOf(const QString &orderId) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QJsonArray m_orders;
    std::function<ThemeColors()> m_colors;
};

/// The logged-in account's pending orders: modify a price, cancel after confirming, reload.
/// Keyboard: Enter modifies the selected order, Delete asks to cancel it.
class OrdersPanel final : public QWidget
{
    Q_OBJECT
public:
    explicit OrdersPanel(AppContext &ctx, QWidget *parent = nullptr);
    ~OrdersPanel() override;

    [[nodiscard]] QTableView *table() const { return m_table; }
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
    void followStream();
    [[nodiscard]] QJsonValue login() const;

    AppContext &m_ctx;
    OrdersModel *m_model;
    QTableView *m_table;
    QStackedWidget *m_stack;
    QWidget *m_banners;
    QLabel *m_emptyTitle;
    QLabel *m_emptyText;
    QPushButton *m_refresh;
    QMap<QString, QLabel *> m_footer;
    QPointer<ModifyOrderDialog> m_modify;
    QPointer<CancelOrderDialog> m_cancel;
    QList<QPair<QString, quint64>> m_busHandlers;
    QString m_loadedLogin;
};

} // namespace qb
