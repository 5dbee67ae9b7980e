/*
 * Tests the chart's technical indicators in three ways. Free functions such as sma, rsi and macd
 * are checked against small hand-computed series. IncrementalIndicator kernels are fed a random
 * live bar stream and compared after every step with computeAll over the same bars.
 * ChartIndicators drives a ChartModel, where turning entries on and off must add and remove
 * series, panes, price lines and scale settings. Bars come from ohlc, which places bar i at kT0
 * plus i minutes, so expected points are written as (bar index, value) pairs and matched by time;
 * every random input uses a fixed seed.
 */
#include "LogCapture.h"

#include <chartkit/model/ChartModel.h>
#include <client/charts/ChartIndicators.h>
#include <client/charts/indicators/Atr.h>
#include <client/charts/indicators/Bands.h>
#include <client/charts/indicators/MovingAverages.h>
#include <client/charts/indicators/Oscillators.h>
#include <client/charts/indicators/VolumeIndicators.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>

using namespace qb;
using namespace qb::indicators;

namespace {

// Every bar time is this base plus a whole number of minutes; negative indices, used for history
// pages, land before it.
constexpr qint64 kT0 = 1'700'000'040'000;
constexpr qint64 kMinute = 60'000;

qint64 timeOf(int index)
{
    // kMinute is a qint64, so index is converted before the multiply and the product does not
    // overflow int.
    return kT0 + index * kMinute;
}

// The volume field is read by volumeMap; price-only tests leave it at 0.
Bar ohlc(int index, double open, double high, double low, double close, double volume = 0)
{
    return Bar { timeOf(index), open, high, low, close, volume };
}

/// Bars whose open, high, low and close are all the given value.
std::vector<Bar> flatBars(std::initializer_list<double> closes)
{
    std::vector<Bar> bars;
    for (double c : closes)
        bars.push_back(ohlc(int(bars.size()), c, c, c, c));
    return bars;
}

// With step 0 every close equals start, and a negative step gives a falling series; the RSI cases
// use both.
std::vector<Bar> risingBars(int count, double start = 100, double step = 0.5)
{
    std::vector<Bar> bars;
    for (int i = 0; i < count; ++i) {
        const double c = start + i * step;
        bars.push_back(ohlc(i, c, c, c, c));
    }
    return bars;
}

/// Expected points as (bar index, value).
using Expected = std::vector<std::pair<int, double>>;

// Fails at once on a size mismatch, since the loop indexes actual by expected's positions; times
// must match exactly, values within 1e-9.
void expectLine(const Line &actual, const Expected &expected, const char *what)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].time, timeOf(expected[i].first)) << "point " << i;
        EXPECT_NEAR(actual[i].value, expected[i].second, 1e-9) << "point " << i;
    }
}

} // namespace

TEST(MovingAverages, HandComputedSeries)
{
    const auto bars = flatBars({ 2, 4, 6, 3, 9 });
    // Window of 3, so the first point is at bar 2: (2 + 4 + 6) / 3 = 4, then (4 + 6 + 3) / 3 and
    // (6 + 3 + 9) / 3.
    expectLine(sma(bars, 3), { { 2, 4 }, { 3, 13.0 / 3 }, { 4, 6 } }, "SMA");
    // Seed = simple mean at bar 2, then k = 2 / (3 + 1).
    expectLine(ema(bars, 3), { { 2, 4 }, { 3, 3.5 }, { 4, 6.25 } }, "EMA");
    // Oldest weight 1, newest weight 3, over 6.
    expectLine(wma(bars, 3), { { 2, 28.0 / 6 }, { 3, 25.0 / 6 }, { 4, 39.0 / 6 } }, "WMA");
}

TEST(MovingAverages, NothingUntilTheFirstFullWindow)
{
    // Twenty random closes between 90 and 110; only the point where a window first fills is
    // checked, against means summed here.
    std::vector<Bar> bars;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> price(90, 110);
    for (int i = 0; i < 20; ++i) {
        const double c = price(rng);
        bars.push_back(ohlc(i, c, c, c, c));
    }
    // Bars gives first(n), the leading n bars, so one series tests several lengths.
    const Bars all(bars);
    double mean12 = 0;
    for (int i = 0; i < 12; ++i)
        mean12 += bars[std::size_t(i)].close / 12;
    double mean20 = 0;
    for (const Bar &b : bars)
        mean20 += b.close / 20;

    // One bar short of the period gives no point, and exactly period bars give one point at the
    // last bar, for each average and for the bands.
    EXPECT_TRUE(sma(all.first(19), 20).empty());
    expectLine(sma(all, 20), { { 19, mean20 } }, "SMA (20) on 20 bars");
    EXPECT_TRUE(ema(all.first(11), 12).empty());
    // EMA seeds with the simple mean, so its only point on exactly 12 bars equals mean12.
    expectLine(ema(all.first(12), 12), { { 11, mean12 } }, "EMA (12) on 12 bars");
    EXPECT_TRUE(wma(all.first(19), 20).empty());
    EXPECT_EQ(wma(all, 20).size(), 1u);
    EXPECT_TRUE(bollinger(all.first(19), 20, 2).middle.empty());
    EXPECT_EQ(bollinger(all, 20, 2).upper.size(), 1u);
}

