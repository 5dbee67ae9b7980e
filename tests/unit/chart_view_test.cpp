/*
 * Tests the chart side of the client: single charts, multi-chart panels, indicators, position and
 * order lines and one-click trading, all run against a fake HTTP transport and a fake websocket.
 * Each test builds a `ChartWindow`, which routes every HTTP request to `answer()`, opens a socket
 * and logs in user 7. `answer()` serves symbols, positions and pending orders from its fields,
 * generates candle pages from a formula, and records what the client sends. Tests call
 * `loadSymbols()` before a chart needs its symbol. They drive widgets with QTest input, advance
 * the window's scheduler for timed work, push socket messages with `push()`, and then read back
 * the recorded requests. Several tests also save light and dark screenshots as artifacts.
 */
#include "FakeTransport.h"
#include "FakeWsSocket.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <chartkit/views/ChartWidget.h>
#include <client/api/ApiRequest.h>
#include <client/app/ThemeStore.h>
#include <client/charts/BarJson.h>
#include <client/charts/CandleMarketData.h>
#include <client/charts/ChartOrderLines.h>
#include <client/charts/ChartIndicators.h>
#include <client/charts/IndicatorList.h>
#include <client/charts/MultiChartPanel.h>
#include <client/trading/OrderStore.h>
#include <client/trading/OrderTicket.h>
#include <client/charts/DraggablePriceLine.h>
#include <client/charts/SingleChart.h>
#include <client/charts/TradingLines.h>
#include <client/records/TradingEvents.h>
#include <client/realtime/SymbolsStore.h>
#include <client/realtime/WsConnection.h>
#include <client/session/AuthStore.h>
#include <client/session/BrokerStore.h>
#include <client/session/RestBinding.h>
#include <client/trading/EditSlTpDialog.h>
#include <client/trading/OneClickTrading.h>
#include <client/trading/PositionsModel.h>
#include <client/trading/PositionsPanel.h>

#include <QAccessible>
#include <QFrame>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>

#include <memory>

using namespace qb;

namespace {

// One minute in milliseconds. Bar timestamps are whole multiples of it, and `answer()` steps
// through history one `kMinute` at a time.
constexpr qint64 kMinute = 60'000;

/// The account a `ChartWindow` is logged in to.
const AccountTag kAccount{"https://alpha.example", "5001", "7"};

/// A buy position as the server lists it; levels only where they are set.
Position buyPosition(const QString &id, const SymbolRef &symbol, double entry, std::optional<double> stopLoss)
{
    Position p;
    // The id and the ticket get the same string. The take profit is left unset, so charts draw it
    // as a placeholder.
    p.id = id;
    p.ticket = id;
    p.symbol = symbol;
    p.side = Side::Buy;
    p.volume = 0.1;
    p.entryPrice = entry;
    // `std::nullopt` means no stop loss is set; the trading-lines tests then expect a dashed "Set
    // SL" placeholder rather than a solid "SL" line.
    p.stopLoss = stopLoss;
    return p;
}

/// A level change as the tests read it.
QString levelText(const LevelChange &change)
{
    // Every kind yields text. `Unchanged` breaks out of the switch to the return below, so the
    // function always returns a value.
    switch (change.kind) {
    // The price goes through `decimalText`, the same text the client puts in request bodies, so a
    // set stop of 1.0989 reads "set 1.0989".
    case LevelChange::Kind::Set: return "set " + TradingLines::decimalText(change.price);
    case LevelChange::Kind::Removed: return "removed";
    case LevelChange::Kind::Unchanged: break;
    }
    return "unchanged";
}

/// A logged-in window whose server holds `total` one-minute bars of every symbol, served newest
/// first in pages, and whose socket is open.
struct ChartWindow
{
    // Defaults to 2500 bars per symbol. At 1000 bars a page, that makes the pager ask for three
    // pages before the server reports no more.
    explicit ChartWindow(int bars = 2500)
        : window(nullptr)
        , total(bars)
    {
        // The fake transport is installed before `configureRestLayer` runs on the context.
        ctx().store<ApiLayer>().setTransport(transport);
        configureRestLayer(ctx());
        // Every HTTP request the client makes is answered synchronously by `answer()` on this
        // object, which also records the request.
        transport->handler = [this](const HttpRequest &r) { return answer(r); };
        WsConnection &ws = WsConnection::use(ctx());
        ws.setSocketFactory(sockets.factory());
        // The broker's server and the logged user (id 7, login 5001) match `kAccount`, so account
        // paths come out as `/app/te/accounts/7/...`.
        ctx().store<BrokerStore>().setBroker(QJsonObject{{"uuid", "b"}, {"server", "https://alpha.example"}});
        ctx().store<AuthStore>().patch({{"loggedUser", QJsonObject{{"id", 7}, {"login", "5001"}}}, {"token", "tok-1"}});
        // The socket is opened by the server right after connecting, so later `push()` calls reach
        // an open connection.
        ws.connect("wss://alpha.example/app/ws?token=tok-1");
        sockets.last().serverOpens();
        // The last closed one-minute bar. For example, if `now()` is 125,000 ms, it floors to
        // 120,000 ms, and `newest` is 60,000 ms. The live bar then opens at `newest + kMinute`.
        newest = (window.scheduler->now() / kMinute) * kMinute - kMinute;
    }
    AppContext &ctx() { return *window.ctx; }

    // Dispatches on the URL path. The exact pending-orders list is checked before the `pending/`
    // prefix, and `/sltp` before the candle path. Any other path that isn't the candle snapshot
    // gets a 404.
    HttpResponse answer(const HttpRequest &r)
    {
        const QString path = r.url.path();
        if (path == "/app/md/symbols")
            return test::FakeTransport::json(200, {{"data", QJsonObject{{"data", QJsonArray{
                QJsonObject{{"id", 1}, {"code", "EURUSD"}, {"displayName", "Euro vs US Dollar"}},
                QJsonObject{{"id", 2}, {"code", "USDJPY"}, {"displayName", "US Dollar vs Yen"}}}}}}});
        if (path == "/app/te/accounts/7/positions")
            return test::FakeTransport::json(200, {{"data", QJsonObject{{"positions", positions}}}});
        if (path == "/app/te/trading/orders") {
            // Every order body is kept and every order is answered as filled with id 1.
            orderBodies << QJsonDocument::fromJson(*r.body).object();
            return test::FakeTransport::json(200, {{"data", QJsonObject{{"order_id", 1}, {"status", "filled"}}}});
        }
        if (path == "/app/te/orders/pending")
            return test::FakeTransport::json(200, {{"data", QJsonObject{{"orders", pendingOrders}}}});
        // A modification of a pending order, whatever id the path names.
        if (path.startsWith("/app/te/orders/pending/")) {
            modifyBodies << QJsonDocument::fromJson(*r.body).object();
            // On failure the 422 is returned before `pendingOrders` changes, so the next pending
            // list still shows the old price.
            if (modifyFails)
                return test::FakeTransport::json(422, {{"message", "Price too close to the market"}});
            // Merges each sent field into the first pending order as a number. For example, a body
            // of {"limit_price": "1.08123"} sets `limit_price` to 1.08123, so a reload of the
            // pending list reflects the change.
            pendingOrders[0] = [&] {
                QJsonObject o = pendingOrders[0].toObject();
                for (auto it = modifyBodies.last().begin(); it != modifyBodies.last().end(); ++it)
                    o[it.key()] = it.value().toString().toDouble();
                return o;
            }();
            return test::FakeTransport::json(200, {{"data", QJsonObject{{"ok", true}}}});
        }
        // Stop-loss and take-profit changes for any position. The body and the path are recorded
        // in parallel lists, so `sltpPaths[i]` goes with `sltpBodies[i]`.
        if (path.endsWith("/sltp")) {
            sltpBodies << QJsonDocument::fromJson(*r.body).object();
            sltpPaths << path;
            return sltpFails ? test::FakeTransport::json(422, {{"message", "Stop loss too close"}})
                             : test::FakeTransport::json(200, {{"data", QJsonObject{{"ok", true}}}});
        }
        if (path != "/app/md/candles/snapshot")
            return test::FakeTransport::json(404, {});
        // A failing snapshot returns before its query is recorded, so `snapshots` lists only the
        // pages that were answered.
        if (failSnapshots)
            return test::FakeTransport::json(503, {{"message", "candles unavailable"}});
        const QUrlQuery query(r.url);
        snapshots << query;
        // Bars older than `before` (or the newest), at most `limit`, oldest first.
        qint64 end = newest;
        // `before` is an ISO timestamp with milliseconds and is exclusive: the page ends one
        // minute earlier. Without it, the page ends at the newest closed bar.
        if (const QString before = query.queryItemValue("before", QUrl::FullyDecoded); !before.isEmpty())
            end = QDateTime::fromString(before, Qt::ISODateWithMs).toMSecsSinceEpoch() - kMinute;
        // With 2500 bars, the oldest bar is 2499 minutes before `newest`.
        const qint64 oldest = newest - (total - 1) * kMinute;
        QJsonArray bars;
        const int limit = query.queryItemValue("limit").toInt();
        // Up to `limit` bars ending at `end`, oldest first and clipped at `oldest`. With a limit
        // of 1000 and no `before`, `t` runs from `newest - 999` minutes to `newest`, giving 1000
        // bars. A missing limit reads as 0 and starts the loop past `end`, giving none.
        for (qint64 t = std::max(oldest, end - (limit - 1) * kMinute); t <= end; t += kMinute) {
            // A deterministic price that cycles through 37 steps of 1e-5 from 1.08. High is 3e-4
            // above it, low 2e-4 below, and close 1e-4 above, so every bar is a valid candle.
            const double p = 1.08 + double((t / kMinute) % 37) * 1e-5;
            bars.append(QJsonObject{{"Timestamp", isoTimestamp(t)}, {"Open", p}, {"High", p + 3e-4}, {"Low", p - 2e-4},
                                    {"Close", p + 1e-4}, {"Volume", 3}});
        }
        // Reports more history only while the page stopped short of `oldest`. With 2500 bars and
        // pages of 1000, the first two pages say true. The third is clipped to 500 bars and says
        // false.
        const bool more = !bars.isEmpty() && end - (limit - 1) * kMinute > oldest;
        return test::FakeTransport::json(200, {{"data", QJsonObject{{"data", bars}, {"meta", QJsonObject{{"has_more", more}}}}}});
    }
    // Waits until the symbol list is loaded: id 1 is EURUSD and id 2 is USDJPY.
    void loadSymbols() { test::await(ctx().store<SymbolsStore>().getTradeableSymbols()); }
    void push(const QString &topic, const QJsonObject &data)
    {
        // Wraps the data in the socket's push envelope under `topic`, for example "ohlc:EURUSD:1m"
        // or "tick:USDJPY".
        sockets.last().serverSends(QJsonObject{{"op", "push"}, {"topic", topic}, {"data", data}});
    }
    /// Lets queued work run where the test then checks that nothing more happened.
    void settle() { QTest::qWait(30); }
    // Polls `state` while processing events, for up to 10 seconds. The result is marked
    // `[[nodiscard]]`, and every call here sits in an ASSERT.
    [[nodiscard]] static bool until(const std::function<bool()> &state) { return QTest::qWaitFor(state, 10000); }

