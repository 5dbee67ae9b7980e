#pragma once

#include <QJsonObject>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace qb {

class AppContext;
class OneClickTrading;
class OrderTicket;
class SymbolSelectWithPrices;

/// The trading tab: the symbol chooser with prices, the order ticket beside the chart area
/// and the one-click bar over it. Each open tab is a chart of its own (its `chartId`), so
/// its ticket and bar always trade the symbol this tab shows.
class TradeTerminalPanel final : public QWidget
{
    Q_OBJECT
public:
    using StateSink = std::function<void(const QJsonObject &)>;

    /// `state` is what the tab kept (`symbolId`, `oneClick`); changes go to `stateSink`.
    explicit TradeTerminalPanel(AppContext &ctx, const QJsonObject &state = {}, StateSink stateSink = {},
        QWidget *parent = nullptr);
    ~TradeTerminalPanel() override;

    [[nodiscard]] OrderTicket *ticket() const { return m_ticket; }
    [[nodiscard]] OneClickTrading *oneClick() const { return m_oneClick; }
    [[nodiscard]] SymbolSelectWithPrices *chooser() const { return m_chooser; }
    /// Puts a symbol on the panel as a chart selection does.
    void selectSymbol(int symbolId);
    [[nodiscard]] int chartId() const { return m_chartId; }
    /// Makes this tab the target of the symbol lists ("chart:selected" for its chart).
    void activate();
    /// Puts the chart of this tab's symbol in the chart area, under the one-click bar;
    /// `followSymbol` hands it every symbol the tab selects from now on.
    void setChart(QWidget *chart, std::function<void(int symbolId)> followSymbol);
    [[nodiscard]] QWidget *chart() const { return m_chart; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void placeOneClick();
    void saveState();

    AppContext &m_ctx;
    int m_chartId;
    SymbolSelectWithPrices *m_chooser;
    QToolButton *m_oneClickToggle;
    QWidget *m_chartArea;
    QLabel *m_chartCaption;
    OneClickTrading *m_oneClick;
    OrderTicket *m_ticket;
    int m_symbolChangedHandler = 0;
    StateSink m_saveState;
    QWidget *m_chart = nullptr;
    std::function<void(int)> m_followSymbol;
};

} // namespace qb