TEST(Bollinger, BandsUsePopulationDeviation)
{
    const auto bars = flatBars({ 2, 4, 6, 3, 9 });
    // Period 3 with a width of 1.5 deviations; the middle band is the SMA of the first test.
    const BandsOutput bands = bollinger(bars, 3, 1.5);
    // Squared deviations over 3, not 2: 8/3, 14/9 and 6.
    const double s2 = std::sqrt(8.0 / 3), s3 = std::sqrt(14.0 / 9), s4 = std::sqrt(6.0);
    expectLine(bands.middle, { { 2, 4 }, { 3, 13.0 / 3 }, { 4, 6 } }, "middle");
    expectLine(bands.upper, { { 2, 4 + 1.5 * s2 }, { 3, 13.0 / 3 + 1.5 * s3 }, { 4, 6 + 1.5 * s4 } }, "upper");
    expectLine(bands.lower, { { 2, 4 - 1.5 * s2 }, { 3, 13.0 / 3 - 1.5 * s3 }, { 4, 6 - 1.5 * s4 } }, "lower");
}

TEST(Rsi, SeedsAtBarPeriodThenSmoothsWilderStyle)
{
    // RSI works on differences of closes, so RSI (3) needs period + 1 bars and its first point is
    // at bar 3.
    const auto bars = flatBars({ 10, 11, 10.5, 12, 11, 13 });
    // Differences 1, -0.5, 1.5 | -1, 2: G = 5/6, L = 1/6 at bar 3; then (G·2 + gain)/3 and (L·2 + loss)/3.
    expectLine(rsi(bars, 3), { { 3, 250.0 / 3 }, { 4, 500.0 / 9 }, { 5, 700.0 / 9 } }, "RSI (3)");
    // Three bars give only two differences; four give the single point at bar 3, where gain over
    // loss is 5 and 100 − 100 / 6 = 250 / 3.
    EXPECT_TRUE(rsi(Bars(bars).first(3), 3).empty());
    EXPECT_EQ(rsi(Bars(bars).first(4), 3).size(), 1u);
}

TEST(Rsi, WindowsWithoutLossesRead99Point0099AndAFlatOneReads50)
{
    // 100 − 100 / (1 + 100): the value an RSI would have if average gain over average loss were
    // 100, expected whenever no loss appears.
    const double noLosses = 100 - 100.0 / 101;
    struct Case
    {
        const char *name;
        std::vector<Bar> bars;
        double expected;
    };
    const Case cases[] = {
        { "rising", risingBars(30), noLosses },
        // Nothing moved: neither gains nor losses, neither overbought nor oversold.
        { "flat", risingBars(30, 100, 0), 50 },
        { "falling", risingBars(30, 100, -0.5), 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Line line = rsi(c.bars, 14);
        // 30 bars with period 14: the first point at bar 14 and one per bar after, 30 − 14 = 16
        // points.
        ASSERT_EQ(line.size(), 16u);
        EXPECT_EQ(line.front().time, timeOf(14));
        for (const IndicatorPoint &p : line)
            EXPECT_NEAR(p.value, c.expected, 1e-12);
    }
}

TEST(Macd, SignalAndHistogramAlignedFromTheFirstSignalValue)
{
    const auto bars = flatBars({ 1, 2, 4, 7, 11, 16 });
    // Fast 2, slow 3, signal 2: the slow EMA seeds at bar 2 with 7 / 3 and the fast one at bar 1
    // with 1.5, so a MACD value first exists at bar 2 as 19 / 6 − 14 / 6 = 5 / 6.
    const MacdOutput out = macd(bars, 2, 3, 2);
    // The MACD line starts with the signal at bar 3, not at bar 2: there it is 103 / 18 − 84 / 18
    // = 19 / 18, and the signal seeds with the mean of 5 / 6 and 19 / 18, giving 17 / 18.
    expectLine(out.macd, { { 3, 19.0 / 18 }, { 4, 38.0 / 27 }, { 5, 593.0 / 324 } }, "MACD");
    expectLine(out.signal, { { 3, 17.0 / 18 }, { 4, 203.0 / 162 }, { 5, 398.0 / 243 } }, "signal");
    ASSERT_EQ(out.histogram.size(), 3u);
    // Each histogram point is MACD minus signal at the same time, so the three outputs line up
    // point for point.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(out.histogram[i].time, out.macd[i].time);
        EXPECT_DOUBLE_EQ(out.histogram[i].value, out.macd[i].value - out.signal[i].value);
    }
    // Slow + signal bars are needed, though the first signal value exists one bar earlier.
    EXPECT_TRUE(macd(Bars(bars).first(4), 2, 3, 2).macd.empty());
    // 3 + 2 = 5 bars give the points at bars 3 and 4.
    EXPECT_EQ(macd(Bars(bars).first(5), 2, 3, 2).signal.size(), 2u);
}

TEST(Macd, DefaultPeriodsOn35BarsDrawTheTwoNewestAndNeverLookAhead)
{
    // A 60-bar normal random walk from 100.
    std::mt19937 rng(11);
    std::normal_distribution<double> move(0, 1);
    std::vector<Bar> bars;
    double c = 100;
    for (int i = 0; i < 60; ++i) {
        c += move(rng);
        bars.push_back(ohlc(i, c, c, c, c));
    }
    const Bars all(bars);
    // With the default periods, 34 bars draw nothing.
    EXPECT_TRUE(macd(all.first(34)).macd.empty());
    const MacdOutput on35 = macd(all.first(35));
    // on60 sees 25 more bars; its first two points must equal on35's exactly, so a point never
    // depends on later bars.
    const MacdOutput on60 = macd(all);
    for (const Line *line : { &on35.macd, &on35.signal }) {
        ASSERT_EQ(line->size(), 2u);
        EXPECT_EQ((*line)[0].time, timeOf(33));
        EXPECT_EQ((*line)[1].time, timeOf(34));
    }
    ASSERT_EQ(on35.histogram.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(on35.macd[i], on60.macd[i]);
        EXPECT_EQ(on35.signal[i], on60.signal[i]);
        EXPECT_EQ(on35.histogram[i], on60.histogram[i]);
    }
}

