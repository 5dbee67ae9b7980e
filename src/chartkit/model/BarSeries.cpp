#include "BarSeries.h"

#include <algorithm>
#include <cmath>

namespace qb::chart {

BarSeries::BarSeries(QObject *parent)
    : QObject(parent)
{
    static const int registered = qRegisterMetaType<BarChange>();
    (void)registered;
}

std::optional<OhlcBar> BarSeries::current() const
{
    if (!m_hasCurrent || m_bars.empty())
        return std::nullopt;
    return m_bars.back();
}

bool BarSeries::isFinite(const OhlcBar &bar)
{
    return std::isfinite(bar.open) && std::isfinite(bar.high) && std::isfinite(bar.low) && std::isfinite(bar.close);
}

bool BarSeries::isSound(std::span<const OhlcBar> bars)
{
    for (size_t i = 0; i < bars.size(); ++i) {
        if (!isFinite(bars[i]))
            return false;
        if (i > 0 && bars[i].time <= bars[i - 1].time)
            return false;
    }
    return true;
}

void BarSeries::notify(BarChange::Kind kind, int count)
{
    ++m_revision;
    Q_EMIT changed(BarChange{kind, count});
}

bool BarSeries::resetClosed(std::vector<OhlcBar> closed)
{
    if (!isSound(closed)) {
        qWarning("⚠️ Bars refused: out of time order, a time twice or a price not finite");
        return false;
    }
    // The bar in progress stays only when it is still newer than every closed bar.
    const std::optional<OhlcBar> live = current();
    m_bars = std::move(closed);
    m_hasCurrent = live && (m_bars.empty() || live->time > m_bars.back().time);
    if (m_hasCurrent)
        m_bars.push_back(*live);
    notify(BarChange::Kind::Reset, size());
    return true;
}

bool BarSeries::reset(std::vector<OhlcBar> bars, bool lastInProgress)
{
    if (!isSound(bars)) {
        qWarning("⚠️ Bars refused: out of time order, a time twice or a price not finite");
        return false;
    }
    m_bars = std::move(bars);
    m_hasCurrent = lastInProgress && !m_bars.empty();
    notify(BarChange::Kind::Reset, size());
    return true;
}

bool BarSeries::prepend(std::span<const OhlcBar> older)
{
    // Only what is older than the oldest held goes in front: an overlapping page must not put
    // an old bar after a newer one.
    size_t keep = older.size();
    if (!m_bars.empty())
        keep = size_t(std::lower_bound(older.begin(), older.end(), m_bars.front().time,
                                       [](const OhlcBar &b, qint64 t) { return b.time < t; })
                      - older.begin());
    const std::span<const OhlcBar> front = older.first(keep);
    if (front.empty())
        return false;
    if (!isSound(front)) {
        qWarning("⚠️ Older bars refused: out of time order, a time twice or a price not finite");
        return false;
    }
    m_bars.insert(m_bars.begin(), front.begin(), front.end());
    notify(BarChange::Kind::Prepended, int(front.size()));
    return true;
}

bool BarSeries::setCurrent(const OhlcBar &bar)
{
    if (!isFinite(bar))
        return false;
    if (m_hasCurrent && m_bars.back().time == bar.time) {
        if (m_bars.back() == bar)
            return true; // the same bar again: nothing to redraw
        m_bars.back() = bar;
        notify(BarChange::Kind::LastChanged, 1);
        return true;
    }
    if (!m_bars.empty() && bar.time <= m_bars.back().time)
        return false; // older than what is held: never shown as the newest
    if (m_hasCurrent) {
        // A newer bar in progress takes the place of the previous one: only the server's
        // close makes a bar part of the closed history.
        m_bars.back() = bar;
        notify(BarChange::Kind::LastChanged, 1);
        return true;
    }
    m_bars.push_back(bar);
    m_hasCurrent = true;
    notify(BarChange::Kind::Appended, 1);
    return true;
}

bool BarSeries::closeBar(const OhlcBar &bar)
{
    if (!isFinite(bar))
        return false;
    const auto at = std::lower_bound(m_bars.begin(), m_bars.end(), bar.time,
                                     [](const OhlcBar &b, qint64 t) { return b.time < t; });
    if (at != m_bars.end() && at->time == bar.time) {
        const auto index = at - m_bars.begin();
        if (*at == bar && !(m_hasCurrent && index == size() - 1))
            return true; // already closed with these prices
        *at = bar;
        if (index == size() - 1) {
            m_hasCurrent = false; // the bar in progress, now closed
            notify(BarChange::Kind::LastChanged, 1);
        } else if (index == size() - 2 && m_hasCurrent) {
            // The bar before the one in progress got its final prices: readers redo the last two.
            notify(BarChange::Kind::Appended, 1);
        } else {
            notify(BarChange::Kind::Reset, size());
        }
        return true;
    }
    if (at != m_bars.end()) {
        // Older than the bar in progress but newer than every closed bar: it goes before it.
        if (!(m_hasCurrent && at + 1 == m_bars.end()))
            return false; // a gap in the middle of closed history is not filled from a push
        m_bars.insert(at, bar);
        notify(BarChange::Kind::Appended, 1); // the last two bars are new to readers
        return true;
    }
    m_bars.push_back(bar);
    m_hasCurrent = false;
    notify(BarChange::Kind::Appended, 1);
    return true;
}

void BarSeries::trimToNewest(int count)
{
    if (count < 0 || size() <= count)
        return;
    m_bars.erase(m_bars.begin(), m_bars.end() - count);
    notify(BarChange::Kind::Reset, size());
}

void BarSeries::clear()
{
    if (m_bars.empty() && !m_hasCurrent)
        return;
    m_bars.clear();
    m_hasCurrent = false;
    notify(BarChange::Kind::Reset, 0);
}

} // namespace qb::chart
