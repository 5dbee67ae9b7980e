#include "DemoSession.h"
#include "TestSupport.h"

#include <client/api/ApiRequest.h>
#include <client/app/DeploymentConfig.h>
#include <client/charts/CandleMarketData.h>
#include <client/charts/CandleStore.h>
#include <client/realtime/BrokerWebSocket.h>
#include <client/realtime/SymbolsStore.h>
#include <client/realtime/WsConnection.h>
#include <client/session/AuthStore.h>
#include <client/session/BrokerStore.h>
#include <client/session/RestBinding.h>

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace qb;

namespace {

constexpr qint64 kMinute = 60'000;

/// Bars one minute apart, oldest first, each with its close and open inside its range.
void expectWellFormed(const QList<Bar> &bars)
{
    for (qsizetype i = 0; i < bars.size(); ++i) {
        const Bar &b = bars[i];
        ASSERT_LE(b.low, std::min(b.open, b.close)) << i;
        ASSERT_GE(b.high, std::max(b.open, b.close)) << i;
        if (i > 0) {
            ASSERT_EQ(b.time - bars[i - 1].time, kMinute) << i;
        }
    }
}

} // namespace

TEST(CandlesE2E, SnapshotThenAHistoryPageThenLiveBarsFromTheServer)
{
    test::DemoSession session;
    session.start();
    if (HasFatalFailure())
        return;
    AppContext &ctx = *session.ctx;
    WsConnection &ws = BrokerWebSocket::use(ctx).connection();

    // A chart's order of calls: snapshot first, then the live topics.
    CandleMarketData md(ctx, MarketDataOptions { false });
    const int symbolId = md.resolveSymbolId("USDJPY");
    ASSERT_NE(symbolId, SymbolsStore::kFallbackSymbolId);
    ASSERT_TRUE(test::await(md.loadSnapshot("USDJPY", "1m")));
    const QList<Bar> snapshot = md.entry("USDJPY", "1m")->candles();
    ASSERT_EQ(snapshot.size(), 1000);
    expectWellFormed(snapshot);
    // Yen prices, so the bars are USDJPY's and not those of the fallback id.
    EXPECT_GT(snapshot.last().close, 50);
    EXPECT_LT(snapshot.last().time, QDateTime::currentMSecsSinceEpoch());
    EXPECT_TRUE(md.hasMoreHistory("USDJPY", "1m"));
    ASSERT_NE(ctx.store<CandleStore>().getSnapshot(symbolId, "1m"), nullptr);

    // One page of older bars joins the list seamlessly, before the first.
    ASSERT_TRUE(test::await(md.loadMoreHistory("USDJPY", "1m")));
    const QList<Bar> paged = md.entry("USDJPY", "1m")->candles();
    ASSERT_EQ(paged.size(), 2000);
    EXPECT_EQ(paged[1000], snapshot.first());
    EXPECT_EQ(paged.last(), snapshot.last());
    expectWellFormed(paged);
    EXPECT_TRUE(md.hasMoreHistory("USDJPY", "1m"));

    // The server sends the bar in progress as soon as the topic is subscribed.
    QSignalSpy changed(&md, &CandleMarketData::entryChanged);
    md.subscribeCandles("USDJPY", "1m");
    ASSERT_TRUE(QTest::qWaitFor([&] { return md.getCurrentCandle("USDJPY", "1m").has_value(); }, 15000))
        << "no live bar";
    const Bar live = *md.getCurrentCandle("USDJPY", "1m");
    EXPECT_GT(live.time, paged.last().time);
    EXPECT_EQ(live.time % kMinute, 0);
    EXPECT_LE(live.low, std::min(live.open, live.close));
    EXPECT_GE(live.high, std::max(live.open, live.close));
    EXPECT_LT(std::abs(live.close - paged.last().close) / paged.last().close, 0.05);
    EXPECT_GE(changed.count(), 1);
    EXPECT_TRUE(ws.subscriptions().contains("ohlc:USDJPY:1m"));
    EXPECT_TRUE(ws.subscriptions().contains("ohlc-final:USDJPY:1m"));

    md.unsubscribeCandles("USDJPY", "1m");
    EXPECT_FALSE(ws.subscriptions().contains("ohlc:USDJPY:1m"));
}