TEST(Macd, HistogramColourBySign)
{
    // The two histogram colours, for non-negative and for negative values; a value of exactly 0
    // takes the first.
    const QColor up = QColor::fromRgb(0x26, 0xa6, 0x9a), down = QColor::fromRgb(0xef, 0x53, 0x50);
    struct Case
    {
        const char *name;
        double step;
        QColor colour;
    };
    // Rising closes keep the fast EMA above the slow one and MACD above its signal; flat closes give 0.
    for (const Case &c :
        { Case { "rising", 0.5, up }, Case { "falling", -0.5, down }, Case { "flat (zero)", 0, up } }) {
        SCOPED_TRACE(c.name);
        // Closes become 100 + i² · step / 10, a trend that speeds up; times, opens, highs and lows
        // stay those of risingBars.
        auto bars = risingBars(50);
        for (std::size_t i = 0; i < bars.size(); ++i)
            bars[i].close = 100 + double(i * i) * c.step / 10;
        const MacdOutput out = macd(bars);
        ASSERT_FALSE(out.histogram.empty());
        for (const HistogramPoint &p : out.histogram)
            EXPECT_EQ(p.color, c.colour) << p.value;
    }
}

TEST(Stochastic, KOverTheWindowRangeAndDAsItsMean)
{
    // Window 3 at bar 2: highest high 12, lowest low 7, close 8, so %K = (8 − 7) / (12 − 7) · 100
    // = 20.
    const std::vector<Bar> bars { ohlc(0, 9, 10, 8, 9), ohlc(1, 9, 12, 9, 11), ohlc(2, 11, 11, 7, 8),
        ohlc(3, 8, 13, 10, 12), ohlc(4, 12, 12, 11, 11.5) };
    const StochasticOutput out = stochastic(bars, 3, 2);
    // At bar 3 the range is 7 to 13 with close 12, giving 500 / 6 = 250 / 3; at bar 4 it is 7 to
    // 13 with close 11.5, giving 75.
    expectLine(out.k, { { 2, 20 }, { 3, 250.0 / 3 }, { 4, 75 } }, "%K");
    // %D averages the last 2 %K values, so it starts one bar after %K.
    expectLine(out.d, { { 3, (20 + 250.0 / 3) / 2 }, { 4, (250.0 / 3 + 75) / 2 } }, "%D");
    // Two bars cannot fill a window of 3.
    EXPECT_TRUE(stochastic(Bars(bars).first(2), 3, 2).k.empty());
}

TEST(Stochastic, WindowWithoutRangeIsSkippedAndSpoilsItsDWindows)
{
    const std::vector<Bar> bars { ohlc(0, 5, 5, 5, 5), ohlc(1, 5, 5, 5, 5), ohlc(2, 5, 6, 4, 5.5),
        ohlc(3, 5.5, 7, 5, 6), ohlc(4, 6, 7, 5, 6) };
    // Period 2: the window of bars 0 and 1 has high and low both 5, a zero range, so its raw %K is
    // NaN.
    const StochasticOutput out = stochastic(bars, 2, 2);
    // rawK holds one entry per filled window, bars 1 to 4, NaN included, while k leaves the NaN
    // window out.
    ASSERT_EQ(out.rawK.size(), 4u);
    EXPECT_TRUE(std::isnan(out.rawK[0]));
    // Bar 2: range 4 to 6, close 5.5, giving 75.
    expectLine(out.k, { { 2, 75 }, { 3, 200.0 / 3 }, { 4, 50 } }, "%K");
    // The %D of bar 2 averages the missing %K of bar 1: no point there.
    expectLine(out.d, { { 3, (75 + 200.0 / 3) / 2 }, { 4, (200.0 / 3 + 50) / 2 } }, "%D");
}

TEST(Atr, TrueRangeFromEachSideThenWilderSmoothing)
{
    const std::vector<Bar> bars {
        ohlc(0, 9, 10, 8, 9), ohlc(1, 9, 11, 9, 10.5), // high − low 2
        ohlc(2, 12, 14, 12, 13), // gap up: high − previous close 3.5
        ohlc(3, 13, 13.5, 9.5, 10), // high − low 4
        ohlc(4, 8, 8, 7, 7.5), // gap down: previous close − low 3
    };
    // trueRange takes a bar index and uses the previous bar's close, so it is checked from bar 1
    // on.
    EXPECT_DOUBLE_EQ(trueRange(bars, 1), 2);
    EXPECT_DOUBLE_EQ(trueRange(bars, 2), 3.5);
    EXPECT_DOUBLE_EQ(trueRange(bars, 3), 4);
    EXPECT_DOUBLE_EQ(trueRange(bars, 4), 3);
    // ATR (2) seeds at bar 2 with the mean true range of bars 1 and 2, (2 + 3.5) / 2 = 2.75, then
    // (ATR · 1 + TR) / 2: (2.75 + 4) / 2 = 3.375 and (3.375 + 3) / 2 = 3.1875.
    expectLine(atr(bars, 2), { { 2, 2.75 }, { 3, 3.375 }, { 4, 3.1875 } }, "ATR (2)");
    // Bar 0 has no true range, so period + 1 bars are needed and two give nothing.
    EXPECT_TRUE(atr(Bars(bars).first(2), 2).empty());
}

