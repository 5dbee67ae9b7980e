/*
 * Produces simulated quotes for each catalog symbol on a timer and records each symbol's latest
 * tick and current-minute high and low. start must be called first: it fixes the starting time and
 * starts the timer. On each firing, step turns the elapsed time into a number of ticks per symbol,
 * emits them in time order and announces each closed minute. Mid prices come from each symbol's
 * PricePath unless pinned, while spreads, volumes, bursts and tick counts are drawn from hashes of
 * the seed, time and symbol. quote and liveBar read the recorded state, and pin overrides a mid.
 */
#include "sim/MarketFeed.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace {

// A stateless 64-bit mixer, so hashing the same seed, time and symbol always gives the same value.
quint64 mix(quint64 x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

double unit(quint64 h)
{
    // The top 53 bits times 2^-53 give a value in [0,1).
    return double(h >> 11) * 0x1.0p-53;
}

// Burst choices are made per 15-second window, so a burst lasts a whole window.
constexpr qint64 kBurstWindowMs = 15'000;

} // namespace

MarketFeed::MarketFeed(const SymbolCatalog &catalog, quint64 seed, double ticksPerSecond, QObject *parent)
    : QObject(parent)
    , m_catalog(catalog)
    , m_seed(seed)
    , m_rate(ticksPerSecond)
{
    for (const SymbolDef &s : catalog.symbols())
        m_paths.push_back(std::make_unique<PricePath>(s, seed));
    // There is one State per catalog index, in the same order as m_paths.
    m_states.resize(size_t(catalog.size()));
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &MarketFeed::step);
}

MarketFeed::~MarketFeed() = default;

qint64 MarketFeed::nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

