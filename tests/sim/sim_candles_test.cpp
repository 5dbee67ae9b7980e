// Candle snapshots, history paging and live candle pushes.
#include "SimFixture.h"

#include <QDateTime>
#include <QHash>
#include <QUrlQuery>

namespace {

// Logs in seed account 0 before each test; every snapshot request below carries that token.
class SimCandles : public SimFixture
{
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        token = tokenOf(loginSeed(0));
    }

    // One snapshot answer: bars in received order, meta.has_more, meta.oldest_timestamp as the
    // exact text sent, and the HTTP status. A failed request leaves bars empty and hasMore false.
    struct Page
    {
        QList<QJsonObject> bars;
        bool hasMore = false;
        QString oldest;
        int status = 0;
    };

    // before is added only when non-empty, so a call without it asks for the newest bars.
    Page fetch(int symbolId, const QString &tf, int limit, const QString &before = {})
    {
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("symbol_id"), QString::number(symbolId));
        q.addQueryItem(QStringLiteral("timeframe"), tf);
        q.addQueryItem(QStringLiteral("limit"), QString::number(limit));
        if (!before.isEmpty())
            q.addQueryItem(QStringLiteral("before"), before);
        const HttpResult r = http->get(QStringLiteral("/app/md/candles/snapshot?") + q.toString(QUrl::FullyEncoded), token);
        Page p;
        p.status = r.status;
        // The payload nests: the envelope's data holds its own data array of bars plus a meta
        // object.
        const QJsonObject payload = r.data().toObject();
        for (const QJsonValue &v : payload.value(QStringLiteral("data")).toArray())
            p.bars.append(v.toObject());
        const QJsonObject meta = payload.value(QStringLiteral("meta")).toObject();
        p.hasMore = meta.value(QStringLiteral("has_more")).toBool();
        p.oldest = meta.value(QStringLiteral("oldest_timestamp")).toString();
        return p;
    }

    // Timestamp is ISO text with milliseconds, turned into epoch ms for arithmetic.
    static qint64 ts(const QJsonObject &bar)
    {
        return QDateTime::fromString(bar.value(QStringLiteral("Timestamp")).toString(), Qt::ISODateWithMs).toMSecsSinceEpoch();
    }

    QString token;
};

// Bar length in ms per timeframe code, e.g. 4h is 4 × 3,600,000 = 14,400,000. An unknown code
// gives 0.
qint64 tfMs(const char *tf)
{
    static const QHash<QString, qint64> ms = {{QStringLiteral("1m"), 60'000},      {QStringLiteral("5m"), 300'000},
                                              {QStringLiteral("15m"), 900'000},    {QStringLiteral("1h"), 3'600'000},
                                              {QStringLiteral("4h"), 14'400'000},  {QStringLiteral("1d"), 86'400'000}};
    return ms.value(QLatin1String(tf));
}

// For four timeframes, starts at the newest page and checks it and the next two older pages. Bars
// must be exactly one step apart, High and Low must bound Open and Close, and each page must end
// one step before the previous one starts.
TEST_F(SimCandles, PagesHoldOnlyOlderBarsWithoutGapsOrDuplicates)
{
    for (const char *tf : {"1m", "15m", "4h", "1d"}) {
        const qint64 step = tfMs(tf);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QList<qint64> all;
        Page page = fetch(1, QLatin1String(tf), 1000);
        ASSERT_EQ(page.status, 200) << tf;
        ASSERT_EQ(page.bars.size(), 1000) << tf;
        // Only closed bars: the newest one ended before now.
        EXPECT_LE(ts(page.bars.last()) + step, now + 1000) << tf;
        // Each round checks the current page, prepends its stamps to all, then fetches the next
        // older page using oldest_timestamp as before.
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(page.hasMore) << tf;
            // oldest_timestamp must match the first bar's text exactly, which is what makes it
            // usable as the next before.
            ASSERT_EQ(page.oldest, page.bars.first().value(QStringLiteral("Timestamp")).toString()) << tf;
            QList<qint64> stamps;
            for (const QJsonObject &b : page.bars) {
                stamps.append(ts(b));
                EXPECT_LE(b.value(QStringLiteral("Low")).toDouble(), std::min(b.value(QStringLiteral("Open")).toDouble(), b.value(QStringLiteral("Close")).toDouble()));
                EXPECT_GE(b.value(QStringLiteral("High")).toDouble(), std::max(b.value(QStringLiteral("Open")).toDouble(), b.value(QStringLiteral("Close")).toDouble()));
            }
            // For 15m, for example, neighbouring stamps must differ by exactly 900,000 ms in
            // ascending order.
            for (qsizetype i = 1; i < stamps.size(); ++i)
                ASSERT_EQ(stamps[i] - stamps[i - 1], step) << tf << " oldest first, no gaps";
            if (!all.isEmpty()) {
                // all.first() is the oldest bar seen so far, so the new page's last bar plus one
                // step must land exactly on it, with no bar lost or repeated at the seam.
                ASSERT_EQ(stamps.last() + step, all.first()) << tf << " the next page ends right before the previous one";
            }
            // Prepending keeps all in ascending order across pages.
            all = stamps + all;
            const QString before = page.oldest;
            page = fetch(1, QLatin1String(tf), 1000, before);
            ASSERT_EQ(page.status, 200);
            for (const QJsonObject &b : page.bars)
                ASSERT_LT(ts(b), QDateTime::fromString(before, Qt::ISODateWithMs).toMSecsSinceEpoch()) << tf;
        }
    }
}