TEST(VolumeIndicators, VolumeBarsOnlyForKnownNonZeroVolumes)
{
    const std::vector<Bar> bars { ohlc(0, 10, 11, 9, 10.5), ohlc(1, 10.5, 11, 9, 10), ohlc(2, 10, 10, 10, 10),
        ohlc(3, 10, 12, 9, 11), ohlc(4, 11, 12, 10, 10.5) };
    // Volumes are looked up by bar time; bar 3's entry is 0 and bar 4 has none.
    VolumeMap volumes { { timeOf(0), 100 }, { timeOf(1), 200 }, { timeOf(2), 300 }, { timeOf(3), 0 } };
    const Histogram out = volume(bars, volumes);
    ASSERT_EQ(out.size(), 3u); // bar 3 has volume 0, bar 4 none
    const QColor up = QColor::fromRgb(0x26, 0xa6, 0x9a), down = QColor::fromRgb(0xef, 0x53, 0x50);
    // A close above the open gives the first colour, a close below it the second.
    EXPECT_EQ(out[0], (HistogramPoint { timeOf(0), 100, up }));
    EXPECT_EQ(out[1], (HistogramPoint { timeOf(1), 200, down }));
    EXPECT_EQ(out[2], (HistogramPoint { timeOf(2), 300, up })); // close = open counts as up
    // Without any volumes there is no histogram at all.
    EXPECT_TRUE(volume(bars, {}).empty());
}

TEST(VolumeIndicators, ObvRunsFromZeroAndSkipsUnknownVolumes)
{
    // OBV adds a bar's volume when the close rises, subtracts it when it falls and keeps the total
    // when unchanged: 0, +200, 200, 200 − 400 = −200, then bar 5 rises from 12 to 13 and adds 500.
    const auto bars = flatBars({ 10, 11, 11, 10, 12, 13, 12 });
    // Bar 6 has volume 0 and, like an unknown volume, draws no point.
    const VolumeMap volumes { { timeOf(0), 100 }, { timeOf(1), 200 }, { timeOf(2), 300 }, { timeOf(3), 400 },
        { timeOf(5), 500 }, { timeOf(6), 0 } };
    // Bar 4 is unknown: no point, total kept, but bar 5 still compares with bar 4's close.
    expectLine(obv(bars, volumes), { { 0, 0 }, { 1, 200 }, { 2, 200 }, { 3, -200 }, { 5, 300 } }, "OBV");
    // A single bar has nothing to compare with and gives no point, not even the starting 0.
    EXPECT_TRUE(obv(Bars(bars).first(1), volumes).empty());
    EXPECT_TRUE(obv(bars, {}).empty());
}

TEST(VolumeIndicators, MapIsKeyedByBarTime)
{
    const std::vector<Bar> candles { ohlc(0, 1, 1, 1, 1, 5), ohlc(3, 1, 1, 1, 1, 0) };
    // The map takes each candle's own volume, zero included, keyed by its time.
    const VolumeMap map = volumeMap(candles);
    EXPECT_EQ(map, (VolumeMap { { timeOf(0), 5 }, { timeOf(3), 0 } }));
}

namespace {

/// Every series of an output as flat numbers (time, value[, colour]), for comparison.
template<class Output> std::vector<std::vector<double>> flatten(Output output)
{
    std::vector<std::vector<double>> all;
    output.forEachSeries([&](const auto &series) {
        std::vector<double> flat;
        for (const auto &p : series) {
            using P = std::decay_t<decltype(p)>;
            // Raw number series such as rawK go in as they are; points add time and value, and
            // histogram points also their colour as an rgba integer.
            if constexpr (std::is_same_v<P, double>) {
                flat.push_back(p);
            } else {
                flat.push_back(double(p.time));
                flat.push_back(p.value);
                if constexpr (std::is_same_v<P, HistogramPoint>)
                    flat.push_back(double(p.color.rgba()));
            }
        }
        all.push_back(std::move(flat));
    });
    return all;
}

bool sameNumber(double a, double b)
{
    // Two NaNs count as equal, since rawK keeps NaN for windows without range; NaN against a
    // number does not.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // Otherwise a relative tolerance of 1e-9 allows for rounding differences between kept and
    // recomputed values.
    return a == b || std::abs(a - b) <= 1e-9 * std::max(std::abs(a), std::abs(b));
}

/// A random walk fed to an indicator the way a chart feeds it: the bar in progress changes many
/// times, new bars follow (sometimes after a last change of the previous one, sometimes several at
/// once), flat stretches without range come and go, and now and then a history page, an edit of an
/// older bar or a shorter list forces a full computation. After every step the kept output must equal
/// the full computation over the same bars.
template<class Kernel> void expectLiveRunMatchesFull(const Kernel &kernel, unsigned seed)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    std::normal_distribution<double> move(0, 0.4);
    std::vector<Bar> bars;
    int firstIndex = 0; // bar index of bars[0]; history pages move it back
    // Bars still to be kept flat: while above 0, moveLast leaves the last bar alone, so its high
    // equals its low and its range is zero.
    int flatLeft = 0;
    double price = 100;

