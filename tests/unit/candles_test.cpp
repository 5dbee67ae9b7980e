/*
 * Tests candle market data: the timeframe tables, bar parsing from snapshot and push JSON, the
 * shared CandleStore of snapshot pages, and the per-chart CandleMarketData cache, which merges
 * REST snapshots, live socket pushes and older history pages. CandleWindow wires one test window
 * to a FakeTransport behind a GatedTransport and to a fake websocket that its constructor connects
 * and opens. Tests can therefore script snapshot and symbol answers, push socket frames, and hold
 * or release snapshot requests. Every snapshot query is recorded so tests can check symbol_id,
 * timeframe, limit and before. Timed behaviour such as re-publication runs on the window's virtual
 * scheduler.
 */
#include "FakeTransport.h"
#include "FakeWsSocket.h"
#include "GatedTransport.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <client/api/ApiRequest.h>
#include <client/api/RequestError.h>
#include <client/charts/BarJson.h>
#include <client/charts/CandleMarketData.h>
#include <client/charts/CandleStore.h>
#include <client/charts/Timeframe.h>
#include <client/realtime/SymbolsStore.h>
#include <client/realtime/WsConnection.h>
#include <client/session/AuthStore.h>
#include <client/session/BrokerStore.h>
#include <client/session/RestBinding.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace qb;
using qb::test::LogCapture;

namespace {

// Broker set on every CandleWindow before its socket connects.
const QJsonObject kBroker { { "uuid", "b-a" }, { "name", "Alpha Markets" }, { "server", "https://alpha.example" } };
// Milliseconds per minute, the spacing between consecutive 1m bars.
constexpr qint64 kMinute = 60'000;
/// 16:03 UTC on 14 December 2026.
const qint64 kDec14At1603 = QDateTime(QDate(2026, 12, 14), QTime(16, 3), Qt::UTC).toMSecsSinceEpoch();

/// `count` one-minute snapshot bars from `first` on, their times as ISO text (as servers send them).
QJsonArray snapshotBars(qint64 first, int count)
{
    // Bar i has base price 1.1 + i·1e-5 and close base + 0.0001, so bar 4 closes at 1.1 + 4e-5 +
    // 0.0001, as a later test checks.
    QJsonArray bars;
    for (int i = 0; i < count; ++i) {
        const double base = 1.1 + i * 1e-5;
        bars.append(QJsonObject { { "Timestamp", isoTimestamp(first + i * kMinute) }, { "Open", base },
            { "High", base + 0.0004 }, { "Low", base - 0.0003 }, { "Close", base + 0.0001 }, { "Volume", 10 + i } });
    }
    return bars;
}

// A push in the live format: short keys, time in milliseconds, high one thousandth above close;
// ver 1 marks a closed bar.
QJsonObject liveBar(qint64 ts, double close, int ver = 0)
{
    return QJsonObject { { "ts", ts }, { "o", 1.1 }, { "h", close + 0.001 }, { "l", 1.09 }, { "c", close }, { "v", 5 },
        { "ver", ver } };
}

/// One window with scripted REST answers and socket. `page` answers the snapshot requests
/// (the payload inside the envelope); every request's query is kept.
struct CandleWindow
{
    // Installs the gated transport, routes every request to answer(), then sets broker and token,
    // connects and opens the socket so subscriptions go out at once.
    CandleWindow()
        : window(nullptr)
    {
        ctx().store<ApiLayer>().setTransport(gated);
        configureRestLayer(ctx());
        transport->handler = [this](const HttpRequest &r) { return answer(r); };
        WsConnection &ws = WsConnection::use(ctx());
        ws.setSocketFactory(sockets.factory());
        ctx().store<BrokerStore>().setBroker(kBroker);
        ctx().store<AuthStore>().set("token", "tok-1");
        ws.connect("wss://alpha.example/app/ws?token=tok-1");
        sockets.last().serverOpens();
    }

    AppContext &ctx() { return *window.ctx; }
    // Always the newest socket, so after a reconnection it is the replacement.
    test::FakeWsSocket &socket() { return sockets.last(); }

    // Only the snapshot and symbol routes are answered; everything else gets 404.
    HttpResponse answer(const HttpRequest &r)
    {
        const QString path = r.url.path();
        if (path == "/app/md/candles/snapshot") {
            // Recorded before failWith is checked, so failed requests count in queries too.
            queries.append(QUrlQuery(r.url));
            // Both the status and the message go in the body; the message is what later shows up
            // in errors and logs.
            if (failWith)
                return test::FakeTransport::json(
                    *failWith, { { "statusCode", *failWith }, { "message", "Market data unavailable" } });
            // With no page set, an empty data list is returned.
            const QJsonValue payload
                = page ? page(queries.last()) : QJsonValue(QJsonObject { { "data", QJsonArray() } });
            return test::FakeTransport::json(200, { { "statusCode", 200 }, { "data", payload } });
        }
        // The symbol list is nested twice under data, as the catalogue expects.
        if (path == "/app/md/symbols")
            return test::FakeTransport::json(
                200, { { "statusCode", 200 }, { "data", QJsonObject { { "data", symbols } } } });
        return test::FakeTransport::json(404, { { "message", "unknown" } });
    }

    /// Every snapshot request answers `bars` with `meta` (none when null).
    void answerWith(const QJsonArray &bars, const QJsonValue &meta = QJsonValue())
    {
        // Copies bars and meta and ignores the query; meta is added only when it is an object, so
        // the default means no meta key at all.
        page = [bars, meta](const QUrlQuery &) {
            QJsonObject payload { { "data", bars } };
            if (meta.isObject())
                payload.insert("meta", meta);
            return QJsonValue(payload);
        };
    }

    /// The value of `name` in the n-th snapshot request, as the server reads it.
    [[nodiscard]] QString query(qsizetype n, const QString &name) const
    {
        // FullyDecoded undoes any percent-encoding, so values compare as the server would read
        // them.
        return queries.at(n).queryItemValue(name, QUrl::FullyDecoded);
    }

