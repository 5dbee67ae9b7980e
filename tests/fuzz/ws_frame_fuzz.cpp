// Feeds arbitrary text to the WebSocket frame handler with every real-time consumer
// attached: quotes, market data, the trading stream and the live P&L tracker. Tick and P&L
// frames take the struct reading path; everything else, and what does not fit, the JSON one.
#include "HeadlessDoubles.h"

#include <client/app/AppContext.h>
#include <client/app/LocalStorage.h>
#include <client/app/Scheduler.h>
#include <client/app/SecretStore.h>
#include <client/app/ShellBridge.h>
#include <client/app/SoundCache.h>
#include <client/records/RecordReaders.h>
#include <client/realtime/MarketData.h>
#include <client/realtime/PositionPnl.h>
#include <client/realtime/QuoteStore.h>
#include <client/realtime/TradingStream.h>
#include <client/realtime/WsConnection.h>
#include <client/session/AuthStore.h>

#include <QCoreApplication>
#include <QJsonArray>

#include <cstdint>
#include <memory>

namespace {

// A clip whose play reports success without doing anything else, so sounds triggered by frames
// never reach an audio device.
class SilentClip final : public qb::SoundClip
{
public:
    bool play(double, double, QString *) override { return true; }
};

class SilentBackend final : public qb::SoundBackend
{
public:
    // Every load succeeds, for any sound name.
    std::unique_ptr<qb::SoundClip> load(const QString &, QString *) override { return std::make_unique<SilentClip>(); }
};

// Constructed once. Subscriptions, quotes and positions built up by earlier inputs stay in place
// for later ones.
struct Harness
{
    Harness()
    {
        static int argc = 1;
        static char name[] = "ws_frame_fuzz";
        static char *argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        qputenv("QT_LOGGING_RULES", "*=false");
        // The context takes ownership of the scheduler. The raw pointer is kept so the entry point
        // can still advance the virtual clock.
        auto clock = std::make_unique<qb::VirtualScheduler>();
        scheduler = clock.get();
        ctx = std::make_unique<qb::AppContext>(QStringLiteral("main"), QUrl(QStringLiteral("/")),
                                               qb::ProcessServices{&shell, nullptr, &secrets, nullptr}, std::move(clock));
        ctx->sounds().registerDefaultSounds();
        // The silent backend is installed after the default sounds are registered, so every
        // registered sound loads through it.
        ctx->sounds().setBackend(std::make_unique<SilentBackend>());
        // The logged user's id 7 matches the "7" that PositionPnl::use receives below.
        ctx->store<qb::AuthStore>().patch({{QStringLiteral("loggedUser"), QJsonObject{{QStringLiteral("id"), 7}}},
                                           {QStringLiteral("token"), QStringLiteral("fuzz-token")}});
        ws = &qb::WsConnection::use(*ctx);
        // The factory records each socket it creates. connect has to call it before openNow,
        // otherwise socket would still be null.
        ws->setSocketFactory([this] {
            auto s = std::make_unique<qb::headless::OpenSocket>();
            socket = s.get();
            return std::unique_ptr<qb::WsSocket>(std::move(s));
        });
        ws->connect(QStringLiteral("wss://fuzz.example/app/ws?token=x"));
        socket->openNow();
        // The two subscribers overlap on EURUSD and differ on the other symbol, so a tick can
        // concern both subscribers, one of them, or neither.
        ctx->store<qb::QuoteStore>().subscribeTicks({QStringLiteral("EURUSD"), QStringLiteral("USDJPY")});
        marketData = std::make_unique<qb::MarketData>(*ctx);
        marketData->subscribeTicks({QStringLiteral("EURUSD"), QStringLiteral("XAUUSD")});
        // use can return null, and subscribe runs only when a tracker was returned.
        if (qb::PositionPnl *pnl = qb::PositionPnl::use(*ctx, QStringLiteral("7")))
            pnl->subscribe();
        // Starts with one open EURUSD position, so trading and P&L frames have a position to
        // match.
        qb::TradingStream::use(*ctx).loadInitialPositions(qb::readPositions(
            QJsonArray{QJsonObject{{QStringLiteral("position_id"), 1}, {QStringLiteral("symbol"), QStringLiteral("EURUSD")},
                                   {QStringLiteral("status"), QStringLiteral("open")}}}));
    }

    std::unique_ptr<QCoreApplication> app;
    qb::headless::NoShell shell;
    qb::SecretStore secrets{qb::SecretStore::Mode::Memory};
    qb::VirtualScheduler *scheduler = nullptr;
    std::unique_ptr<qb::AppContext> ctx;
    qb::WsConnection *ws = nullptr;
    qb::headless::OpenSocket *socket = nullptr;
    std::unique_ptr<qb::MarketData> marketData;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Harness harness;
    // Invalid UTF-8 in the input is replaced during conversion instead of being rejected.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    harness.ws->handleText(text);
    // Let publish timers and order removals run now and then.
    if (size % 7 == 0)
        harness.scheduler->advance(300);
    return 0;
}
