// Tick frames per second through the connection manager into the quote store and a
// market-data user, with publishes coalesced per symbol on a virtual clock.
#include "HeadlessDoubles.h"

#include <client/app/AppContext.h>
#include <client/app/Scheduler.h>
#include <client/app/SecretStore.h>
#include <client/app/ShellBridge.h>
#include <client/realtime/MarketData.h>
#include <client/realtime/QuoteStore.h>
#include <client/realtime/WsConnection.h>

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

// Twenty symbols, cycled through when the frames are built, so each symbol receives one frame in
// twenty.
const char *const kSymbols[] = {"EURUSD", "GBPUSD", "USDJPY", "USDCHF", "AUDUSD", "USDCAD", "NZDUSD", "EURJPY",
                                "GBPJPY", "EURGBP", "XAUUSD", "XAGUSD", "US500", "NAS100", "GER40", "UKOIL",
                                "USOIL", "BTCUSD", "ETHUSD", "EURCHF"};

void BM_TickFramesToQuotes(benchmark::State &state)
{
    qb::headless::NoShell shell;
    qb::SecretStore secrets(qb::SecretStore::Mode::Memory);
    // The context takes ownership of the clock; the raw pointer is kept so the loop can advance
    // virtual time.
    auto clock = std::make_unique<qb::VirtualScheduler>();
    qb::VirtualScheduler *scheduler = clock.get();
    qb::AppContext ctx(QStringLiteral("main"), QUrl(QStringLiteral("/")), qb::ProcessServices{&shell, nullptr, &secrets, nullptr},
                       std::move(clock));
    auto &ws = qb::WsConnection::use(ctx);
    qb::headless::OpenSocket *socket = nullptr;
    // The factory hands the connection an in-memory socket and records it. socket is only set once
    // connect calls the factory, which openNow below relies on.
    ws.setSocketFactory([&socket] {
        auto s = std::make_unique<qb::headless::OpenSocket>();
        socket = s.get();
        return std::unique_ptr<qb::WsSocket>(std::move(s));
    });
    ws.connect(QStringLiteral("wss://bench.example/app/ws"));
    // Opens the socket, so the frames fed in below are handled as live traffic.
    socket->openNow();

    QStringList symbols;
    for (const char *s : kSymbols)
        symbols << QString::fromLatin1(s);
    auto &quotes = ctx.store<qb::QuoteStore>();
    // Both the quote store and a MarketData user subscribe to the same symbols, so each frame
    // reaches both.
    quotes.subscribeTicks(symbols);
    qb::MarketData feed(ctx);
    feed.subscribeTicks(symbols);
    qint64 published = 0;
    QObject::connect(&quotes, &qb::QuoteStore::quotePublished, [&published](const QString &) { ++published; });

    QStringList frames;
    // The 1000 frames are built before timing. Symbol i % 20 and mid 1.1 + (i % 37) × 0.0001 vary
    // each frame. For example, i = 5 is USDCAD with mid 1.10050, bid 1.10044 and ask 1.10056.
    for (int i = 0; i < 1000; ++i) {
        const QString symbol = symbols[i % symbols.size()];
        const double mid = 1.1 + (i % 37) * 0.0001;
        frames << QStringLiteral(R"({"op":"push","topic":"tick:%1","data":{"bid":%2,"ask":%3,"mid":%4,"p":%4,"spread":1.2,"spreadBalance":0.5,"v":1,"ts":%5}})")
                      .arg(symbol)
                      .arg(mid - 0.00006, 0, 'f', 5)
                      .arg(mid + 0.00006, 0, 'f', 5)
                      .arg(mid, 0, 'f', 5)
                      .arg(1765800000000LL + i);
    }
    qint64 handled = 0;
    for (auto _ : state) {
        // handled doubles as the index, so the frames repeat in a cycle of 1000.
        ws.handleText(frames[int(handled % frames.size())]);
        // 5000 frames a second of virtual time: a stressed feed.
        if (++handled % 50 == 0)
            scheduler->advance(10);
    }
    // Items per second are frames handled per second.
    state.SetItemsProcessed(handled);
    // The ratio of quotePublished signals to frames, scaled to 1000 frames; the guard avoids
    // dividing by zero when no frame ran.
    state.counters["publishes_per_1k_frames"] = handled ? 1000.0 * double(published) / double(handled) : 0;
}
BENCHMARK(BM_TickFramesToQuotes);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Turns off all logging categories, so log output from frame handling stays out of the
    // timings.
    qputenv("QT_LOGGING_RULES", "*=false");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