    void push(const QString &topic, const QJsonObject &data)
    {
        // The push frame is op, topic and data, sent as compact JSON text.
        const QJsonObject frame { { "op", "push" }, { "topic", topic }, { "data", data } };
        socket().serverSends(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    }

    /// A snapshot of `count` bars loaded and subscribed for EURUSD 1m; the newest bar's time.
    qint64 loadAndSubscribe(CandleMarketData &md, int count, qint64 first = kDec14At1603)
    {
        // has_more true, so history paging is allowed afterwards.
        answerWith(snapshotBars(first, count), QJsonObject { { "has_more", true } });
        // EXPECT rather than ASSERT: gtest's ASSERT macros can only be used in functions returning
        // void.
        EXPECT_TRUE(test::await(md.loadSnapshot("EURUSD", "1m")));
        md.subscribeCandles("EURUSD", "1m");
        // Newest bar time: count 5 from first gives first + 4 minutes.
        return first + (count - 1) * kMinute;
    }

    test::Window window;
    std::shared_ptr<test::FakeTransport> transport = std::make_shared<test::FakeTransport>();
    // Wraps the fake transport; routes named in held wait until release, and sent records each
    // request.
    std::shared_ptr<test::GatedTransport> gated = std::make_shared<test::GatedTransport>(transport);
    test::FakeWsFactory sockets;
    // Builds the payload for each snapshot request; empty means an empty data list.
    std::function<QJsonValue(const QUrlQuery &)> page;
    // When set, every snapshot request fails with this status.
    std::optional<int> failWith;
    QList<QUrlQuery> queries;
    // Answer of the symbol route, empty unless a test fills it.
    QJsonArray symbols;
};

// Key under which the gated transport holds and counts snapshot requests.
const QString kSnapshotRoute = QStringLiteral("GET /md/candles/snapshot");

} // namespace

// ---------------------------------------------------------------------------------------------
// Timeframes and bar reading

TEST(Timeframes, SelectorOffersSixInOrderAndCountdownKnowsEight)
{
    // The six timeframes the selector offers, in the order shown.
    const QStringList ids { "1m", "5m", "15m", "1h", "4h", "1d" };
    const QStringList labels { "1m", "5m", "15m", "1H", "4H", "1D" };
    const QList<int> seconds { 60, 300, 900, 3600, 14400, 86400 };
    ASSERT_EQ(kTimeframes.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(QString(kTimeframes[size_t(i)].id), ids[i]);
        EXPECT_EQ(QString(kTimeframes[size_t(i)].label), labels[i]);
        EXPECT_EQ(kTimeframes[size_t(i)].seconds, seconds[i]);
    }
    EXPECT_EQ(QString(kDefaultTimeframe), "1m");
    // 30m and 1w are not in the selector, though the duration lookup below knows them.
    EXPECT_EQ(findTimeframe(u"30m"), nullptr);
    EXPECT_EQ(findTimeframe(u"1w"), nullptr);
    ASSERT_NE(findTimeframe(u"4h"), nullptr);
    EXPECT_EQ(QString(findTimeframe(u"4h")->label), "4H");

    // Known codes give their length; unknown codes, the empty code and the upper-case 1H all give
    // one minute, so the lookup is case-sensitive.
    const struct
    {
        const char16_t *code;
        qint64 ms;
    } durations[] = { { u"1m", 60000 }, { u"5m", 300000 }, { u"15m", 900000 }, { u"30m", 1800000 }, { u"1h", 3600000 },
        { u"4h", 14400000 }, { u"1d", 86400000 }, { u"1w", 604800000 }, { u"2h", 60000 }, { u"", 60000 },
        { u"1H", 60000 } };
    for (const auto &d : durations)
        EXPECT_EQ(timeframeDurationMs(QStringView(d.code)), d.ms) << QString::fromUtf16(d.code).toStdString();
}

TEST(BarJson, SnapshotTimesInEveryFormTheServerMaySend)
{
    // Fallback time: a bar whose timestamp cannot be read gets this time instead of being dropped.
    const qint64 now = 1'700'000'000'000;
    // Z with or without milliseconds, an offset converted to UTC (18:03+02:00 is 16:03Z), no
    // offset read as UTC, a number taken as milliseconds; text, empty, bool and null fall back.
    const struct
    {
        QJsonValue timestamp;
        qint64 expected;
    } cases[] = {
        { QJsonValue("2026-12-14T16:03:00.000Z"), kDec14At1603 },
        { QJsonValue("2026-12-14T16:03:00Z"), kDec14At1603 },
        { QJsonValue("2026-12-14T18:03:00.000+02:00"), kDec14At1603 },
        // No offset: still UTC, whatever the machine's zone.
        { QJsonValue("2026-12-14T16:03:00"), kDec14At1603 },
        { QJsonValue(double(kDec14At1603)), kDec14At1603 },
        { QJsonValue("yesterday"), now },
        { QJsonValue(""), now },
        { QJsonValue(true), now },
        { QJsonValue(), now },
    };
    for (const auto &c : cases) {
        const auto bar = barFromSnapshot(QJsonObject { { "Timestamp", c.timestamp }, { "Open", 1.1 }, { "High", 1.2 },
                                             { "Low", 1.0 }, { "Close", 1.15 }, { "Volume", 3 } },
            now);
        // A bar is produced in every case, with the fallback time where needed.
        ASSERT_TRUE(bar) << QJsonDocument(QJsonArray { c.timestamp }).toJson().toStdString();
        EXPECT_EQ(bar->time, c.expected) << QJsonDocument(QJsonArray { c.timestamp }).toJson().toStdString();
        EXPECT_EQ(bar->close, 1.15);
        EXPECT_EQ(bar->volume, 3);
    }
    // isoTimestamp always writes milliseconds and a Z.
    EXPECT_EQ(isoTimestamp(kDec14At1603), "2026-12-14T16:03:00.000Z");
    // A bar without prices cannot be drawn.
    EXPECT_FALSE(barFromSnapshot(QJsonObject { { "Timestamp", "2026-12-14T16:03:00Z" }, { "Open", 1.1 } }, now));

    const auto pushed = barFromPush(liveBar(kDec14At1603, 1.2345, 1));
    ASSERT_TRUE(pushed);
    // Bar fields in order: time, open, high, low, close, volume.
    EXPECT_EQ(*pushed, (Bar { kDec14At1603, 1.1, 1.2345 + 0.001, 1.09, 1.2345, 5 }));
    EXPECT_TRUE(pushClosesBar(liveBar(kDec14At1603, 1.2345, 1)));
    // A push without ts yields no bar.
    EXPECT_FALSE(barFromPush(QJsonObject { { "o", 1.1 }, { "h", 1.2 }, { "l", 1.0 }, { "c", 1.1 } }));
    // Among the values tested only ver 1 closes a bar; 1.5 and 0 do not.
    EXPECT_FALSE(pushClosesBar(QJsonObject { { "ts", 1 }, { "o", 1 }, { "h", 1 }, { "l", 1 }, { "c", 1 }, { "ver", 1.5 } }));
    EXPECT_FALSE(pushClosesBar(liveBar(kDec14At1603, 1.2345, 0)));
}

// ---------------------------------------------------------------------------------------------
// Snapshot store

TEST(CandleStore, KeepsFirstPagesUnderSymbolIdAndTimeframe)
{
    CandleWindow w;
    auto &store = w.ctx().store<CandleStore>();
    w.answerWith(snapshotBars(kDec14At1603, 3),
        QJsonObject { { "has_more", true }, { "oldest_timestamp", "2026-12-14T16:03:00.000Z" } });

    // Arguments: symbol id, timeframe, limit and before; neither limit nor before is given here.
    const SnapshotPage first = test::await(store.fetchSnapshot({ 1, "1m", std::nullopt, {} }));
    ASSERT_EQ(first.data.size(), 3);
    EXPECT_EQ(first.data.first().time, kDec14At1603);
    ASSERT_TRUE(first.meta);
    EXPECT_EQ(first.meta->hasMore, true);
    EXPECT_EQ(first.meta->oldestTimestamp, "2026-12-14T16:03:00.000Z");
    EXPECT_EQ(w.query(0, "symbol_id"), "1");
    EXPECT_EQ(w.query(0, "timeframe"), "1m");
    // Without a limit the request asks for 1000.
    EXPECT_EQ(w.query(0, "limit"), "1000");
    // An empty before is left out of the query.
    EXPECT_FALSE(w.queries[0].hasQueryItem("before"));
    EXPECT_EQ(CandleStore::snapshotKey(1, "1m"), "1_1m");
    ASSERT_NE(store.getSnapshot(1, "1m"), nullptr);
    EXPECT_EQ(store.getSnapshot(1, "1m")->size(), 3);

    // A history page is handed back but never replaces the first page kept for the key.
    w.answerWith(snapshotBars(kDec14At1603 - 10 * kMinute, 2));
    // A history page: limit 500 and before the oldest time held.
    const SnapshotPage older = test::await(store.fetchSnapshot({ 1, "1m", 500, "2026-12-14T16:03:00.000Z" }));
    EXPECT_EQ(older.data.size(), 2);
    // That answer had no meta, so the page has none.
    EXPECT_FALSE(older.meta);
    EXPECT_EQ(w.query(1, "limit"), "500");
    EXPECT_EQ(w.query(1, "before"), "2026-12-14T16:03:00.000Z");
    // The kept first page still has its three bars.
    EXPECT_EQ(store.getSnapshot(1, "1m")->size(), 3);

    EXPECT_EQ(store.getSnapshot(1, "5m"), nullptr);
    // A key that was never requested is neither loading nor in error.
    EXPECT_FALSE(store.isLoading(2, "1m"));
    EXPECT_FALSE(store.getError(1, "1m"));

    test::await(store.fetchSnapshot({ 2, "1h", std::nullopt, {} }));
    // Clearing one key leaves the others.
    store.clearSnapshot(1, "1m");
    EXPECT_EQ(store.getSnapshot(1, "1m"), nullptr);
    EXPECT_NE(store.getSnapshot(2, "1h"), nullptr);
    store.clearAllSnapshots();
    EXPECT_EQ(store.getSnapshot(2, "1h"), nullptr);
}

TEST(CandleStore, MarksLoadingAndRecordsTheFailureItPassesOn)
{
    CandleWindow w;
    auto &store = w.ctx().store<CandleStore>();
    // Every snapshot request now fails with 503.
    w.failWith = 503;
    try {
        test::await(store.fetchSnapshot({ 4, "5m", std::nullopt, {} }));
        // Reached only if the failure was swallowed.
        FAIL() << "the failure must reach the caller";
    } catch (const RequestError &e) {
        EXPECT_EQ(e.status(), 503);
    }
    // The error is kept under the key with the server's message, and loading is over.
    ASSERT_TRUE(store.getError(4, "5m"));
    EXPECT_TRUE(store.getError(4, "5m")->contains("Market data unavailable")) << store.getError(4, "5m")->toStdString();
    EXPECT_FALSE(store.isLoading(4, "5m"));
    EXPECT_EQ(store.getSnapshot(4, "5m"), nullptr);

    // The next request clears the error as it starts and keeps the key loading until it ends,
    // even when a second request of the same key ends first.
    w.failWith.reset();
    w.answerWith(snapshotBars(kDec14At1603, 2));
    // Snapshot requests are held until release.
    w.gated->held.insert(kSnapshotRoute);
    auto pending = store.fetchSnapshot({ 4, "5m", std::nullopt, {} });
    EXPECT_TRUE(store.isLoading(4, "5m"));
    // Starting the new request cleared the recorded error.
    EXPECT_FALSE(store.getError(4, "5m"));
    // Later requests are no longer held; the first one still waits.
    w.gated->held.clear();
    // This second request for the same key ends first.
    test::await(store.fetchSnapshot({ 4, "5m", std::nullopt, {} }));
    // The key is still loading because the first request has not ended.
    EXPECT_TRUE(store.isLoading(4, "5m"));
    w.gated->release();
    test::await(std::move(pending));
    EXPECT_FALSE(store.isLoading(4, "5m"));
    // The key ends with the two-bar answer.
    EXPECT_EQ(store.getSnapshot(4, "5m")->size(), 2);
}

// ---------------------------------------------------------------------------------------------
// Snapshot into the per-chart cache

TEST(CandleSnapshot, ReplacesClosedBarsKeepsTheBarInProgressAndResolvesSymbolIds)
{
    CandleWindow w;
    // The catalogue maps EURUSD to id 7.
    w.symbols = QJsonArray { QJsonObject { { "id", 7 }, { "code", "EURUSD" } } };
    // The catalogue is loaded first so the snapshot can resolve the code to its id.
    test::await(w.ctx().store<SymbolsStore>().getTradeableSymbols());
    CandleMarketData md(w.ctx(), MarketDataOptions { false });
    QSignalSpy changed(&md, &CandleMarketData::entryChanged);

    const qint64 newest = w.loadAndSubscribe(md, 5);
    EXPECT_EQ(w.query(0, "symbol_id"), "7");
    EXPECT_TRUE(md.hasSnapshot("EURUSD", "1m"));
    EXPECT_GE(changed.count(), 1);
    // entryChanged carries the key as "SYMBOL:timeframe".
    EXPECT_EQ(changed.first().first().toString(), "EURUSD:1m");
    // A bar in progress for the next minute: five closed bars plus one in progress make six.
    w.push("ohlc:EURUSD:1m", liveBar(newest + kMinute, 1.3));
    ASSERT_EQ(md.getCandles("EURUSD", "1m").size(), 6);

    // A second snapshot replaces the closed bars and keeps the bar in progress.
    w.window.scheduler->advance(1000);
    // The new snapshot starts one minute later with three bars.
    w.answerWith(snapshotBars(kDec14At1603 + kMinute, 3));
    ASSERT_TRUE(test::await(md.loadSnapshot("EURUSD", "1m")));
    const CandleEntry *entry = md.entry("EURUSD", "1m");
    ASSERT_NE(entry, nullptr);
    // The closed bars are replaced by the new three, not merged with the old five.
    EXPECT_EQ(entry->candles().size(), 3);
    EXPECT_EQ(entry->candles().first().time, kDec14At1603 + kMinute);
    ASSERT_TRUE(entry->currentCandle());
    EXPECT_EQ(entry->currentCandle()->close, 1.3);
    // lastUpdate takes the scheduler's time of the load.
    EXPECT_EQ(entry->lastUpdate, w.window.scheduler->now());
    const QList<Bar> all = md.getCandles("EURUSD", "1m");
    // Three closed bars plus the one in progress.
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all.last().close, 1.3);
    EXPECT_EQ(entry->closedCount(), 3);