// Pages back through symbol 5 in pages of 5000, at most four of them, and needs at least 20,000
// bars in total. The loop stops early once has_more is false.
TEST_F(SimCandles, AtLeastTwentyThousandBarsPerTimeframe)
{
    for (const char *tf : {"1m", "1d"}) {
        int total = 0;
        QString before;
        bool more = true;
        QJsonObject previousFirst;
        for (int i = 0; i < 4 && more; ++i) {
            const Page p = fetch(5, QLatin1String(tf), 5000, before);
            ASSERT_EQ(p.status, 200);
            ASSERT_FALSE(p.bars.isEmpty()) << tf << " page " << i;
            if (!previousFirst.isEmpty()) {
                // Consecutive pages meet: the previous page opened where this one closes.
                EXPECT_EQ(p.bars.last().value(QStringLiteral("Close")).toDouble(), previousFirst.value(QStringLiteral("Open")).toDouble()) << tf;
            }
            // Keeps this page's oldest bar to compare with the newest bar of the next, older page.
            previousFirst = p.bars.first();
            total += int(p.bars.size());
            before = p.oldest;
            more = p.hasMore;
        }
        EXPECT_GE(total, 20000) << tf;
    }
    // Numeric epoch milliseconds work as `before` too.
    const Page recent = fetch(5, QStringLiteral("1h"), 3);
    // The oldest recent bar's stamp is passed as plain epoch milliseconds. The three bars before
    // it must end exactly one hour before that stamp.
    const Page older = fetch(5, QStringLiteral("1h"), 3, QString::number(ts(recent.bars.first())));
    ASSERT_EQ(older.bars.size(), 3);
    EXPECT_EQ(ts(older.bars.last()) + 3'600'000, ts(recent.bars.first()));
}

TEST_F(SimCandles, TimeframesAgreeWithEachOther)
{
    // Five 1m bars make the 5m bar, four 1h bars the 4h bar, six 4h bars the day.
    const struct
    {
        const char *coarse;
        const char *fine;
        int parts;
    } pairs[] = {{"5m", "1m", 5}, {"1h", "15m", 4}, {"4h", "1h", 4}, {"1d", "4h", 6}};
    // Takes the oldest of the three newest coarse bars of symbol 28 and asks for parts fine bars
    // ending at its end time. For 4h with start T, for example, before is T + 14,400,000 and the
    // four 1h bars must start at T.
    for (const auto &p : pairs) {
        const Page coarse = fetch(28, QLatin1String(p.coarse), 3);
        ASSERT_EQ(coarse.bars.size(), 3);
        const QJsonObject bar = coarse.bars.first();
        const qint64 end = ts(bar) + tfMs(p.coarse);
        const Page fine = fetch(28, QLatin1String(p.fine), p.parts, QDateTime::fromMSecsSinceEpoch(end, Qt::UTC).toString(Qt::ISODateWithMs));
        ASSERT_EQ(fine.bars.size(), p.parts) << p.coarse;
        EXPECT_EQ(ts(fine.bars.first()), ts(bar)) << p.coarse;
        // hi starts at 0 and lo at 1e18, so the first fine bar replaces both as long as prices lie
        // between them.
        double hi = 0;
        double lo = 1e18;
        qint64 volume = 0;
        for (const QJsonObject &f : fine.bars) {
            hi = std::max(hi, f.value(QStringLiteral("High")).toDouble());
            lo = std::min(lo, f.value(QStringLiteral("Low")).toDouble());
            volume += f.value(QStringLiteral("Volume")).toInteger();
        }
        // Open comes from the first fine bar and Close from the last; High and Low are the
        // extremes and Volume is the sum.
        EXPECT_EQ(fine.bars.first().value(QStringLiteral("Open")).toDouble(), bar.value(QStringLiteral("Open")).toDouble()) << p.coarse;
        EXPECT_EQ(fine.bars.last().value(QStringLiteral("Close")).toDouble(), bar.value(QStringLiteral("Close")).toDouble()) << p.coarse;
        EXPECT_EQ(hi, bar.value(QStringLiteral("High")).toDouble()) << p.coarse;
        EXPECT_EQ(lo, bar.value(QStringLiteral("Low")).toDouble()) << p.coarse;
        EXPECT_EQ(volume, bar.value(QStringLiteral("Volume")).toInteger()) << p.coarse;
    }
}

