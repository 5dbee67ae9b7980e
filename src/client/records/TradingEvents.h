#pragma once

#include "AccountTag.h"
#include "OrderUpdate.h"
#include "Position.h"
#include "SymbolRef.h"
#include "TradingEnums.h"

#include <QString>

#include <optional>

namespace qb {

// The trading events of a window's bus, one payload struct each.

/// A login succeeded in this window.
struct AccountConnected
{
    static constexpr auto kName = "account:connected";
    AccountTag account;
    QString brokerUuid;
};

/// Another account is about to replace the session; sent while the old one is still current.
struct AccountSwitched
{
    static constexpr auto kName = "account:switched";
    AccountTag from;
    AccountTag to;
    QString brokerUuid;
};

/// A change of one stop-loss or take-profit level: left alone, set to a price, or removed.
struct LevelChange
{
    enum class Kind { Unchanged, Set, Removed };
    Kind kind = Kind::Unchanged;
    double price = 0;

    [[nodiscard]] static LevelChange unchanged() { return {}; }
    [[nodiscard]] static LevelChange set(double price) { return {Kind::Set, price}; }
    [[nodiscard]] static LevelChange removed() { return {Kind::Removed, 0}; }
    /// A level as a record holds it: set when present, removed when not.
    [[nodiscard]] static LevelChange of(const std::optional<double> &level)
    {
        return level ? set(*level) : removed();
    }
    /// The level after this change is applied to `current`.
    [[nodiscard]] std::optional<double> applied(const std::optional<double> &current) const
    {
        switch (kind) {
        case Kind::Set: return price;
        case Kind::Removed: return std::nullopt;
        case Kind::Unchanged: break;
        }
        return current;
    }
    friend bool operator==(const LevelChange &, const LevelChange &) = default;
};

struct PositionSlTpUpdated
{
    static constexpr auto kName = "position:sl-tp-updated";
    QString positionId;
    LevelChange stopLoss;
    LevelChange takeProfit;
};

struct PositionClosed
{
    static constexpr auto kName = "position:closed";
    QString positionId;
};

/// "Mostrar en Gráfico": the position to draw, for the account that holds it.
struct PositionShowOnChart
{
    static constexpr auto kName = "position:show-on-chart";
    Position position;
    AccountTag account;
};

struct PositionLinesCleared
{
    static constexpr auto kName = "position:lines-cleared";
    QString positionId;
};

struct OrderPendingCreated
{
    static constexpr auto kName = "order:pending-created";
    SymbolRef symbol;
    Side side = Side::Buy;
    OrderType orderType = OrderType::Limit;
};

/// An order event of the trading stream, for the account whose topic it came on. Without an
/// update the event could not be read, and what it said is lost.
struct OrderEventArrived
{
    static constexpr auto kName = "order:event";
    QString accountId;
    std::optional<OrderUpdate> update;
};

/// What the chart events carry: which chart, its symbol and timeframe.
struct ChartState
{
    int chartId = 0;
    SymbolRef symbol;
    QString timeframe;
};

struct ChartSelected : ChartState
{
    static constexpr auto kName = "chart:selected";
};

struct ChartSymbolChanged : ChartState
{
    static constexpr auto kName = "chart:symbol-changed";
};

struct ChartTimeframeChanged : ChartState
{
    static constexpr auto kName = "chart:timeframe-changed";
};

struct ChartShowPositionLines
{
    static constexpr auto kName = "chart:show-position-lines";
    int chartId = 0;
    Position position;
    AccountTag account;
};

struct TradeOpenForm
{
    static constexpr auto kName = "trade:open-form";
    int chartId = 0;
    SymbolRef symbol;
};

} // namespace qb