    const auto newBar = [&](int index) {
        // Each new bar opens at the current price with high, low and close all equal to it, and a
        // random whole volume below 1000.
        const Bar b = ohlc(index, price, price, price, price, std::floor(unit(rng) * 1000));
        bars.push_back(b);
    };
    // Moves the bar in progress by a random step, widening its high or low and adding volume.
    const auto moveLast = [&] {
        if (flatLeft > 0)
            return;
        Bar &b = bars.back();
        price += move(rng);
        b.close = price;
        b.high = std::max(b.high, price);
        b.low = std::min(b.low, price);
        b.volume += std::floor(unit(rng) * 50);
    };

    // Starts from one bar, all of it changed.
    IncrementalIndicator<Kernel> state(kernel);
    newBar(0);
    state.update(bars, 0);
    for (int step = 0; step < 1500; ++step) {
        // Index of the first bar that differs from what state last saw; by default only the last
        // bar does.
        std::size_t firstChanged = bars.size() - 1;
        const double r = unit(rng);
        // About 60% of steps move the bar in progress, 35% close it and open new bars, 2% prepend
        // a history page, 2% edit an older bar and the rest cut the list down.
        if (r < 0.6) {
            moveLast();
        } else if (r < 0.95) {
            // When the closing bar takes no last change, the first change is the first new bar, at
            // the old size.
            if (unit(rng) < 0.5)
                moveLast(); // the bar closes with one last change
            else
                firstChanged = bars.size();
            // One new bar, or three at once one time in five.
            const int count = unit(rng) < 0.8 ? 1 : 3;
            for (int k = 0; k < count; ++k) {
                flatLeft = std::max(0, flatLeft - 1);
                // A 20-bar flat stretch starts with a 3% chance per new bar, and only after the
                // previous one has ended.
                if (flatLeft == 0 && unit(rng) < 0.03)
                    flatLeft = 20;
                newBar(firstIndex + int(bars.size()));
            }
        } else if (r < 0.97) {
            std::vector<Bar> page;
            // The page's 40 bars sit just before firstIndex with their own prices and ranges;
            // every position shifts, so everything counts as changed.
            for (int k = 40; k > 0; --k) {
                const double c = 100 + move(rng);
                page.push_back(ohlc(firstIndex - k, c, c + 0.5, c - 0.5, c, 10));
            }
            firstIndex -= 40;
            bars.insert(bars.begin(), page.begin(), page.end());
            firstChanged = 0;
        } else if (r < 0.99 && bars.size() > 3) {
            const std::size_t i = std::size_t(unit(rng) * double(bars.size() - 2));
            bars[i].close += 1;
            bars[i].high = std::max(bars[i].high, bars[i].close);
            firstChanged = i;
        } else {
            // Also reached when the edit is drawn with three or fewer bars; the list keeps at
            // least one bar.
            bars.resize(std::max<std::size_t>(1, bars.size() / 3));
            firstChanged = 0;
        }
        // Half of the steps that changed only the last bar go through updateLast and the rest
        // through update, so both paths are exercised.
        if (firstChanged == bars.size() - 1 && unit(rng) < 0.5)
            state.updateLast(bars);
        else
            state.update(bars, firstChanged);

        // Every series must match in length and, by sameNumber, in each number; ASSERT ends the
        // run at the first difference.
        const auto kept = flatten(state.output());
        const auto full = flatten(computeAll(kernel, bars));
        ASSERT_EQ(kept.size(), full.size());
        for (std::size_t s = 0; s < full.size(); ++s) {
            ASSERT_EQ(kept[s].size(), full[s].size())
                << "series " << s << " at step " << step << ", " << bars.size() << " bars";
            for (std::size_t i = 0; i < full[s].size(); ++i)
                ASSERT_TRUE(sameNumber(kept[s][i], full[s][i])) << "series " << s << " number " << i << " at step "
                                                                << step << ": " << kept[s][i] << " != " << full[s][i];
        }
    }
}

VolumeMap randomVolumes(unsigned seed)
{
    // Times the walk reaches, history pages included; some unknown, some zero.
    std::mt19937 rng(seed);
    VolumeMap map;
    for (int i = -2000; i < 3000; ++i) {
        // One time in ten is left out as an unknown volume and one in ten maps to 0; the others
        // get a volume below 1000.
        const unsigned r = rng() % 10;
        if (r != 0)
            map.insert(timeOf(i), r == 1 ? 0 : double(rng() % 1000));
    }
    return map;
}

} // namespace