void MarketFeed::start()
{
    m_lastStep = nowMs();
    m_currentMinute = alignDown(m_lastStep, 60'000);
    setTickRate(m_rate);
}

void MarketFeed::setTickRate(double ticksPerSecond)
{
    m_rate = ticksPerSecond;
    // Fewer wake-ups when calm; finer steps when the total rate reaches thousands per second.
    const double total = m_rate * m_catalog.size();
    // For example, 20 symbols at 60 ticks/s total 1200, so the timer fires every 5 ms; at 10
    // ticks/s the total is 200, giving every 20 ms.
    m_timer.start(total > 1000 ? 5 : 20);
}

Tick MarketFeed::makeTick(int symbol, qint64 ts)
{
    const SymbolDef &def = m_catalog.at(symbol);
    State &st = m_states[size_t(symbol)];
    PricePath &p = *m_paths[size_t(symbol)];
    Tick t;
    t.symbol = symbol;
    t.ts = ts;
    t.mid = st.pinned ? *st.pinned : p.priceAt(ts);
    // m_counter gives two ticks of one symbol at the same timestamp different spreads and volumes.
    const quint64 h = mix(m_seed ^ mix(quint64(ts) ^ (quint64(symbol) << 40) ^ ++m_counter));
    // Roughly 6% of windows are bursts for each symbol. This uses the same window hash as step.
    const bool burst = unit(mix(m_seed ^ quint64(symbol) * 977 ^ quint64(ts / kBurstWindowMs))) < 0.06;
    // The spread ranges from 0.8 to 1.2 times the symbol's spread and is doubled in a burst: a
    // spread of 0.0002 gives 0.00016 to 0.00024, or 0.00032 to 0.00048.
    const double spread = def.spread * (0.8 + 0.4 * unit(h)) * (burst ? 2.0 : 1.0);
    const double half = spread / 2;
    t.bid = p.round(t.mid - half);
    t.ask = p.round(t.mid + half);
    t.mid = p.round(t.mid);
    // Rounding can collapse a narrow spread, so the ask is pushed at least one tick above the bid.
    if (t.ask <= t.bid)
        t.ask = t.bid + def.tickSize;
    // The spread is given in pips with one decimal: with a pip of 0.0001, a gap of 0.00023 gives
    // 2.3.
    t.spreadPoints = std::round((t.ask - t.bid) / SymbolCatalog::pipSize(def.code) * 10) / 10;
    // Volume is a whole number from 1 to 9.
    t.volume = 1 + qint64(unit(mix(h)) * 9);
    return t;
}

void MarketFeed::record(State &st, const Tick &t)
{
    const qint64 minute = alignDown(t.ts, 60'000);
    // A new minute, or the first tick, restarts the high and low at this mid.
    if (minute != st.minute || !st.hasMinuteTicks) {
        st.minute = minute;
        st.minuteHigh = t.mid;
        st.minuteLow = t.mid;
        st.hasMinuteTicks = true;
    } else {
        st.minuteHigh = std::max(st.minuteHigh, t.mid);
        st.minuteLow = std::min(st.minuteLow, t.mid);
    }
    st.last = t;
}

void MarketFeed::step()
{
    const qint64 now = nowMs();
    // A dt of zero or less produces nothing and leaves m_lastStep as it was.
    const qint64 dt = now - m_lastStep;
    if (dt <= 0)
        return;
    std::vector<Tick> ticks;
    for (int i = 0; i < m_catalog.size(); ++i) {
        State &st = m_states[size_t(i)];
        const bool burst = m_bursts && unit(mix(m_seed ^ quint64(i) * 977 ^ quint64(now / kBurstWindowMs))) < 0.06;
        const double jitter = 0.5 + unit(mix(m_seed ^ quint64(now) ^ (quint64(i) << 32)));
        // Jitter from 0.5 to 1.5 varies the rate, and a burst multiplies it by 6. Fractions carry
        // over: at rate 10, a 20 ms step with jitter 1 adds 0.2, so a tick appears about every
        // fifth step.
        st.accumulator += m_rate * double(dt) / 1000.0 * jitter * (burst ? 6.0 : 1.0);
        const int n = int(st.accumulator);
        if (n <= 0)
            continue;
        st.accumulator -= n;
        for (int k = 0; k < n; ++k)
            ticks.push_back(makeTick(i, m_lastStep + dt * (k + 1) / n));
    }
    // Strict time order, with the minute's closing between its last tick and the next
    // minute's first, so no in-progress bar of a closed minute follows its final bar.
    std::stable_sort(ticks.begin(), ticks.end(), [](const Tick &a, const Tick &b) { return a.ts < b.ts; });
    const qint64 minute = alignDown(now, 60'000);
    const bool rolled = minute != m_currentMinute;
    bool announced = false;
    for (const Tick &t : ticks) {
        // The previous minute's close is emitted just before the first tick at or after the new
        // minute boundary.
        if (rolled && !announced && t.ts >= minute) {
            announced = true;
            m_currentMinute = minute;
            emit minuteClosed(minute - 60'000);
        }
        record(m_states[size_t(t.symbol)], t);
        emit ticked(t);
    }
    // A rollover with no tick in the new minute is still announced, once.
    if (rolled && !announced) {
        m_currentMinute = minute;
        emit minuteClosed(minute - 60'000);
    }
    m_lastStep = now;
}

Tick MarketFeed::quote(int symbol)
{
    State &st = m_states[size_t(symbol)];
    // A symbol with no tick yet, or whose last mid differs from its pin, gets a fresh tick that is
    // recorded but not emitted; otherwise the last tick is returned.
    if (st.last.ts == 0 || (st.pinned && st.last.mid != *st.pinned)) {
        const Tick t = makeTick(symbol, nowMs());
        record(st, t);
    }
    return st.last;
}

Bar MarketFeed::liveBar(int symbol, Timeframe tf, qint64 nowMs)
{
    const State &st = m_states[size_t(symbol)];
    // The high and low are passed only when they belong to the minute of nowMs; otherwise NaN is
    // passed.
    const bool sameMinute = st.hasMinuteTicks && st.minute == alignDown(nowMs, 60'000);
    const double nan = std::nan("");
    return m_paths[size_t(symbol)]->partial(tf, nowMs, sameMinute ? st.minuteHigh : nan, sameMinute ? st.minuteLow : nan);
}

void MarketFeed::pin(int symbol, std::optional<double> mid)
{
    State &st = m_states[size_t(symbol)];
    // nullopt removes the pin and hands the mid back to the price path.
    st.pinned = mid;
    // The new mid is recorded and emitted at once instead of waiting for the next step.
    const Tick t = makeTick(symbol, nowMs());
    record(st, t);
    emit ticked(t);
}
