#include "FakeTransport.h"
#include "FakeWsSocket.h"
#include "TestSupport.h"

#include <chartkit/views/ChartWidget.h>
#include <client/api/ApiRequest.h>
#include <client/app/ThemeStore.h>
#include <client/charts/BarJson.h>
#include <client/charts/CandleMarketData.h>
#include <client/charts/SingleChart.h>
#include <client/realtime/SymbolsStore.h>
#include <client/realtime/WsConnection.h>
#include <client/session/AuthStore.h>
#include <client/session/BrokerStore.h>
#include <client/session/RestBinding.h>

#include <QAccessible>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace qb;

namespace {

constexpr qint64 kMinute = 60'000;

/// A logged-in window whose server holds `total` one-minute bars of every symbol, served newest
/// first in pages, and whose socket is open.
struct ChartWindow
{
    explicit ChartWindow(int bars = 2500)
        : window(nullptr)
        , total(bars)
    {
        ctx().store<ApiLayer>().setTransport(transport);
        configureRestLayer(ctx());
        transport->handler = [this](const HttpRequest &r) { return answer(r); };
        WsConnection &ws = WsConnection::use(ctx());
        ws.setSocketFactory(sockets.factory());
        ctx().store<BrokerStore>().setBroker(QJsonObject{{"uuid", "b"}, {"server", "https://alpha.example"}});
        ctx().store<AuthStore>().set("token", "tok-1");
        ws.connect("wss://alpha.example/app/ws?token=tok-1");
        sockets.last().serverOpens();
        newest = (window.scheduler->now() / kMinute) * kMinute - kMinute;
    }
    AppContext &ctx() { return *window.ctx; }

    HttpResponse answer(const HttpRequest &r)
    {
        const QString path = r.url.path();
        if (path == "/app/md/symbols")
            return test::FakeTransport::json(200, {{"data", QJsonObject{{"data", QJsonArray{
                QJsonObject{{"id", 1}, {"code", "EURUSD"}, {"displayName", "Euro vs US Dollar"}},
                QJsonObject{{"id", 2}, {"code", "USDJPY"}, {"displayName", "US Dollar vs Yen"}}}}}}});
        if (path != "/app/md/candles/snapshot")
            return test::FakeTransport::json(404, {});
        const QUrlQuery query(r.url);
        snapshots << query;
        // Bars older than `before` (or the newest), at most `limit`, oldest first.
        qint64 end = newest;
        if (const QString before = query.queryItemValue("before", QUrl::FullyDecoded); !before.isEmpty())
            end = QDateTime::fromString(before, Qt::ISODateWithMs).toMSecsSinceEpoch() - kMinute;
        const qint64 oldest = newest - (total - 1) * kMinute;
        QJsonArray bars;
        const int limit = query.queryItemValue("limit").toInt();
        for (qint64 t = std::max(oldest, end - (limit - 1) * kMinute); t <= end; t += kMinute) {
            const double p = 1.08 + double((t / kMinute) % 37) * 1e-5;
            bars.append(QJsonObject{{"Timestamp", isoTimestamp(t)}, {"Open", p}, {"High", p + 3e-4}, {"Low", p - 2e-4},
                                    {"Close", p + 1e-4}, {"Volume", 3}});
        }
        const bool more = !bars.isEmpty() && end - (limit - 1) * kMinute > oldest;
        return test::FakeTransport::json(200, {{"data", QJsonObject{{"data", bars}, {"meta", QJsonObject{{"has_more", more}}}}}});
    }
    void loadSymbols() { test::await(ctx().store<SymbolsStore>().getTradeableSymbols()); }
    void push(const QString &topic, const QJsonObject &data)
    {
        sockets.last().serverSends(QJsonObject{{"op", "push"}, {"topic", topic}, {"data", data}});
    }
    void settle() { QTest::qWait(30); }

    test::Window window;
    int total;
    qint64 newest = 0;
    std::shared_ptr<test::FakeTransport> transport = std::make_shared<test::FakeTransport>();
    test::FakeWsFactory sockets;
    QList<QUrlQuery> snapshots;
};

} // namespace