    // Declared first, so it is constructed before the members the constructor body uses, and
    // `ctx()` reads its context.
    test::Window window;
    // How many one-minute bars each symbol has on the server.
    int total;
    // Open time of the newest closed bar; `answer()` pages back from it.
    qint64 newest = 0;
    // Shared with the API layer, which is given it in the constructor.
    std::shared_ptr<test::FakeTransport> transport = std::make_shared<test::FakeTransport>();
    test::FakeWsFactory sockets;
    // The queries of answered candle snapshot requests, in order. Tests count them to prove that a
    // page was, or was not, asked for.
    QList<QUrlQuery> snapshots;
    // Bodies of stop-loss and take-profit changes, in the order sent, failed ones included.
    QList<QJsonObject> sltpBodies;
    // Bodies of market orders sent to `/app/te/trading/orders`.
    QList<QJsonObject> orderBodies;
    QJsonArray positions; // what the account's positions list answers
    QJsonArray pendingOrders; // what the pending orders list answers
    // Bodies sent to modify a pending order, failed ones included. The last one is also what the
    // merge into `pendingOrders` reads.
    QList<QJsonObject> modifyBodies;
    // Makes pending-order modifications answer 422 and leave `pendingOrders` as it was.
    bool modifyFails = false;
    QStringList sltpPaths;
    // Makes stop-loss and take-profit changes answer 422.
    bool sltpFails = false;
    // Makes candle snapshots answer 503 without being recorded.
    bool failSnapshots = false;
};

} // namespace