    // A code the catalog does not know asks for symbol id 1, and says so.
    LogCapture logs;
    // The unknown code still loads, asking for id 1.
    EXPECT_TRUE(test::await(md.loadSnapshot("XAUXAG", "5m")));
    EXPECT_EQ(w.query(2, "symbol_id"), "1");
    EXPECT_EQ(w.query(2, "timeframe"), "5m");
    EXPECT_TRUE(LogCapture::contains("⚠️ Symbol XAUXAG not found in tradeableSymbols, using fallback ID 1"));
}

TEST(CandleSnapshot, MetaDecidesWhetherMoreHistoryExists)
{
    const struct
    {
        const char *name;
        QJsonValue meta;
        bool hasMore;
    } cases[] = {
        { "no meta", QJsonValue(), true },
        { "meta without has_more", QJsonObject { { "oldest_timestamp", "2026-12-14T16:03:00.000Z" } }, true },
        { "has_more false", QJsonObject { { "has_more", false } }, false },
        { "has_more true", QJsonObject { { "has_more", true } }, true },
    };
    for (const auto &c : cases) {
        CandleWindow w;
        CandleMarketData md(w.ctx(), MarketDataOptions { false });
        // Checked before any load for every case.
        EXPECT_TRUE(md.hasMoreHistory("EURUSD", "1m")) << c.name; // never set reads true
        w.answerWith(snapshotBars(kDec14At1603, 2), c.meta);
        ASSERT_TRUE(test::await(md.loadSnapshot("EURUSD", "1m"))) << c.name;
        EXPECT_EQ(md.hasMoreHistory("EURUSD", "1m"), c.hasMore) << c.name;
        // Paging goes on exactly when more history exists.
        w.answerWith(snapshotBars(kDec14At1603 - 2 * kMinute, 2));
        // With no more history the call returns false without sending a request.
        EXPECT_EQ(test::await(md.loadMoreHistory("EURUSD", "1m")), c.hasMore) << c.name;
        EXPECT_EQ(w.queries.size(), c.hasMore ? 2 : 1) << c.name;
    }
}

