// Unit tests of the sim's price paths, update signatures, request framing and attempt limits.
#include "MinisignVerify.h"

#include <sim/AttemptLimiter.h>
#include <sim/HttpFramer.h>
#include <sim/PricePath.h>
#include <sim/SimCrypto.h>
#include <sim/UpdateSigner.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

SymbolDef eurusd()
{
    SymbolDef s;
    s.id = 1;
    s.code = QStringLiteral("EURUSD");
    s.digits = 5;
    s.basePrice = 1.085;
    s.dailyVol = 0.0045;
    return s;
}

constexpr qint64 kSomeDay = 1'796'083'200'000; // 2026-12-01T00:00:00Z

// Folds consecutive bars into one: the timestamp and open come from the first bar, high and low
// are the extremes over all bars, volumes are summed, and the close is taken from the last bar;
// bars must not be empty because first() is read before the loop.
Bar aggregate(const QList<Bar> &bars)
{
    Bar out = bars.first();
    out.v = 0;
    for (const Bar &b : bars) {
        out.h = std::max(out.h, b.h);
        out.l = std::min(out.l, b.l);
        out.v += b.v;
    }
    out.c = bars.last().c;
    return out;
}

// Each pair is checked on three days: the reference day, three days later, and 9000 days earlier,
// so bars deep in the generated history must aggregate just as exactly as recent ones.
TEST(PricePath, CoarseBarsAreExactAggregatesOfFinerOnes)
{
    PricePath path(eurusd(), 7);
    const struct
    {
        Timeframe coarse;
        Timeframe fine;
    } pairs[] = {{Timeframe::D1, Timeframe::H4}, {Timeframe::D1, Timeframe::M1},  {Timeframe::H4, Timeframe::H1},
                 {Timeframe::H1, Timeframe::M15}, {Timeframe::M15, Timeframe::M5}, {Timeframe::M5, Timeframe::M1}};
    for (const auto &p : pairs) {
        for (qint64 offset : {qint64(0), qint64(3) * 86'400'000, qint64(-9000) * 86'400'000}) {
            // Adding 13 hours before aligning picks the coarse bar that holds 13:00 on that day,
            // for example the 12:00 bar for H4 and the midnight bar for D1, so the checked bar is
            // not always the first of the day.
            const qint64 start = alignDown(kSomeDay + offset + 13 * 3'600'000, timeframeMs(p.coarse));
            const Bar coarse = path.bar(p.coarse, start);
            // The fine range ends exactly one coarse period after start, so it covers the same
            // span as the coarse bar; exact EXPECT_EQ rather than a tolerance requires both
            // timeframes to be built from identical prices.
            const Bar agg = aggregate(path.bars(p.fine, start, start + timeframeMs(p.coarse)));
            EXPECT_EQ(agg.o, coarse.o) << timeframeCode(p.coarse) << '/' << timeframeCode(p.fine);
            EXPECT_EQ(agg.h, coarse.h) << timeframeCode(p.coarse) << '/' << timeframeCode(p.fine);
            EXPECT_EQ(agg.l, coarse.l) << timeframeCode(p.coarse) << '/' << timeframeCode(p.fine);
            EXPECT_EQ(agg.c, coarse.c) << timeframeCode(p.coarse) << '/' << timeframeCode(p.fine);
            EXPECT_EQ(agg.v, coarse.v) << timeframeCode(p.coarse) << '/' << timeframeCode(p.fine);
        }
    }
}

