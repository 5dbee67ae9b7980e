#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace qb {

class AppContext;
class OneClickTrading;
class OrderTicket;
class SymbolSelectWithPrices;

/// The trading tab: the symbol chooser with prices, the order ticket beside the chart area
/// and the one-click bar over it. It stands in as chart 0 until charts fill that area.
class TradeTerminalPanel final : public QWidget
{
    Q_OBJECT
public:
    explicit TradeTerminalPanel(AppContext &ctx, QWidget *parent = nullptr);
    ~TradeTerminalPanel() override;

    [[nodiscard]] OrderTicket *ticket() const { return m_ticket; }
    [[nodiscard]] OneClickTrading *oneClick() const { return m_oneClick; }
    [[nodiscard]] SymbolSelectWithPrices *chooser() const { return m_chooser; }
    /// Puts a symbol on the panel as a chart selection does.
    void selectSymbol(int symbolId);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeOneClick();

    AppContext &m_ctx;
    SymbolSelectWithPrices *m_chooser;
    QToolButton *m_oneClickToggle;
    QWidget *m_chartArea;
    QLabel *m_chartCaption;
    OneClickTrading *m_oneClick;
    OrderTicket *m_ticket;
    int m_symbolChangedHandler = 0;
};

} // namespace qb
