// The tick hot path against Qt's JSON parser: text frames as the socket delivers them,
// through the connection's dispatch into the quote store (with the account's spread
// mark-up), a market-data user and the throttled publish; and live P&L deltas into the
// tracker. BM_BareParse is the reference: QJsonDocument alone on the same tick frames.
#include "HeadlessDoubles.h"

#include <client/api/ApiRequest.h>
#include <client/api/HttpTransport.h>
#include <client/app/AppContext.h>
#include <client/app/Scheduler.h>
#include <client/app/SecretStore.h>
#include <client/realtime/MarketData.h>
#include <client/realtime/PositionPnl.h>
#include <client/realtime/QuoteStore.h>
#include <client/realtime/SpreadsStore.h>
#include <client/realtime/WsConnection.h>
#include <client/session/AuthStore.h>
#include <client/session/BrokerStore.h>
#include <client/session/RestBinding.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

namespace {

// The frame generator, the spreads answer and both subscriptions in BM_TickPipeline all use this
// one list, so every tick frame names a symbol that has a spread entry and a subscriber.
const char *const kSymbols[] = {"EURUSD", "GBPUSD", "USDJPY", "USDCHF", "AUDUSD", "USDCAD", "NZDUSD", "EURJPY",
                                "GBPJPY", "EURGBP", "XAUUSD", "XAGUSD", "US500",  "NAS100", "GER40",  "UKOIL",
                                "USOIL",  "BTCUSD", "ETHUSD", "EURCHF", "AUDJPY", "CADJPY"};

/// Tick frames as the stand-in server writes them (about 160 bytes each).
QStringList tickFrames()
{
    QStringList frames;
    // The fixed seed makes the 1000 frames the same on every run, so figures from different runs
    // compare.
    QRandomGenerator random(7);
    for (int i = 0; i < 1000; ++i) {
        // Frame i uses symbol i modulo 22, so over 1000 frames ten symbols get 46 frames and
        // twelve get 45.
        const QString symbol = QString::fromLatin1(kSymbols[i % std::size(kSymbols)]);
        const bool jpy = symbol.contains(QLatin1String("JPY"));
        const int digits = jpy ? 3 : 5;
        // For example, a non-JPY symbol with a draw of 250 gets mid 1.0841 + 0.0025 = 1.0866, bid
        // 1.08654 and ask 1.08666 at 5 digits; JPY pairs start from 151.2, step 0.001 and keep 3
        // digits.
        const double mid = (jpy ? 151.2 : 1.0841) + random.bounded(1000) * (jpy ? 0.001 : 0.00001);
        const double half = jpy ? 0.006 : 0.00006;
        // %4 occurs twice, so mid and p carry the same text; spread is always 1.2, v is drawn from
        // 1 to 49 (the upper bound is exclusive), and ts advances 13 ms per frame from a fixed
        // base.
        frames << QStringLiteral(R"({"op":"push","topic":"tick:%1","data":{"bid":%2,"ask":%3,"mid":%4,"p":%4,"spread":%5,"spreadBalance":0.5,"v":%6,"ts":%7}})")
                      .arg(symbol)
                      .arg(mid - half, 0, 'f', digits)
                      .arg(mid + half, 0, 'f', digits)
                      .arg(mid, 0, 'f', digits)
                      .arg(1.2)
                      .arg(random.bounded(1, 50))
                      .arg(1765800000000LL + i * 13);
    }
    return frames;
}

/// Answers the account's spreads list; every other request fails.
class SpreadsServer final : public qb::HttpTransport
{
public:
    QCoro::Task<qb::HttpResponse> send(qb::HttpRequest request) override
    {
        // The match is on the path's ending only, so whatever base URL the REST layer puts in
        // front still matches; any other request gets a 404 with an empty object.
        if (!request.url.path().endsWith(QLatin1String("/acc/spreads")))
            co_return qb::HttpResponse{404, QByteArrayLiteral("{}"), {}};
        QJsonArray spreads;
        // Each of the 22 symbols gets identical figures.
        for (const char *s : kSymbols)
            spreads.append(QJsonObject{{QStringLiteral("symbol"), QString::fromLatin1(s)},
                                       {QStringLiteral("spread_real_points"), 2},
                                       {QStringLiteral("spread_real_raw"), 0.0002},
                                       {QStringLiteral("spread_balance"), 40}});
        co_return qb::HttpResponse{200, QJsonDocument(QJsonObject{{QStringLiteral("data"), spreads}}).toJson(), {}};
    }
};

/// One logged-in window whose connection is open on a socket that never leaves the process.
struct Window
{
    // The transport and REST layer are set before loadSpreads sends its request, and the socket
    // factory, broker and auth state are in place before the quote store is first used further
    // down.
    Window()
    {
        // The context takes ownership of the scheduler; `scheduler` keeps a plain pointer so
        // benchmarks can advance virtual time themselves.
        auto clock = std::make_unique<qb::VirtualScheduler>();
        scheduler = clock.get();
        ctx = std::make_unique<qb::AppContext>(QStringLiteral("main"), QUrl(QStringLiteral("/")),
                                               qb::ProcessServices{&shell, nullptr, &secrets, nullptr}, std::move(clock));
        ctx->store<qb::ApiLayer>().setTransport(std::make_shared<SpreadsServer>());
        qb::configureRestLayer(*ctx);
        ws = &qb::WsConnection::use(*ctx);
        // The factory records the socket it hands out, so `socket` stays null if nothing asks for
        // one.
        ws->setSocketFactory([this] {
            auto s = std::make_unique<qb::headless::OpenSocket>();
            socket = s.get();
            return std::unique_ptr<qb::WsSocket>(std::move(s));
        });
        ctx->store<qb::BrokerStore>().setBroker(QJsonObject{{QStringLiteral("uuid"), QStringLiteral("bench")},
                                                            {QStringLiteral("server"), QStringLiteral("bench.example")}});
        ctx->store<qb::AuthStore>().patch({{QStringLiteral("loggedUser"), QJsonObject{{QStringLiteral("id"), 7}}},
                                           {QStringLiteral("token"), QStringLiteral("bench-token")}});
        // Blocks until the spreads request has finished, so BM_TickPipeline can check hasSpreads
        // before anything is timed.
        QCoro::waitFor(ctx->store<qb::SpreadsStore>().loadSpreads());
        quotes = &ctx->store<qb::QuoteStore>(); // brings the broker binding, which dials
        // The guard covers a start in which the factory was never called.
        if (socket)
            socket->openNow();
    }

