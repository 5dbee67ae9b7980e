#pragma once

#include <chartkit/model/Series.h>
#include <client/app/Scheduler.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace qb {

class AppContext;
class DraggablePriceLine;
namespace chart {
class ChartWidget;
}

/// A position as the chart shows it.
struct PositionLinesRequest
{
    QString positionId;
    QString accountId;
    QString symbol;
    double entryPrice = 0;
    double stopLoss = 0; // 0: none
    double takeProfit = 0;
    QString orderType; // "buy" or "sell"
};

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
        QString accountId;
        bool isDraggable = false;
    };

    TradingLines(AppContext &ctx, chart::ChartWidget *chart, chart::SeriesId series);
    ~TradingLines() override;

    void showPositionLines(const PositionLinesRequest &position);
    void clearPositionLines();
    void updatePositionLinesFromWS(const QString &positionId, std::optional<double> stopLoss, std::optional<double> takeProfit);
    void handlePositionClosed(const QString &positionId);

    [[nodiscard]] const QList<Record> &tradingLines() const { return m_lines; }
    [[nodiscard]] const std::optional<QString> &currentPositionId() const { return m_current; }

    /// The placeholder levels of a position without stop loss or take profit.
    [[nodiscard]] static std::pair<double, double> defaultLevels(const QString &orderType, double entry);
    /// A price as the server takes it: the shortest decimal text that reads back exactly.
    [[nodiscard]] static QString decimalText(double price);
    /// Ids given as text or as numbers name the same position.
    [[nodiscard]] static bool samePosition(const QString &a, const QString &b);

private:
    void addLevelLine(const QString &type, double level, const PositionLinesRequest &position);
    void drop(const QString &type, double price);
    Record *record(const QString &type);

    AppContext &m_ctx;
    QPointer<chart::ChartWidget> m_chart;
    chart::SeriesId m_series;
    QList<Record> m_lines;
    std::optional<QString> m_current;
    Scheduler::TimerId m_retry = 0;
};

} // namespace qb
