/*
 * Builds each symbol's bars on demand from seeded hashes instead of stored data: every random draw
 * is hash(a, b) of the symbol's seed and a position key, so the same moment always yields the same
 * value. Daily closes are appended lazily to m_closes and rescaled by m_anchorScale. bar()
 * recurses up to the day and then down through children(), whose splits are memoised in m_cache.
 * priceAt() and partial() read the finished minute bar and walk a knot curve through it, so live
 * prices stay inside the bar that history reports.
 */
#include "sim/PricePath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Mixes a 64-bit value into a well-spread one; every random draw in this file passes through it,
// so changing it changes every generated price.
quint64 splitmix(quint64 x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Keeps the top 53 bits, which a double's mantissa holds exactly, and scales them by 2^-53 into
// [0, 1).
double unit(quint64 h)
{
    return double(h >> 11) * 0x1.0p-53;
}

// Box–Muller transform turning one hash into a standard normal draw; the second uniform comes from
// rehashing h. The 1e-12 floor on u1 keeps the log finite, which caps the magnitude near 7.4.
double normal(quint64 h)
{
    const double u1 = std::max(unit(h), 1e-12);
    const double u2 = unit(splitmix(h));
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

// Next finer timeframe in the split chain; M5 and anything unlisted fall through to M1.
Timeframe childOf(Timeframe tf)
{
    switch (tf) {
    case Timeframe::D1: return Timeframe::H4;
    case Timeframe::H4: return Timeframe::H1;
    case Timeframe::H1: return Timeframe::M15;
    case Timeframe::M15: return Timeframe::M5;
    default: return Timeframe::M1;
    }
}

// Next coarser timeframe; H4 and anything unlisted go to D1, where bar() stops recursing.
Timeframe parentOf(Timeframe tf)
{
    switch (tf) {
    case Timeframe::M1: return Timeframe::M5;
    case Timeframe::M5: return Timeframe::M15;
    case Timeframe::M15: return Timeframe::H1;
    case Timeframe::H1: return Timeframe::H4;
    default: return Timeframe::D1;
    }
}

// Bounded per symbol (a few MB) so paging every symbol and timeframe cannot grow memory without end;
// evicted children are cheap to generate again.
constexpr size_t kCacheLimit = 8192;
constexpr qint64 kDayMs = 86'400'000;

} // namespace

PricePath::PricePath(const SymbolDef &def, quint64 seed)
    : m_def(def)
    , m_seed(splitmix(seed ^ (quint64(def.id) * 0x51ed27f3ULL)))
    , m_scale(std::pow(10.0, def.digits))
{
}

quint64 PricePath::hash(quint64 a, quint64 b) const
{
    return splitmix(m_seed ^ splitmix(a ^ splitmix(b)));
}

double PricePath::round(double price) const
{
    return std::round(price * m_scale) / m_scale;
}

// Appends closes until index dayIndex exists; earlier entries are never rewritten, so past days
// stay fixed as the vector grows. Each step is a log return of dailyVol times a regime factor in
// [0.6, 2.0), shared by blocks of 30 days, minus the reversion term; at twice the base price that
// pull is 0.003 × ln 2 ≈ 0.0021 per day.
void PricePath::extendDays(qint64 dayIndex)
{
    const double base = m_def.basePrice;
    // Weak pull towards the reference price keeps eighty years of walk in a sane range.
    constexpr double kReversion = 0.003;
    while (qint64(m_closes.size()) <= dayIndex) {
        const qint64 i = qint64(m_closes.size());
        const double prev = i == 0 ? base : m_closes.back();
        // Volatility regimes change monthly; some months run hot.
        const double regime = 0.6 + 1.4 * unit(hash(0xA11CE, quint64(i / 30)));
        const double r = m_def.dailyVol * regime * normal(hash(1, quint64(i))) - kReversion * std::log(prev / base);
        m_closes.push_back(prev * std::exp(r));
    }
}

Bar PricePath::dayBar(qint64 dayTs)
{
    // Nothing exists before the epoch; callers clamp to historyStart().
    const qint64 i = std::max<qint64>(0, (dayTs - kEpochMs) / kDayMs);
    // First call only: the walk is grown to the anchor day and scaled by basePrice /
    // closes[anchor], so that day's scaled close equals basePrice; the scale then stays fixed.
    if (m_anchorScale == 0) {
        const qint64 anchor = (kAnchorMs - kEpochMs) / kDayMs;
        extendDays(anchor);
        m_anchorScale = m_def.basePrice / m_closes[size_t(anchor)];
    }
    extendDays(i);
    Bar b;
    b.ts = dayTs;
    // The open reuses the previous day's close, so consecutive daily bars chain without gaps; day
    // 0 opens at the base price.
    b.o = (i == 0 ? m_def.basePrice : m_closes[size_t(i - 1)]) * m_anchorScale;
    b.c = m_closes[size_t(i)] * m_anchorScale;
    const double vol = m_def.dailyVol;
    // High and low sit 0.15 to 0.75 daily volatilities beyond the body, keyed by day index so they
    // stay as stable as the closes.
    b.h = std::max(b.o, b.c) * (1.0 + vol * (0.15 + 0.6 * unit(hash(2, quint64(i)))));
    b.l = std::min(b.o, b.c) * (1.0 - vol * (0.15 + 0.6 * unit(hash(3, quint64(i)))));
    b.v = qint64(double(m_def.dailyVolume) * (0.5 + unit(hash(4, quint64(i)))));
    return b;
}

const std::vector<Bar> &PricePath::children(Timeframe parentTf, const Bar &parent)
{
    // The returned reference stays valid only until a later call clears the cache, so callers
    // finish reading it before requesting other children.
    const Key key{int(parentTf), parent.ts};
    if (auto it = m_cache.find(key); it != m_cache.end())
        return it->second;
    if (m_cache.size() > kCacheLimit)
        m_cache.clear();

    const Timeframe ctf = childOf(parentTf);
    const qint64 step = timeframeMs(ctf);
    // k is the child count, e.g. a 1-hour parent split into 15-minute bars gives k = 4.
    const int k = int(timeframeMs(parentTf) / step);
    // Mixes start time and timeframe so parents starting at the same moment on different
    // timeframes split differently.
    const quint64 salt = quint64(parent.ts) * 8 + quint64(parentTf);

    // Bridge between open and close through noisy interior points, kept inside the range.
    std::vector<double> edge(size_t(k) + 1);
    edge[0] = parent.o;
    edge[size_t(k)] = parent.c;
    const double range = parent.h - parent.l;
    for (int i = 1; i < k; ++i) {
        const double t = double(i) / k;
        const double lin = parent.o + (parent.c - parent.o) * t;
        // Interior edges follow the straight line from open to close plus noise of 0.28 of the
        // range, clamped to [l, h] so no child leaves the parent.
        edge[size_t(i)] = std::clamp(lin + normal(hash(salt, quint64(i) + 100)) * range * 0.28, parent.l, parent.h);
    }
    // One child reaches the parent's high and one its low, so the aggregate is exact.
    const int ih = int(hash(salt, 1) % quint64(k));
    int il = int(hash(salt, 2) % quint64(k));
    if (il == ih && k > 1)
        il = (ih + 1 + int(hash(salt, 3) % quint64(k - 1))) % k;

    std::vector<double> weights(static_cast<size_t>(k));
    double wsum = 0;
    for (int i = 0; i < k; ++i) {
        weights[size_t(i)] = 0.4 + unit(hash(salt, quint64(i) + 200));
        wsum += weights[size_t(i)];
    }

    std::vector<Bar> out(static_cast<size_t>(k));
    qint64 vleft = parent.v;
    for (int i = 0; i < k; ++i) {
        Bar &b = out[size_t(i)];
        b.ts = parent.ts + step * i;
        b.o = edge[size_t(i)];
        b.c = edge[size_t(i) + 1];
        const double hi = std::max(b.o, b.c);
        const double lo = std::min(b.o, b.c);
        // Children other than ih and il reach at most 35% of the way from their body toward the
        // parent's extreme.
        b.h = i == ih ? parent.h : std::min(parent.h, hi + (parent.h - hi) * 0.35 * unit(hash(salt, quint64(i) + 300)));
        b.l = i == il ? parent.l : std::max(parent.l, lo - (lo - parent.l) * 0.35 * unit(hash(salt, quint64(i) + 400)));
        if (i == k - 1) {
            // The last child takes what the truncated shares left, so child volumes sum exactly to
            // parent.v.
            b.v = vleft;
        } else {
            b.v = qint64(double(parent.v) * weights[size_t(i)] / wsum);
            vleft -= b.v;
        }
    }
    return m_cache.emplace(key, std::move(out)).first->second;
}

// Recurses one timeframe up until D1, then picks this bucket's child, e.g. an M15 bucket at 10:30
// is child (10:30 − 10:00) / 15 min = 2 of its hourly parent.
Bar PricePath::bar(Timeframe tf, qint64 ts)
{
    if (tf == Timeframe::D1)
        return dayBar(alignDown(ts, kDayMs));
    const Timeframe ptf = parentOf(tf);
    const Bar parent = bar(ptf, alignDown(ts, timeframeMs(ptf)));
    const std::vector<Bar> &kids = children(ptf, parent);
    const qint64 idx = (alignDown(ts, timeframeMs(tf)) - parent.ts) / timeframeMs(tf);
    return kids[size_t(std::clamp<qint64>(idx, 0, qint64(kids.size()) - 1))];
}

double PricePath::priceAt(qint64 ms)
{
    const qint64 start = alignDown(ms, 60'000);
    const Bar m = bar(Timeframe::M1, start);
    const quint64 salt = quint64(start);
    // Knots: open, first extreme, second extreme, close; which extreme comes first is random.
    const bool highFirst = (hash(salt, 11) & 1) != 0;
    // Knot times in ms: the first extreme falls in [5 s, 30 s), the second at least 5 s later and
    // before 55 s. partial() repeats these draws and must stay in step with them.
    const double t1 = 5'000 + 25'000 * unit(hash(salt, 12));
    const double t2 = t1 + 5'000 + (50'000 - t1) * unit(hash(salt, 13));
    const double x[4] = {0, t1, t2, 60'000};
    const double y[4] = {m.o, highFirst ? m.h : m.l, highFirst ? m.l : m.h, m.c};
    const double t = double(ms - start);
    int seg = 0;
    while (seg < 2 && t > x[seg + 1])
        ++seg;
    const double f = (t - x[seg]) / (x[seg + 1] - x[seg]);
    const double lin = y[seg] + (y[seg + 1] - y[seg]) * f;
    // Small wiggle that vanishes at the knots, on a 250 ms grid so nearby ticks correlate.
    const qint64 cell = qint64(t) / 250;
    const double w0 = normal(hash(salt, quint64(cell) + 1000));
    const double w1 = normal(hash(salt, quint64(cell) + 1001));
    const double frac = (t - double(cell) * 250) / 250;
    const double wiggle = (w0 + (w1 - w0) * frac) * (m.h - m.l) * 0.08 * std::sin(std::numbers::pi * f);
    return std::clamp(lin + wiggle, m.l, m.h);
}

Bar PricePath::partial(Timeframe tf, qint64 nowMs, double tickHigh, double tickLow)
{
    // A minute starts from its open and the current price, widened by published ticks (NaN means
    // none) and by each knot extreme whose time has passed.
    if (tf == Timeframe::M1) {
        const qint64 start = alignDown(nowMs, 60'000);
        const Bar m = bar(Timeframe::M1, start);
        const double p = priceAt(nowMs);
        Bar b{start, m.o, std::max(m.o, p), std::min(m.o, p), p, 0};
        if (!std::isnan(tickHigh))
            b.h = std::max(b.h, tickHigh);
        if (!std::isnan(tickLow))
            b.l = std::min(b.l, tickLow);
        // Extremes the path already passed belong to the bar even between ticks.
        const quint64 salt = quint64(start);
        const bool highFirst = (hash(salt, 11) & 1) != 0;
        const double t1 = 5'000 + 25'000 * unit(hash(salt, 12));
        const double t2 = t1 + 5'000 + (50'000 - t1) * unit(hash(salt, 13));
        const double t = double(nowMs - start);
        if (t >= t1)
            (highFirst ? b.h : b.l) = highFirst ? m.h : m.l;
        if (t >= t2)
            (highFirst ? b.l : b.h) = highFirst ? m.l : m.h;
        // Volume grows linearly with elapsed time, e.g. 30 s into the minute gives half its
        // volume.
        b.v = qint64(double(m.v) * std::clamp(t / 60'000.0, 0.0, 1.0));
        return b;
    }
    const qint64 step = timeframeMs(tf);
    const qint64 start = alignDown(nowMs, step);
    const Timeframe ctf = childOf(tf);
    const qint64 cstep = timeframeMs(ctf);
    const qint64 currentChild = alignDown(nowMs, cstep);
    Bar agg = partial(ctf, nowMs, tickHigh, tickLow);
    // When the current child starts this bucket, no child has finished, so the child's partial is
    // this bar apart from its ts.
    if (currentChild == start)
        return Bar{start, agg.o, agg.h, agg.l, agg.c, agg.v};
    const Bar parent = bar(tf, start);
    const std::vector<Bar> &kids = children(tf, parent);
    // The open comes from the first child, since agg's open belongs to the current child; children
    // before currentChild are folded in, e.g. at 10:37 an hourly bar adds 10:00 and 10:15.
    Bar out{start, kids.front().o, agg.h, agg.l, agg.c, agg.v};
    for (const Bar &k : kids) {
        if (k.ts >= currentChild)
            break;
        out.h = std::max(out.h, k.h);
        out.l = std::min(out.l, k.l);
        out.v += k.v;
    }
    return out;
}

QList<Bar> PricePath::bars(Timeframe tf, qint64 from, qint64 to)
{
    QList<Bar> out;
    const qint64 step = timeframeMs(tf);
    // The first ts rounds from up to a bucket start, e.g. step 60 000 and from 90 000 start at 120
    // 000.
    for (qint64 ts = alignDown(from + step - 1, step); ts < to; ts += step)
        out.append(bar(tf, ts));
    return out;
}

qint64 PricePath::historyStart(Timeframe tf, qint64 nowMs) const
{
    const qint64 step = timeframeMs(tf);
    const qint64 current = alignDown(nowMs, step);
    // The later of the first whole bucket at or after the epoch and kHistoryBars buckets before
    // the current one.
    return std::max(alignDown(kEpochMs + step - 1, step), current - step * kHistoryBars);
}
