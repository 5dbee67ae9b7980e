#pragma once

#include "OrderTypes.h"

#include <client/records/SymbolRef.h>

#include <QHash>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qb {

struct ActionResult;
struct DeskAction;

class AppContext;

/// The one-click bar over a chart: pick a type and a volume once, then SELL or BUY at the
/// live bid and ask without a ticket or a confirmation.
class OneClickTrading final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHoldMs = 500;

    explicit OneClickTrading(AppContext &ctx, QWidget *parent = nullptr);
    ~OneClickTrading() override;

    /// What the bar trades; the id and the code always change together.
    void setSymbol(const SymbolRef &symbol, const QString &symbolName);
    [[nodiscard]] const SymbolRef &symbol() const { return m_symbol; }
    [[nodiscard]] const QString &symbolCode() const { return m_symbol.code; }
    void setOrderType(OrderType type);
    [[nodiscard]] OrderType orderType() const { return m_type; }
    void setVolume(double volume);
    /// The volume field as a number; 0 when empty or unreadable.
    [[nodiscard]] double volume() const;
    /// A symbol, a volume and a live bid and ask: what a press needs.
    [[nodiscard]] bool isReady() const;
    /// The bid and ask shown are live (see `QuoteStore::isLive`).
    [[nodiscard]] bool isPriceLive() const;
    [[nodiscard]] bool isExecuting() const { return m_executing; }
    /// Presses SELL (Sell) or BUY (Buy).
    void press(Side side);

    [[nodiscard]] QPushButton *sellButton() const { return m_sell; }
    [[nodiscard]] QPushButton *buyButton() const { return m_buy; }
    [[nodiscard]] QLineEdit *volumeField() const { return m_volume; }
    [[nodiscard]] QLineEdit *limitField() const { return m_limit; }
    [[nodiscard]] QLineEdit *stopField() const { return m_stop; }
    [[nodiscard]] QPushButton *typeButton(OrderType type) const;
    [[nodiscard]] QPushButton *presetButton(double volume) const;
    [[nodiscard]] QLabel *liveNote() const { return m_liveNote; }

Q_SIGNALS:
    /// After a successful placement: the symbol code it was for, "buy"/"sell", the volume, the
    /// price when pressed and the type code.
    void trade(const SymbolRef &symbol, Side side, double volume, double price, OrderType orderType);

private:
    void refresh();
    void release();
    void actionFinished(const DeskAction &action, const ActionResult &result);
    [[nodiscard]] std::pair<double, double> bidAsk() const;

    AppContext &m_ctx;
    SymbolRef m_symbol;
    QString m_symbolName;
    OrderType m_type = OrderType::Market;
    bool m_executing = false;
    quint64 m_action = 0; // the desk's action this bar waits for
    double m_pressPrice = 0;
    std::function<void()> m_unwatch;

    QButtonGroup *m_types;
    QPushButton *m_sell;
    QPushButton *m_buy;
    QLineEdit *m_volume;
    QLineEdit *m_limit;
    QLineEdit *m_stop;
    QLabel *m_liveNote;
    QHash<QString, QPushButton *> m_presets;
};

} // namespace qb