TEST(SingleChart, FillsFitsPagesOnceAndFollowsTheLiveBar)
{
    ChartWindow w;
    w.loadSymbols();
    QStringList events;
    w.ctx().bus().on("*", [&](const QJsonValue &) {}); // other listeners must not matter
    w.ctx().bus().on("chart:symbol-changed", [&](const QJsonValue &p) { events << "symbol:" + p.toObject().value("symbolCode").toString(); });
    SingleChart view(w.ctx(), 0, 1, "1m");
    view.resize(1280, 720);
    view.show();
    w.settle();

    // The snapshot fills the chart, fitted; that first fit asks for exactly one older page.
    ASSERT_TRUE(view.hasData());
    EXPECT_EQ(view.symbolCode(), "EURUSD");
    auto &model = view.chart()->model();
    ASSERT_GE(w.snapshots.size(), 2);
    EXPECT_TRUE(w.snapshots[0].queryItemValue("before").isEmpty());
    EXPECT_FALSE(w.snapshots[1].queryItemValue("before").isEmpty());
    EXPECT_EQ(w.snapshots.size(), 2);
    EXPECT_EQ(model.timeScale().barCount(), 2000);
    EXPECT_EQ(events, (QStringList{"symbol:EURUSD", "symbol:EURUSD"}));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(view.chart())->text(QAccessible::Name), "Chart EURUSD 1m");

    // A bar in progress goes through the single-bar update and starts the countdown.
    const qint64 open = w.newest + kMinute;
    w.window.scheduler->advance(18'000 - (w.window.scheduler->now() - open));
    w.push("ohlc:EURUSD:1m", QJsonObject{{"ts", open}, {"o", 1.081}, {"h", 1.0815}, {"l", 1.0805}, {"c", 1.08123}, {"v", 1}, {"ver", 0}});
    w.settle();
    EXPECT_EQ(model.timeScale().barCount(), 2001);
    EXPECT_DOUBLE_EQ(model.series(model.mainSeries())->bars.back().close, 1.08123);
    EXPECT_EQ(view.countdown(), "00:42");
    ASSERT_EQ(model.priceLines().size(), 1u);
    EXPECT_EQ(model.priceLines().begin()->second.options.title, "1.081 | 00:42");

    // Scrolled far back: the button to the newest bars shows; the last page ends paging.
    model.timeScale().pan(model.timeScale().barSpacing() * 400);
    model.viewChanged();
    w.settle();
    EXPECT_TRUE(view.showsScrollButton());
    model.timeScale().setVisibleLogicalRange({-0.5, 300});
    model.viewChanged();
    w.settle();
    EXPECT_EQ(model.timeScale().barCount(), 2501);
    const qsizetype asked = w.snapshots.size();
    model.timeScale().setVisibleLogicalRange({-0.5, 200});
    model.viewChanged();
    w.settle();
    EXPECT_EQ(w.snapshots.size(), asked); // no more history: nothing more is asked

    view.resize(1920, 1080);
    for (const char *theme : {"light", "dark"}) {
        w.ctx().store<ThemeStore>().setTheme(QString::fromLatin1(theme));
        model.timeScale().scrollToNewest();
        model.timeScale().setBarSpacing(9);
        model.viewChanged();
        ASSERT_TRUE(view.grab().save(test::artifactPath(QString("single-chart-%1.png").arg(theme))));
    }
}

TEST(SingleChart, TheNewestSymbolChoiceWinsAndWaitsWithoutSymbols)
{
    ChartWindow w;
    SingleChart view(w.ctx(), 1, 2, "5m");
    view.resize(800, 500);
    // Before the symbol list arrives there is nothing to load.
    EXPECT_TRUE(view.symbolCode().isEmpty());
    EXPECT_FALSE(view.hasData());
    w.loadSymbols();
    w.settle();
    EXPECT_EQ(view.symbolCode(), "USDJPY");
    EXPECT_TRUE(view.hasData());
    EXPECT_EQ(w.snapshots.first().queryItemValue("timeframe"), "5m");

    // A bus change of this chart's symbol sets the new one up; another chart's is ignored.
    w.ctx().bus().emit("chart:symbol-changed", QJsonObject{{"chartId", 0}, {"symbolId", 1}});
    EXPECT_EQ(view.symbolCode(), "USDJPY");
    w.ctx().bus().emit("chart:symbol-changed", QJsonObject{{"chartId", 1}, {"symbolId", 1}, {"timeframe", "1h"}});
    w.settle();
    EXPECT_EQ(view.symbolCode(), "EURUSD");
    EXPECT_EQ(view.timeframe(), "5m");
    EXPECT_GE(view.candles().candles().count(CandleMarketData::cacheKey("EURUSD", "5m")), 1);
}
