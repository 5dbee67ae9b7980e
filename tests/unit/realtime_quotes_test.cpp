/*
 * Checks the client's realtime pricing layer: the spread arithmetic and price formatting as pure
 * functions, then the spreads, quote, market-data, symbol and favourites stores built on one
 * window's context. QuoteWindow puts a gating transport in front of a fake HTTP transport and
 * hands the window a fake WebSocket factory, so a login (broker plus token) opens a socket whose
 * server side each test scripts with serverOpens, serverSends and serverCloses. Time is virtual:
 * advance moves the window's scheduler, and that is how the 100 ms quiet time and the 250 ms
 * longest wait of tick publishing are measured. Outgoing sub and unsub frames are read back from
 * the last socket, counted from an index taken before the step under test.
 */
#include "FakeTransport.h"
#include "FakeWsSocket.h"
#include "GatedTransport.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <client/api/ApiRequest.h>
#include <client/api/RequestError.h>
#include <client/realtime/AccountSpread.h>
#include <client/realtime/BrokerWebSocket.h>
#include <client/realtime/FavoritesStore.h>
#include <client/realtime/MarketData.h>
#include <client/realtime/PriceFormat.h>
#include <client/realtime/QuoteStore.h>
#include <client/realtime/SpreadCalculator.h>
#include <client/realtime/SpreadsStore.h>
#include <client/realtime/SymbolsStore.h>
#include <client/realtime/WsConnection.h>
#include <client/realtime/WsSocket.h>
#include <client/session/AuthStore.h>
#include <client/session/BrokerStore.h>
#include <client/session/RestBinding.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

using namespace qb;
using qb::test::LogCapture;

namespace {

const QJsonObject kBroker { { "uuid", "b-a" }, { "name", "Alpha Markets" }, { "server", "https://alpha.example" } };


// Builds a compact JSON "push" frame such as the server sends, carrying a topic and a data object.
QString pushFrame(const QString &topic, const QJsonObject &data)
{
    const QJsonObject frame { { "op", "push" }, { "topic", topic }, { "data", data } };
    return QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
}

/// One window with a scripted socket and REST answers. Logging in (broker + token) makes the
/// broker binding open the socket, as in the application.
struct QuoteWindow
{
    // The gating transport is installed before configureRestLayer runs, and the socket factory is
    // set in the constructor, before any login. The first connection therefore already uses a fake
    // socket and every REST call goes through answer().
    explicit QuoteWindow(LocalStorage *storage = nullptr)
        : window(storage)
    {
        ctx().store<ApiLayer>().setTransport(gated);
        configureRestLayer(ctx());
        transport->handler = [this](const HttpRequest &r) { return answer(r); };
        WsConnection::use(ctx()).setSocketFactory(sockets.factory());
    }

    AppContext &ctx() { return *window.ctx; }
    /// The socket the manager made last.
    test::FakeWsSocket &socket() { return sockets.last(); }
    WsConnection &manager() { return WsConnection::use(ctx()); }

    // Routes by path. Spreads come in a statusCode/data envelope, symbols come one level deeper
    // next to an empty meta object, and any other path gets 404. Tests may change `spreads` and
    // `symbols` before each request.
    HttpResponse answer(const HttpRequest &r)
    {
        const QString path = r.url.path();
        if (path == "/app/acc/spreads")
            return { 200, QJsonDocument(QJsonObject { { "statusCode", 200 }, { "data", spreads } }).toJson(), {} };
        if (path == "/app/md/symbols")
            return test::FakeTransport::json(200,
                { { "statusCode", 200 }, { "data", QJsonObject { { "data", symbols }, { "meta", QJsonObject {} } } } });
        return test::FakeTransport::json(404, { { "message", "unknown" } });
    }

    // Sets the broker first, then the token, and the binding opens the socket once both are
    // present.
    void login()
    {
        ctx().store<BrokerStore>().setBroker(kBroker);
        ctx().store<AuthStore>().set("token", "tok-1");
    }

    /// Logs in and lets the server accept the connection.
    void connect()
    {
        BrokerWebSocket::use(ctx());
        login();
        ASSERT_FALSE(sockets.sockets.empty());
        socket().serverOpens();
    }

    void tick(const QString &symbol, const QJsonObject &data)
    {
        socket().serverSends(pushFrame("tick:" + symbol, data));
    }
    // Moves the virtual clock by `ms` and runs whatever timers fall due, such as the publishing
    // timers.
    void advance(qint64 ms) { window.scheduler->advance(ms); }

    /// Topic lists of the frames with this op sent on the last socket from index `from` on.
    [[nodiscard]] QList<QStringList> framesOf(const QString &op, qsizetype from = 0)
    {
        const QList<QJsonObject> &sent = socket().sent;
        QList<QStringList> out;
        for (qsizetype i = from; i < sent.size(); ++i)
            if (sent[i].value("op") == op) {
                QStringList topics;
                for (const auto &t : sent[i].value("topics").toArray())
                    topics << t.toString();
                out << topics;
            }
        return out;
    }

    /// As framesOf, in no particular order: the manager's and the store's re-subscriptions
    /// both follow the open.
    [[nodiscard]] QList<QStringList> framesInAnyOrder(const QString &op, qsizetype from = 0)
    {
        // Sorting by the joined topics makes the comparison independent of which re-subscription
        // went out first.
        QList<QStringList> out = framesOf(op, from);
        std::sort(out.begin(), out.end(),
            [](const QStringList &a, const QStringList &b) { return a.join(',') < b.join(','); });
        return out;
    }

