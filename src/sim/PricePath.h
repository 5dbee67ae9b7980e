#pragma once

#include "sim/Bar.h"
#include "sim/SymbolDef.h"

#include <QList>

#include <unordered_map>
#include <vector>

/// Deterministic price history of one symbol as a pure function of time.
///
/// Daily bars come from a mean-reverting random walk starting at a fixed epoch; each bar
/// is split top-down into its children (1d → 4h → 1h → 15m → 5m → 1m) so that every
/// coarser bar is exactly the aggregate of its finer ones, and inside a minute the price
/// runs through the bar's open, high, low and close. Live ticks sample the same path, so
/// history, live bars and ticks always agree, across restarts too.
class PricePath final
{
public:
    PricePath(const SymbolDef &def, quint64 seed);

    /// The closed or future bar of the bucket starting at ts (ts aligned to tf).
    [[nodiscard]] Bar bar(Timeframe tf, qint64 ts);
    /// Mid price at a moment.
    [[nodiscard]] double priceAt(qint64 ms);
    /// Bar of the bucket containing nowMs as it stands at nowMs. tickHigh/tickLow widen the
    /// in-progress minute with prices already published (pass NaN when none).
    [[nodiscard]] Bar partial(Timeframe tf, qint64 nowMs, double tickHigh, double tickLow);
    /// Bars with ts in [from, to), oldest first.
    [[nodiscard]] QList<Bar> bars(Timeframe tf, qint64 from, qint64 to);

    /// Oldest bar time this path serves for a timeframe, given the current time.
    [[nodiscard]] qint64 historyStart(Timeframe tf, qint64 nowMs) const;

    [[nodiscard]] double round(double price) const;

    static constexpr qint64 kEpochMs = -946'771'200'000; ///< 1940-01-01T00:00:00Z
    static constexpr int kHistoryBars = 25000;
    /// The walk is scaled so that the day starting here closes at the symbol's reference price.
    static constexpr qint64 kAnchorMs = 1'796'083'200'000; ///< 2026-12-01T00:00:00Z

private:
    struct Key
    {
        int tf;
        qint64 ts;
        bool operator==(const Key &o) const { return tf == o.tf && ts == o.ts; }
    };
    struct KeyHash
    {
        size_t operator()(const Key &k) const { return std::hash<qint64>()(k.ts * 7 + k.tf); }
    };

    Bar dayBar(qint64 dayTs);
    const std::vector<Bar> &children(Timeframe parentTf, const Bar &parent);
    void extendDays(qint64 dayIndex);
    quint64 hash(quint64 a, quint64 b) const;

    SymbolDef m_def;
    quint64 m_seed;
    double m_scale;
    std::vector<double> m_closes; ///< close of day i since the epoch, unscaled
    double m_anchorScale = 0;
    std::unordered_map<Key, std::vector<Bar>, KeyHash> m_cache;
};