TEST_F(SimCandles, LiveBarsContinueTheHistory)
{
    SimWs ws(sim(), token);
    // The ack must carry a topics member. Both topics go on one socket so ticks and bars arrive in
    // one log.
    ASSERT_TRUE(ws.subscribe({QStringLiteral("ohlc:EURUSD:1h"), QStringLiteral("tick:EURUSD")}).contains(QStringLiteral("topics")));
    const QJsonObject push = ws.waitForPush(QStringLiteral("ohlc:EURUSD:1h"));
    ASSERT_FALSE(push.isEmpty());
    const QJsonObject live = push.value(QStringLiteral("data")).toObject();
    const Page history = fetch(1, QStringLiteral("1h"), 2);
    ASSERT_EQ(history.bars.size(), 2);
    const QJsonObject last = history.bars.last();
    // The live bar gives its start as numeric ts in epoch ms, while history uses ISO text, hence
    // ts() on the history side only.
    const qint64 liveTs = live.value(QStringLiteral("ts")).toInteger();
    // The live bar must be the hour right after the last closed one. Otherwise the hour turned
    // between the push and the snapshot, and the test is skipped instead of failing.
    if (liveTs == ts(last) + 3'600'000) {
        // The bar in progress opens where the last closed bar closed.
        EXPECT_EQ(live.value(QStringLiteral("o")).toDouble(), last.value(QStringLiteral("Close")).toDouble());
    } else {
        GTEST_SKIP() << "an hour boundary passed between the two requests";
    }
    EXPECT_EQ(live.value(QStringLiteral("ver")).toInt(), 0);
    const double h = live.value(QStringLiteral("h")).toDouble();
    const double l = live.value(QStringLiteral("l")).toDouble();
    const double c = live.value(QStringLiteral("c")).toDouble();
    EXPECT_TRUE(l <= c && c <= h);
    // Every later tick of the hour lies inside the growing bar.
    const QJsonObject tick = ws.waitForPush(QStringLiteral("tick:EURUSD"));
    // Waits up to 30 s for another push of this bar or a later one. The tick taken just before
    // must lie inside its range, and the range may only widen from the earlier h and l.
    const QJsonObject next = ws.waitForPush(QStringLiteral("ohlc:EURUSD:1h"), [&](const QJsonObject &d) { return d.value(QStringLiteral("ts")).toInteger() >= liveTs; }, 30000);
    ASSERT_FALSE(next.isEmpty()) << "no later push of the hour's bar";
    const QJsonObject d = next.value(QStringLiteral("data")).toObject();
    // A higher ts means a new hour began, so the range comparison would not apply.
    if (d.value(QStringLiteral("ts")).toInteger() != liveTs)
        GTEST_SKIP() << "an hour boundary passed before the next push";
    const double mid = tick.value(QStringLiteral("data")).toObject().value(QStringLiteral("mid")).toDouble();
    EXPECT_LE(d.value(QStringLiteral("l")).toDouble(), mid);
    EXPECT_GE(d.value(QStringLiteral("h")).toDouble(), mid);
    EXPECT_LE(d.value(QStringLiteral("l")).toDouble(), l);
    EXPECT_GE(d.value(QStringLiteral("h")).toDouble(), h);
}

TEST_F(SimCandles, BadSnapshotQueriesAreRefused)
{
    // Seven malformed queries: unknown timeframe, unknown symbol, limit 0, limit too large,
    // unparsable before, missing symbol_id and non-numeric symbol_id. Each must give 422 with a
    // non-empty errors list.
    const QString cases[] = {QStringLiteral("symbol_id=1&timeframe=2m"), QStringLiteral("symbol_id=9999&timeframe=1m"), QStringLiteral("symbol_id=1&timeframe=1m&limit=0"),
                             QStringLiteral("symbol_id=1&timeframe=1m&limit=99999"), QStringLiteral("symbol_id=1&timeframe=1m&before=yesterday"),
                             QStringLiteral("timeframe=1m"), QStringLiteral("symbol_id=abc&timeframe=1m")};
    for (const QString &q : cases) {
        const HttpResult r = http->get(QStringLiteral("/app/md/candles/snapshot?") + q, token);
        EXPECT_EQ(r.status, 422) << q.toStdString();
        EXPECT_FALSE(r.object().value(QStringLiteral("errors")).toArray().isEmpty()) << q.toStdString();
    }
    // Before the start of history: an empty page that says there is nothing more.
    for (const QString &before : {QStringLiteral("1900-01-01T00:00:00.000Z"), QStringLiteral("-9223372036854775808")}) {
        // An ISO date far back and the smallest qint64 as epoch ms are both accepted and must
        // yield an empty page with has_more false.
        const HttpResult r = http->get(QStringLiteral("/app/md/candles/snapshot?symbol_id=1&timeframe=1d&before=") + before, token);
        ASSERT_EQ(r.status, 200) << before.toStdString();
        EXPECT_TRUE(r.data().toObject().value(QStringLiteral("data")).toArray().isEmpty());
        EXPECT_FALSE(r.data().toObject().value(QStringLiteral("meta")).toObject().value(QStringLiteral("has_more")).toBool());
    }
    // Far in the future means "up to now".
    const HttpResult future = http->get(QStringLiteral("/app/md/candles/snapshot?symbol_id=1&timeframe=1m&limit=5&before=9223372036854775807"), token);
    ASSERT_EQ(future.status, 200);
    EXPECT_EQ(future.data().toObject().value(QStringLiteral("data")).toArray().size(), 5);
}

} // namespace