TEST(CandleSnapshot, EmptyOrFailedAnswersLeaveTheEntryAsItWas)
{
    CandleWindow w;
    CandleMarketData md(w.ctx(), MarketDataOptions { false });
    w.loadAndSubscribe(md, 4);
    // Kept to prove the failed loads below do not touch the entry.
    const quint64 revision = md.entry("EURUSD", "1m")->revision;
    LogCapture logs;

    // An empty data list makes the load fail with a warning, even with has_more false.
    w.answerWith(QJsonArray(), QJsonObject { { "has_more", false } });
    EXPECT_FALSE(test::await(md.loadSnapshot("EURUSD", "1m")));
    EXPECT_TRUE(LogCapture::contains("⚠️ No snapshot data available for EURUSD:1m"));

    // A server failure is logged with the server's message.
    w.failWith = 500;
    EXPECT_FALSE(test::await(md.loadSnapshot("EURUSD", "1m")));
    EXPECT_TRUE(LogCapture::contains("❌ Error loading snapshot for EURUSD:1m: Market data unavailable"))
        << LogCapture::text().toStdString();
    // Recorded in the store under id 1, since no catalogue was loaded to resolve EURUSD.
    EXPECT_TRUE(w.ctx().store<CandleStore>().getError(1, "1m"));
    EXPECT_FALSE(md.isLoadingSnapshot("EURUSD", "1m"));

    EXPECT_EQ(md.getCandles("EURUSD", "1m").size(), 4);
    EXPECT_EQ(md.entry("EURUSD", "1m")->revision, revision);
    // Neither the empty answer's has_more false nor the failure changed the history flag.
    EXPECT_TRUE(md.hasMoreHistory("EURUSD", "1m"));
}

TEST(CandleSnapshot, AChartThatClosesBeforeTheAnswerIsLeftAlone)
{
    CandleWindow w;
    // Held by pointer so the chart can be destroyed while its request is held.
    auto md = std::make_unique<CandleMarketData>(w.ctx(), MarketDataOptions { false });
    w.answerWith(snapshotBars(kDec14At1603, 3));
    w.gated->held.insert(kSnapshotRoute);
    auto pending = md->loadSnapshot("EURUSD", "1m");
    EXPECT_TRUE(md->isLoadingSnapshot("EURUSD", "1m"));
    // The chart is destroyed while its request is still held.
    md.reset();
    w.gated->release();
    // Once released the task still finishes, reporting false, and leaves the gone chart alone.
    EXPECT_FALSE(test::await(std::move(pending)));
    // The shared store still keeps the answer for the next chart.
    ASSERT_NE(w.ctx().store<CandleStore>().getSnapshot(1, "1m"), nullptr);
    EXPECT_EQ(w.ctx().store<CandleStore>().getSnapshot(1, "1m")->size(), 3);
}

// ---------------------------------------------------------------------------------------------
// Live bars

TEST(CandleLive, ClosedBarsAppendOneOutOneInAboveTheLiveCap)
{
    // A closed bar appended to a list at or above the cap of 500 pushes out only the oldest bar;
    // below the cap it just adds one. 1000+1 stays 1000, 300+200 and 300+260 both end at 500,
    // 499+1 makes 500.
    const struct
    {
        int snapshot;
        int closedPushes;
        int expected;
    } cases[] = {
        { 1000, 1, 1000 }, // not 1001 and not 500: only the oldest goes
        { 300, 200, 500 },
        { 300, 260, 500 },
        { 499, 1, 500 },
    };
    for (const auto &c : cases) {
        CandleWindow w;
        CandleMarketData md(w.ctx(), MarketDataOptions { false });
        const qint64 newest = w.loadAndSubscribe(md, c.snapshot);
        // Odd pushes use the final topic and even ones the live topic; all carry ver 1, so each
        // closes a bar.
        for (int i = 1; i <= c.closedPushes; ++i)
            w.push(i % 2 ? "ohlc-final:EURUSD:1m" : "ohlc:EURUSD:1m", liveBar(newest + i * kMinute, 1.2, 1));
        const QList<Bar> bars = md.getCandles("EURUSD", "1m");
        ASSERT_EQ(bars.size(), c.expected) << c.snapshot << "+" << c.closedPushes;
        EXPECT_EQ(bars.last().time, newest + c.closedPushes * kMinute);
        // The list is continuous: the first bar lies expected − 1 minutes before the last.
        EXPECT_EQ(bars.first().time, newest + c.closedPushes * kMinute - (c.expected - 1) * kMinute);
    }
}

