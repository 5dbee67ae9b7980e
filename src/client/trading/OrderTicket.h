#pragma once

#include "OrderTypes.h"

#include <client/realtime/Quote.h>
#include <client/records/OrderRequest.h>
#include <client/records/SymbolRef.h>

#include <QHash>
#include <QWidget>

#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qb {

struct ChartState;

class AppContext;

/// The order entry form: follows the selected chart's symbol and places market, limit,
/// stop and stop-limit orders through the placement store.
class OrderTicket final : public QWidget
{
    Q_OBJECT
public:
    enum class Field { Volume, LimitPrice, StopPrice, StopLoss, TakeProfit };

    explicit OrderTicket(AppContext &ctx, QWidget *parent = nullptr);
    ~OrderTicket() override;

    void setOrderType(OrderType type);
    [[nodiscard]] OrderType orderType() const { return m_type; }
    /// Follows a chart as "chart:selected" asks; "chart:symbol-changed" only of the chart followed.
    void followChart(const ChartState &chart);
    /// Follows only the charts with ids from `first` to `first + count − 1` (the ticket of a trade
    /// panel); by default every chart.
    void followOnlyCharts(int first, int count) { m_onlyCharts = {first, count}; }
    /// The price shown is live: connected, and a tick came since its subscription started.
    [[nodiscard]] bool isPriceLive() const;
    [[nodiscard]] QLabel *liveNote() const { return m_liveNote; }
    /// + (step 1) and − (step −1) of a field.
    void step(Field field, int direction);
    /// The suggestion of a field as its placeholder shows it.
    [[nodiscard]] QString suggestion(Field field) const;
    /// Decimals of the ticket symbol's prices.
    [[nodiscard]] int digits() const;
    /// The price a pending order of the current type would be placed at: the one entered,
    /// else the suggestion; nothing for a market order.
    [[nodiscard]] QString pendingPrice() const;
    /// Places the form's order on that side.
    void submit(Side side);
    /// The request body the form makes for that side (without `client_order_id`).
    /// The order the form asks for; nothing (with `problem` saying why) when a field holds
    /// no number or there is no volume.
    [[nodiscard]] std::optional<OrderRequest> orderFor(Side side, QString *problem = nullptr) const;

    [[nodiscard]] QLineEdit *field(Field field) const { return m_fields.value(field); }
    [[nodiscard]] QPushButton *buyButton() const { return m_buy; }
    [[nodiscard]] QPushButton *sellButton() const { return m_sell; }
    [[nodiscard]] QPushButton *typeButton(OrderType type) const;
    [[nodiscard]] int symbolId() const { return m_symbol.id; }
    [[nodiscard]] const SymbolRef &symbol() const { return m_symbol; }
    [[nodiscard]] QLabel *changeLabel() const { return m_change; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void fitWidth();
    void watch(const SymbolRef &symbol);
    /// Empties the limit, stop, stop-loss and take-profit fields.
    void clearPrices();
    [[nodiscard]] std::optional<Quote> quote() const;

    AppContext &m_ctx;
    OrderType m_type = OrderType::Market;
    SymbolRef m_symbol; // what the ticket trades and shows
    std::optional<int> m_chartId;
    std::optional<std::pair<int, int>> m_onlyCharts; // first id, count
    std::function<void()> m_unwatch;

    QLabel *m_name;
    QLabel *m_code;
    QLabel *m_chart;
    QWidget *m_priceBlock;
    QLabel *m_current;
    QLabel *m_change;
    QLabel *m_bid;
    QLabel *m_ask;
    QLabel *m_liveNote;
    QButtonGroup *m_types;
    QHash<Field, QLineEdit *> m_fields;
    QWidget *m_limitRow;
    QWidget *m_stopRow;
    QLabel *m_volumeUnit;
    QPushButton *m_sell;
    QPushButton *m_buy;
};

} // namespace qb
