#pragma once

#include <chartkit/model/Series.h>
#include <client/records/AccountTag.h>
#include <client/records/SymbolRef.h>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace qb {

struct ActionResult;
struct DeskAction;

class AppContext;
class DraggablePriceLine;
class TradingLines;
namespace chart {
class ChartWidget;
}

/// The trader's book on a chart: every open position of the chart's symbol with its entry,
/// stop-loss and take-profit lines, and every pending order of it as a line (type, volume,
/// price). Levels and order prices are dragged like the position lines: rounded to the
/// symbol's digits, kept inside the pane, sent for the account they belong to only, put back
/// when refused; Escape cancels a drag.
class ChartOrderLines final : public QObject
{
    Q_OBJECT
public:
    /// One drawn line: "position:<id>:entry|stop-loss|take-profit" or "order:<id>".
    struct Line
    {
        QString key;
        DraggablePriceLine *line = nullptr;
        double price = 0;
        QString title;
    };

    ChartOrderLines(AppContext &ctx, chart::ChartWidget *chart, chart::SeriesId series, const TradingLines *selected,
                    std::function<SymbolRef()> symbol);
    ~ChartOrderLines() override;

    [[nodiscard]] bool isShown() const { return m_shown; }
    /// The chart menu's choice; on by default.
    void setShown(bool shown);
    /// Draws the lines again from the positions and orders held now.
    void refresh();
    [[nodiscard]] QList<Line> lines() const;

private:
    struct Wanted
    {
        double price = 0;
        QString title;
        QColor color;
        chart::LineStyle style = chart::LineStyle::Solid;
        bool draggable = false;
    };
    void place(const QString &key, const Wanted &wanted);
    void removeAll();
    void drop(const QString &key, double price);
    void dropOrder(const QString &orderId, double price);
    void dropLevel(const QString &positionId, bool stop, double price);
    void restore(const QString &key);
    /// Waits for the desk's `action` on the line `key` (it may have ended already).
    void follow(quint64 action, const QString &key);
    void actionFinished(const DeskAction &action, const ActionResult &result);
    void askForOrders();

    AppContext &m_ctx;
    QPointer<chart::ChartWidget> m_chart;
    chart::SeriesId m_series;
    const TradingLines *m_selected;
    std::function<SymbolRef()> m_symbol;
    bool m_shown = true;
    QHash<QString, Line> m_lines;
    /// Levels dropped and accepted, shown until the positions or orders held say the same.
    QHash<QString, double> m_held;
    /// Drops on their way: a refresh leaves those lines where the trader put them.
    QHash<QString, double> m_sending;
    QHash<quint64, QString> m_actions; // the desk's actions for dropped lines, by id
    AccountTag m_ordersAskedFor;
};

} // namespace qb