TEST(CandleLive, AClosedBarOfAKnownTimeReplacesItInPlace)
{
    CandleWindow w;
    CandleMarketData md(w.ctx(), MarketDataOptions { false });
    const qint64 newest = w.loadAndSubscribe(md, 10);
    // Four minutes before the newest is index 5 of the ten bars.
    const qint64 middle = newest - 4 * kMinute;
    // A closed bar for a time already held replaces that bar instead of being added.
    w.push("ohlc-final:EURUSD:1m", liveBar(middle, 1.777, 1));
    // A closed bar on the live topic for the newest time replaces the last bar.
    w.push("ohlc:EURUSD:1m", liveBar(newest, 1.888, 1));
    const QList<Bar> bars = md.getCandles("EURUSD", "1m");
    ASSERT_EQ(bars.size(), 10);
    EXPECT_EQ(bars[5].time, middle);
    EXPECT_EQ(bars[5].close, 1.777);
    EXPECT_EQ(bars[9].close, 1.888);
    // A neighbour keeps its snapshot close.
    EXPECT_EQ(bars[4].close, 1.1 + 4 * 1e-5 + 0.0001);
}

TEST(CandleLive, BarsInProgressStayApartUntilTheirBucketCloses)
{
    // A final topic and a closed "ver" 1 on the live topic close the bar alike.
    for (const QString &topic : { QStringLiteral("ohlc-final:EURUSD:1m"), QStringLiteral("ohlc:EURUSD:1m") }) {
        CandleWindow w;
        CandleMarketData md(w.ctx(), MarketDataOptions { false });
        const qint64 newest = w.loadAndSubscribe(md, 20);
        // One minute after the newest closed bar.
        const qint64 bucket = newest + kMinute;

        w.push("ohlc:EURUSD:1m", liveBar(bucket, 1.25));
        // A second push for the same bucket replaces the bar in progress.
        w.push("ohlc:EURUSD:1m", liveBar(bucket, 1.26));
        ASSERT_TRUE(md.getCurrentCandle("EURUSD", "1m"));
        EXPECT_EQ(md.getCurrentCandle("EURUSD", "1m")->close, 1.26);
        EXPECT_EQ(md.entry("EURUSD", "1m")->candles().size(), 20);
        // The closed list stays 20; getCandles adds the bar in progress at the end.
        EXPECT_EQ(md.getCandles("EURUSD", "1m").size(), 21);
        EXPECT_EQ(md.getCandles("EURUSD", "1m").last().close, 1.26);

        // The close: one more closed bar, no bar in progress, the same length overall.
        w.push(topic, liveBar(bucket, 1.27, 1));
        // After the close no bar is in progress, and the closed list has taken the bar.
        EXPECT_FALSE(md.getCurrentCandle("EURUSD", "1m")) << topic.toStdString();
        const QList<Bar> bars = md.getCandles("EURUSD", "1m");
        ASSERT_EQ(bars.size(), 21) << topic.toStdString();
        EXPECT_EQ(bars.last().close, 1.27);

        // A bar in progress of any time replaces the previous one; it never joins the closed list.
        w.push("ohlc:EURUSD:1m", liveBar(bucket + kMinute, 1.28));
        w.push("ohlc:EURUSD:1m", liveBar(bucket + 2 * kMinute, 1.29));
        // Still 21 closed: the bar for bucket + 1 minute never closed, it was only replaced.
        EXPECT_EQ(md.entry("EURUSD", "1m")->candles().size(), 21);
        EXPECT_EQ(md.getCurrentCandle("EURUSD", "1m")->time, bucket + 2 * kMinute);
    }
}

TEST(CandleLive, ALateCloseKeepsTheNextBucketsBarInProgress)
{
    CandleWindow w;
    CandleMarketData md(w.ctx(), MarketDataOptions { false });
    const qint64 newest = w.loadAndSubscribe(md, 5);
    // The next minute's first bar overtakes the close of the previous one.
    w.push("ohlc:EURUSD:1m", liveBar(newest + 2 * kMinute, 1.31));
    // The close of the earlier minute arrives after the next minute's bar in progress.
    w.push("ohlc-final:EURUSD:1m", liveBar(newest + kMinute, 1.30, 1));
    // The newer bar in progress survives the late close.
    ASSERT_TRUE(md.getCurrentCandle("EURUSD", "1m"));
    EXPECT_EQ(md.getCurrentCandle("EURUSD", "1m")->close, 1.31);
    const QList<Bar> bars = md.getCandles("EURUSD", "1m");
    // Five closed, the late closed bar at index 5, and the bar in progress: seven.
    ASSERT_EQ(bars.size(), 7);
    EXPECT_EQ(bars[5].close, 1.30);
}

TEST(CandleLive, PushesWithoutAnEntryOrReadableBarAreIgnored)
{
    CandleWindow w;
    CandleMarketData md(w.ctx(), MarketDataOptions { false });
    const qint64 newest = w.loadAndSubscribe(md, 3);
    // Makes an entry for GBPUSD 5m without any snapshot.
    md.subscribeCandles("GBPUSD", "5m");
    QSignalSpy changed(&md, &CandleMarketData::entryChanged);

    // Another key's push, a push without data, a bar without prices, topics of other kinds.
    w.push("ohlc:USDJPY:1m", liveBar(newest + kMinute, 150.1));
    // A push frame with no data.
    w.socket().serverSends(QStringLiteral(R"({"op":"push","topic":"ohlc:EURUSD:1m"})"));
    // A bar without open, high and low.
    w.push("ohlc:EURUSD:1m", QJsonObject { { "ts", newest + kMinute }, { "c", 1.2 } });
    // A topic without a timeframe, then a topic of another kind.
    w.push("ohlc:EURUSD", liveBar(newest + kMinute, 1.2));
    w.push("tick:EURUSD", liveBar(newest + kMinute, 1.2));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(md.getCandles("EURUSD", "1m").size(), 3);
    // A push for an unknown key makes no entry.
    EXPECT_FALSE(md.entry("USDJPY", "1m"));

    // After the chart leaves a key, pushes still on the way change nothing.
    md.unsubscribeCandles("EURUSD", "1m");
    // Leaving the key deletes its entry.
    EXPECT_FALSE(md.entry("EURUSD", "1m"));
    changed.clear();
    // Applying bars directly for a left key, closed or in progress, recreates nothing.
    md.applyBar("EURUSD", "1m", true, Bar { newest + kMinute, 1, 1, 1, 1, 1 });
    md.applyBar("EURUSD", "1m", false, Bar { newest + kMinute, 1, 1, 1, 1, 1 });
    EXPECT_FALSE(md.entry("EURUSD", "1m"));
    EXPECT_EQ(changed.count(), 0);

    // The other key still takes its bars.
    w.push("ohlc:GBPUSD:5m", liveBar(newest, 1.27));
    // An entry without a snapshot still takes a bar in progress.
    EXPECT_EQ(md.getCurrentCandle("GBPUSD", "5m")->close, 1.27);
}

