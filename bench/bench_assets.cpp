// Cost of answering a packaged file: lookup plus Brotli decoding, per file size.
#include <shell/AssetStore.h>

#include <benchmark/benchmark.h>

// Each iteration serves the same path once and adds the size of the returned data, so the reported
// throughput counts the bytes serve hands back.
static void BM_ServeAsset(benchmark::State &state, const char *path)
{
    const QString p = QString::fromLatin1(path);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray data = qb::AssetStore::serve(p);
        bytes += std::size_t(data.size());
        // Keeps the answer in use so the call is not dropped as dead code.
        benchmark::DoNotOptimize(data.constData());
    }
    state.SetBytesProcessed(int64_t(bytes));
}

BENCHMARK_CAPTURE(BM_ServeAsset, start_page, "/index.html");
BENCHMARK_CAPTURE(BM_ServeAsset, route_fallback, "/window/trade/tab-1");
BENCHMARK_CAPTURE(BM_ServeAsset, icon_256, "/icons/128x128@2x.png");
BENCHMARK_CAPTURE(BM_ServeAsset, sound_mp3, "/assets/sound/success.mp3");

BENCHMARK_MAIN();