TEST(PricePath, BarsChainAndStayInsideTheirRange)
{
    PricePath path(eurusd(), 7);
    const QList<Bar> bars = path.bars(Timeframe::M1, kSomeDay, kSomeDay + 3 * 3'600'000);
    // Three hours of one-minute bars gives 3 × 60 = 180, so the end of the requested range is
    // exclusive.
    ASSERT_EQ(bars.size(), 180);
    for (qsizetype i = 0; i < bars.size(); ++i) {
        const Bar &b = bars[i];
        EXPECT_LE(b.l, std::min(b.o, b.c));
        EXPECT_GE(b.h, std::max(b.o, b.c));
        EXPECT_GT(b.l, 0);
        if (i > 0) {
            EXPECT_EQ(b.ts, bars[i - 1].ts + 60'000);
            EXPECT_EQ(b.o, bars[i - 1].c) << "each bar opens where the previous closed";
        }
        // Ticks inside the minute stay within the bar and meet its open and close.
        for (qint64 t = 0; t < 60'000; t += 3'700) {
            const double p = path.priceAt(b.ts + t);
            EXPECT_GE(p, b.l);
            EXPECT_LE(p, b.h);
        }
        // The price at the bar's first millisecond must equal its open, which ties priceAt and the
        // bar series to the same path.
        EXPECT_DOUBLE_EQ(path.priceAt(b.ts), b.o);
    }
}

TEST(PricePath, InProgressBarsGrowIntoTheClosedBar)
{
    PricePath path(eurusd(), 11);
    const qint64 hour = kSomeDay + 5 * 3'600'000;
    const Bar closed = path.bar(Timeframe::H1, hour);
    double lastHigh = 0;
    // Probes 38 moments, from 1 s to 3590 s into the hour in 97 s steps; each partial bar must
    // keep the closed bar's open, stay inside its range and close at the current price.
    for (qint64 t = 1'000; t < 3'600'000; t += 97'000) {
        const Bar b = path.partial(Timeframe::H1, hour + t, std::nan(""), std::nan(""));
        EXPECT_EQ(b.ts, hour);
        EXPECT_EQ(b.o, closed.o);
        EXPECT_LE(b.h, closed.h);
        EXPECT_GE(b.l, closed.l);
        EXPECT_GE(b.h, lastHigh) << "the high never shrinks";
        EXPECT_DOUBLE_EQ(b.c, path.priceAt(hour + t));
        lastHigh = b.h;
    }
    // At the last millisecond of the hour the partial bar must have reached the closed bar's full
    // high and low.
    const Bar end = path.partial(Timeframe::H1, hour + 3'600'000 - 1, std::nan(""), std::nan(""));
    EXPECT_EQ(end.h, closed.h);
    EXPECT_EQ(end.l, closed.l);
}

TEST(PricePath, SameSeedSamePathOtherSeedOtherPath)
{
    PricePath a(eurusd(), 42);
    PricePath b(eurusd(), 42);
    PricePath c(eurusd(), 43);
    // A time about 400 days before the reference day and 12,345,678 ms into that day, well inside
    // the generated history.
    const qint64 t = kSomeDay - 400LL * 86'400'000 + 12'345'678;
    EXPECT_EQ(a.priceAt(t), b.priceAt(t));
    EXPECT_NE(a.priceAt(t), c.priceAt(t));
    // Prices stay near the reference level the symbol table gives.
    EXPECT_GT(a.priceAt(t), 1.085 * 0.5);
    EXPECT_LT(a.priceAt(t), 1.085 * 2.0);
    // D1 history starts exactly kHistoryBars whole days before the given time.
    EXPECT_EQ(a.historyStart(Timeframe::D1, kSomeDay), kSomeDay - 86'400'000LL * PricePath::kHistoryBars);
}

TEST(UpdateSigner, SignaturesVerifyAndTamperingIsCaught)
{
    ASSERT_TRUE(SimCrypto::init());
    QTemporaryDir dir;
    UpdateSigner signer;
    QString error;
    // The fresh temporary directory holds no key file, so this call has to create and store a new
    // key.
    ASSERT_TRUE(signer.loadOrCreate(dir.filePath(QStringLiteral("key.json")), error)) << error.toStdString();
    const QByteArray data = QByteArray("update package payload ") + QByteArray(5000, 'z');
    // The second argument is the signed comment; the check at the edited comment below shows it is
    // covered by the signature.
    const QString sig = signer.sign(data, QStringLiteral("timestamp:1\tfile:pkg.tar.gz\thashed"));
    EXPECT_TRUE(minisignVerify(signer.publicKeySetting(), sig, data));

    QByteArray changed = data;
    changed[3] = 'X';
    EXPECT_FALSE(minisignVerify(signer.publicKeySetting(), sig, changed));
    QString editedComment = sig;
    // Changing only the file name in the comment must make verification fail even though the data
    // is untouched.
    editedComment.replace(QStringLiteral("pkg.tar.gz"), QStringLiteral("evil.tar.gz"));
    EXPECT_FALSE(minisignVerify(signer.publicKeySetting(), editedComment, data));

    // The same key file gives the same key; another key does not verify.
    UpdateSigner again;
    // Loading the same file again must give back the identical public key rather than a new one.
    ASSERT_TRUE(again.loadOrCreate(dir.filePath(QStringLiteral("key.json")), error));
    EXPECT_EQ(again.publicKeySetting(), signer.publicKeySetting());
    UpdateSigner other;
    // A different file name creates an independent key, whose public key must reject the first
    // signer's signature.
    ASSERT_TRUE(other.loadOrCreate(dir.filePath(QStringLiteral("other.json")), error));
    EXPECT_FALSE(minisignVerify(other.publicKeySetting(), sig, data));
}

TEST(SimCrypto, PasswordHashesVerifyOnlyTheirPassword)
{
    ASSERT_TRUE(SimCrypto::init());
    const QString hash = SimCrypto::hashPassword(QStringLiteral("Demo#2026"));
    EXPECT_FALSE(hash.contains(QStringLiteral("Demo#2026")));
    EXPECT_TRUE(SimCrypto::verifyPassword(hash, QStringLiteral("Demo#2026")));
    EXPECT_FALSE(SimCrypto::verifyPassword(hash, QStringLiteral("Demo#2025")));
    // An empty stored hash never verifies, not even against an empty password.
    EXPECT_FALSE(SimCrypto::verifyPassword(QString(), QString()));
    // Two 32-length random strings differ, so the output is not fixed.
    EXPECT_NE(SimCrypto::randomHex(32), SimCrypto::randomHex(32));
}

TEST(HttpFramer, LimitsApplyFromTheFramingWhicheverWayTheBytesArrive)
{
    using V = HttpFramer::Verdict;
    // One chunk of 0x10000 = 65,536 bytes, announced by its hex size; one such chunk is under the
    // 1 MiB limit, 17 of them (1,114,112 bytes) are over it.
    const QByteArray chunk = "10000\r\n" + QByteArray(0x10000, 'x') + "\r\n";
    const struct
    {
        const char *what;
        QByteArray bytes;
        V verdict;
    } cases[] = {
        {"small body, then the next request", "POST /a HTTP/1.1\r\nContent-Length: 5\r\n\r\nhelloGET /b HTTP/1.1\r\n\r\n", V::Continue},
        {"declared length over the limit, no body yet", "POST /a HTTP/1.1\r\ncontent-length: 268435456\r\n\r\n", V::TooLarge},
        {"length exactly at the limit", "POST /a HTTP/1.1\r\nContent-Length: 1048576\r\n\r\n", V::Continue},
        {"chunked under the limit, ended", "POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk + "0\r\n\r\n", V::Continue},
        {"chunked past the limit", "POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk.repeated(17), V::TooLarge},
        {"one huge chunk announced", "POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFF\r\n", V::TooLarge},
        {"chunk size that is not hex", "POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", V::Malformed},
        {"chunk data not followed by CRLF", "POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabXY", V::Malformed},
        {"conflicting lengths", "POST /a HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", V::Malformed},
        {"length and chunked together", "POST /a HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n", V::Malformed},
        {"negative length", "POST /a HTTP/1.1\r\nContent-Length: -1\r\n\r\n", V::Malformed},
        {"endless headers", "GET /a HTTP/1.1\r\nX: " + QByteArray(70 * 1024, 'a'), V::HeaderTooLarge},
        {"WebSocket upgrade", "GET /app/ws HTTP/1.1\r\nUpgrade: websocket\r\n\r\n\x81\x85", V::Upgrade},
        {"body after the limit on the second request", "POST /a HTTP/1.1\r\nContent-Length: 1\r\n\r\nxPOST /b HTTP/1.1\r\nContent-Length: 2000000\r\n\r\n", V::TooLarge},
    };
    for (const auto &c : cases) {
        // Each case is fed in pieces of 1, 7 and 4096 bytes and all at once, so every verdict must
        // not depend on where the input is split.
        for (const int piece : {1, 7, 4096, int(c.bytes.size())}) {
            // A fresh framer per split with a limit of 1,048,576 bytes, which is why a
            // Content-Length of 1048576 still gets Continue.
            HttpFramer framer(1024 * 1024);
            V got = V::Continue;
            // Feeding stops at the first verdict other than Continue; that verdict is the one
            // compared.
            for (qsizetype at = 0; at < c.bytes.size() && got == V::Continue; at += piece)
                got = framer.feed(c.bytes.mid(at, piece));
            EXPECT_EQ(int(got), int(c.verdict)) << c.what << " in pieces of " << piece;
        }
    }
}

TEST(AttemptLimiter, CountsOnlyInsideTheWindowAndForgetsOldKeys)
{
    // The window is 1000 ms and at most 3 keys are held.
    AttemptLimiter limiter(1000, 3);
    limiter.record(QStringLiteral("a"), 0);
    limiter.record(QStringLiteral("a"), 500);
    EXPECT_EQ(limiter.count(QStringLiteral("a"), 900), 2);
    // At 1200 the event recorded at 0 is more than 1000 ms old, leaving only the one from 500.
    EXPECT_EQ(limiter.count(QStringLiteral("a"), 1200), 1) << "the first event left the window";
    EXPECT_EQ(limiter.count(QStringLiteral("b"), 1200), 0);
    limiter.clear(QStringLiteral("a"));
    EXPECT_EQ(limiter.count(QStringLiteral("a"), 1200), 0);
    // Past the key cap the oldest keys go rather than memory growing without end.
    for (int i = 0; i < 10; ++i)
        limiter.record(QString::number(i), 2000);
    int kept = 0;
    for (int i = 0; i < 10; ++i)
        kept += limiter.count(QString::number(i), 2000) > 0 ? 1 : 0;
    EXPECT_LE(kept, 3);
    EXPECT_EQ(limiter.count(QStringLiteral("9"), 2000), 1) << "the newest key is kept";
}

} // namespace