TEST(CandleLive, ABurstIsPublishedAgainOnceAfterItGoesQuiet)
{
    CandleWindow w;
    auto &clock = *w.window.scheduler;
    CandleMarketData md(w.ctx(), MarketDataOptions { false });
    const qint64 newest = w.loadAndSubscribe(md, 3);
    QSignalSpy changed(&md, &CandleMarketData::entryChanged);
    QSignalSpy republished(&md, &CandleMarketData::entryRepublished);

    // Every 50 ms for a second: each update is told at once, no re-publication meanwhile.
    for (int i = 0; i < 20; ++i) {
        // One update every 50 ms, each restarting the quiet period.
        w.push("ohlc:EURUSD:1m", liveBar(newest + kMinute, 1.2 + i * 1e-4));
        clock.advance(50);
    }
    // Each update is told at once through entryChanged.
    EXPECT_EQ(changed.count(), 20);
    EXPECT_EQ(republished.count(), 0);
    const quint64 before = md.entry("EURUSD", "1m")->revision;
    clock.advance(49); // 99 ms after the last update
    EXPECT_EQ(republished.count(), 0);
    // 50 ms after the last push in the loop, plus 49, plus 1: the 100 ms quiet period is over, so
    // one re-publication follows.
    clock.advance(1);
    ASSERT_EQ(republished.count(), 1);
    EXPECT_EQ(republished.first().first().toString(), "EURUSD:1m");
    // The re-publication bumps the revision.
    EXPECT_GT(md.entry("EURUSD", "1m")->revision, before);
    clock.advance(1000);
    EXPECT_EQ(republished.count(), 1);

    // A closed bar is told at once and starts no re-publication of its own.
    w.push("ohlc-final:EURUSD:1m", liveBar(newest + kMinute, 1.3, 1));
    // The closed bar is told at once and no re-publication comes even after 500 ms.
    clock.advance(500);
    EXPECT_EQ(changed.count(), 21);
    EXPECT_EQ(republished.count(), 1);

    // Keys are timed apart; cleanup cancels what is pending and empties the cache.
    md.subscribeCandles("GBPUSD", "1m");
    // EURUSD updates at T.
    w.push("ohlc:EURUSD:1m", liveBar(newest + 2 * kMinute, 1.4));
    clock.advance(60);
    // GBPUSD updates at T + 60 ms.
    w.push("ohlc:GBPUSD:1m", liveBar(newest + 2 * kMinute, 1.27));
    // At T + 100 only EURUSD has been quiet for 100 ms; one shared timer would have been restarted
    // by GBPUSD.
    clock.advance(40);
    EXPECT_EQ(republished.count(), 2);
    EXPECT_EQ(republished.last().first().toString(), "EURUSD:1m");
    // Cancels GBPUSD's pending re-publication and empties the cache.
    md.cleanup();
    clock.advance(500);
    EXPECT_EQ(republished.count(), 2);
    EXPECT_TRUE(md.candles().isEmpty());
    // Topics stay subscribed after cleanup.
    EXPECT_EQ(WsConnection::use(w.ctx()).handlerCount("ohlc:GBPUSD:1m"), 1);
}

TEST(CandleLive, ClearingKeepsTheEntryAndLeavingDeletesIt)
{
    CandleWindow w;
    auto &clock = *w.window.scheduler;
    CandleMarketData md(w.ctx(), MarketDataOptions { false });
    const qint64 newest = w.loadAndSubscribe(md, 3);
    w.push("ohlc:EURUSD:1m", liveBar(newest + kMinute, 1.2));
    // Empties the bars, the bar in progress, lastUpdate and the snapshot flag but keeps the entry.
    md.clearCandles("EURUSD", "1m");
    const CandleEntry *entry = md.entry("EURUSD", "1m");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->candles().isEmpty());
    EXPECT_FALSE(entry->currentCandle());
    EXPECT_EQ(entry->lastUpdate, 0);
    EXPECT_FALSE(md.hasSnapshot("EURUSD", "1m"));
    md.clearCandles("GBPUSD", "1m"); // no entry: nothing made
    EXPECT_FALSE(md.entry("GBPUSD", "1m"));

    QSignalSpy republished(&md, &CandleMarketData::entryRepublished);
    // A new bar in progress on the cleared entry starts a re-publication timer.
    w.push("ohlc:EURUSD:1m", liveBar(newest + kMinute, 1.21));
    // Leaving the key cancels that pending re-publication.
    md.unsubscribeCandles("EURUSD", "1m");
    clock.advance(500);
    EXPECT_EQ(republished.count(), 0);
    EXPECT_TRUE(md.getCandles("EURUSD", "1m").isEmpty());
    EXPECT_FALSE(md.getCurrentCandle("EURUSD", "1m"));
}

// ---------------------------------------------------------------------------------------------
// Subscriptions

TEST(CandleSubscriptions, EachTopicGoesOutAloneAndASharedKeyStaysSubscribed)
{
    CandleWindow w;
    LogCapture logs;
    // Held by pointer so the chart can end without leaving its keys.
    auto first = std::make_unique<CandleMarketData>(w.ctx(), MarketDataOptions { false });
    CandleMarketData second(w.ctx(), MarketDataOptions { false });
    first->subscribeCandles("EURUSD", "1m");
    // Two sub frames, one topic in each, for the live and final topics.
    EXPECT_EQ(w.socket().topicsOf("sub"), (QList<QStringList> { { "ohlc:EURUSD:1m" }, { "ohlc-final:EURUSD:1m" } }));
    EXPECT_TRUE(LogCapture::contains("🔔 [SUBSCRIBE CANDLES]: ohlc:EURUSD:1m, ohlc-final:EURUSD:1m"));
    ASSERT_NE(first->entry("EURUSD", "1m"), nullptr);
    // Subscribing alone makes an empty entry.
    EXPECT_TRUE(first->entry("EURUSD", "1m")->candles().isEmpty());

    second.subscribeCandles("EURUSD", "1m");
    // Each chart adds its own handler on the shared connection.
    EXPECT_EQ(WsConnection::use(w.ctx()).handlerCount("ohlc-final:EURUSD:1m"), 2);

    // The first chart leaves: the second still gets the key's bars.
    first->unsubscribeCandles("EURUSD", "1m");
    // No unsub goes out while another chart still holds the key.
    EXPECT_TRUE(w.socket().topicsOf("unsub").isEmpty());
    w.push("ohlc:EURUSD:1m", liveBar(kDec14At1603, 1.2));
    // The second chart still gets the key's bars; the first chart's entry is gone.
    ASSERT_TRUE(second.getCurrentCandle("EURUSD", "1m"));
    EXPECT_FALSE(first->entry("EURUSD", "1m"));

    // A chart that ends without leaving its key releases it; the last holder sends the unsubs.
    first->subscribeCandles("GBPUSD", "1h");
    // Destroying the chart releases its GBPUSD handlers without unsubscribeCandles.
    first.reset();
    EXPECT_EQ(WsConnection::use(w.ctx()).handlerCount("ohlc:GBPUSD:1h"), 0);
    // The last holder of EURUSD sends its unsubs.
    second.unsubscribeCandles("EURUSD", "1m");
    const QList<QStringList> unsubs = w.socket().topicsOf("unsub");
    EXPECT_TRUE(unsubs.contains(QStringList { "ohlc:EURUSD:1m" }));
    EXPECT_TRUE(unsubs.contains(QStringList { "ohlc-final:EURUSD:1m" }));
    // The unsub for GBPUSD went out when the first chart, its only holder, was destroyed.
    EXPECT_TRUE(unsubs.contains(QStringList { "ohlc:GBPUSD:1h" }));
}