// Covers opening, paging, the shared bar storage, the live bar with its countdown, the end of
// history and screenshots of one chart.
TEST(SingleChart, FillsFitsPagesOnceAndFollowsTheLiveBar)
{
    ChartWindow w;
    w.loadSymbols();
    QStringList events;
    QObject listener;
    w.ctx().bus().subscribeNames(&listener, [](const QString &) {}); // other listeners must not matter
    w.ctx().bus().subscribe<ChartSymbolChanged>(&listener, [&](const ChartSymbolChanged &e) { events << "symbol:" + e.symbol.code; });
    // Chart id 0, showing symbol id 1 (EURUSD) on one-minute bars.
    SingleChart view(w.ctx(), 0, 1, "1m");
    view.resize(1280, 720);
    view.show();
    ASSERT_TRUE(w.until([&] { return view.hasData(); }));

    // The snapshot opens on its newest bars at a readable width; older ones are a scroll away.
    ASSERT_TRUE(view.hasData());
    EXPECT_EQ(view.symbolCode(), "EURUSD");
    auto &model = view.chart()->model();
    // The first snapshot brings one page: 1000 of the 2500 bars the server holds.
    EXPECT_EQ(model.timeScale().barCount(), 1000);
    EXPECT_DOUBLE_EQ(model.timeScale().barSpacing(), SingleChart::kOpeningBarSpacing);
    int first = 0, last = 0;
    ASSERT_TRUE(model.timeScale().visibleBars(&first, &last));
    // Index 999 is the newest bar of the first page. A first visible index above 800 means fewer
    // than 200 bars show at the opening spacing.
    EXPECT_EQ(last, 999);
    EXPECT_GT(first, 800);
    EXPECT_EQ(w.snapshots.size(), 1);
    // Scrolled near the oldest bar, exactly one older page is asked for.
    model.timeScale().pan(model.timeScale().barSpacing() * (first - 20));
    // Each direct change to the time scale in these tests is followed by `viewChanged()`, the call
    // the chart reacts to.
    model.viewChanged();
    ASSERT_TRUE(w.until([&] { return w.snapshots.size() == 2 && model.timeScale().barCount() == 2000; }));
    ASSERT_EQ(w.snapshots.size(), 2);
    // The opening page asks for the newest bars; only the page of older history carries `before`.
    EXPECT_TRUE(w.snapshots[0].queryItemValue("before").isEmpty());
    EXPECT_FALSE(w.snapshots[1].queryItemValue("before").isEmpty());
    EXPECT_EQ(model.timeScale().barCount(), 2000);
    // One copy of the bars: the chart and its indicators read the candle data's own.
    const CandleEntry *held = view.candles().entry("EURUSD", "1m");
    ASSERT_NE(held, nullptr);
    // Equal data pointers show that the main series, the indicators and the candle cache hold one
    // array, not copies.
    EXPECT_EQ(model.series(model.mainSeries())->bars().data(), held->bars->bars().data());
    EXPECT_EQ(view.indicators().bars().data(), held->bars->bars().data());
    model.timeScale().scrollToNewest();
    model.viewChanged();
    // `settle()` waits only 30 ms, so any page request would have had time to arrive.
    w.settle(); // time for a page that must not be asked for
    EXPECT_EQ(w.snapshots.size(), 2);
    EXPECT_EQ(events, QStringList{"symbol:EURUSD"}); // the first symbol is announced once it is set up
    EXPECT_EQ(QAccessible::queryAccessibleInterface(view.chart())->text(QAccessible::Name), "Chart EURUSD 1m");

    // A bar in progress goes through the single-bar update and starts the countdown.
    const qint64 open = w.newest + kMinute;
    // Moves the scheduler to 18,000 ms after the live bar opened. That leaves 42 s of a one-minute
    // bar, which shows as "00:42".
    w.window.scheduler->advance(18'000 - (w.window.scheduler->now() - open));
    w.push("ohlc:EURUSD:1m", QJsonObject{{"ts", open}, {"o", 1.081}, {"h", 1.0815}, {"l", 1.0805}, {"c", 1.08123}, {"v", 1}, {"ver", 0}});
    // 2001 = the 2000 paged bars plus the bar in progress.
    ASSERT_TRUE(w.until([&] { return model.timeScale().barCount() == 2001; }));
    EXPECT_EQ(model.timeScale().barCount(), 2001);
    EXPECT_DOUBLE_EQ(model.series(model.mainSeries())->bars().back().close, 1.08123);
    EXPECT_EQ(view.countdown(), "00:42");
    // Exactly one price line: the last price with the countdown.
    ASSERT_EQ(model.priceLines().size(), 1u);
    // At the symbol's digits (EURUSD: 5), as every price on the chart.
    EXPECT_EQ(model.priceLines().begin()->second.options.title, "1.08123 | 00:42");

    // Scrolled far back: the button to the newest bars shows; the last page ends paging.
    model.timeScale().pan(model.timeScale().barSpacing() * 400);
    model.viewChanged();
    ASSERT_TRUE(w.until([&] { return view.showsScrollButton(); }));
    EXPECT_TRUE(view.showsScrollButton());
    // A range starting at -0.5 puts the oldest held bar at the left edge, which pulls the last
    // page. 2501 = all 2500 server bars plus the live bar.
    model.timeScale().setVisibleLogicalRange({-0.5, 300});
    model.viewChanged();
    ASSERT_TRUE(w.until([&] { return model.timeScale().barCount() == 2501; }));
    EXPECT_EQ(model.timeScale().barCount(), 2501);
    const qsizetype asked = w.snapshots.size();
    // The last page reported `has_more` false, so scrolling to the edge again asks for nothing.
    model.timeScale().setVisibleLogicalRange({-0.5, 200});
    model.viewChanged();
    w.settle(); // time for a page that must not be asked for
    EXPECT_EQ(w.snapshots.size(), asked); // no more history: nothing more is asked

    view.resize(1920, 1080);
    // Each theme is applied and the chart is scrolled to the newest bars at spacing 9 before the
    // grab, so both pictures show the same view.
    for (const char *theme : {"light", "dark"}) {
        w.ctx().store<ThemeStore>().setTheme(QString::fromLatin1(theme));
        model.timeScale().scrollToNewest();
        model.timeScale().setBarSpacing(9);
        model.viewChanged();
        ASSERT_TRUE(view.grab().save(test::artifactPath(QString("single-chart-%1.png").arg(theme))));
    }
}

// The chart is created before the symbol list exists. It also checks which bus symbol changes the
// chart answers to.
TEST(SingleChart, TheNewestSymbolChoiceWinsAndWaitsWithoutSymbols)
{
    ChartWindow w;
    // Chart id 1, symbol id 2 (USDJPY), five-minute bars.
    SingleChart view(w.ctx(), 1, 2, "5m");
    view.resize(800, 500);
    // Before the symbol list arrives there is nothing to load.
    EXPECT_TRUE(view.symbolCode().isEmpty());
    EXPECT_FALSE(view.hasData());
    // Only once symbols are loaded does the chart resolve id 2 to USDJPY and ask for its snapshot.
    w.loadSymbols();
    ASSERT_TRUE(w.until([&] { return view.symbolCode() == "USDJPY" && view.hasData(); }));
    EXPECT_EQ(view.symbolCode(), "USDJPY");
    EXPECT_TRUE(view.hasData());
    EXPECT_EQ(w.snapshots.first().queryItemValue("timeframe"), "5m");

    // A bus change of this chart's symbol sets the new one up; another chart's is ignored.
    w.ctx().bus().publish(ChartSymbolChanged{{0, SymbolRef{1, "EURUSD"}, "5m"}});
    EXPECT_EQ(view.symbolCode(), "USDJPY");
    // Aimed at chart id 1. The symbol is taken from the event, but the check below shows the chart
    // keeps its own "5m" rather than the event's "1h".
    w.ctx().bus().publish(ChartSymbolChanged{{1, SymbolRef{1, "EURUSD"}, "1h"}});
    ASSERT_TRUE(w.until([&] { return view.symbolCode() == "EURUSD"; }));
    EXPECT_EQ(view.symbolCode(), "EURUSD");
    EXPECT_EQ(view.timeframe(), "5m");
    // The candle cache now holds an entry for EURUSD on five-minute bars.
    EXPECT_GE(view.candles().candles().count(CandleMarketData::cacheKey("EURUSD", "5m")), 1);
}

// Covers the indicator list's controls, the badge, the panes, reapplying indicators after a symbol
// change, clearing, and screenshots.
TEST(SingleChart, IndicatorListTurnsIndicatorsOnAndReappliesThemAfterASymbolChange)
{
    ChartWindow w;
    w.loadSymbols();
    SingleChart view(w.ctx(), 0, 1, "1m");
    view.resize(1280, 720);
    view.show();
    ASSERT_TRUE(w.until([&] { return view.hasData(); }));
    ASSERT_TRUE(view.hasData());
    auto &model = view.chart()->model();
    auto *badge = view.indicatorsButton()->findChild<QLabel *>("IndicatorBadge");
    ASSERT_NE(badge, nullptr);
    // The badge on the indicators button is hidden while no indicator is on.
    EXPECT_FALSE(badge->isVisible());

    QTest::mouseClick(view.indicatorsButton(), Qt::LeftButton);
    IndicatorList *list = view.indicatorList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->width(), IndicatorList::kWidth);
    // The count text is Spanish, as the list shows it: "0 activos" means none on.
    EXPECT_EQ(list->countText(), "0 activos");
    EXPECT_FALSE(list->clearButton()->isVisible());

    // A click on a row, or Space on the focused one, flips its switch.
    QTest::mouseClick(list->row("sma20"), Qt::LeftButton);
    // The row must have focus for the Space key click to reach it.
    list->row("volume")->setFocus();
    QTest::keyClick(list->row("volume"), Qt::Key_Space);
    EXPECT_TRUE(view.indicators().find("sma20")->enabled);
    EXPECT_TRUE(view.indicators().find("volume")->enabled);
    EXPECT_TRUE(list->row("volume")->isChecked());
    EXPECT_EQ(list->countText(), "2 activos");
    EXPECT_TRUE(list->clearButton()->isVisible());
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->text(), "2");
    // With SMA 20 and volume on, the chart has two panes.
    EXPECT_EQ(model.paneCount(), 2);
    const auto *sma = model.series(view.indicators().seriesOf("sma20").at(0));
    ASSERT_NE(sma, nullptr);
    // A 20-bar average has no value for the first 19 bars. For example, 1000 bars give 981 points.
    EXPECT_EQ(sma->points.size(), size_t(model.timeScale().barCount()) - 19u); // every bar from the twentieth

    // After a symbol change, once the new bars are drawn, the indicators are applied again.
    const auto volumeBefore = view.indicators().seriesOf("volume");
    // The reapply waits on the window's scheduler, not on wall time. After the 30 ms settle the
    // volume series ids are unchanged; after `advance(500)` they are new.
    view.selectSymbol(2);
    w.settle(); // the new bars land; the indicators wait for the chart to draw them
    EXPECT_EQ(view.indicators().seriesOf("volume"), volumeBefore);
    w.window.scheduler->advance(500);
    EXPECT_NE(view.indicators().seriesOf("volume"), volumeBefore);
    // The new symbol opens as a first view does (fitted, older history paged in): the volume
    // covers every bar the chart holds.
    EXPECT_EQ(model.series(view.indicators().seriesOf("volume").at(0))->points.size(),
              model.series(model.mainSeries())->bars().size());

    // "Limpiar todo" turns every switch off; Escape closes the list.
    QTest::mouseClick(list->clearButton(), Qt::LeftButton);
    EXPECT_EQ(view.indicators().activeIndicatorsCount(), 0);
    EXPECT_FALSE(list->row("sma20")->isChecked());
    // Only the main price series is left once every indicator is off.
    EXPECT_EQ(model.allSeries().size(), 1u);
    EXPECT_FALSE(badge->isVisible());
    QTest::keyClick(list, Qt::Key_Escape);
    // The list closes asynchronously, so the test polls until the view no longer holds it.
    ASSERT_TRUE(w.until([&] { return view.indicatorList() == nullptr; }));
    EXPECT_EQ(view.indicatorList(), nullptr);

    // Pictures: a chart with indicators in both sections, and the list, in both themes.
    view.resize(1600, 1000);
    // Overlays and separate-pane indicators together, so the pictures show both sections of the
    // chart.
    for (const char *id : {"sma20", "ema12", "bollinger", "rsi", "macd", "volume"})
        view.indicators().setEnabled(QString::fromLatin1(id), true);
    model.timeScale().scrollToNewest();
    model.timeScale().setBarSpacing(8);
    model.viewChanged();
    // Reopens the list so it can be grabbed alongside the chart.
    view.toggleIndicatorList();
    for (const char *theme : {"light", "dark"}) {
        w.ctx().store<ThemeStore>().setTheme(QString::fromLatin1(theme));
        w.settle();
        ASSERT_TRUE(view.grab().save(test::artifactPath(QString("chart-indicators-%1.png").arg(theme))));
        ASSERT_TRUE(view.indicatorList()->grab().save(test::artifactPath(QString("indicator-list-%1.png").arg(theme))));
    }
}

// Checks each of the five layouts as `chartLayouts()` lists them: id, label, description, chart
// count and split tree.
TEST(MultiChartPanel, LayoutTreesAsTheButtonsOfferThem)
{
    using N = LayoutNode;
    // The split direction strings as the layouts use them. The "vertical" layout splits with
    // `rows`, that is "horizontal".
    const QString rows = "horizontal", columns = "vertical";
    struct Case
    {
        const char *id, *label, *description;
        int count;
        LayoutNode tree;
    };
    // Listed in the same order as `chartLayouts()`, which the loop below pairs by index.
    const Case cases[] = {
        {"single", "1", "1 gráfico", 1, N::single(0, std::nullopt)},
        {"vertical", "2V", "2 gráficos (vertical)", 2, N::split(rows, {N::single(0), N::single(1)})},
        {"horizontal", "2H", "2 gráficos (horizontal)", 2, N::split(columns, {N::single(0), N::single(1)})},
        {"three", "3", "3 gráficos", 3, N::split(rows, {N::single(0), N::split(columns, {N::single(1), N::single(2)}, 50)})},
        {"grid", "4", "4 gráficos (grid 2x2)", 4,
         N::split(rows, {N::split(columns, {N::single(0), N::single(1)}, 50), N::split(columns, {N::single(2), N::single(3)}, 50)})},
    };
    ASSERT_EQ(chartLayouts().size(), 5);
    for (int i = 0; i < 5; ++i) {
        const Case &c = cases[i];
        const ChartLayout &layout = chartLayouts()[i];
        SCOPED_TRACE(c.id);
        EXPECT_EQ(layout.id, c.id);
        EXPECT_EQ(layout.label, QString::fromUtf8(c.label));
        EXPECT_EQ(layout.description, QString::fromUtf8(c.description));
        EXPECT_EQ(layout.chartCount, c.count);
        EXPECT_TRUE(layout.tree == c.tree);
        // A layout's tree holds one position per chart.
        EXPECT_EQ(layout.tree.positions().size(), c.count);
    }
    // An unknown layout id finds nothing rather than a default.
    EXPECT_EQ(findChartLayout("five"), nullptr);
}