TEST(IncrementalIndicators, LiveRunsMatchTheFullComputation)
{
    // One shared map, so Volume and OBV meet the same unknown and zero volumes in every run.
    const VolumeMap volumes = randomVolumes(3);
    for (unsigned seed : { 1u, 2u }) {
        SCOPED_TRACE(seed);
        // The chart's eleven with their list options, then short periods that cross every threshold early.
        {
            SCOPED_TRACE("SMA (20)");
            expectLiveRunMatchesFull(Sma { 20 }, seed);
        }
        {
            SCOPED_TRACE("SMA (50)");
            expectLiveRunMatchesFull(Sma { 50 }, seed);
        }
        {
            SCOPED_TRACE("EMA (12)");
            expectLiveRunMatchesFull(Ema { 12 }, seed);
        }
        {
            SCOPED_TRACE("WMA (20)");
            expectLiveRunMatchesFull(Wma { 20 }, seed);
        }
        {
            SCOPED_TRACE("Bollinger");
            expectLiveRunMatchesFull(Bollinger { 20, 2 }, seed);
        }
        {
            SCOPED_TRACE("RSI (14)");
            expectLiveRunMatchesFull(Rsi { 14 }, seed);
        }
        {
            SCOPED_TRACE("MACD");
            expectLiveRunMatchesFull(Macd { 12, 26, 9 }, seed);
        }
        {
            SCOPED_TRACE("Stochastic");
            expectLiveRunMatchesFull(Stochastic { 14, 3 }, seed);
        }
        {
            SCOPED_TRACE("ATR (14)");
            expectLiveRunMatchesFull(Atr { 14 }, seed);
        }
        {
            SCOPED_TRACE("Volume");
            expectLiveRunMatchesFull(Volume { volumes }, seed);
        }
        {
            SCOPED_TRACE("OBV");
            expectLiveRunMatchesFull(Obv { volumes }, seed);
        }
        {
            SCOPED_TRACE("short periods");
            // Short periods fill their first window within a few bars, so the first-window cases
            // recur often as pages and cuts reset the list.
            expectLiveRunMatchesFull(Ema { 2 }, seed);
            expectLiveRunMatchesFull(Rsi { 2 }, seed);
            expectLiveRunMatchesFull(Macd { 2, 3, 2 }, seed);
            expectLiveRunMatchesFull(Stochastic { 2, 2 }, seed);
            // A one-bar Bollinger window has zero deviation, so its three bands coincide.
            expectLiveRunMatchesFull(Atr { 1 }, seed);
            expectLiveRunMatchesFull(Bollinger { 1, 2 }, seed);
        }
    }
}

TEST(IncrementalIndicators, PeriodsBelowOneDrawNothing)
{
    const auto bars = risingBars(40);
    // A period of 0 or below empties the output, and for MACD whichever of its three periods it
    // is.
    EXPECT_TRUE(sma(bars, 0).empty());
    EXPECT_TRUE(ema(bars, 0).empty());
    EXPECT_TRUE(wma(bars, -1).empty());
    EXPECT_TRUE(bollinger(bars, 0, 2).middle.empty());
    EXPECT_TRUE(rsi(bars, 0).empty());
    EXPECT_TRUE(atr(bars, 0).empty());
    EXPECT_TRUE(macd(bars, 12, 26, 0).macd.empty());
    EXPECT_TRUE(macd(bars, 0, 26, 9).signal.empty());
    EXPECT_TRUE(stochastic(bars, 0, 3).k.empty());
    // Without a %D period, %K alone.
    const StochasticOutput noD = stochastic(bars, 14, 0);
    EXPECT_TRUE(noD.d.empty());
    // 40 bars with period 14 give 40 − 14 + 1 = 27 %K points.
    EXPECT_EQ(noD.k.size(), 27u);
}

// ---- The chart's indicator manager: series, panes and live feeding ----

namespace {

// Members are built in declaration order: the model, then the candlestick series in pane 0, then
// the indicator manager bound to both.
struct ChartFixture
{
    chart::ChartModel model;
    chart::SeriesId candles = model.addSeries(chart::SeriesKind::Candlestick, 0);
    ChartIndicators indicators { model, candles };

    // Pane of the series-th series an indicator created, or -1 when it has no such series, as
    // while it is turned off.
    [[nodiscard]] int paneOf(const QString &id, std::size_t series = 0) const
    {
        const auto ids = indicators.seriesOf(id);
        return series < ids.size() ? model.series(ids[series])->pane : -1;
    }
    [[nodiscard]] std::size_t seriesCount() const { return model.allSeries().size(); }
};

std::vector<Bar> walk(int count, unsigned seed, int firstIndex = 0)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> move(0, 0.3);
    std::vector<Bar> bars;
    double price = 100;
    for (int i = 0; i < count; ++i) {
        const double open = price;
        price += move(rng);
        bars.push_back(ohlc(firstIndex + i, open, std::max(open, price) + 0.1, std::min(open, price) - 0.1, price,
            double(rng() % 5) * 100)); // some volumes are 0
    }
    return bars;
}

// Drops NaN and infinite values; the comparisons expect the chart series to hold only the rest.
std::vector<chart::ValuePoint> chartPoints(const Line &line)
{
    std::vector<chart::ValuePoint> out;
    for (const auto &p : line)
        if (std::isfinite(p.value))
            out.push_back({ p.time, p.value, {} });
    return out;
}

// Histogram points keep their colour, so expectSeries also compares it.
std::vector<chart::ValuePoint> chartPoints(const Histogram &bars)
{
    std::vector<chart::ValuePoint> out;
    for (const auto &p : bars)
        out.push_back({ p.time, p.value, p.color });
    return out;
}

void expectSeries(const chart::ChartModel &model, chart::SeriesId id, const std::vector<chart::ValuePoint> &expected,
    const char *what)
{
    SCOPED_TRACE(what);
    const auto *series = model.series(id);
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(series->points.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(series->points[i].time, expected[i].time) << "point " << i;
        ASSERT_TRUE(sameNumber(series->points[i].value, expected[i].value))
            << "point " << i << ": " << series->points[i].value << " != " << expected[i].value;
        // Points built from lines carry a default, invalid colour, so colour is checked only for
        // histogram points.
        if (expected[i].color.isValid()) {
            ASSERT_EQ(series->points[i].color, expected[i].color) << "point " << i;
        }
    }
}

} // namespace