TEST(CandleSubscriptions, AfterAReconnectionTheKeyIsSubscribedAgainAndKeepsItsBars)
{
    CandleWindow w;
    CandleMarketData md(w.ctx(), MarketDataOptions { false });
    const qint64 newest = w.loadAndSubscribe(md, 4);
    EXPECT_TRUE(md.isConnected());
    w.socket().serverCloses();
    EXPECT_FALSE(md.isConnected());
    // Past the reconnect interval a second socket is made.
    w.window.scheduler->advance(WsConnection::kReconnectInterval + 100);
    ASSERT_EQ(w.sockets.sockets.size(), 2u);
    // The replacement socket opens; subscriptions are read from it alone.
    w.socket().serverOpens();
    ASSERT_TRUE(md.isConnected());
    QStringList resent;
    for (const QStringList &topics : w.socket().topicsOf("sub"))
        resent << topics;
    EXPECT_TRUE(resent.contains("ohlc:EURUSD:1m"));
    EXPECT_TRUE(resent.contains("ohlc-final:EURUSD:1m"));
    // Bars closed during the outage are not asked for again: the list keeps the gap.
    w.push("ohlc-final:EURUSD:1m", liveBar(newest + 5 * kMinute, 1.3, 1));
    // Four snapshot bars plus the closed bar five minutes after the newest.
    const QList<Bar> bars = md.getCandles("EURUSD", "1m");
    ASSERT_EQ(bars.size(), 5);
    // bars[3] is the newest snapshot bar; the five-minute gap stays.
    EXPECT_EQ(bars.last().time - bars[3].time, 5 * kMinute);
    // Only the first snapshot was requested; the reconnection asked for no bars.
    EXPECT_EQ(w.queries.size(), 1);
}

// ---------------------------------------------------------------------------------------------
// History paging

TEST(CandleHistory, AKeyWithoutASnapshotAsksForNothing)
{
    CandleWindow w;
    CandleMarketData md(w.ctx(), MarketDataOptions { false });
    // No entry at all.
    EXPECT_FALSE(test::await(md.loadMoreHistory("EURUSD", "1m")));
    md.subscribeCandles("EURUSD", "1m");
    // An entry, but no snapshot loaded.
    EXPECT_FALSE(test::await(md.loadMoreHistory("EURUSD", "1m")));
    // Closed bars from the live topics alone do not start paging either.
    w.push("ohlc-final:EURUSD:1m", liveBar(kDec14At1603, 1.2, 1));
    // A closed live bar sets the snapshot flag, yet it still starts no paging.
    ASSERT_TRUE(md.hasSnapshot("EURUSD", "1m"));
    EXPECT_FALSE(test::await(md.loadMoreHistory("EURUSD", "1m")));
    EXPECT_TRUE(w.queries.isEmpty());
    EXPECT_FALSE(md.isLoadingHistoryData("EURUSD", "1m"));
}

TEST(CandleHistory, BeforeIsTheServersOldestTimeOrTheOldestBarAsIsoText)
{
    CandleWindow w;
    CandleMarketData md(w.ctx(), MarketDataOptions { false });
    // No oldest time from the server: the oldest bar's time, as ISO text in UTC.
    w.answerWith(snapshotBars(kDec14At1603, 3), QJsonObject { { "has_more", true } });
    // The snapshot's meta has no oldest time.
    ASSERT_TRUE(test::await(md.loadSnapshot("EURUSD", "1m")));
    w.answerWith(snapshotBars(kDec14At1603 - 3 * kMinute, 3),
        QJsonObject { { "has_more", true }, { "oldest_timestamp", "2026-12-14T15:00:00.000Z" } });
    // before is taken from the oldest bar held, and the given limit 250 is sent.
    ASSERT_TRUE(test::await(md.loadMoreHistory("EURUSD", "1m", 250)));
    EXPECT_EQ(w.query(1, "before"), "2026-12-14T16:03:00.000Z");
    EXPECT_EQ(w.query(1, "limit"), "250");
    // Fallback id, as no catalogue was loaded.
    EXPECT_EQ(w.query(1, "symbol_id"), "1");
    // Then the server's own text, as it sent it.
    ASSERT_TRUE(test::await(md.loadMoreHistory("EURUSD", "1m")));
    // Now the oldest time from the previous page's meta, sent as the server wrote it.
    EXPECT_EQ(w.query(2, "before"), "2026-12-14T15:00:00.000Z");
    // Without a limit the page asks for 1000.
    EXPECT_EQ(w.query(2, "limit"), "1000");

    // The second page repeats bars already held: they are not put in front a second time, so
    // the bars stay in time order.
    const QList<Bar> bars = md.getCandles("EURUSD", "1m");
    // The second page repeated the first page's three bars, so three snapshot bars plus three
    // older ones make six.
    ASSERT_EQ(bars.size(), 6);
    EXPECT_EQ(bars[0].time, kDec14At1603 - 3 * kMinute);
    EXPECT_EQ(bars[3].time, kDec14At1603);
    for (qsizetype i = 1; i < bars.size(); ++i)
        EXPECT_LT(bars[i - 1].time, bars[i].time) << i;
}