// Covers layout switching: which charts stay or end, where they sit, divider dragging, and where
// the layout picker sits.
TEST(MultiChartPanel, ArrangesChartsKeepsTheOnesThatStayAndDragsDividers)
{
    ChartWindow w;
    w.loadSymbols();
    MultiChartPanel panel(w.ctx());
    panel.resize(1200, 800);
    panel.show();
    ASSERT_TRUE(w.until([&] { return panel.chart(0) != nullptr; }));
    ASSERT_NE(panel.chart(0), nullptr);
    EXPECT_EQ(panel.chart(1), nullptr);
    // The chosen layout's button carries the "primary" variant; the others carry none, as checked
    // after the switch below.
    EXPECT_EQ(panel.layoutButton("single")->property("variant").toString(), "primary");
    EXPECT_EQ(panel.layoutPicker()->toolTip(), "Agrega gráficos");
    EXPECT_EQ(panel.layoutPicker()->geometry().top(), 16);
    // `QRect::right()` is inclusive, so `right() + 1` is the picker's outer edge: 1120 px, 80 px
    // short of the panel's 1200 px width.
    EXPECT_EQ(panel.layoutPicker()->geometry().right() + 1, 1200 - 80);
    SingleChart *first = panel.chart(0);
    // A timeframe chosen on the first chart, later checked to survive the switch to the grid.
    first->selectTimeframe("5m");

    // A chart's top-left corner in panel coordinates, used to compare where charts sit.
    const auto at = [&](int position) { return panel.chart(position)->mapTo(&panel, QPoint(0, 0)); };
    // The grid's four charts in place: two rows of two.
    const auto laidOut = [&] {
        for (int p = 0; p < 4; ++p)
            if (!panel.chart(p))
                return false;
        // Charts 0 and 1 share a row, and chart 2 sits under chart 0.
        return at(0).y() == at(1).y() && at(0).x() < at(1).x() && at(0).x() == at(2).x() && at(0).y() < at(2).y();
    };
    QTest::mouseClick(panel.layoutButton("grid"), Qt::LeftButton);
    ASSERT_TRUE(w.until([&] { return panel.layoutId() == "grid" && panel.chartCount() == 4 && laidOut(); }));
    ASSERT_EQ(panel.layoutId(), "grid");
    EXPECT_EQ(panel.layoutButton("grid")->property("variant").toString(), "primary");
    EXPECT_FALSE(panel.layoutButton("single")->property("variant").isValid());
    EXPECT_EQ(panel.chart(0), first); // kept, with the user's timeframe
    EXPECT_EQ(first->timeframe(), "5m");
    for (int p = 1; p < 4; ++p) {
        // New charts take the next symbol ids (2, 3, 4) on one-minute bars, each with the chart id
        // its slot gives.
        EXPECT_EQ(panel.chart(p)->symbolId(), p + 1);
        EXPECT_EQ(panel.chart(p)->timeframe(), "1m");
        EXPECT_EQ(panel.chart(p)->chartId(), panel.chartIdOf(p));
    }
    EXPECT_EQ(at(0).y(), at(1).y());
    EXPECT_LT(at(0).x(), at(1).x());
    EXPECT_EQ(at(0).x(), at(2).x());
    EXPECT_LT(at(0).y(), at(2).y());
    // Within 6 px, which leaves room for the splitter handles.
    EXPECT_NEAR(panel.chart(0)->width(), panel.chart(1)->width(), 6);
    EXPECT_NEAR(panel.chart(0)->height(), panel.chart(2)->height(), 6);

    // "2V" stacks, "2H" sets side by side; what goes away ends, its slot stays.
    const QPointer<SingleChart> fourth = panel.chart(3);
    panel.setLayout("vertical");
    ASSERT_TRUE(w.until([&] { return fourth.isNull() && panel.chart(1) && at(0).x() == at(1).x() && at(0).y() < at(1).y(); }));
    EXPECT_TRUE(fourth.isNull());
    // Slots outlive their charts: four remain when only two charts show.
    EXPECT_EQ(panel.slots().size(), 4);
    EXPECT_EQ(at(0).x(), at(1).x());
    EXPECT_LT(at(0).y(), at(1).y());
    panel.setLayout("horizontal");
    ASSERT_TRUE(w.until([&] { return panel.chart(1) && at(0).y() == at(1).y() && at(0).x() < at(1).x(); }));
    EXPECT_EQ(at(0).y(), at(1).y());
    EXPECT_LT(at(0).x(), at(1).x());
    EXPECT_EQ(panel.chart(0), first);

    // The divider between them drags.
    QSplitter *splitter = panel.arrangement()->rootSplitter();
    ASSERT_NE(splitter, nullptr);
    const int before = first->width();
    // `QSplitter` handle 0 is never shown, so handle 1 is the divider between the first two
    // charts. The drag moves it 120 px, from x 2 to x 122.
    QWidget *handle = splitter->handle(1);
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, 100));
    QTest::mouseMove(handle, QPoint(122, 100));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(122, 100));
    // Within 4 px of a 120 px gain, allowing for the splitter rounding sizes.
    ASSERT_TRUE(w.until([&] { return std::abs(first->width() - (before + 120)) <= 4; }));
    EXPECT_NEAR(first->width(), before + 120, 4);

    panel.setLayout("grid");
    // An open ticket narrows the charts, the tightest case for the picker's overlap check.
    panel.setTicketOpen(true);
    w.settle();
    // The layout picker covers no chart's toolbar (it once hid the second chart's "1-Click").
    const auto *picker = panel.findChild<QFrame *>("LayoutPicker");
    ASSERT_NE(picker, nullptr);
    for (int i = 0; i < panel.chartCount(); ++i) {
        SingleChart *c = panel.chart(i);
        // The toolbar's rectangle mapped into panel coordinates, where the picker's geometry is
        // given.
        const QRect bar(c->mapTo(&panel, c->toolbarGeometry().topLeft()), c->toolbarGeometry().size());
        EXPECT_FALSE(bar.intersects(picker->geometry())) << i;
    }
    for (const char *theme : {"light", "dark"}) {
        w.ctx().store<ThemeStore>().setTheme(QString::fromLatin1(theme));
        w.settle();
        ASSERT_TRUE(panel.grab().save(test::artifactPath(QString("multi-chart-grid-%1.png").arg(theme))));
    }
}

// Saves a panel's state and restores it into a new panel, then feeds in damaged state and checks
// the fallbacks.
TEST(MultiChartPanel, ChartsComeBackWithTheirSymbolsTimeframesIndicatorsAndDividers)
{
    ChartWindow w;
    w.loadSymbols();
    QJsonObject saved;
    {
        // An empty state yields the default panel.
        auto panel = std::unique_ptr<MultiChartPanel>(MultiChartPanel::fromState(w.ctx(), {}));
        int reports = 0;
        // Counts every state report to check that each kind of change is reported.
        QObject::connect(panel.get(), &MultiChartPanel::stateChanged, [&] { ++reports; });
        panel->resize(1200, 800);
        panel->show();
        ASSERT_TRUE(w.until([&] { return panel->chart(0) != nullptr; }));
        panel->setLayout("horizontal");
        ASSERT_TRUE(w.until([&] { return panel->chart(1) != nullptr; }));
        panel->chart(1)->selectSymbol(3);
        panel->chart(1)->selectTimeframe("15m");
        panel->chart(0)->indicators().setEnabled("rsi", true);
        panel->chart(0)->indicators().setEnabled("sma20", true);
        w.settle();
        QSplitter *splitter = panel->arrangement()->rootSplitter();
        ASSERT_NE(splitter, nullptr);
        QTest::mousePress(splitter->handle(1), Qt::LeftButton, {}, QPoint(2, 100));
        QTest::mouseMove(splitter->handle(1), QPoint(242, 100));
        QTest::mouseRelease(splitter->handle(1), Qt::LeftButton, {}, QPoint(242, 100));
        // The divider's report waits `kDividerReportDelayMs` on the scheduler, so advancing by it
        // delivers the report.
        w.window.scheduler->advance(MultiChartPanel::kDividerReportDelayMs);
        ASSERT_TRUE(w.until([&] { return reports >= 4; }));
        EXPECT_GE(reports, 4); // the layout, the symbol, the timeframe, the indicators, the divider
        saved = panel->state();
        // The dividers are splitters to a screen reader.
        QAccessibleInterface *divider = QAccessible::queryAccessibleInterface(splitter->handle(1));
        ASSERT_NE(divider, nullptr);
        EXPECT_EQ(divider->role(), QAccessible::Splitter);
        EXPECT_EQ(divider->text(QAccessible::Name), "Chart divider");
    }
    auto panel = std::unique_ptr<MultiChartPanel>(MultiChartPanel::fromState(w.ctx(), saved));
    panel->resize(1200, 800);
    panel->show();
    ASSERT_TRUE(w.until([&] { return panel->layoutId() == "horizontal" && panel->chart(1) != nullptr; }));
    EXPECT_EQ(panel->layoutId(), "horizontal");
    ASSERT_NE(panel->chart(1), nullptr);
    EXPECT_EQ(panel->chart(1)->symbolId(), 3);
    EXPECT_EQ(panel->chart(1)->timeframe(), "15m");
    // The restored chart's indicators save the same array that was stored for chart 0.
    EXPECT_EQ(panel->chart(0)->indicators().savedState(), saved["charts"].toArray()[0].toObject()["indicators"].toArray());
    EXPECT_TRUE(panel->chart(0)->indicators().isApplied("rsi"));
    EXPECT_TRUE(panel->chart(0)->indicators().isApplied("sma20"));
    EXPECT_FALSE(panel->chart(1)->indicators().isApplied("rsi"));
    // The 240 px drag moved one divider, so one chart gained what the other lost: 480 px between
    // their widths, within 12 px.
    EXPECT_NEAR(panel->chart(0)->width(), panel->chart(1)->width() + 480, 12); // 240 px taken from one, given to the other

    // A damaged state costs only what is damaged: unknown layouts, timeframes, indicators and
    // settings, and dividers that would hide a chart, take the defaults.
    const QJsonObject damaged = QJsonDocument::fromJson(R"json({"layout": "hexagon", "charts": [
        {"symbolId": "x", "timeframe": "7y", "indicators": [{"id": "nope"}, {"id": "sma20", "options": {"period": -4, "color": "url(evil)"}}]},
        17], "dividers": [[0.001, 0.999]]})json").object();
    panel.reset(MultiChartPanel::fromState(w.ctx(), damaged));
    panel->resize(1200, 800);
    panel->show();
    ASSERT_TRUE(w.until([&] { return panel->layoutId() == "single" && panel->chart(0) != nullptr; }));
    EXPECT_EQ(panel->layoutId(), "single");
    // Symbol id 1 and "1m" are the defaults that the bad symbol id and timeframe fall back to.
    EXPECT_EQ(panel->chart(0)->symbolId(), 1);
    EXPECT_EQ(panel->chart(0)->timeframe(), "1m");
    EXPECT_TRUE(panel->chart(0)->indicators().isApplied("sma20"));
    const QVariantMap options = panel->chart(0)->indicators().find("sma20")->options;
    // The bad options fall back to SMA 20's defaults: period 20 and color #2196F3. The indicator
    // itself stays on.
    EXPECT_EQ(options.value("period").toInt(), 20);
    EXPECT_EQ(options.value("color").toString(), "#2196F3");
}