    // Declaration order matters: shell and secrets are built before ctx, which is given pointers
    // to them, and are destroyed after it.
    qb::headless::NoShell shell;
    qb::SecretStore secrets{qb::SecretStore::Mode::Memory};
    qb::VirtualScheduler *scheduler = nullptr;
    std::unique_ptr<qb::AppContext> ctx;
    // These three pointers do not own what they point at.
    qb::WsConnection *ws = nullptr;
    qb::headless::OpenSocket *socket = nullptr;
    qb::QuoteStore *quotes = nullptr;
};

void BM_BareParse(benchmark::State &state)
{
    QList<QByteArray> frames;
    // The frames are converted to UTF-8 once, outside the timed loop, so only fromJson is
    // measured.
    for (const QString &f : tickFrames())
        frames << f.toUtf8();
    qint64 parsed = 0;
    for (auto _ : state) {
        // The index cycles through the 1000 frames; DoNotOptimize stops the compiler from
        // discarding a parse whose result is unused.
        const QJsonDocument doc = QJsonDocument::fromJson(frames[int(parsed % frames.size())]);
        benchmark::DoNotOptimize(doc);
        ++parsed;
    }
    // Items are counted as frames, so the items-per-second rate compares directly with
    // BM_TickPipeline's.
    state.SetItemsProcessed(parsed);
}
BENCHMARK(BM_BareParse);

void BM_TickPipeline(benchmark::State &state)
{
    Window w;
    // When both checks fail, the message is "not connected": the connection is tested first in the
    // ternary.
    if (!w.ctx->store<qb::SpreadsStore>().hasSpreads() || !w.ws->isConnected()) {
        state.SkipWithError(w.ws->isConnected() ? "no spreads" : "not connected");
        return;
    }
    QStringList symbols;
    for (const char *s : kSymbols)
        symbols << QString::fromLatin1(s);
    // Both the quote store and a MarketData user subscribe all 22 symbols, so every frame is of
    // interest to both.
    w.quotes->subscribeTicks(symbols);
    qb::MarketData feed(*w.ctx);
    feed.subscribeTicks(symbols);
    qint64 published = 0;
    QObject::connect(w.quotes, &qb::QuoteStore::quotePublished, [&published](const QString &) { ++published; });

    const QStringList frames = tickFrames();
    qint64 handled = 0;
    for (auto _ : state) {
        w.ws->handleText(frames[int(handled % frames.size())]);
        // 5000 frames a second of virtual time: a busy market.
        if (++handled % 50 == 0)
            w.scheduler->advance(10);
    }
    state.SetItemsProcessed(handled);
    // For example, 100000 frames with 20000 publishes give 200; the guard returns 0 when nothing
    // was handled, avoiding a division by zero.
    state.counters["publishes_per_1k_frames"] = handled ? 1000.0 * double(published) / double(handled) : 0;
    const auto marked = w.quotes->getPrice(QStringLiteral("EURUSD"));
    // The value is -1 when no EURUSD price is held.
    state.counters["eurusd_spread_points"] = marked ? marked->spreadPoints : -1; // the mark-up is applied
}
BENCHMARK(BM_TickPipeline);

void BM_PnlPipeline(benchmark::State &state)
{
    Window w;
    // "7" matches the logged user id set in Window and the positions:pnl:7 topic of the frames
    // below.
    qb::PositionPnl *tracker = qb::PositionPnl::use(*w.ctx, QStringLiteral("7"));
    tracker->subscribe();
    QStringList frames;
    QRandomGenerator random(11);
    // 200 frames, each with 50 updates keyed 90000 to 90049; the fixed seed 11 keeps them
    // identical between runs.
    for (int i = 0; i < 200; ++i) {
        QJsonObject updates;
        for (int p = 0; p < 50; ++p) {
            const double mark = 1.08 + random.bounded(1000) * 0.00001;
            updates.insert(QString::number(90000 + p),
                           QJsonObject{{QStringLiteral("mark"), mark}, {QStringLiteral("spread"), 1.4},
                                       {QStringLiteral("change"), mark - 1.08}, {QStringLiteral("change_pct"), 0.01},
                                       {QStringLiteral("pnl"), (mark - 1.08) * 100000}, {QStringLiteral("pnl_pct"), 0.2},
                                       {QStringLiteral("exposure"), 108000}});
        }
        // Compact output keeps the frames free of whitespace; ts is a double, one millisecond
        // apart per frame.
        frames << QString::fromUtf8(QJsonDocument(QJsonObject{
                                                      {QStringLiteral("op"), QStringLiteral("push")},
                                                      {QStringLiteral("topic"), QStringLiteral("positions:pnl:7")},
                                                      {QStringLiteral("data"), QJsonObject{{QStringLiteral("type"), QStringLiteral("delta")},
                                                                                           {QStringLiteral("updates"), updates},
                                                                                           {QStringLiteral("ts"), 1765800000000.0 + i}}}})
                                        .toJson(QJsonDocument::Compact));
    }
    qint64 handled = 0;
    for (auto _ : state) {
        w.ws->handleText(frames[int(handled % frames.size())]);
        ++handled;
    }
    state.SetItemsProcessed(handled);
    // This is a spot check on the last key, 90049, and not a count: it reports 50 only if that
    // position has P&L.
    state.counters["positions_tracked"] = tracker->hasPnL(QStringLiteral("90049")) ? 50 : 0;
}
BENCHMARK(BM_PnlPipeline);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Every logging category is switched off for the whole run, so no log output falls into the
    // timed loops.
    qputenv("QT_LOGGING_RULES", "*=false");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
