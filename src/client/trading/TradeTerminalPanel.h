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
/// and the one-click bar over it. It stands in as chart 0 until charts fill that area.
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

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeOneClick();
    void saveState();

    AppContext &m_ctx;
    SymbolSelectWithPrices *m_chooser;
    QToolButton *m_oneClickToggle;
    QWidget *m_chartArea;
    QLabel *m_chartCaption;
    OneClickTrading *m_oneClick;
    OrderTicket *m_ticket;
    int m_symbolChangedHandler = 0;
    StateSink m_saveState;
};

} // namespace qb