// Covers how a position's show-on-chart request reaches each panel's first chart, the timing of
// its lines, the order ticket toggle, and a panel being deleted.
TEST(MultiChartPanel, BringsAPositionOntoTheFirstChartOfEveryOpenPanel)
{
    ChartWindow w;
    w.loadSymbols();
    // Both panels exist at once; only `a` is shown, yet `b` is expected to answer as well.
    auto *a = new MultiChartPanel(w.ctx());
    auto *b = new MultiChartPanel(w.ctx());
    a->resize(1200, 700);
    a->show();
    b->resize(1200, 700);
    ASSERT_TRUE(w.until([&] { return a->chart(0) != nullptr && b->chart(0) != nullptr; }));
    QStringList events;
    QObject listener;
    // Subscribes to event type `E` and records its name and chart id, such as "chart:selected
    // #12".
    const auto record = [&](auto event) {
        using E = decltype(event);
        w.ctx().bus().subscribe<E>(&listener, [&events](const E &e) {
            events << QStringLiteral("%1 #%2").arg(QLatin1String(E::kName)).arg(e.chartId);
        });
    };
    record(ChartSelected{});
    record(ChartSymbolChanged{});
    record(ChartShowPositionLines{});
    const auto show = [&](int symbolId, const char *code) {
        // Position 31, a buy at 1.0805 with its stop at 1.079, last priced at 1.081, on the given
        // symbol.
        Position position = buyPosition("31", SymbolRef{symbolId, code}, 1.0805, 1.079);
        position.currentPrice = 1.081;
        w.ctx().bus().publish(PositionShowOnChart{position, kAccount});
    };
    // The chart ids of each panel's first chart, as the recorded events show them.
    const QString a0 = QString::number(a->chartIdOf(0)), b0 = QString::number(b->chartIdOf(0));

    // Chart 0 already shows the symbol: selected at once, the lines 100 ms later.
    show(1, "EURUSD");
    EXPECT_EQ(events.join(','), "chart:selected #" + a0 + ",chart:selected #" + b0);
    events.clear();
    // The lines wait on the scheduler: nothing at 99 ms, both panels' lines at 100 ms.
    w.window.scheduler->advance(99);
    EXPECT_TRUE(events.isEmpty());
    w.window.scheduler->advance(1);
    EXPECT_EQ(events.join(','), "chart:show-position-lines #" + a0 + ",chart:show-position-lines #" + b0);
    EXPECT_EQ(a->chart(0)->tradingLines().currentPositionId(), std::optional<QString>("31"));
    EXPECT_FALSE(a->chart(0)->tradingLines().tradingLines().isEmpty());

    // Another symbol: chart 0 switches first, the lines follow 800 ms later.
    events.clear();
    show(2, "USDJPY");
    // (The chart itself then announces its new symbol too.)
    ASSERT_GE(events.size(), 4);
    EXPECT_EQ(events.mid(0, 2).join(','), "chart:selected #" + a0 + ",chart:symbol-changed #" + a0);
    EXPECT_TRUE(events.contains("chart:selected #" + b0));
    EXPECT_TRUE(events.contains("chart:symbol-changed #" + b0));
    EXPECT_FALSE(events.join(',').contains("show-position-lines"));
    EXPECT_EQ(a->chart(0)->symbolId(), 2);
    // The panel's slot records the new symbol id too, so its saved state follows the switch.
    EXPECT_EQ(a->slots().first().symbolId, 2);
    events.clear();
    // With a symbol change the lines wait 800 ms instead of 100 ms.
    w.window.scheduler->advance(799);
    EXPECT_FALSE(events.join(',').contains("show-position-lines"));
    w.window.scheduler->advance(1);
    EXPECT_TRUE(events.contains("chart:show-position-lines #" + a0));

    // "Nueva orden" on any chart toggles the ticket of every open panel: 30 % of the width.
    const TradeOpenForm newOrder{a->chartIdOf(0), SymbolRef{2, "USDJPY"}};
    w.ctx().bus().publish(newOrder);
    ASSERT_TRUE(w.until([&] { return a->isTicketOpen() && b->isTicketOpen(); }));
    EXPECT_TRUE(a->isTicketOpen());
    EXPECT_TRUE(b->isTicketOpen());
    ASSERT_NE(a->ticket(), nullptr);
    // 360 px is 30 % of the 1200 px panel.
    EXPECT_EQ(a->ticket()->width(), 360);
    EXPECT_EQ(a->ticket()->symbolId(), 2);
    // The same event again closes the ticket: it toggles.
    w.ctx().bus().publish(newOrder);
    EXPECT_FALSE(a->isTicketOpen());
    EXPECT_TRUE(a->ticket()->isHidden());

    // A closed panel no longer answers.
    const int closed = b->chartIdOf(0);
    // Deleting the panel is what stops it answering; the next request reaches only `a`.
    delete b;
    events.clear();
    show(1, "EURUSD");
    // 800 ms covers the longest wait, so any lines from the closed panel would have been recorded
    // by now.
    w.window.scheduler->advance(800);
    EXPECT_FALSE(events.join(',').contains(QStringLiteral("#%1").arg(closed)));
    EXPECT_TRUE(events.contains("chart:show-position-lines #" + a0));
    delete a;
}

// Checks the default levels from the numbers in the calls below, exact decimal text, and position
// id matching.
TEST(TradingLines, DefaultLevelsAndDecimalText)
{
    const auto near = [](std::pair<double, double> got, double sl, double tp) {
        return std::abs(got.first - sl) < 1e-12 && std::abs(got.second - tp) < 1e-12;
    };
    // For a buy at 1.1, the stop is 0.1 % below (1.0989) and the target 0.2 % above (1.1022). A
    // sell mirrors them, and 2.0 gives 1.998 and 2.004.
    EXPECT_TRUE(near(TradingLines::defaultLevels(Side::Buy, 1.1), 1.0989, 1.1022));
    EXPECT_TRUE(near(TradingLines::defaultLevels(Side::Sell, 1.1), 1.1011, 1.0978));
    EXPECT_TRUE(near(TradingLines::defaultLevels(Side::Buy, 2.0), 1.998, 2.004));
    EXPECT_EQ(TradingLines::decimalText(1.0989), "1.0989");
    // The shortest text that reads back to the same double, so 0.1 + 0.2 keeps all its digits.
    EXPECT_EQ(TradingLines::decimalText(0.1 + 0.2), "0.30000000000000004"); // exact, not rounded to digits
    EXPECT_EQ(TradingLines::decimalText(151.2), "151.2");
    // Ids are compared as numbers, so "361" and "361.0" name one position.
    EXPECT_TRUE(TradingLines::samePosition("361", "361.0"));
    EXPECT_FALSE(TradingLines::samePosition("361", "362"));
}