TEST(BarJson, SnapshotBarsComeInTimeOrderOncePerTime)
{
    // A bar at the given minute with every price equal to close and volume 1.
    const auto at = [](qint64 minute, double close) { return Bar { minute * kMinute, close, close, close, close, 1 }; };
    QList<Bar> newestFirst { at(3, 1.3), at(2, 1.2), at(1, 1.1) };
    // Returns the number of bars removed; a list newest first is reversed with nothing removed.
    EXPECT_EQ(sortAndDeduplicate(newestFirst), 0);
    ASSERT_EQ(newestFirst.size(), 3);
    EXPECT_EQ(newestFirst.first().close, 1.1);
    EXPECT_EQ(newestFirst.last().close, 1.3); // the newest bar is the last one
    // Minutes 2 and 1 appear twice each: two are removed, and the later entry in the list wins for
    // each time.
    QList<Bar> repeated { at(1, 1.1), at(2, 1.2), at(2, 1.25), at(3, 1.3), at(1, 1.15) };
    EXPECT_EQ(sortAndDeduplicate(repeated), 2);
    ASSERT_EQ(repeated.size(), 3);
    EXPECT_EQ(repeated[0].close, 1.15); // the later of two bars for one time wins
    EXPECT_EQ(repeated[1].close, 1.25);
    QList<Bar> sound { at(1, 1.1), at(2, 1.2) };
    EXPECT_EQ(sortAndDeduplicate(sound), 0);
    EXPECT_EQ(sound.size(), 2);
}

TEST(CandleHistory, PagesOnTopOf19500KeepTheNewest20000)
{
    CandleWindow w;
    CandleMarketData md(w.ctx(), MarketDataOptions { false });
    // 19 500 minutes before the base time.
    const qint64 first = kDec14At1603 - 19'500 * kMinute;
    // 19 500 snapshot bars; the newest is at first + 19 499 minutes.
    const qint64 newest = w.loadAndSubscribe(md, 19'500, first);
    w.push("ohlc:EURUSD:1m", liveBar(newest + kMinute, 1.5));
    QSignalSpy changed(&md, &CandleMarketData::entryChanged);

    // Each page holds the thousand bars before the oldest one held.
    w.page = [](const QUrlQuery &q) {
        // The page is the thousand bars ending one minute before the requested before time.
        const qint64 before = QDateTime::fromString(q.queryItemValue("before", QUrl::FullyDecoded), Qt::ISODateWithMs)
                                  .toMSecsSinceEpoch();
        return QJsonValue(QJsonObject { { "data", snapshotBars(before - 1000 * kMinute, 1000) },
            { "meta", QJsonObject { { "has_more", true } } } });
    };
    // 19 500 + 1000 is 20 500; the cap of 20 000 drops the page's oldest 500 bars.
    ASSERT_TRUE(test::await(md.loadMoreHistory("EURUSD", "1m")));
    EXPECT_EQ(md.entry("EURUSD", "1m")->candles().size(), 20'000);
    EXPECT_EQ(md.entry("EURUSD", "1m")->candles().first().time, first - 500 * kMinute);
    // At the cap the second page has no room, so nothing is added.
    ASSERT_TRUE(test::await(md.loadMoreHistory("EURUSD", "1m")));
    EXPECT_EQ(changed.count(), 1); // at the cap a page leaves no room: nothing changes

    const CandleEntry *entry = md.entry("EURUSD", "1m");
    ASSERT_EQ(entry->candles().size(), 20'000);
    // The second page's older half fell off; the newest bars and the bar in progress stay.
    EXPECT_EQ(entry->candles().first().time, newest - 19'999 * kMinute);
    EXPECT_EQ(entry->candles().last().time, newest);
    EXPECT_EQ(entry->currentCandle()->close, 1.5);
    // 20 000 closed bars plus the bar in progress.
    EXPECT_EQ(md.getCandles("EURUSD", "1m").size(), 20'001);
    // Spacing stays exactly one minute, so no bar was lost or repeated at the join.
    for (qsizetype i = 1; i < entry->candles().size(); ++i)
        ASSERT_EQ(entry->candles()[i].time - entry->candles()[i - 1].time, kMinute) << i;
}

TEST(CandleHistory, AnEmptyPageEndsPagingAndAFailureAllowsARetry)
{
    CandleWindow w;
    CandleMarketData md(w.ctx(), MarketDataOptions { false });
    w.loadAndSubscribe(md, 5);
    LogCapture logs;

    w.failWith = 500;
    // A failed page returns false and logs the server's message.
    EXPECT_FALSE(test::await(md.loadMoreHistory("EURUSD", "1m")));
    EXPECT_TRUE(LogCapture::contains("❌ Error loading history for EURUSD:1m: Market data unavailable"))
        << LogCapture::text().toStdString();
    EXPECT_FALSE(md.isLoadingHistoryData("EURUSD", "1m"));
    // A failure does not end paging, so the user can retry.
    EXPECT_TRUE(md.hasMoreHistory("EURUSD", "1m"));
    EXPECT_EQ(md.getCandles("EURUSD", "1m").size(), 5);

    w.failWith.reset();
    w.answerWith(QJsonArray(), QJsonObject { { "has_more", true } });
    // An empty page ends paging even though its meta says has_more.
    EXPECT_FALSE(test::await(md.loadMoreHistory("EURUSD", "1m")));
    EXPECT_FALSE(md.hasMoreHistory("EURUSD", "1m"));
    // The snapshot, the failed page and the empty page.
    EXPECT_EQ(w.queries.size(), 3);
    // However far the user scrolls, no further page is asked for.
    EXPECT_FALSE(test::await(md.loadMoreHistory("EURUSD", "1m")));
    EXPECT_EQ(w.queries.size(), 3);
}

TEST(CandleHistory, OnePageAtATimePerKeyAndNoneForALeftKey)
{
    CandleWindow w;
    CandleMarketData md(w.ctx(), MarketDataOptions { false });
    w.loadAndSubscribe(md, 5);
    w.answerWith(snapshotBars(kDec14At1603 - 5 * kMinute, 5), QJsonObject { { "has_more", true } });
    w.gated->held.insert(kSnapshotRoute);

    // The first page request is held by the gated transport.
    auto pending = md.loadMoreHistory("EURUSD", "1m");
    EXPECT_TRUE(md.isLoadingHistoryData("EURUSD", "1m"));
    // A second page for the same key while one is on the way returns false and sends nothing.
    EXPECT_FALSE(test::await(md.loadMoreHistory("EURUSD", "1m")));
    EXPECT_EQ(w.gated->sent.count(kSnapshotRoute), 2); // the snapshot and one page
    // The chart leaves the key while its page is on the way: the page is dropped.
    md.unsubscribeCandles("EURUSD", "1m");
    // Released only after the chart left the key.
    w.gated->release();
    // The page is dropped: false, no entry recreated, and the key no longer loading.
    EXPECT_FALSE(test::await(std::move(pending)));
    EXPECT_FALSE(md.entry("EURUSD", "1m"));
    EXPECT_FALSE(md.isLoadingHistoryData("EURUSD", "1m"));
}
