#pragma once

#include "sim/PricePath.h"
#include "sim/SymbolCatalog.h"
#include "sim/Tick.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

/// Produces ticks for every symbol by sampling its price path at a configurable rate.
class MarketFeed final : public QObject
{
    Q_OBJECT
public:
    MarketFeed(const SymbolCatalog &catalog, quint64 seed, double ticksPerSecond, QObject *parent = nullptr);
    ~MarketFeed() override;

    void start();
    void setTickRate(double ticksPerSecond);
    [[nodiscard]] double tickRate() const { return m_rate; }
    /// Bursts (a symbol trading six times its rate for a while) on or off; on by default.
    void setBursts(bool on) { m_bursts = on; }
    [[nodiscard]] bool bursts() const { return m_bursts; }

    /// Latest quote of a symbol (computed from the path when it has not ticked yet).
    [[nodiscard]] Tick quote(int symbol);
    [[nodiscard]] PricePath &path(int symbol) { return *m_paths[size_t(symbol)]; }
    /// In-progress bar of the bucket containing now, including published tick extremes.
    [[nodiscard]] Bar liveBar(int symbol, Timeframe tf, qint64 nowMs);

    /// Test hook: hold a symbol at a mid price (ticks keep flowing at that price) or release it.
    void pin(int symbol, std::optional<double> mid);
    [[nodiscard]] static qint64 nowMs();

signals:
    void ticked(const Tick &tick);
    /// A minute boundary passed; closedMinute is the start of the minute that ended.
    void minuteClosed(qint64 closedMinute);

private:
    struct State
    {
        Tick last;
        double accumulator = 0;
        qint64 minute = 0;
        double minuteHigh = 0;
        double minuteLow = 0;
        bool hasMinuteTicks = false;
        std::optional<double> pinned;
    };

    void step();
    Tick makeTick(int symbol, qint64 ts);
    void record(State &st, const Tick &t);

    const SymbolCatalog &m_catalog;
    quint64 m_seed;
    double m_rate;
    bool m_bursts = true;
    std::vector<std::unique_ptr<PricePath>> m_paths;
    std::vector<State> m_states;
    QTimer m_timer;
    qint64 m_lastStep = 0;
    qint64 m_currentMinute = 0;
    quint64 m_counter = 0;
};
