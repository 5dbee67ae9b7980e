// The chart's eleven indicators on 20,000 bars: BM_FullRecompute computes all of them from scratch,
// BM_LiveUpdate moves the bar in progress and brings all of them up to date in place. The live
// update reports its speed-up over the full computation measured in the same run.
#include <client/charts/indicators/Atr.h>
#include <client/charts/indicators/Bands.h>
#include <client/charts/indicators/MovingAverages.h>
#include <client/charts/indicators/Oscillators.h>
#include <client/charts/indicators/VolumeIndicators.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <random>

using namespace qb;
using namespace qb::indicators;

namespace {

constexpr int kBars = 20'000;

std::vector<Bar> randomWalk()
{
    std::mt19937_64 rng(42);
    std::normal_distribution<double> move(0, 0.2);
    std::uniform_real_distribution<double> volume(0, 1000);
    std::vector<Bar> bars;
    double price = 100;
    for (int i = 0; i < kBars; ++i) {
        const double open = price;
        price += move(rng);
        const double wick = std::abs(move(rng));
        bars.push_back(Bar { 1'700'000'000'000 + i * 60'000LL, open, std::max(open, price) + wick,
            std::min(open, price) - wick, price, std::floor(volume(rng)) });
    }
    return bars;
}

/// The chart's eleven, with the options of its lists.
struct AllIndicators
{
    explicit AllIndicators(const VolumeMap &volumes)
        : volume(Volume { volumes })
        , obv(Obv { volumes })
    {
    }

    SmaState sma20 { Sma { 20 } };
    SmaState sma50 { Sma { 50 } };
    EmaState ema12 { Ema { 12 } };
    WmaState wma20 { Wma { 20 } };
    BollingerState bollinger { Bollinger { 20, 2 } };
    RsiState rsi { Rsi { 14 } };
    MacdState macd { Macd { 12, 26, 9 } };
    StochasticState stochastic { Stochastic { 14, 3 } };
    AtrState atr { Atr { 14 } };
    VolumeState volume;
    ObvState obv;

    [[nodiscard]] std::array<IndicatorState *, 11> all()
    {
        return { &sma20, &sma50, &ema12, &wma20, &bollinger, &rsi, &macd, &stochastic, &atr, &volume, &obv };
    }
};

double g_fullNanoseconds = 0; // per computation of all eleven, from BM_FullRecompute

double nanosecondsPerIteration(std::chrono::steady_clock::time_point start, benchmark::IterationCount n)
{
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / double(n);
}

void BM_FullRecompute(benchmark::State &state)
{
    const std::vector<Bar> bars = randomWalk();
    AllIndicators indicators(volumeMap(bars));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (IndicatorState *indicator : indicators.all())
            indicator->recompute(bars);
        benchmark::DoNotOptimize(indicators.macd.output().histogram.data());
    }
    g_fullNanoseconds = nanosecondsPerIteration(start, state.iterations());
}
BENCHMARK(BM_FullRecompute)->Unit(benchmark::kMicrosecond);

/// One indicator at a time, to see where the full computation spends its time.
void BM_FullRecomputeOne(benchmark::State &state)
{
    static const char *const kNames[] = { "SMA (20)", "SMA (50)", "EMA (12)", "WMA (20)", "Bollinger", "RSI (14)",
        "MACD", "Stochastic", "ATR (14)", "Volume", "OBV" };
    const std::vector<Bar> bars = randomWalk();
    AllIndicators indicators(volumeMap(bars));
    IndicatorState *indicator = indicators.all()[std::size_t(state.range(0))];
    for (auto _ : state)
        indicator->recompute(bars);
    state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_FullRecomputeOne)->DenseRange(0, 10)->Unit(benchmark::kMicrosecond);

void BM_LiveUpdate(benchmark::State &state)
{
    std::vector<Bar> bars = randomWalk();
    AllIndicators indicators(volumeMap(bars));
    for (IndicatorState *indicator : indicators.all())
        indicator->recompute(bars);
    Bar &live = bars.back();
    const double base = live.close;
    int tick = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The bar in progress ticks up and down within its range and beyond.
        live.close = base + 0.05 * ((tick++ % 7) - 3);
        live.high = std::max(live.high, live.close);
        live.low = std::min(live.low, live.close);
        for (IndicatorState *indicator : indicators.all())
            indicator->updateLast(bars);
        benchmark::DoNotOptimize(indicators.macd.output().histogram.data());
    }
    const double liveNanoseconds = nanosecondsPerIteration(start, state.iterations());
    if (g_fullNanoseconds > 0)
        state.counters["speedup"] = g_fullNanoseconds / liveNanoseconds;
}
BENCHMARK(BM_LiveUpdate)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