// Covers a buy's lines: placeholders, dragging to the server, refusal, clamping at the pane's
// edge, Escape, and level and close events.
TEST(TradingLines, PositionLinesDragToTheServerAndFollowEvents)
{
    ChartWindow w;
    w.loadSymbols();
    SingleChart view(w.ctx(), 0, 1, "1m");
    view.resize(1280, 720);
    view.show();
    ASSERT_TRUE(w.until([&] { return view.hasData(); }));
    ASSERT_TRUE(view.hasData());
    QStringList events;
    QObject listener;
    w.ctx().bus().subscribe<PositionSlTpUpdated>(&listener, [&](const PositionSlTpUpdated &e) {
        events << "updated " + e.positionId + " sl " + levelText(e.stopLoss) + ", tp " + levelText(e.takeProfit);
    });
    w.ctx().bus().subscribe<PositionLinesCleared>(&listener, [&](const PositionLinesCleared &e) { events << "cleared " + e.positionId; });

    // A buy without levels: entry line, faint dashed placeholders at the default levels.
    const double entry = view.chart()->model().priceScale(0).minimum() + 0.0005;
    w.ctx().bus().publish(ChartShowPositionLines{0, buyPosition("361", SymbolRef{1, "EURUSD"}, entry, std::nullopt), kAccount});
    const auto &lines = view.tradingLines().tradingLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].line->options().title, QString("Entry BUY %1").arg(entry, 0, 'f', 5));
    EXPECT_FALSE(lines[0].line->options().draggable);
    EXPECT_EQ(lines[1].line->options().title, "🛑 Set SL (drag to set)");
    EXPECT_EQ(lines[1].line->options().color, QColor("#EF444466"));
    EXPECT_EQ(lines[1].line->options().lineStyle, qb::chart::LineStyle::Dashed);
    // The placeholder sits at the default buy stop, 0.1 % under the entry.
    EXPECT_NEAR(lines[1].price, entry * 0.999, 1e-12);
    EXPECT_EQ(lines[2].line->options().title, "✅ Set TP (drag to set)");

    // Dragging the stop-loss placeholder sends only `stop_loss`, then it is a real level.
    DraggablePriceLine *stop = lines[1].line;
    auto &model = view.chart()->model();
    // The stop line's pixel row on the main series, where the press must land to catch it.
    const double y = model.priceToY(model.mainSeries(), {stop->price()})->value;
    QTest::mousePress(view.chart(), Qt::LeftButton, {}, QPoint(300, int(std::round(y))));
    ASSERT_TRUE(stop->isDragging());
    // The move is built by hand with the left button held and sent straight to the chart.
    QMouseEvent move(QEvent::MouseMove, QPointF(300, y + 30), view.chart()->mapToGlobal(QPointF(300, y + 30)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.chart(), &move);
    QTest::mouseRelease(view.chart(), Qt::LeftButton, {}, QPoint(300, int(y + 30)));
    ASSERT_TRUE(w.until([&] { return w.sltpBodies.size() == 1; }));
    ASSERT_EQ(w.sltpBodies.size(), 1);
    // The path names account 7 from the login and position 361.
    EXPECT_EQ(w.sltpPaths[0], "/app/te/accounts/7/positions/361/sltp");
    // Only the changed level is sent; the take profit is left out.
    EXPECT_EQ(w.sltpBodies[0].keys(), QStringList{"stop_loss"});
    EXPECT_EQ(w.sltpBodies[0].value("stop_loss").toString(), TradingLines::decimalText(stop->price()));
    EXPECT_EQ(stop->options().title, QString("SL %1").arg(stop->price(), 0, 'f', 5));
    EXPECT_EQ(stop->options().color, QColor("#EF4444"));
    EXPECT_EQ(stop->options().lineStyle, qb::chart::LineStyle::Solid);
    // One update event: the stop is set at the sent text and the target is unchanged.
    EXPECT_EQ(events, QStringList{"updated 361 sl set " + TradingLines::decimalText(stop->price()) + ", tp unchanged"});

    // A refused drop puts the line back where it was, with its label; the reason is shown.
    w.sltpFails = true;
    DraggablePriceLine *take = view.tradingLines().tradingLines()[2].line;
    const double takeBefore = take->price();
    const double ty = model.priceToY(model.mainSeries(), {take->price()})->value;
    QTest::mousePress(view.chart(), Qt::LeftButton, {}, QPoint(300, int(std::round(ty))));
    QMouseEvent up(QEvent::MouseMove, QPointF(300, ty - 20), view.chart()->mapToGlobal(QPointF(300, ty - 20)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.chart(), &up);
    QTest::mouseRelease(view.chart(), Qt::LeftButton, {}, QPoint(300, int(ty - 20)));
    ASSERT_TRUE(w.until([&] { return w.sltpBodies.size() == 2; }));
    ASSERT_EQ(w.sltpBodies.size(), 2);
    EXPECT_EQ(w.sltpBodies[1].keys(), QStringList{"take_profit"});
    EXPECT_EQ(take->options().title, "✅ Set TP (drag to set)");
    EXPECT_DOUBLE_EQ(take->price(), takeBefore);
    // A refused change publishes no update, so the list still holds only the first one.
    EXPECT_EQ(events.size(), 1);

    // A drag that leaves the chart stops at the pane's edge: the level sent is one the user saw,
    // written as the label writes it, at the symbol's digits.
    w.sltpFails = false;
    // Drags `line` to pixel row `toY`. With `escape`, it presses Escape before releasing and then
    // only settles, since no request should follow.
    const auto drag = [&](DraggablePriceLine *line, double toY, bool escape) {
        const double fromY = model.priceToY(model.mainSeries(), {line->price()})->value;
        QTest::mousePress(view.chart(), Qt::LeftButton, {}, QPoint(300, int(std::round(fromY))));
        QMouseEvent moved(QEvent::MouseMove, QPointF(300, toY), view.chart()->mapToGlobal(QPointF(300, toY)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.chart(), &moved);
        if (escape)
            QTest::keyClick(view.chart(), Qt::Key_Escape);
        QTest::mouseRelease(view.chart(), Qt::LeftButton, {}, QPoint(300, int(toY)));
        if (escape)
            w.settle(); // time for a request that must not be sent
        else
            ASSERT_TRUE(w.until([&] { return w.sltpBodies.size() == 3; }));
    };
    // Row 5000 lies far below the 720 px chart, so the drop is clamped to the bottom of the pane.
    drag(stop, 5000, false);
    ASSERT_EQ(w.sltpBodies.size(), 3);
    const QString sent = w.sltpBodies[2].value("stop_loss").toString();
    const double lowest = model.yToPrice(model.mainSeries(), {view.chart()->paneRect(0).height()})->value;
    // 0.51e-5 is just over half a step at five digits, the most that rounding the bottom price to
    // the symbol's digits can move it.
    EXPECT_NEAR(sent.toDouble(), lowest, 0.51e-5) << sent.toStdString();
    EXPECT_LE(sent.section('.', 1).size(), 5) << sent.toStdString();
    EXPECT_EQ(stop->options().title, "SL " + QString::number(sent.toDouble(), 'f', 5));

    // Escape during a drag puts the line back and sends nothing.
    const double stopBefore = stop->price();
    drag(stop, model.priceToY(model.mainSeries(), {stopBefore})->value + 40, true);
    EXPECT_EQ(w.sltpBodies.size(), 3);
    EXPECT_DOUBLE_EQ(stop->price(), stopBefore);
    EXPECT_FALSE(stop->isDragging());

    // Events: another position's update changes nothing; this one's moves the line; closing clears.
    w.ctx().bus().publish(PositionSlTpUpdated{"999", LevelChange::set(entry * 0.5), LevelChange::unchanged()});
    EXPECT_NE(view.tradingLines().tradingLines()[1].price, entry * 0.5);
    w.ctx().bus().publish(PositionSlTpUpdated{"361", LevelChange::unchanged(), LevelChange::set(entry * 1.01)});
    // Setting the take profit turns the placeholder into a solid "TP" line, at five digits.
    EXPECT_EQ(view.tradingLines().tradingLines()[2].line->options().title, QString("TP %1").arg(entry * 1.01, 0, 'f', 5));
    // Closing the position removes every line and publishes a cleared event for it.
    w.ctx().bus().publish(PositionClosed{"361"});
    EXPECT_TRUE(view.tradingLines().tradingLines().isEmpty());
    EXPECT_EQ(events.last(), "cleared 361");
}

// Covers lines for a position on another symbol, and a symbol switch that happens while a level is
// being dragged.
TEST(TradingLines, LinesShowOnlyOnAChartOfThePositionsSymbol)
{
    ChartWindow w;
    w.loadSymbols();
    SingleChart view(w.ctx(), 0, 1, "1m");
    view.resize(1280, 720);
    view.show();
    ASSERT_TRUE(w.until([&] { return view.hasData(); }));
    ASSERT_TRUE(view.hasData());
    const double entry = view.chart()->model().priceScale(0).minimum() + 0.0005;
    const auto lines = [&] { return view.tradingLines().tradingLines(); };

    // Another symbol's position is never drawn here.
    w.ctx().bus().publish(ChartShowPositionLines{0, buyPosition("362", SymbolRef{2, "USDJPY"}, entry, entry - 0.0004), kAccount});
    w.settle(); // time for lines that must not be drawn
    EXPECT_TRUE(lines().isEmpty());

    // The chart switches symbol while a level is held: the lines go with the old symbol and the
    // drop sends nothing.
    w.ctx().bus().publish(ChartShowPositionLines{0, buyPosition("361", SymbolRef{1, "EURUSD"}, entry, entry - 0.0004), kAccount});
    ASSERT_EQ(lines().size(), 3);
    DraggablePriceLine *stop = lines()[1].line;
    auto &model = view.chart()->model();
    const double y = model.priceToY(model.mainSeries(), {stop->price()})->value;
    QTest::mousePress(view.chart(), Qt::LeftButton, {}, QPoint(300, int(std::round(y))));
    ASSERT_TRUE(stop->isDragging());
    QMouseEvent move(QEvent::MouseMove, QPointF(300, y + 30), view.chart()->mapToGlobal(QPointF(300, y + 30)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.chart(), &move);
    // The symbol changes mid-drag. The lines and the current position go at once, and the release
    // that follows has no line to drop.
    view.selectSymbol(2);
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(view.tradingLines().currentPositionId(), std::nullopt);
    QTest::mouseRelease(view.chart(), Qt::LeftButton, {}, QPoint(300, int(y + 30)));
    w.settle(); // time for a request that must not be sent
    EXPECT_TRUE(w.sltpBodies.isEmpty());
    EXPECT_TRUE(lines().isEmpty()); // nor do they come back with the new symbol's bars
}

// Covers levels changed from the positions panel or by the server, and a switch to another
// account.
TEST(TradingLines, FollowLevelsSetAnywhereAndEndWithTheAccount)
{
    ChartWindow w;
    w.loadSymbols();
    SingleChart view(w.ctx(), 0, 1, "1m");
    view.resize(1280, 720);
    view.show();
    ASSERT_TRUE(w.until([&] { return view.hasData(); }));
    ASSERT_TRUE(view.hasData());
    const double entry = view.chart()->model().priceScale(0).minimum() + 0.0005;
    const double stop = entry - 0.0004;
    // The server's record of position 361: a buy (side 1) with a stop and no target.
    // `PositionsPanel` loads it from the account's positions path.
    w.positions = QJsonArray{QJsonObject{{"position_id", 361}, {"symbol", "EURUSD"}, {"symbol_id", 1}, {"side", 1},
                                         {"qty", 0.1}, {"entry_avg", entry}, {"sl", stop}, {"status", "open"}}};
    PositionsPanel panel(w.ctx());
    ASSERT_TRUE(w.until([&] { return panel.model()->rowOf("361") >= 0; }));
    const int row = panel.model()->rowOf("361");
    ASSERT_GE(row, 0);
    // The panel's own copy of the position is what the chart is asked to show.
    w.ctx().bus().publish(ChartShowPositionLines{0, panel.model()->valued(row).position, kAccount});
    const auto &lines = view.tradingLines().tradingLines();
    ASSERT_EQ(lines.size(), 3);
    const auto stopTitle = [&] { return view.tradingLines().tradingLines()[1].line->options().title; };
    EXPECT_EQ(stopTitle(), QString("SL %1").arg(stop, 0, 'f', 5));

    // "Editar SL/TP" in the positions panel: the chart's line moves with it.
    panel.editSlTp("361");
    ASSERT_TRUE(panel.slTpDialog());
    const double edited = stop - 0.0002;
    panel.slTpDialog()->stopLossField()->setText(QString::number(edited, 'f', 5));
    panel.slTpDialog()->updateButton()->click();
    ASSERT_TRUE(w.until([&] { return w.sltpBodies.size() == 1 && stopTitle() == QString("SL %1").arg(edited, 0, 'f', 5); }));
    ASSERT_EQ(w.sltpBodies.size(), 1);
    EXPECT_EQ(stopTitle(), QString("SL %1").arg(edited, 0, 'f', 5));
    EXPECT_NEAR(view.tradingLines().tradingLines()[1].price, edited, 1e-9);

    // The server's record without a stop loss: the line turns back into a placeholder, never a
    // solid "SL" on an unprotected position.
    w.push("position:7", {{"type", "position.updated"},
                          {"position", QJsonObject{{"position_id", 361}, {"symbol", "EURUSD"}, {"side", 1}, {"qty", 0.1},
                                                   {"entry_avg", entry}, {"sl", QJsonValue()}, {"status", "open"}}}});
    EXPECT_EQ(stopTitle(), "🛑 Set SL (drag to set)");
    EXPECT_EQ(view.tradingLines().tradingLines()[1].line->options().lineStyle, qb::chart::LineStyle::Dashed);
    EXPECT_EQ(panel.model()->valued(panel.model()->rowOf("361")).position.stopLoss, std::nullopt);

    // A switch to another account while a line is being dragged: the lines go at once and the
    // drop sends nothing to either account.
    DraggablePriceLine *line = view.tradingLines().tradingLines()[1].line;
    auto &model = view.chart()->model();
    const double y = model.priceToY(model.mainSeries(), {line->price()})->value;
    QTest::mousePress(view.chart(), Qt::LeftButton, {}, QPoint(300, int(std::round(y))));
    ASSERT_TRUE(line->isDragging());
    QMouseEvent move(QEvent::MouseMove, QPointF(300, y + 30), view.chart()->mapToGlobal(QPointF(300, y + 30)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.chart(), &move);
    // Logs in user 8 as login 5002 while the stop is still held: the lines go at once.
    w.ctx().store<AuthStore>().patch({{"loggedUser", QJsonObject{{"id", 8}, {"login", "5002"}}}, {"token", "tok-2"}});
    EXPECT_TRUE(view.tradingLines().tradingLines().isEmpty());
    QTest::mouseRelease(view.chart(), Qt::LeftButton, {}, QPoint(300, int(y + 30)));
    w.settle(); // time for a request that must not be sent
    // Still one request, the dialog's: the drop after the switch sent nothing.
    EXPECT_EQ(w.sltpBodies.size(), 1);
    // The previous account's position is not drawn again under the new one.
    w.ctx().bus().publish(ChartShowPositionLines{0, panel.model()->rowCount() ? panel.model()->valued(0).position : Position{}, kAccount});
    EXPECT_TRUE(view.tradingLines().tradingLines().isEmpty());
}

// Covers drawing a symbol's positions, levels and pending orders, dragging an order to a new
// price, pictures, other symbols and another account.
TEST(ChartOrderLines, TheSymbolsPositionsAndOrdersAreDrawnAndOrdersDragToANewPrice)
{
    ChartWindow w;
    w.loadSymbols();
    SingleChart view(w.ctx(), 0, 1, "1m");
    view.resize(1280, 720);
    view.show();
    ASSERT_TRUE(w.until([&] { return view.hasData(); }));
    ASSERT_TRUE(view.hasData());
    auto &model = view.chart()->model();
    // Prices near the scale's minimum keep every line of the book in view.
    const double low = model.priceScale(0).minimum();
    // Two EURUSD positions (one with both levels), one USDJPY; a pending EURUSD buy limit.
    w.positions = QJsonArray{
        QJsonObject{{"position_id", 361}, {"symbol", "EURUSD"}, {"symbol_id", 1}, {"side", 1}, {"qty", 0.1},
                    {"entry_avg", low + 0.0006}, {"sl", low + 0.0002}, {"tp", low + 0.0009}, {"status", "open"}},
        QJsonObject{{"position_id", 362}, {"symbol", "EURUSD"}, {"symbol_id", 1}, {"side", 2}, {"qty", 2},
                    {"entry_avg", low + 0.0004}, {"status", "open"}},
        QJsonObject{{"position_id", 363}, {"symbol", "USDJPY"}, {"symbol_id", 2}, {"side", 1}, {"qty", 1},
                    {"entry_avg", 150.1}, {"status", "open"}}};
    // A pending EURUSD buy limit, id 77, for 0.5 lots.
    w.pendingOrders = QJsonArray{QJsonObject{{"order_id", 77}, {"account_id", 5001}, {"symbol", "EURUSD"}, {"side", "buy"},
                                             {"type", "limit"}, {"status", "pending"}, {"qty", 0.5}, {"limit_price", low + 0.0003}}};
    PositionsPanel positions(w.ctx());
    test::await(w.ctx().store<OrderStore>().loadPendingOrders());
    w.settle();
    // The lines' titles sorted, so the comparison ignores drawing order.
    const auto titles = [&] {
        QStringList out;
        for (const auto &l : view.orderLines().lines())
            out << l.title;
        out.sort();
        return out;
    };
    const auto fmt = [](double p) { return QString::number(p, 'f', 5); };
    // Five lines for EURUSD: two entries, the first position's stop and target, and the order. The
    // sell has no levels, so it adds no level lines, and the USDJPY position is not drawn.
    EXPECT_EQ(titles(), (QStringList{"BUY 0.10 @ " + fmt(low + 0.0006), "BUY LIMIT 0.50 @ " + fmt(low + 0.0003),
                                     "SELL 2.00 @ " + fmt(low + 0.0004), "SL " + fmt(low + 0.0002), "TP " + fmt(low + 0.0009)}))
        << titles().join(" | ").toStdString();
    // Finds the pending order's line by its key, or returns null while it is being redrawn.
    const auto orderLine = [&]() -> DraggablePriceLine * {
        for (const auto &l : view.orderLines().lines())
            if (l.key == "order:77")
                return l.line;
        return nullptr;
    };
    ASSERT_NE(orderLine(), nullptr);
    EXPECT_TRUE(orderLine()->options().draggable);

    // The order dragged: its limit price is modified, at the symbol's digits, and the line
    // stays where it was dropped with its new price in the label.
    const auto drag = [&](DraggablePriceLine *line, double dy) {
        const double y = model.priceToY(model.mainSeries(), {line->price()})->value;
        QTest::mousePress(view.chart(), Qt::LeftButton, {}, QPoint(300, int(std::round(y))));
        QMouseEvent move(QEvent::MouseMove, QPointF(300, y + dy), view.chart()->mapToGlobal(QPointF(300, y + dy)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.chart(), &move);
        QTest::mouseRelease(view.chart(), Qt::LeftButton, {}, QPoint(300, int(y + dy)));
    };
    // 25 px up raises the limit price.
    drag(orderLine(), -25);
    ASSERT_TRUE(w.until([&] {
        return w.modifyBodies.size() == 1 && orderLine()
            && orderLine()->options().title == "BUY LIMIT 0.50 @ " + w.modifyBodies[0].value("limit_price").toString();
    }));
    ASSERT_EQ(w.modifyBodies.size(), 1);
    // Only the limit price is sent, as text with exactly five decimals, and the new label uses
    // that same text.
    EXPECT_EQ(w.modifyBodies[0].keys(), QStringList{"limit_price"});
    const QString sent = w.modifyBodies[0].value("limit_price").toString();
    EXPECT_EQ(sent.section('.', 1).size(), 5) << sent.toStdString();
    ASSERT_NE(orderLine(), nullptr);
    EXPECT_NEAR(orderLine()->price(), sent.toDouble(), 1e-9);
    EXPECT_EQ(orderLine()->options().title, "BUY LIMIT 0.50 @ " + sent);

    // Refused: back at the order's price, label and all.
    w.modifyFails = true;
    drag(orderLine(), 30);
    ASSERT_TRUE(w.until([&] { return w.modifyBodies.size() == 2 && orderLine() && std::abs(orderLine()->price() - sent.toDouble()) < 1e-9; }));
    ASSERT_EQ(w.modifyBodies.size(), 2);
    EXPECT_NEAR(orderLine()->price(), sent.toDouble(), 1e-9);
    EXPECT_EQ(orderLine()->options().title, "BUY LIMIT 0.50 @ " + sent);

    // Pictures: the book, three indicators and a day change in view, both themes, at twice the pixels.
    for (const char *id : {"sma20", "rsi", "macd"})
        view.indicators().setEnabled(id, true);
    // Pulls in one more page of history so the visible window reaches back past midnight.
    test::await(view.candles().loadMoreHistory("EURUSD", "1m", CandleMarketData::kPageSize));
    w.settle();
    // Half a day either side of the newest midnight held.
    constexpr qint64 kDay = 86'400'000, kHour = 3'600'000; // the chart's times are the bars' epoch ms
    // The newest bar's time floored to a whole UTC day in epoch ms, the midnight the view is
    // centered on.
    const qint64 midnight = (model.timeAt(model.timeScale().barCount() - 1) / kDay) * kDay;
    model.timeScale().setBarSpacing(1.6);
    model.setVisibleTimeRange(midnight - 6 * kHour, midnight + 6 * kHour);
    bool dayChange = false;
    for (const auto &label : view.chart()->timeAxisLabels())
        dayChange = dayChange || label.isDate;
    EXPECT_TRUE(dayChange);
    for (const char *theme : {"light", "dark"}) {
        w.ctx().store<ThemeStore>().setTheme(QString::fromLatin1(theme));
        w.settle();
        // An image twice the widget's size with a device pixel ratio of 2, so `render` draws at
        // the widget's logical size with doubled detail.
        QImage picture(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(2);
        view.render(&picture);
        ASSERT_TRUE(picture.save(test::artifactPath(QString("chart-book-indicators-%1-dpr2.png").arg(theme))));
    }

    // Another symbol shows its own book; the menu's switch hides it all.
    view.selectSymbol(2);
    // USDJPY's book is the single buy position 363: 1 lot at 150.1, at five digits.
    ASSERT_TRUE(w.until([&] { return titles() == QStringList{"BUY 1.00 @ 150.10000"}; }));
    EXPECT_EQ(titles(), QStringList{"BUY 1.00 @ 150.10000"}) << titles().join(" | ").toStdString();
    // Hiding empties the lines; showing them again redraws the one position.
    view.orderLines().setShown(false);
    EXPECT_TRUE(view.orderLines().lines().isEmpty());
    view.orderLines().setShown(true);
    EXPECT_EQ(view.orderLines().lines().size(), 1);

    // Another account: nothing of this one stays on the chart.
    w.ctx().store<AuthStore>().patch({{"loggedUser", QJsonObject{{"id", 8}, {"login", "5002"}}}, {"token", "tok-2"}});
    EXPECT_TRUE(view.orderLines().lines().isEmpty());
}

// The one-click bar follows the chart's symbol and sends orders for it; turning it off is logged
// as information.
TEST(SingleChart, TheOneClickBarTradesTheSymbolShown)
{
    ChartWindow w;
    w.loadSymbols();
    SingleChart view(w.ctx(), 0, 1, "1m");
    view.resize(1280, 720);
    view.show();
    ASSERT_TRUE(w.until([&] { return view.hasData(); }));
    // Checking the toggle creates the one-click bar for the symbol shown.
    view.oneClickToggle()->setChecked(true);
    ASSERT_TRUE(view.oneClick());
    EXPECT_EQ(view.oneClick()->symbol(), (SymbolRef{1, "EURUSD"}));

    view.selectSymbol(2);
    ASSERT_TRUE(w.until([&] { return view.symbolCode() == "USDJPY" && view.hasData(); }));
    ASSERT_EQ(view.symbolCode(), "USDJPY");
    EXPECT_EQ(view.oneClick()->symbol(), (SymbolRef{2, "USDJPY"}));
    w.push("tick:USDJPY", {{"bid", 157.31}, {"ask", 157.33}});
    // A USDJPY quote, then 300 ms on the scheduler, after which the bar is ready to trade.
    w.window.scheduler->advance(300);
    ASSERT_TRUE(view.oneClick()->isReady());
    view.oneClick()->press(Side::Buy);
    ASSERT_TRUE(w.until([&] { return w.orderBodies.size() == 1; }));
    ASSERT_EQ(w.orderBodies.size(), 1);
    // The order names USDJPY's id, 2.
    EXPECT_EQ(w.orderBodies[0].value("symbol_id").toInt(), 2);

    // Turning the bar off is the user's choice: logged as information, not as an error.
    test::LogCapture log;
    view.oneClickToggle()->setChecked(false);
    EXPECT_EQ(test::LogCapture::levelOf("1-Click Trading DESACTIVADO"), QtInfoMsg);
}

// Runs with 300 and 1000 server bars, to check the final values with both history sizes.
TEST(SingleChart, AClosedBarShowsTheServersFinalPricesOnAFullChart)
{
    for (const int bars : {300, 1000}) {
        SCOPED_TRACE(bars);
        ChartWindow w(bars);
        w.loadSymbols();
        SingleChart view(w.ctx(), 0, 1, "1m");
        view.resize(1280, 720);
        view.show();
        ASSERT_TRUE(w.until([&] { return view.hasData(); }));
        ASSERT_TRUE(view.hasData());
        const auto &model = view.chart()->model();
        // Open time of the bar after the newest closed one, the bar the pushes below update.
        const qint64 next = w.newest + kMinute;
        const auto bar = [&](double high, double close) {
            // The time goes out as a double, as the JSON carries numbers.
            return QJsonObject{{"ts", double(next)}, {"o", 1.0805}, {"h", high}, {"l", 1.0801}, {"c", close}, {"v", 5}};
        };
        // The bar in progress, then the server's final values for it, then the next bar opens.
        w.push("ohlc:EURUSD:1m", bar(1.0812, 1.0811));
        w.window.scheduler->advance(150);
        w.push("ohlc-final:EURUSD:1m", bar(1.0900, 1.0890));
        w.window.scheduler->advance(150);
        QJsonObject following = bar(1.0891, 1.0890);
        following.insert("ts", double(next + kMinute));
        w.push("ohlc:EURUSD:1m", following);
        w.window.scheduler->advance(150);
        const auto &held = model.series(model.mainSeries())->bars();
        // Matches the bar whether the chart keeps its time in seconds or in milliseconds.
        const auto it = std::find_if(held.begin(), held.end(), [&](const qb::chart::OhlcBar &b) { return b.time * 1000 == next || b.time == next; });
        ASSERT_NE(it, held.end());
        // The final high 1.09 and close 1.089 replace the in-progress 1.0812 and 1.0811.
        EXPECT_DOUBLE_EQ(it->high, 1.0900);
        EXPECT_DOUBLE_EQ(it->close, 1.0890);
    }
}

// Covers a symbol whose snapshot fails after the chart was scrolled far back, then a retry, then
// the chart's accessible name and description.
TEST(SingleChart, AnotherSymbolStartsEmptyAndOpensOnItsNewestBars)
{
    ChartWindow w;
    w.loadSymbols();
    SingleChart view(w.ctx(), 0, 1, "1m");
    view.resize(1280, 720);
    view.show();
    ASSERT_TRUE(w.until([&] { return view.hasData(); }));
    ASSERT_TRUE(view.hasData());
    auto &model = view.chart()->model();
    // Scrolled far back into EURUSD's history.
    model.timeScale().setBarSpacing(8);
    // A negative right offset scrolls well back into the older bars.
    model.timeScale().setRightOffset(-600);
    model.viewChanged();

    // USDJPY's snapshot fails: no EURUSD bar stays under the new name, and the chart waits.
    w.failSnapshots = true;
    view.selectSymbol(2);
    // Waits until the failed USDJPY snapshot is no longer loading, so the checks below see the
    // chart after the failure.
    ASSERT_TRUE(w.until([&] { return view.symbolCode() == "USDJPY" && !view.candles().isLoadingSnapshot("USDJPY", "1m"); }));
    EXPECT_EQ(view.symbolCode(), "USDJPY");
    EXPECT_FALSE(view.hasData());
    // No bars at all: the EURUSD bars are not left under the USDJPY name.
    EXPECT_TRUE(model.series(model.mainSeries())->bars().empty());
    EXPECT_TRUE(view.waitingOverlay()->isVisible());

    // Its snapshot on the next try: the newest bars are in view.
    w.failSnapshots = false;
    // A new timeframe asks for a fresh snapshot, which now succeeds on five-minute bars.
    view.selectTimeframe("5m");
    ASSERT_TRUE(w.until([&] { return view.hasData(); }));
    ASSERT_TRUE(view.hasData());
    EXPECT_FALSE(view.waitingOverlay()->isVisible());
    int first = 0, last = 0;
    ASSERT_TRUE(model.timeScale().visibleBars(&first, &last));
    // The view opens on the last bar, not at the old scroll position.
    EXPECT_EQ(last, int(model.series(model.mainSeries())->bars().size()) - 1);

    // A screen reader meets a chart named after what it shows, with the last bar's figures.
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(view.chart());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Chart);
    EXPECT_EQ(a->text(QAccessible::Name), "Chart USDJPY 5m");
    // The description refreshes every `kDescriptionIntervalMs` on the scheduler, then tells the
    // last bar's figures.
    w.window.scheduler->advance(SingleChart::kDescriptionIntervalMs);
    EXPECT_TRUE(a->text(QAccessible::Description).startsWith("Last bar: open ")) << a->text(QAccessible::Description).toStdString();
}
