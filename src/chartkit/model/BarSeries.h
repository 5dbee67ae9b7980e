#pragma once

#include "Series.h"

#include <QObject>

#include <optional>
#include <span>
#include <vector>

namespace qb::chart {

/// What changed in a `BarSeries`, so a reader redoes only that.
struct BarChange
{
    enum class Kind {
        Reset, // every bar may be new
        Prepended, // `count` older bars in front; the rest unchanged
        Appended, // `count` new bars at the end; the one before them may have its final prices too
        LastChanged, // only the newest bar
    };
    Kind kind = Kind::Reset;
    int count = 0;
};

/// The bars of one symbol and timeframe, held once: closed bars oldest first, then the bar in
/// progress when there is one. Whoever draws or computes from them reads them in place and
/// hears what changed. Bars are sound (finite prices, times strictly increasing): what would
/// break that is refused and the bars held stay.
class BarSeries final : public QObject
{
    Q_OBJECT
public:
    explicit BarSeries(QObject *parent = nullptr);

    /// Every bar, the one in progress last.
    [[nodiscard]] const std::vector<OhlcBar> &bars() const { return m_bars; }
    [[nodiscard]] int size() const { return int(m_bars.size()); }
    [[nodiscard]] bool isEmpty() const { return m_bars.empty(); }
    [[nodiscard]] bool hasCurrent() const { return m_hasCurrent; }
    [[nodiscard]] int closedCount() const { return size() - (m_hasCurrent ? 1 : 0); }
    [[nodiscard]] std::span<const OhlcBar> closed() const { return {m_bars.data(), size_t(closedCount())}; }
    [[nodiscard]] std::optional<OhlcBar> current() const;
    /// Grows with every change.
    [[nodiscard]] quint64 revision() const { return m_revision; }

    /// Finite prices, times strictly increasing.
    [[nodiscard]] static bool isSound(std::span<const OhlcBar> bars);
    [[nodiscard]] static bool isFinite(const OhlcBar &bar);

    /// Replaces the closed bars; the bar in progress stays when it is newer than all of them.
    bool resetClosed(std::vector<OhlcBar> closed);
    /// Replaces every bar; the last one is in progress when `lastInProgress`.
    bool reset(std::vector<OhlcBar> bars, bool lastInProgress);
    /// Older bars in front of the held ones; those not older than the first held are dropped.
    bool prepend(std::span<const OhlcBar> older);
    /// The bar in progress: replaces the one held (same time or newer; only a close makes a
    /// bar history), or starts one after the closed bars.
    bool setCurrent(const OhlcBar &bar);
    /// A closed bar with its final prices: replaces a bar of its time, or is added at the end
    /// when newer than every held one (a bar in progress of that time is closed by it).
    bool closeBar(const OhlcBar &bar);
    /// Keeps the newest `count` bars.
    void trimToNewest(int count);
    void clear();

Q_SIGNALS:
    void changed(qb::chart::BarChange change);

private:
    void notify(BarChange::Kind kind, int count);

    std::vector<OhlcBar> m_bars;
    bool m_hasCurrent = false;
    quint64 m_revision = 0;
};

} // namespace qb::chart

Q_DECLARE_METATYPE(qb::chart::BarChange)