    test::Window window;
    std::shared_ptr<test::FakeTransport> transport = std::make_shared<test::FakeTransport>();
    /// In front of `transport`: holds the requests a test names.
    std::shared_ptr<test::GatedTransport> gated = std::make_shared<test::GatedTransport>(transport);
    test::FakeWsFactory sockets;
    // The default entry uses a lowercase hyphenated symbol and a percent balance. The store
    // normalises these to "EURUSD" and 0.25.
    QJsonValue spreads = QJsonArray { QJsonObject { { "symbol", "eur-usd" }, { "spread_real_points", 2 },
        { "spread_real_raw", 0.0002 }, { "spread_balance", 25 }, { "group_id", 7 } } };
    QJsonArray symbols;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Spread arithmetic

TEST(SpreadCalculator, PipValueDependsOnJpyInTheCode)
{
    // The pip is 0.01 only when the code contains uppercase "JPY", on either side. Lowercase
    // "usdjpy" does not match, so the check is case-sensitive, and every other code, empty
    // included, gets 0.0001.
    const std::vector<std::pair<QString, double>> cases { { "USDJPY", 0.01 }, { "JPYUSD", 0.01 }, { "EURUSD", 0.0001 },
        { "usdjpy", 0.0001 }, { "XAUUSD", 0.0001 }, { "", 0.0001 } };
    for (const auto &[symbol, pip] : cases)
        EXPECT_DOUBLE_EQ(SpreadCalculator::pipValue(symbol), pip) << symbol.toStdString();
}

TEST(SpreadCalculator, MarkUpSplitsTheTotalSpreadAroundTheMidPrice)
{
    struct Case
    {
        const char *name;
        QString symbol;
        QJsonObject tick;
        // The account's extra spread points and its balance, as a fraction from 0 to 1.
        std::optional<std::pair<double, double>> account; // points, balance 0..1
        double bid, ask, lp, spreadRaw, spreadPoints, balance;
    };
    // Worked example: tick spread 1 plus account spread 2 gives 3 points, times pip 0.0001 is
    // 0.0003. The account balance 0.25 replaces the tick's 0.5, so bid = 1.1 − 0.25×0.0003 =
    // 1.099925 and ask = 1.1 + 0.75×0.0003 = 1.100225. With account points 0, the tick's balance
    // 0.3 splits 0.0002 instead: bid 1.19994, ask 1.20014. With no balance anywhere the split is
    // 0.5.
    const std::vector<Case> cases {
        // Tick spread 1 + account mark-up 2 at balance 25 %.
        { "worked example", "EURUSD", { { "mid", 1.1 }, { "spread", 1 }, { "spreadBalance", 0.5 } }, { { 2, 0.25 } },
            1.099925, 1.100225, 1.1, 0.0003, 3, 0.25 },
        { "no account mark-up: the tick's balance counts", "EURUSD",
            { { "mid", 1.2 }, { "spread", 2 }, { "spreadBalance", 0.3 } }, { { 0, 0.9 } }, 1.19994, 1.20014, 1.2,
            0.0002, 2, 0.3 },
        { "JPY pip", "USDJPY", { { "mid", 150.0 } }, { { 2, 0.5 } }, 149.99, 150.01, 150.0, 0.02, 2, 0.5 },
        { "p stands in for an absent mid", "EURUSD", { { "p", 1.3 }, { "spread", 1 } }, std::nullopt, 1.29995, 1.30005,
            1.3, 0.0001, 1, 0.5 },
        { "p stands in for a zero mid", "EURUSD", { { "mid", 0 }, { "p", 1.3 }, { "spread", 1 } }, std::nullopt,
            1.29995, 1.30005, 1.3, 0.0001, 1, 0.5 },
        { "no price at all: built around 0", "EURUSD", { { "spread", 2 } }, std::nullopt, -0.0001, 0.0001, 0, 0.0002, 2,
            0.5 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<AccountSpread> account;
        if (c.account) {
            account.emplace();
            account->symbol = c.symbol;
            account->spreadRealPoints = c.account->first;
            account->spreadBalance = c.account->second;
        }
        // readTick parses the JSON fields, the account may be null, and the last argument is the
        // previously published quote. It is null here, so no change is computed.
        const Quote q = SpreadCalculator::quote(
            c.symbol, SpreadCalculator::readTick(c.tick), account ? &*account : nullptr, nullptr);
        EXPECT_NEAR(q.bid, c.bid, 1e-12);
        EXPECT_NEAR(q.ask, c.ask, 1e-12);
        EXPECT_NEAR(q.bidLP, c.lp, 1e-12);
        EXPECT_NEAR(q.askLP, c.lp, 1e-12);
        EXPECT_NEAR(q.spreadRaw, c.spreadRaw, 1e-15);
        EXPECT_DOUBLE_EQ(q.spreadPoints, c.spreadPoints);
        EXPECT_DOUBLE_EQ(q.executionSpread, c.spreadPoints);
        EXPECT_DOUBLE_EQ(q.spreadBalance, c.balance);
        // `current` is the midpoint of the marked-up bid and ask, not the tick's mid. In the
        // worked example that is 1.100075.
        EXPECT_NEAR(q.current, (c.bid + c.ask) / 2, 1e-12);
    }
}

TEST(SpreadCalculator, WithoutAnySpreadTheProviderPricesStandAndChangeFollowsThePublishedQuote)
{
    // No spread comes from the tick or an account, so the provider's bid and ask pass through
    // unchanged and also stand as the LP prices.
    const auto tick = SpreadCalculator::readTick(
        { { "bid", 1.0999 }, { "ask", 1.1001 }, { "mid", 1.1 }, { "v", 5 }, { "ts", 1700000000123.0 } });
    const Quote first = SpreadCalculator::quote(u"EURUSD", tick, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(first.bid, 1.0999);
    EXPECT_DOUBLE_EQ(first.ask, 1.1001);
    EXPECT_DOUBLE_EQ(first.bidLP, 1.0999);
    EXPECT_DOUBLE_EQ(first.askLP, 1.1001);
    EXPECT_EQ(first.spreadRaw, 0);
    EXPECT_EQ(first.spreadPoints, 0);
    EXPECT_EQ(first.executionSpread, 0);
    EXPECT_EQ(first.spreadBalance, 0.5);
    EXPECT_EQ(first.volume, 5);
    EXPECT_EQ(first.timestamp, 1700000000123.0);
    // First quote of a symbol: no change.
    EXPECT_EQ(first.previous, first.current);
    EXPECT_EQ(first.change, 0);
    EXPECT_EQ(first.changePercent, 0);

    Quote published;
    published.current = 1.0;
    // Previous 1.0 and new current (1.0999+1.1001)/2 = 1.1 give a change of 0.1 and a change
    // percent of 10.
    const Quote next = SpreadCalculator::quote(u"EURUSD", tick, nullptr, &published);
    EXPECT_DOUBLE_EQ(next.previous, 1.0);
    EXPECT_NEAR(next.change, 0.1, 1e-12);
    EXPECT_NEAR(next.changePercent, 10, 1e-9);

    published.current = 0; // a zero price is no base for a change
    EXPECT_EQ(SpreadCalculator::quote(u"EURUSD", tick, nullptr, &published).change, 0);

    // Fields of the wrong type count as absent.
    const Quote junk = SpreadCalculator::quote(
        u"EURUSD", SpreadCalculator::readTick({ { "bid", "1.1" }, { "ask", QJsonArray {} } }), nullptr, nullptr);
    EXPECT_EQ(junk.bid, 0);
    EXPECT_EQ(junk.ask, 0);
}

TEST(PriceFormat, FixedDecimalsSignsAndPlaceholders)
{
    struct Case
    {
        std::optional<double> value;
        int digits;
        const char *price, *change, *percent;
    };
    // Negative zero prints as "0.00" and its change as "+0.00". Changes and percents carry an
    // explicit sign, and 1.1000751 rounds to 1.10008 at five digits. Absent, NaN and infinite
    // values all print "-", and no thousands separators are used.
    const std::vector<Case> cases {
        { 0.0, 2, "0.00", "+0.00", "+0.00%" },
        { -0.0, 2, "0.00", "+0.00", "+0.00%" },
        { 1.23456, 2, "1.23", "+1.23", "+1.23%" },
        { 1.1000751, 5, "1.10008", "+1.10008", "+1.10008%" },
        { -0.5, 2, "-0.50", "-0.50", "-0.50%" },
        { 1234567.891, 2, "1234567.89", "+1234567.89", "+1234567.89%" },
        { std::nullopt, 2, "-", "-", "-" },
        { std::numeric_limits<double>::quiet_NaN(), 2, "-", "-", "-" },
        { std::numeric_limits<double>::infinity(), 2, "-", "-", "-" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(formatPrice(c.value, c.digits), c.price);
        EXPECT_EQ(formatChange(c.value, c.digits), c.change);
        EXPECT_EQ(formatChangePercent(c.value, c.digits), c.percent);
    }
    // Called with one argument, the store's formatter gives two decimals here.
    EXPECT_EQ(QuoteStore::formatPrice(2.5), "2.50");
}

// ---------------------------------------------------------------------------------------------
// Spreads store

TEST(SpreadsStore, LoadsNormalisedEntriesAndRecordsFailures)
{
    QuoteWindow w;
    w.login();
    auto &spreads = w.ctx().store<SpreadsStore>();
    // Before any load, an unknown symbol reads balance 0.5 and total points 0.
    EXPECT_EQ(spreads.getSpreadBalance("EURUSD"), 0.5);
    EXPECT_EQ(spreads.getTotalSpreadPoints("EURUSD"), 0);

    // "eur-usd" is stored under "EURUSD", so the raw form no longer matches. The percent 25
    // becomes 0.25, and the string "1.5" is parsed as a number. Entries without a symbol and
    // non-objects are skipped, which leaves 2.
    w.spreads = QJsonArray { QJsonObject { { "symbol", "eur-usd" }, { "spread_real_points", 2 },
                                 { "spread_real_raw", 0.0002 }, { "spread_balance", 25 }, { "group_id", 7 } },
        QJsonObject { { "symbol", "usdjpy" }, { "spread_real_points", "1.5" } },
        QJsonObject { { "spread_real_points", 3 } }, // no symbol: skipped
        QJsonValue("garbage") };
    test::await(spreads.loadSpreads());
    EXPECT_EQ(w.transport->requests.last().url.path(), "/app/acc/spreads");
    EXPECT_TRUE(spreads.isLoaded());
    EXPECT_FALSE(spreads.isLoading());
    EXPECT_EQ(spreads.spreadsCount(), 2);
    ASSERT_TRUE(spreads.hasSpread("EURUSD"));
    EXPECT_FALSE(spreads.hasSpread("eur-usd"));
    const AccountSpread *eurusd = spreads.getSpreadBySymbol("EURUSD");
    EXPECT_DOUBLE_EQ(eurusd->spreadBalance, 0.25);
    EXPECT_DOUBLE_EQ(spreads.getTotalSpreadRaw("EURUSD"), 0.0002);
    // The stored record keeps the other fields as sent, but its symbol is rewritten to the
    // normalised form.
    EXPECT_EQ(eurusd->record.value("group_id").toInt(), 7); // other fields kept as sent
    EXPECT_EQ(eurusd->record.value("symbol").toString(), "EURUSD");
    EXPECT_DOUBLE_EQ(spreads.getTotalSpreadPoints("USDJPY"), 1.5);
    EXPECT_EQ(spreads.getSpreadBalance("USDJPY"), 0.5); // no balance sent

    // A non-list answer fails and keeps the map; a transport failure records its message.
    LogCapture logs;
    // An object answer where a list is expected rejects with RequestError, sets the error text,
    // logs it and leaves the two loaded entries in place. LogCapture is created first so that the
    // log line is captured.
    w.spreads = QJsonObject { { "items", QJsonArray {} } };
    EXPECT_THROW(test::await(spreads.loadSpreads()), RequestError);
    EXPECT_EQ(spreads.error(), "Invalid response format");
    EXPECT_FALSE(spreads.isLoading());
    EXPECT_EQ(spreads.spreadsCount(), 2);
    EXPECT_TRUE(LogCapture::contains("❌ [Spreads Store] Error cargando spreads: Invalid response format"));

    // Status 0 with an error string stands for a transport failure, and its message becomes
    // error().
    w.transport->handler = [](const HttpRequest &) { return HttpResponse { 0, {}, "Connection refused" }; };
    EXPECT_THROW(test::await(spreads.reloadSpreads()), RequestError);
    EXPECT_EQ(spreads.error(), "Connection refused");

    // clearSpreads resets the entries, the loaded flag and the error together.
    spreads.clearSpreads();
    EXPECT_FALSE(spreads.hasSpreads());
    EXPECT_FALSE(spreads.isLoaded());
    EXPECT_TRUE(spreads.error().isEmpty());
}

TEST(SpreadsStore, EverySessionGetsItsOwnAccountsMarkUp)
{
    QuoteWindow w;
    auto &gated = w.gated;
    // Each account's mark-up, told apart by the session token the request carries.
    w.transport->handler = [](const HttpRequest &r) {
        QByteArray auth;
        for (const auto &[name, value] : r.headers)
            if (name.compare("Authorization", Qt::CaseInsensitive) == 0)
                auth = value;
        const double points = auth.mid(auth.lastIndexOf('-') + 1).toDouble();
        const QJsonArray list { QJsonObject { { "symbol", "EURUSD" }, { "spread_real_points", points }, { "spread_balance", 50 } } };
        return HttpResponse { 200, QJsonDocument(QJsonObject { { "statusCode", 200 }, { "data", list } }).toJson(), {} };
    };
    auto &spreads = w.ctx().store<SpreadsStore>();
    auto &quotes = w.ctx().store<QuoteStore>();
    w.ctx().store<BrokerStore>().setBroker(kBroker);
    // Patches the user id and the token in one call, which counts as one session change for the
    // stores.
    const auto session = [&](int account) {
        w.ctx().store<AuthStore>().patch({ { "loggedUser", QJsonObject { { "id", account } } }, { "token", QString("tok-%1").arg(account) } });
    };
    // Applies a tick carrying only a mid and waits 300 ms, past the quiet time. The published
    // spreadPoints then equals the account's points alone.
    const auto markUp = [&] {
        quotes.subscribeTicks({ "EURUSD" });
        SpreadCalculator::Tick tick;
        tick.mid = 1.1;
        quotes.applyTick("EURUSD", tick);
        w.advance(300);
        return quotes.getPrice("EURUSD")->spreadPoints;
    };

    // A login loads the account's spreads; a switch loads the next account's.
    session(2);
    // Each new session issues exactly one spreads request, so the count rises by one per login or
    // switch.
    EXPECT_EQ(gated->sent.count("GET /acc/spreads"), 1);
    EXPECT_EQ(markUp(), 2);
    session(5);
    EXPECT_EQ(gated->sent.count("GET /acc/spreads"), 2);
    EXPECT_EQ(spreads.getTotalSpreadPoints("EURUSD"), 5);
    EXPECT_EQ(markUp(), 5);

    // An answer for a session that has ended comes last and is dropped.
    gated->held = { "GET /acc/spreads" };
    session(7);
    EXPECT_FALSE(spreads.hasSpreads()); // never account 5's mark-up on account 7
    gated->held.clear();
    session(9);
    EXPECT_EQ(spreads.getTotalSpreadPoints("EURUSD"), 9);
    // Releasing delivers session 7's late answer after session 9's. It is dropped, so the points
    // stay 9 and loading has ended.
    gated->release();
    EXPECT_EQ(spreads.getTotalSpreadPoints("EURUSD"), 9);
    EXPECT_FALSE(spreads.isLoading());
    EXPECT_EQ(markUp(), 9);

    // Logged out: no account's mark-up is left.
    w.ctx().store<AuthStore>().patch({ { "loggedUser", QJsonValue() }, { "token", QString() } });
    EXPECT_FALSE(spreads.hasSpreads());
}

// ---------------------------------------------------------------------------------------------
// Quote store

TEST(QuoteStore, LoggingInConnectsAndTicksBecomeMarkedUpQuotes)
{
    QuoteWindow w;
    auto &quotes = w.ctx().store<QuoteStore>();
    EXPECT_FALSE(quotes.isConnected());
    // Before a login no broker is set, so there is no socket URL yet.
    EXPECT_FALSE(quotes.websocketUrl().has_value());

    w.login();
    test::await(w.ctx().store<SpreadsStore>().loadSpreads());
    quotes.subscribeTicks({ "EURUSD" });
    ASSERT_EQ(w.sockets.sockets.size(), 1u);
    // The scheme changes from https to wss, the path is /app/ws, and the session token goes in the
    // query.
    EXPECT_EQ(w.socket().openedUrl.toString(), "wss://alpha.example/app/ws?token=tok-1");
    EXPECT_TRUE(quotes.isConnecting());
    w.socket().serverOpens();
    EXPECT_TRUE(quotes.isConnected());
    EXPECT_EQ(quotes.state(), "connected");
    // The subscription made before the open is sent once the socket opens.
    EXPECT_EQ(w.framesOf("sub").first(), QStringList { "tick:EURUSD" });

    int published = 0;
    QObject::connect(&quotes, &QuoteStore::quotePublished, [&](const QString &symbol) {
        EXPECT_EQ(symbol, "EURUSD");
        ++published;
    });
    w.tick("EURUSD", { { "mid", 1.1 }, { "spread", 1 }, { "spreadBalance", 0.5 }, { "v", 3 }, { "ts", 1000 } });
    // At 99 ms nothing is published. At 100 ms the quiet time has passed and the quote appears.
    w.advance(99);
    EXPECT_FALSE(quotes.getPrice("EURUSD"));
    w.advance(1);
    ASSERT_TRUE(quotes.getPrice("EURUSD"));
    const Quote q = *quotes.getPrice("EURUSD");
    // These are the worked example's numbers, because the loaded spreads add 2 points at balance
    // 0.25.
    EXPECT_NEAR(q.bid, 1.099925, 1e-12);
    EXPECT_NEAR(q.ask, 1.100225, 1e-12);
    EXPECT_NEAR(q.current, 1.100075, 1e-12);
    EXPECT_EQ(q.previous, q.current);
    EXPECT_EQ(q.volume, 3);
    EXPECT_EQ(published, 1);
    EXPECT_EQ(quotes.updateCounter(), 1u);

    // The next quote's change is measured against the published one; a reader's copy of the
    // map keeps what it saw.
    const QHash<QString, Quote> seen = quotes.prices();
    w.tick("EURUSD", { { "mid", 1.1001 }, { "spread", 1 }, { "spreadBalance", 0.5 } });
    w.advance(100);
    // 1.100175 − 1.100075 gives a change of 0.0001 against the published quote.
    EXPECT_NEAR(quotes.getPrice("EURUSD")->change, 0.0001, 1e-12);
    EXPECT_NEAR(quotes.getPrice("EURUSD")->previous, 1.100075, 1e-12);
    EXPECT_NEAR(seen.value("EURUSD").current, 1.100075, 1e-12);
    EXPECT_EQ(quotes.getAllPrices().size(), 1);
    EXPECT_EQ(published, 2);

    // Without loaded spreads only the tick's own spread applies.
    w.ctx().store<SpreadsStore>().clearSpreads();
    w.tick("EURUSD", { { "mid", 1.1 }, { "spread", 1 }, { "spreadBalance", 0.5 } });
    w.advance(100);
    EXPECT_NEAR(quotes.getPrice("EURUSD")->bid, 1.09995, 1e-12);
    EXPECT_EQ(quotes.getPrice("EURUSD")->spreadPoints, 1);
}

namespace {

/// Drives one symbol with a price per tick at a fixed interval and records each publish as
/// (virtual ms since the first tick, published price).
struct PublishTrace
{
    std::vector<std::pair<qint64, double>> publishes;
    std::vector<std::pair<qint64, double>> ticks;

    /// The price of the last tick sent before `at`.
    [[nodiscard]] double lastTickBefore(qint64 at) const
    {
        double price = 0;
        for (const auto &[t, p] : ticks)
            if (t < at)
                price = p;
        return price;
    }
};

// The recorder is registered first. For each tick time the clock advances by the gap and then the
// tick is sent, with the i-th price 1 + (i+1)/10000, for example 1.0001 first, so each tick is
// distinct. Finally the clock runs on to `runFor` so that trailing publishes fire.
PublishTrace runTicks(QuoteWindow &w, const std::function<void(double)> &send,
    const std::function<void(std::function<void(double)>)> &onPublish, const std::vector<qint64> &tickTimes,
    qint64 runFor)
{
    PublishTrace trace;
    const qint64 start = w.window.scheduler->now();
    onPublish(
        [&trace, &w, start](double price) { trace.publishes.emplace_back(w.window.scheduler->now() - start, price); });
    qint64 at = 0;
    for (std::size_t i = 0; i < tickTimes.size(); ++i) {
        w.advance(tickTimes[i] - at);
        at = tickTimes[i];
        const double price = 1.0 + double(i + 1) / 10000;
        trace.ticks.emplace_back(at, price);
        send(price);
    }
    w.advance(runFor - at);
    return trace;
}

// every(150, 450) gives 0, 150 and 300. The end is exclusive, so every(10, 1000) stops at 990.
std::vector<qint64> every(qint64 interval, qint64 until)
{
    std::vector<qint64> times;
    for (qint64 t = 0; t < until; t += interval)
        times.push_back(t);
    return times;
}

} // namespace

// Both tick consumers publish by the same rule: quiet time 100 ms, at most 250 ms between
// publishes while a symbol keeps ticking.
TEST(TickPublishing, QuietTimeWithMaximumWaitForQuotesAndMarketData)
{
    struct Case
    {
        const char *name;
        std::vector<qint64> ticks;
        std::vector<qint64> expected;
    };
    // Ticks at 0, 30 and 60 keep restarting the quiet timer, which fires at 160. Ticks 150 ms
    // apart each publish 100 ms later. Ticks closer than 100 ms never go quiet, so the 250 ms
    // longest wait forces publishes at 250, 500, 750 and 1000, and nothing is published after 1000
    // because no tick follows 990.
    const std::vector<Case> cases {
        { "three ticks 30 ms apart publish once, 100 ms after the third", { 0, 30, 60 }, { 160 } },
        { "a single tick", { 0 }, { 100 } },
        { "ticks slower than the quiet time each publish", every(150, 450), { 100, 250, 400 } },
        { "ticks every 10 ms publish every 250 ms", every(10, 1000), { 250, 500, 750, 1000 } },
        { "ticks every 30 ms publish every 250 ms", every(30, 1000), { 250, 500, 750, 1000 } },
        { "ticks every 90 ms publish every 250 ms", every(90, 1000), { 250, 500, 750, 1000 } },
    };
    // Each case runs against both consumers: the quote store is fed bid/ask ticks, market data is
    // fed "p" ticks.
    for (const bool useQuoteStore : { true, false }) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(useQuoteStore ? "quote store: " : "market data: ") + c.name);
            QuoteWindow w;
            w.connect();
            std::function<void(double)> send;
            std::function<void(std::function<void(double)>)> onPublish;
            std::unique_ptr<MarketData> feed;
            if (useQuoteStore) {
                auto &quotes = w.ctx().store<QuoteStore>();
                quotes.subscribeTicks({ "EURUSD" });
                send = [&w](double price) { w.tick("EURUSD", { { "bid", price }, { "ask", price } }); };
                onPublish = [&quotes](std::function<void(double)> record) {
                    QObject::connect(&quotes, &QuoteStore::quotePublished, &quotes,
                        [&quotes, record](const QString &s) { record(quotes.getPrice(s)->current); });
                };
            } else {
                feed = std::make_unique<MarketData>(w.ctx());
                feed->subscribeTicks({ "EURUSD" });
                MarketData *f = feed.get();
                send = [&w](double price) { w.tick("EURUSD", { { "p", price } }); };
                onPublish = [f](std::function<void(double)> record) {
                    QObject::connect(f, &MarketData::pricePublished, f,
                        [f, record](const QString &s) { record(f->getPrice(s)->current); });
                };
            }
            const PublishTrace trace = runTicks(w, send, onPublish, c.ticks, 2000);
            std::vector<qint64> times;
            for (const auto &[t, price] : trace.publishes) {
                times.push_back(t);
                // Every publish must carry the newest tick sent before it, not a stale one.
                EXPECT_DOUBLE_EQ(price, trace.lastTickBefore(t)) << "publish at " << t;
            }
            EXPECT_EQ(times, c.expected);
        }
    }
}

TEST(QuoteStore, OneSubscriptionPerSymbolAcrossReconnectsAndUnsubscribeEndsItForAll)
{
    QuoteWindow w;
    auto &quotes = w.ctx().store<QuoteStore>();
    w.login();
    quotes.subscribeTicks({ "EURUSD" }); // before the open: goes out with it
    w.socket().serverOpens();
    // The manager's full re-subscription, then the store's own per symbol.
    EXPECT_EQ(w.framesOf("sub"), (QList<QStringList> { { "tick:EURUSD" }, { "tick:EURUSD" } }));

    // Asking for EURUSD again sends nothing; only the new USDJPY goes out. The manager keeps one
    // handler per topic, however many calls are made.
    qsizetype mark = w.socket().sent.size();
    quotes.subscribeTicks({ "EURUSD", "USDJPY" });
    EXPECT_EQ(w.framesOf("sub", mark), (QList<QStringList> { { "tick:USDJPY" } }));
    EXPECT_EQ(quotes.subscriptions(), (QStringList { "EURUSD", "USDJPY" }));
    EXPECT_EQ(w.manager().handlerCount("tick:EURUSD"), 1);

    // The server goes away; after the back-off the new socket gets everything again.
    w.socket().serverCloses();
    EXPECT_FALSE(quotes.isConnected());
    // After 2000 virtual ms the manager has made a second socket.
    w.advance(2000);
    ASSERT_EQ(w.sockets.sockets.size(), 2u);
    w.socket().serverOpens();
    // After the reopen, the manager resends all topics in one frame and the store resends each
    // symbol on its own.
    EXPECT_EQ(w.framesInAnyOrder("sub"),
        (QList<QStringList> { { "tick:EURUSD" }, { "tick:EURUSD", "tick:USDJPY" }, { "tick:USDJPY" } }));

    w.tick("EURUSD", { { "bid", 1.1 }, { "ask", 1.2 } });
    w.advance(100);
    ASSERT_TRUE(quotes.getPrice("EURUSD"));

    // Any caller's unsubscribe ends the symbol for the window; its last quote stays readable.
    mark = w.socket().sent.size();
    // GBPUSD was never subscribed, so only EURUSD is unsubscribed. A later EURUSD tick is not
    // applied and the bid stays 1.1.
    quotes.unsubscribeTicks({ "EURUSD", "GBPUSD" });
    EXPECT_EQ(w.framesOf("unsub", mark), (QList<QStringList> { { "tick:EURUSD" } }));
    EXPECT_EQ(quotes.subscriptions(), QStringList { "USDJPY" });
    w.tick("EURUSD", { { "bid", 1.5 }, { "ask", 1.6 } });
    w.advance(100);
    EXPECT_DOUBLE_EQ(quotes.getPrice("EURUSD")->bid, 1.1);

    // Cleanup cancels what is pending, releases every symbol and drops the quotes.
    w.tick("USDJPY", { { "bid", 150 }, { "ask", 150.02 } });
    int published = 0;
    QObject::connect(&quotes, &QuoteStore::quotePublished, [&] { ++published; });
    mark = w.socket().sent.size();
    quotes.cleanup();
    w.advance(1000);
    EXPECT_EQ(published, 0);
    EXPECT_EQ(w.framesOf("unsub", mark), (QList<QStringList> { { "tick:USDJPY" } }));
    EXPECT_TRUE(quotes.prices().isEmpty());
    EXPECT_TRUE(quotes.subscriptions().isEmpty());
    EXPECT_TRUE(w.manager().subscriptions().isEmpty());
}

TEST(QuoteStore, SubscriptionsAreHeldPerCaller)
{
    QuoteWindow w;
    w.connect();
    auto &quotes = w.ctx().store<QuoteStore>();
    auto book = std::make_unique<QObject>();
    QObject ticket;
    const qsizetype mark = w.socket().sent.size();
    quotes.subscribeTicks({ "EURUSD", "GBPUSD" }, book.get());
    quotes.subscribeTicks({ "EURUSD" }, &ticket); // already on the server: no second "sub"
    EXPECT_EQ(w.framesOf("sub", mark), (QList<QStringList> { { "tick:EURUSD" }, { "tick:GBPUSD" } }));
    EXPECT_EQ(quotes.holderCount("EURUSD"), 2);

    // One caller letting go leaves the symbol for the other; a caller that never held it
    // releases nothing.
    quotes.unsubscribeTicks({ "EURUSD" }, book.get());
    // After these three calls only `ticket` holds EURUSD, so no unsub frame is sent.
    quotes.unsubscribeTicks({ "EURUSD" }, book.get());
    quotes.unsubscribeTicks({ "EURUSD" });
    EXPECT_TRUE(w.framesOf("unsub", mark).isEmpty());
    EXPECT_EQ(quotes.subscriptions(), (QStringList { "EURUSD", "GBPUSD" }));
    w.tick("EURUSD", { { "bid", 1.1 }, { "ask", 1.2 } });
    w.advance(100);
    EXPECT_DOUBLE_EQ(quotes.getPrice("EURUSD")->bid, 1.1);
    EXPECT_TRUE(quotes.isLive("EURUSD"));

    // A destroyed holder releases what it held; the last holder out ends the subscription.
    book.reset();
    EXPECT_EQ(w.framesOf("unsub", mark), (QList<QStringList> { { "tick:GBPUSD" } }));
    quotes.unsubscribeTicks({ "EURUSD" }, &ticket);
    EXPECT_EQ(w.framesOf("unsub", mark).last(), QStringList { "tick:EURUSD" });
    // Once the last holder leaves, the symbol is no longer live.
    EXPECT_FALSE(quotes.isLive("EURUSD"));
    EXPECT_TRUE(quotes.subscriptions().isEmpty());
    EXPECT_DOUBLE_EQ(quotes.getPrice("EURUSD")->bid, 1.1); // the last quote stays readable

    // Subscribed again, the held quote is not live until a tick of the new subscription.
    quotes.subscribeTicks({ "EURUSD" }, &ticket);
    EXPECT_FALSE(quotes.isLive("EURUSD"));
    w.tick("EURUSD", { { "bid", 1.3 }, { "ask", 1.4 } });
    w.advance(100);
    EXPECT_TRUE(quotes.isLive("EURUSD"));
}

TEST(QuoteStore, WatchersGetEveryPublishUntilRemoved)
{
    QuoteWindow w;
    w.connect();
    auto &quotes = w.ctx().store<QuoteStore>();
    quotes.subscribeTicks({ "EURUSD" });

    QList<double> first, second;
    // watchSymbol returns a function that removes that watcher.
    const auto removeFirst = quotes.watchSymbol("EURUSD", [&](const Quote &q) { first << q.bid; });
    std::function<void()> removeSecond;
    // A watcher that removes itself while it runs.
    removeSecond = quotes.watchSymbol("EURUSD", [&](const Quote &q) {
        second << q.bid;
        removeSecond();
    });
    // A watcher that throws does not stop the others: `first` still receives both publishes.
    const auto removeThrowing
        = quotes.watchSymbol("EURUSD", [](const Quote &) { throw std::runtime_error("view bug"); });
    EXPECT_EQ(quotes.watcherCount("EURUSD"), 3);

    w.tick("EURUSD", { { "bid", 1.1 }, { "ask", 1.2 } });
    w.advance(100);
    w.tick("EURUSD", { { "bid", 1.3 }, { "ask", 1.4 } });
    w.advance(100);
    EXPECT_EQ(first, (QList<double> { 1.1, 1.3 }));
    EXPECT_EQ(second, QList<double> { 1.1 });
    // The counter counts publishes, two here, not watcher calls.
    EXPECT_EQ(quotes.updateCounter(), 2u);

    removeFirst();
    removeThrowing();
    EXPECT_EQ(quotes.watcherCount("EURUSD"), 0);
    removeFirst(); // twice is harmless
}

TEST(QuoteStore, BadTickMessagesAreLoggedAndDropped)
{
    QuoteWindow w;
    w.connect();
    auto &quotes = w.ctx().store<QuoteStore>();
    quotes.subscribeTicks({ "EURUSD" });
    LogCapture logs;

    // These frames lack data, carry an array, a string or truncated JSON, or use an op other than
    // push.
    w.socket().serverSends(R"({"op":"push","topic":"tick:EURUSD"})");
    w.socket().serverSends(R"({"op":"push","topic":"tick:EURUSD","data":[1,2]})");
    w.socket().serverSends(R"({"op":"push","topic":"tick:EURUSD","data":"1.1"})");
    w.socket().serverSends(R"({"op":"push","topic":"tick:EURUSD","data":{"bid":)");
    w.socket().serverSends(R"({"op":"tick","topic":"tick:EURUSD"})");
    // Straight to the handler: messages the manager would not route here.
    (*quotes.tickHandler())(QJsonObject { { "op", "push" }, { "data", QJsonObject { { "bid", 1 } } } });
    (*quotes.tickHandler())(
        QJsonObject { { "op", "push" }, { "topic", "tick:" }, { "data", QJsonObject { { "bid", 1 } } } });
    (*quotes.tickHandler())(
        QJsonObject { { "op", "push" }, { "topic", 42 }, { "data", QJsonObject { { "bid", 1 } } } });
    w.advance(1000);
    EXPECT_TRUE(quotes.prices().isEmpty());
    EXPECT_EQ(quotes.updateCounter(), 0u);
    EXPECT_TRUE(LogCapture::contains("⚠️ Invalid tick message:"));
    // The bad messages are logged and dropped without closing the connection.
    EXPECT_TRUE(w.manager().isConnected());

    // A tick whose fields are all unusable still publishes, with zero prices.
    w.tick("EURUSD", { { "bid", "x" }, { "ask", QJsonValue::Null }, { "spreadBalance", "half" } });
    w.advance(100);
    ASSERT_TRUE(quotes.getPrice("EURUSD"));
    EXPECT_EQ(quotes.getPrice("EURUSD")->bid, 0);
    EXPECT_EQ(quotes.getPrice("EURUSD")->current, 0);
}

// ---------------------------------------------------------------------------------------------
// Market data (tick half)

TEST(MarketData, InstancesHoldTheirOwnHandlersAndPrices)
{
    QuoteWindow w;
    w.connect();
    auto a = std::make_unique<MarketData>(w.ctx());
    MarketData b(w.ctx());

    qsizetype mark = w.socket().sent.size();
    a->subscribeTicks({ "EURUSD" });
    a->subscribeTicks({ "EURUSD" }); // no local set: every call sends its "sub"
    b.subscribeTicks({ "EURUSD" });
    EXPECT_EQ(w.framesOf("sub", mark).size(), 3);
    // Each MarketData instance registers its own handler for the topic, so there are two.
    EXPECT_EQ(w.manager().handlerCount("tick:EURUSD"), 2);
    EXPECT_TRUE(a->subscriptions().contains("tick:EURUSD"));

    w.tick("EURUSD", { { "p", 1.25 }, { "v", 7 }, { "ts", 99 } });
    w.advance(100);
    ASSERT_TRUE(a->getPrice("EURUSD"));
    // On the first tick, previous equals current and the change is 0.
    const FeedPrice first = *a->getPrice("EURUSD");
    EXPECT_EQ(first.current, 1.25);
    EXPECT_EQ(first.previous, 1.25);
    EXPECT_EQ(first.change, 0);
    EXPECT_EQ(first.volume, 7);
    EXPECT_EQ(first.timestamp, 99);
    EXPECT_EQ(b.getAllPrices().size(), 1);

    w.tick("EURUSD", { { "p", 1.5 } });
    w.advance(100);
    EXPECT_EQ(a->getPrice("EURUSD")->previous, 1.25);
    // From 1.25 to 1.5 the change is 0.25, and 0.25/1.25 is 20 percent.
    EXPECT_EQ(a->getPrice("EURUSD")->change, 0.25);
    EXPECT_EQ(a->getPrice("EURUSD")->changePercent, 20);

    // Cleanup empties this instance but leaves its handler with the manager.
    a->cleanup();
    EXPECT_TRUE(a->prices().isEmpty());
    EXPECT_EQ(w.manager().handlerCount("tick:EURUSD"), 2);
    w.tick("EURUSD", { { "p", 1.75 } });
    w.advance(100);
    EXPECT_EQ(a->getPrice("EURUSD")->previous, 1.75); // first tick again after cleanup

    // A destroyed instance is unregistered; the topic stays while another handler holds it.
    mark = w.socket().sent.size();
    // Destroying `a` removes its handler. No unsub is sent because `b` still has a handler for the
    // topic.
    a.reset();
    EXPECT_EQ(w.manager().handlerCount("tick:EURUSD"), 1);
    EXPECT_TRUE(w.framesOf("unsub", mark).isEmpty());
    w.tick("EURUSD", { { "p", 2.0 } });
    w.advance(100);
    EXPECT_EQ(b.getPrice("EURUSD")->current, 2.0);

    // `b` removes the last handler, so the unsub is sent now.
    b.unsubscribeTicks({ "EURUSD" });
    EXPECT_EQ(w.framesOf("unsub", mark), (QList<QStringList> { { "tick:EURUSD" } }));
    EXPECT_EQ(w.manager().handlerCount("tick:EURUSD"), 0);
}

TEST(MarketData, CreatingTheManagerLogsConnectionEvents)
{
    // The window has no storage. autoConnect is off, so the test connects the manager itself after
    // installing the fake socket factory.
    test::Window window(nullptr);
    LogCapture logs;
    test::FakeWsFactory sockets;
    MarketDataOptions options;
    options.autoConnect = false;
    MarketData feed(*window.ctx, options);
    auto &manager = WsConnection::use(*window.ctx);
    manager.setSocketFactory(sockets.factory());
    EXPECT_EQ(feed.state(), "disconnected");
    manager.connect("wss://alpha.example/app/ws");
    sockets.last().serverOpens();
    EXPECT_TRUE(feed.isConnected());
    sockets.last().serverCloses();
    EXPECT_TRUE(LogCapture::contains("📊 Market data connected"));
    EXPECT_TRUE(LogCapture::contains("📊 Market data disconnected"));
    // After disconnect() the feed is not left in a connecting state.
    feed.disconnect();
    EXPECT_FALSE(feed.isConnecting());
}

// ---------------------------------------------------------------------------------------------
// Symbols and favourites

TEST(SymbolsStore, MapsTheCatalogAndFallsBackToIdOneForUnknownCodes)
{
    QuoteWindow w;
    w.login();
    // Entries without an integer id, such as a missing id or 2.5, and non-objects are skipped.
    w.symbols = QJsonArray {
        QJsonObject { { "id", 3 }, { "code", "EURUSD" }, { "displayName", "Euro / US Dollar" },
            { "description", "Major" }, { "digits", 5 }, { "tickSize", 0.00001 }, { "volumeMin", 0.01 },
            { "volumeMax", 100 } },
        QJsonObject { { "id", 9 }, { "code", "USDJPY" }, { "displayName", "Dollar / Yen" } },
        QJsonObject { { "code", "NOID" } }, // skipped
        QJsonObject { { "id", 2.5 }, { "code", "X" } }, // skipped
        QJsonValue(17), // skipped
    };
    auto &symbols = w.ctx().store<SymbolsStore>();
    // An unknown code maps to id 1, even with an empty catalog.
    EXPECT_EQ(symbols.symbolIdForCode("EURUSD"), 1); // empty catalog

    // The call resolves with the whole data object, meta included, while the store keeps only the
    // mapped list.
    const QJsonValue answer = test::await(symbols.getTradeableSymbols());
    EXPECT_TRUE(answer.toObject().contains("meta"));
    EXPECT_EQ(w.transport->requests.last().url.path(), "/app/md/symbols");
    EXPECT_FALSE(symbols.isLoading());
    ASSERT_EQ(symbols.tradeableSymbols().size(), 2);
    const TradeableSymbol &eurusd = symbols.tradeableSymbols().first();
    EXPECT_EQ(eurusd.id, 3);
    EXPECT_EQ(eurusd.name, "Euro / US Dollar");
    EXPECT_EQ(eurusd.description, "Major");
    EXPECT_DOUBLE_EQ(eurusd.tickSize, 0.00001);
    EXPECT_DOUBLE_EQ(eurusd.volumeMin, 0.01);
    EXPECT_DOUBLE_EQ(eurusd.volumeMax, 100);
    EXPECT_TRUE(symbols.tradeableSymbols().at(1).description.isEmpty());

    // Lookups are case-sensitive. Unknown and empty codes fall back to 1, yet findById(1) is null
    // because no entry has that id.
    const std::vector<std::pair<QString, int>> lookups { { "EURUSD", 3 }, { "USDJPY", 9 }, { "GBPUSD", 1 },
        { "eurusd", 1 }, { "", 1 } };
    for (const auto &[code, expected] : lookups)
        EXPECT_EQ(symbols.symbolIdForCode(code), expected) << code.toStdString();
    EXPECT_EQ(symbols.findById(9)->code, "USDJPY");
    EXPECT_EQ(symbols.findById(1), nullptr);

    // A failed request keeps the list and names its cause.
    w.transport->handler = [](const HttpRequest &) {
        return test::FakeTransport::json(500, { { "message", "catalog down" } });
    };
    try {
        test::await(symbols.getTradeableSymbols());
        ADD_FAILURE() << "no error raised";
    } catch (const RequestError &e) {
        EXPECT_TRUE(e.message().contains("catalog down")) << e.message().toStdString();
        EXPECT_EQ(e.status(), 500);
    }
    EXPECT_FALSE(symbols.isLoading());
    EXPECT_EQ(symbols.tradeableSymbols().size(), 2);
}

TEST(FavoritesStore, KeepsOneEntryPerIdInOrderAndPersistsAcrossWindows)
{
    // All windows share one temporary SQLite storage. Each window lives in its own scope, so it is
    // destroyed before the next one reads.
    QTemporaryDir dir;
    LocalStorage storage(dir.filePath("storage.sqlite"));
    {
        test::Window window(&storage);
        auto &favorites = window.ctx->store<FavoritesStore>();
        // A repeated add is ignored and order follows the first add. Two toggles cancel out, and
        // removing an absent id does nothing, which leaves 3 and 8.
        favorites.addFavorite(5);
        favorites.addFavorite(3);
        favorites.addFavorite(5);
        EXPECT_EQ(favorites.favoriteSymbolIds(), (QList<int> { 5, 3 }));
        favorites.toggleFavorite(7);
        favorites.toggleFavorite(7);
        EXPECT_EQ(favorites.favoriteSymbolIds(), (QList<int> { 5, 3 }));
        favorites.removeFavorite(42);
        favorites.addFavorite(8);
        favorites.removeFavorite(5);
        EXPECT_TRUE(favorites.isFavorite(8));
        EXPECT_FALSE(favorites.isFavorite(5));
        EXPECT_EQ(favorites.favoritesCount(), 2);
    }
    // The saved value is JSON holding version 1 and the ids in order.
    EXPECT_EQ(QJsonDocument::fromJson(storage.value("@trader/symbolFavorites")->toUtf8()).object(),
        (QJsonObject { { "version", 1 }, { "favoriteSymbolIds", QJsonArray { 3, 8 } } }));
    {
        // A window under another name reads the same key, so favourites are shared across windows.
        test::Window later(&storage, "window_tab1");
        auto &favorites = later.ctx->store<FavoritesStore>();
        EXPECT_EQ(favorites.favoriteSymbolIds(), (QList<int> { 3, 8 }));
        favorites.clearFavorites();
    }
    // clearFavorites in the previous window also cleared the saved state.
    test::Window cleared(&storage);
    EXPECT_EQ(cleared.ctx->store<FavoritesStore>().favoritesCount(), 0);
}

TEST(FavoritesStore, DamagedSavedStatesAreCleanedOnLoad)
{
    // The loader keeps only integer ids it has not seen, once each: the duplicate 4, "7", 2.5, -1
    // and null are dropped. A non-array value, a missing key and text that is not JSON all load as
    // empty, and the store stays usable afterwards.
    const std::vector<std::pair<QString, QList<int>>> cases {
        { R"({"favoriteSymbolIds":[4,"7",4,2.5,-1,null,9]})", { 4, 9 } },
        { R"({"favoriteSymbolIds":"4,9"})", {} },
        { R"({"version":1})", {} },
        { R"(not json)", {} },
    };
    for (const auto &[stored, expected] : cases) {
        QTemporaryDir dir;
        LocalStorage storage(dir.filePath("storage.sqlite"));
        storage.setValue("@trader/symbolFavorites", stored);
        test::Window window(&storage);
        auto &favorites = window.ctx->store<FavoritesStore>();
        EXPECT_EQ(favorites.favoriteSymbolIds(), expected) << stored.toStdString();
        favorites.addFavorite(11);
        EXPECT_TRUE(favorites.isFavorite(11));
    }
}
