#pragma once

#include "Bar.h"

#include <chartkit/model/BarSeries.h>
#include <chartkit/model/Series.h>

#include <QColor>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <span>
#include <vector>

namespace qb {

namespace chart {
class ChartModel;
}

/// One entry of a chart's indicator lists.
struct PanelIndicator
{
    QString id;
    QString name;
    QString description;
    bool enabled = false;
    QString type;
    QVariantMap options;
};

/// A chart's indicators: the two lists the "📊 Indicadores" panel shows, and the series of every
/// indicator turned on, kept in step with the chart's bars. A change of the bar in progress costs
/// one bar per indicator; any other change of the bars works the output out again in full.
class ChartIndicators final : public QObject
{
    Q_OBJECT
public:
    ChartIndicators(chart::ChartModel &model, chart::SeriesId candles, QObject *parent = nullptr);
    ~ChartIndicators() override;

    /// The two lists as a new chart gets them, everything off.
    [[nodiscard]] static QList<PanelIndicator> defaultOverlayIndicators();
    [[nodiscard]] static QList<PanelIndicator> defaultPanelIndicators();

    [[nodiscard]] const QList<PanelIndicator> &overlayIndicators() const { return m_overlay; }
    [[nodiscard]] const QList<PanelIndicator> &panelIndicators() const { return m_panel; }
    [[nodiscard]] const PanelIndicator *find(const QString &id) const;
    [[nodiscard]] int activeIndicatorsCount() const;
    /// Whether the entry's series are on the chart.
    [[nodiscard]] bool isApplied(const QString &id) const;
    /// The chart series of an applied entry, in drawing order (empty when not applied).
    [[nodiscard]] std::vector<chart::SeriesId> seriesOf(const QString &id) const;

    /// What the list does on a click: flips `enabled`, then applies or removes the entry.
    void setEnabled(const QString &id, bool enabled);
    /// Applies the entry when it is enabled, removes it when it is not.
    void toggleIndicator(const QString &id);
    void clearAllIndicators();
    /// The entries turned on, in the order they were applied, with their settings
    /// ([{"id", "options"}]), as a saved layout keeps them.
    [[nodiscard]] QJsonArray savedState() const;
    /// Turns on the entries `savedState` gave, with their settings; unknown ids are skipped.
    void restoreState(const QJsonArray &saved);
    /// Every enabled entry removed and applied again (after a symbol or timeframe change, so the
    /// volume maps follow the new candles).
    void reapplyIndicators();

    /// The bars the indicators read, in place, following what changes there (the chart's own).
    void setSource(std::shared_ptr<const chart::BarSeries> bars);
    /// Without a source of the chart's: the whole list, closed bars then the bar in progress.
    void setBars(std::span<const Bar> closed, const Bar *current);
    /// Without a source of the chart's: only the bar in progress changed (or a newer one started).
    void updateCurrentBar(const Bar &bar);
    /// Decimals of the chart's prices, for the labels of lines drawn in price units.
    void setPricePrecision(int digits);

    [[nodiscard]] std::span<const Bar> bars() const
    {
        return m_source ? std::span<const Bar>(m_source->bars()) : std::span<const Bar>();
    }

Q_SIGNALS:
    /// An entry was switched on or off.
    void indicatorsChanged();

private:
    struct Runner;
    template<class Kernel> struct RunnerOf;

    PanelIndicator *entry(const QString &id);
    void apply(PanelIndicator &entry);
    void remove(PanelIndicator &entry);
    std::unique_ptr<Runner> create(const PanelIndicator &entry);
    void run(Runner &runner, std::size_t firstChanged);
    [[nodiscard]] std::size_t candleCount() const { return m_source ? std::size_t(m_source->closedCount()) : 0; }
    void barsChanged(const chart::BarChange &change);
    chart::BarSeries &ownBars();

    chart::ChartModel &m_model;
    const chart::SeriesId m_candles;
    QList<PanelIndicator> m_overlay;
    QList<PanelIndicator> m_panel;
    std::vector<std::pair<QString, std::unique_ptr<Runner>>> m_active;
    std::shared_ptr<const chart::BarSeries> m_source;
    std::shared_ptr<chart::BarSeries> m_own; // the source when none is given
    QMetaObject::Connection m_sourceLink;
    int m_precision = 2;
};

} // namespace qb