TEST(ChartIndicators, ListsStartOffInTheirOrder)
{
    // Overlays first, then the separate-pane indicators, all off on a new manager.
    ChartFixture f;
    QStringList ids;
    for (const auto *list : { &f.indicators.overlayIndicators(), &f.indicators.panelIndicators() })
        for (const PanelIndicator &e : *list) {
            ids << e.id;
            EXPECT_FALSE(e.enabled) << e.id.toStdString();
        }
    EXPECT_EQ(ids.join(','), "sma20,sma50,ema12,wma20,bollinger,rsi,macd,stochastic,atr,volume,obv");
    EXPECT_EQ(f.indicators.activeIndicatorsCount(), 0);
}

TEST(ChartIndicators, PanesFollowTheOrderIndicatorsAreTurnedOn)
{
    struct Case
    {
        QStringList order;
        QList<int> panes; // of each, in the same order
    };
    const Case cases[] = {
        { { "rsi" }, { 1 } },
        { { "atr" }, { 1 } }, // asks for pane 6: a new pane directly under the prices
        { { "atr", "rsi" }, { 1, 1 } }, // RSI then shares ATR's pane
        { { "rsi", "macd", "volume", "stochastic", "obv", "atr" }, { 1, 2, 3, 4, 5, 6 } },
        { { "volume", "macd", "sma20" }, { 1, 2, 0 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.order.join(',').toStdString());
        ChartFixture f;
        // 200 bars, so every indicator has points before it is turned on.
        f.indicators.setBars(walk(200, 1), nullptr);
        for (const QString &id : c.order)
            f.indicators.setEnabled(id, true);
        for (int i = 0; i < c.order.size(); ++i)
            for (std::size_t k = 0; k < f.indicators.seriesOf(c.order[i]).size(); ++k)
                EXPECT_EQ(f.paneOf(c.order[i], k), c.panes[i]) << c.order[i].toStdString() << " series " << k;
    }
}

TEST(ChartIndicators, TurningOffRemovesEveryLineAndALonePane)
{
    ChartFixture f;
    f.indicators.setBars(walk(200, 2), nullptr);
    f.indicators.setEnabled("bollinger", true);
    f.indicators.setEnabled("macd", true);
    EXPECT_EQ(f.seriesCount(), 7u); // candles, three bands, MACD's two lines and histogram
    EXPECT_EQ(f.model.paneCount(), 2);
    EXPECT_EQ(f.indicators.activeIndicatorsCount(), 2);

    f.indicators.setEnabled("macd", false);
    EXPECT_EQ(f.seriesCount(), 4u);
    EXPECT_EQ(f.model.paneCount(), 1);
    f.indicators.setEnabled("macd", true);
    f.indicators.toggleIndicator("macd"); // applied once, however often it is asked
    EXPECT_EQ(f.seriesCount(), 7u);

    // RSI fixes its pane's scale; ATR left alone there scales itself again.
    f.indicators.setEnabled("macd", false);
    f.indicators.setEnabled("atr", true);
    f.indicators.setEnabled("rsi", true);
    // MACD was turned off first, so ATR and RSI share pane 1.
    EXPECT_FALSE(f.model.priceScale(1).autoScale());
    EXPECT_DOUBLE_EQ(f.model.priceScale(1).margins().top, 0.1);
    // Its 30 and 70 levels are drawn on it, and go with it.
    QList<double> levels;
    for (const auto &[id, line] : f.model.priceLines())
        levels << line.options.price;
    EXPECT_EQ(levels, (QList<double>{30, 70}));
    f.indicators.setEnabled("rsi", false);
    // Turning RSI off takes its price lines away and gives pane 1 back its automatic scale.
    EXPECT_TRUE(f.model.priceLines().empty());
    EXPECT_TRUE(f.model.priceScale(1).autoScale());
    EXPECT_EQ(f.paneOf("atr"), 1);

    // Leaves only the candles and the price pane, with every entry off.
    f.indicators.clearAllIndicators();
    EXPECT_EQ(f.indicators.activeIndicatorsCount(), 0);
    EXPECT_EQ(f.seriesCount(), 1u);
    EXPECT_EQ(f.model.paneCount(), 1);
    for (const auto *list : { &f.indicators.overlayIndicators(), &f.indicators.panelIndicators() })
        for (const PanelIndicator &e : *list)
            EXPECT_FALSE(e.enabled);
}

TEST(ChartIndicators, LiveFeedingDrawsWhatTheFullComputationDraws)
{
    ChartFixture f;
    // 399 closed bars and the last one in progress, handed over separately as current.
    std::vector<Bar> bars = walk(400, 7, 0);
    Bar current = bars.back();
    bars.pop_back();
    f.indicators.setBars(bars, &current);
    // Never rebuilt below, so bars that close later and the bar in progress have no volume in it.
    const VolumeMap volumes = volumeMap(bars); // from the closed candles when turned on
    for (const auto *list : { &f.indicators.overlayIndicators(), &f.indicators.panelIndicators() })
        for (const PanelIndicator &e : *list)
            f.indicators.setEnabled(e.id, true);
    ASSERT_EQ(f.indicators.activeIndicatorsCount(), 11);

    std::mt19937 rng(11);
    std::normal_distribution<double> move(0, 0.2);
    // Each check computes the indicators from scratch over the closed bars plus current and
    // compares them with what the chart series hold.
    const auto check = [&](int step) {
        SCOPED_TRACE(step);
        std::vector<Bar> all = bars;
        all.push_back(current);
        const auto id = [&](const char *indicator, std::size_t k = 0) { return f.indicators.seriesOf(indicator).at(k); };
        expectSeries(f.model, id("sma20"), chartPoints(sma(all, 20)), "SMA 20");
        expectSeries(f.model, id("sma50"), chartPoints(sma(all, 50)), "SMA 50");
        expectSeries(f.model, id("ema12"), chartPoints(ema(all, 12)), "EMA");
        expectSeries(f.model, id("wma20"), chartPoints(wma(all, 20)), "WMA");
        const BandsOutput bands = bollinger(all, 20, 2);
        expectSeries(f.model, id("bollinger", 0), chartPoints(bands.upper), "upper band");
        expectSeries(f.model, id("bollinger", 2), chartPoints(bands.lower), "lower band");
        expectSeries(f.model, id("rsi"), chartPoints(rsi(all, 14)), "RSI");
        const MacdOutput m = macd(all, 12, 26, 9);
        expectSeries(f.model, id("macd", 1), chartPoints(m.signal), "MACD signal");
        expectSeries(f.model, id("macd", 2), chartPoints(m.histogram), "MACD histogram");
        const StochasticOutput s = stochastic(all, 14, 3);
        expectSeries(f.model, id("stochastic", 0), chartPoints(s.k), "%K");
        expectSeries(f.model, id("stochastic", 1), chartPoints(s.d), "%D");
        expectSeries(f.model, id("atr"), chartPoints(atr(all, 14)), "ATR");
        expectSeries(f.model, id("volume"), chartPoints(volume(all, volumes)), "Volume");
        expectSeries(f.model, id("obv"), chartPoints(obv(all, volumes)), "OBV");
    };
    for (int step = 0; step < 600; ++step) {
        // Every 40th step closes the bar and goes through setBars; the other steps move it through
        // updateCurrentBar only.
        if (step % 40 == 39) {
            // The bar closes and the next one starts: the chart hands over the whole list.
            bars.push_back(current);
            // The new bar opens at the last close with zero volume and takes the next index, so
            // its time follows the closed bars.
            current = ohlc(int(bars.size()), current.close, current.close, current.close, current.close, 0);
            f.indicators.setBars(bars, &current);
        } else {
            current.close += move(rng);
            current.high = std::max(current.high, current.close);
            current.low = std::min(current.low, current.close);
            f.indicators.updateCurrentBar(current);
        }
        // Checked every 20 steps and right after each close.
        if (step % 20 == 0 || step % 40 == 39) {
            ASSERT_NO_FATAL_FAILURE(check(step));
        }
    }
    ASSERT_NO_FATAL_FAILURE(check(600));

    // An older page in front: everything again, in full.
    std::vector<Bar> older = walk(100, 9, -100);
    older.insert(older.end(), bars.begin(), bars.end());
    bars = older;
    f.indicators.setBars(bars, &current);
    ASSERT_NO_FATAL_FAILURE(check(601));
}

TEST(ChartIndicators, VolumeMapsFollowTheCandlesWhenReapplied)
{
    ChartFixture f;
    // 50 bars at indices 0 to 49, with some zero volumes among them.
    std::vector<Bar> first = walk(50, 3, 0);
    f.indicators.setBars(first, nullptr);
    f.indicators.setEnabled("volume", true);
    const auto volumeSeries = [&f] { return f.model.series(f.indicators.seriesOf("volume").at(0)); };
    std::size_t nonZero = 0;
    for (const Bar &b : first)
        nonZero += b.volume != 0;
    ASSERT_LT(nonZero, first.size()); // the walk has zero volumes, which draw nothing
    EXPECT_EQ(volumeSeries()->points.size(), nonZero);
    // The volume histogram is drawn on an overlay scale with a top margin of 0.8.
    EXPECT_TRUE(volumeSeries()->options.overlayScale);
    EXPECT_DOUBLE_EQ(volumeSeries()->options.overlayTopMargin, 0.8);

    // Another symbol's candles at other times: until re-applied, the old map knows none of them and
    // the previous output stays.
    std::vector<Bar> second = walk(30, 4, 1000);
    // All 30 new bars, from index 1000 on, have volume 7, so after reapplying each one draws a
    // point.
    for (Bar &b : second)
        b.volume = 7;
    f.indicators.setBars(second, nullptr);
    EXPECT_EQ(volumeSeries()->points.size(), nonZero);
    f.indicators.reapplyIndicators();
    ASSERT_EQ(volumeSeries()->points.size(), second.size());
    EXPECT_EQ(volumeSeries()->points.front().time, second.front().time);
    EXPECT_DOUBLE_EQ(volumeSeries()->points.front().value, 7);
}

TEST(ChartIndicators, AFailedApplySwitchesTheEntryOffAgain)
{
    // Captures log output so the error message can be checked.
    test::LogCapture log;
    chart::ChartModel model;
    // Series id 42 does not exist in the empty model, so applying any indicator fails.
    ChartIndicators indicators(model, 42); // no such candlestick series
    indicators.setEnabled("sma20", true);
    // The entry is switched back off and not applied, and the model is left without series.
    EXPECT_FALSE(indicators.find("sma20")->enabled);
    EXPECT_FALSE(indicators.isApplied("sma20"));
    EXPECT_TRUE(log.contains("Error aplicando indicador SMA (20):"));
    EXPECT_EQ(model.allSeries().size(), 0u);
}

TEST(ChartIndicators, RowsOfTheSeparatePanesAreNotCalledOverlays)
{
    // Only the default separate-pane entries are checked.
    for (const qb::PanelIndicator &p : qb::ChartIndicators::defaultPanelIndicators())
        EXPECT_FALSE(p.description.contains("Overlay")) << p.id.toStdString();
}
