#pragma once

#include <chartkit/model/Series.h>
#include <client/app/Scheduler.h>
#include <client/records/AccountTag.h>
#include <client/records/Position.h>
#include <client/records/TradingEvents.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace qb {

class AppContext;
class DraggablePriceLine;
struct ActionResult;
struct DeskAction;
namespace chart {
class ChartWidget;
}

/// The position lines of one chart (`useTradingLines`): the entry line, and stop-loss and
/// take-profit lines the user drags to change the levels on the server.
class TradingLines final : public QObject
{
    Q_OBJECT
public:
    struct Record
    {
        QString type; // "entry-price", "stop-loss", "take-profit"
        DraggablePriceLine *line = nullptr;
        double price = 0;
        QString positionId;
        AccountTag account;
        bool isDraggable = false;
    };

    /// `symbol` is what the chart shows now: a position's lines show and drop only there.
    TradingLines(AppContext &ctx, chart::ChartWidget *chart, chart::SeriesId series, std::function<SymbolRef()> symbol);
    ~TradingLines() override;

    /// Draws `position` of `account`; its levels are dragged on that account only.
    void showPositionLines(const Position &position, const AccountTag &account);
    void clearPositionLines();
    /// Moves the lines of `positionId` to new levels; a removed level becomes a placeholder again.
    void applyLevels(const QString &positionId, const LevelChange &stopLoss, const LevelChange &takeProfit);
    void handlePositionClosed(const QString &positionId);

    [[nodiscard]] const QList<Record> &tradingLines() const { return m_lines; }
    [[nodiscard]] const std::optional<QString> &currentPositionId() const { return m_current; }

    /// The placeholder levels of a position without stop loss or take profit.
    [[nodiscard]] static std::pair<double, double> defaultLevels(Side side, double entry);
    /// A price as the server takes it: the shortest decimal text that reads back exactly.
    [[nodiscard]] static QString decimalText(double price);
    /// Ids given as text or as numbers name the same position.
    [[nodiscard]] static bool samePosition(const QString &a, const QString &b);

Q_SIGNALS:
    /// A position's lines were drawn or cleared.
    void linesChanged();

private:
    void addLevelLine(const QString &type, const std::optional<double> &level);
    /// A level line as set (solid, with its price) or as a placeholder to drag (dashed).
    void styleLevelLine(Record &record, const std::optional<double> &level);
    void drop(const QString &type, double price);
    void actionFinished(const DeskAction &action, const ActionResult &result);
    Record *record(const QString &type);
    [[nodiscard]] QString priceText(double price) const;
    [[nodiscard]] bool chartShows(const SymbolRef &symbol) const;

    AppContext &m_ctx;
    QPointer<chart::ChartWidget> m_chart;
    chart::SeriesId m_series;
    std::function<SymbolRef()> m_symbol;
    QList<Record> m_lines;
    std::optional<QString> m_current;
    std::optional<Position> m_position; // what the lines show
    AccountTag m_account;
    Scheduler::TimerId m_retry = 0;
    quint64 m_levelAction = 0; // the desk's action for the last dropped level
    QString m_levelType;
};

} // namespace qb
