/*
 * Unit tests for the symbol list widgets. They cover the price and spread text rules, the list
 * model repainting only the rows whose quotes were published, and the book panel's quote
 * subscriptions around the viewport. They also cover its delayed search, favourites and chart
 * targeting, a failed catalog load, the selector's filtering on every key and its trade-panel
 * opening, the price-select popup, and screenshots in both themes. The SymbolPanels fixture builds
 * a logged-in window over a fake HTTP transport that serves a scripted catalog, plus a fake socket
 * that it opens. The fixture records each toast, the panels' bus events stamped with scheduler
 * time, and the name of every bus event. Time moves only through window.scheduler, so throttles
 * and delays fire exactly when a test advances it.
 */
#include "FakeTransport.h"
#include "FakeWsSocket.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <client/api/ApiRequest.h>
#include <client/app/NotificationService.h>
#include <client/app/Theme.h>
#include <client/app/ThemeStore.h>
#include <client/app/AppEvents.h>
#include <client/records/TradingEvents.h>
#include <client/realtime/BrokerWebSocket.h>
#include <client/realtime/FavoritesStore.h>
#include <client/realtime/PublishThrottle.h>
#include <client/realtime/Quote.h>
#include <client/realtime/QuoteStore.h>
#include <client/realtime/SpreadCalculator.h>
#include <client/realtime/SymbolsStore.h>
#include <client/realtime/WsConnection.h>
#include <client/session/AuthStore.h>
#include <client/session/BrokerStore.h>
#include <client/session/RestBinding.h>
#include <client/trading/SymbolBookPanel.h>
#include <client/trading/SymbolFigures.h>
#include <client/trading/SymbolListModel.h>
#include <client/trading/SymbolListView.h>
#include <client/trading/SymbolRow.h>
#include <client/trading/SymbolSelectWithPrices.h>
#include <client/trading/SymbolSelectorPanel.h>

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <tuple>

using namespace qb;
using qb::test::LogCapture;

namespace {

// Broker record handed to BrokerStore before the token. Once both are set, SetUp expects the fake
// factory to have made a socket.
const QJsonObject kBroker { { "uuid", "b-a" }, { "name", "Alpha Markets" }, { "server", "https://alpha.example" } };

/// `count` symbols with ids 1..count: a few real instruments, then numbered fillers.
QJsonArray makeCatalog(int count)
{
    // Tests rely on these positions and words. Ids run 1 EURUSD, 3 USDJPY, 4 XAUUSD and 7 USDCHF.
    // "Japanese" and "Swiss" each appear in one description only. "Dollar" appears in the first
    // seven entries but not in the index entry or any filler.
    const std::tuple<const char *, const char *, const char *> known[] = {
        { "EURUSD", "EUR/USD", "Euro vs US Dollar" },
        { "GBPUSD", "GBP/USD", "British Pound vs US Dollar" },
        { "USDJPY", "USD/JPY", "US Dollar vs Japanese Yen" },
        { "XAUUSD", "XAU/USD", "Gold vs US Dollar" },
        { "BTCUSD", "BTC/USD", "Bitcoin vs US Dollar" },
        { "AUDUSD", "AUD/USD", "Australian Dollar vs US Dollar" },
        { "USDCHF", "USD/CHF", "US Dollar vs Swiss Franc" },
        { "US500", "US 500", "Index of 500 large US companies" },
    };
    QJsonArray out;
    for (int i = 0; i < count; ++i) {
        // The code is zero-padded to three digits while the name is not, so i = 25 gives code
        // "SYM025" and name "SYM 25". The favourites toast later reads "SYM025 - SYM 25".
        QString code = QStringLiteral("SYM%1").arg(i, 3, 10, QLatin1Char('0'));
        QString name = QStringLiteral("SYM %1").arg(i);
        QString description = QStringLiteral("Filler instrument %1").arg(i);
        // Only the first entries are overwritten with real instruments, and the id is still i + 1.
        // So EURUSD is id 1 and SYM025 is id 26.
        if (i < int(std::size(known)))
            std::tie(code, name, description) = std::tuple<QString, QString, QString>(
                std::get<0>(known[i]), std::get<1>(known[i]), std::get<2>(known[i]));
        // Each entry carries the four fields the symbols store reads from the catalog page.
        out.append(
            QJsonObject { { "id", i + 1 }, { "code", code }, { "displayName", name }, { "description", description } });
    }
    return out;
}

// Collects codes over the half-open range [from, to), where a negative `to` means the end of the
// list. For example, codesOf(all, 10, 40) gives the 30 codes SYM010 through SYM039.
QStringList codesOf(const QList<TradeableSymbol> &symbols, int from = 0, int to = -1)
{
    QStringList out;
    for (int i = from; i < (to < 0 ? int(symbols.size()) : to); ++i)
        out << symbols.at(i).code;
    return out;
}

/// A panel's bus event as the fixture heard it: its name, what it carried, and when.
struct HeardEvent
{
    // The event's kName constant, compared as text in the assertions.
    QString name;
    // The event reduced to one string by the subscriber, e.g. "trade from menu" or a chartText
    // value.
    QString payload;
    // Scheduler time when the event arrived, used to measure the selector's delayed symbol change.
    qint64 at;
};

/// "#chart symbolId/code timeframe", so a whole chart event reads as one value.
QString chartText(const ChartState &chart)
{
    // The multi-argument arg fills %3 and %4 together. ChartSelected on chart 2 with symbol
    // 1/EURUSD and "1m" reads "#2 1/EURUSD 1m".
    return QStringLiteral("#%1 %2/%3 %4").arg(chart.chartId).arg(chart.symbol.id).arg(chart.symbol.code, chart.timeframe);
}

/// A logged-in window with a connected fake socket, a scripted catalog, a toast host, a
/// record of the panels' bus events and the name of every bus event.
struct SymbolPanels : ::testing::Test
{
    // Supplies the AppContext through ctx() and the manual scheduler that every delay in these
    // tests runs on.
    test::Window window { nullptr };
    // Shared with the API layer, which keeps a record of every request so catalogRequests can
    // count them.
    std::shared_ptr<test::FakeTransport> transport = std::make_shared<test::FakeTransport>();
    test::FakeWsFactory sockets;
    // Built at construction, so a test could replace it before any panel loads the catalog.
    QJsonArray catalog = makeCatalog(100);
    // When set, the catalog path falls through to the 500 reply.
    bool catalogFails = false;
    // Given to NotificationService as its toast host in SetUp.
    QObject toastHost;
    QList<Notification> toasts;
    QList<HeardEvent> events;
    QStringList names;
    // Owner of every bus subscription the fixture makes. It lives as long as the fixture.
    QObject listener;

    void SetUp() override
    {
        ctx().store<ApiLayer>().setTransport(transport);
        configureRestLayer(ctx());
        // The catalog reply nests the symbol array inside data.data with an empty meta, and
        // spreads get an empty list. Every other path, and the catalog while catalogFails is set,
        // gets a 500 whose message "catalog down" the failure test looks for in the log.
        transport->handler = [this](const HttpRequest &r) {
            if (r.url.path() == "/app/md/symbols" && !catalogFails)
                return test::FakeTransport::json(200,
                    { { "statusCode", 200 },
                        { "data", QJsonObject { { "data", catalog }, { "meta", QJsonObject {} } } } });
            if (r.url.path() == "/app/acc/spreads")
                return test::FakeTransport::json(200, { { "statusCode", 200 }, { "data", QJsonArray {} } });
            return test::FakeTransport::json(500, { { "message", "catalog down" } });
        };
        // The factory is installed before BrokerWebSocket::use and the login, so the connection
        // those trigger is made by the fake.
        WsConnection::use(ctx()).setSocketFactory(sockets.factory());
        BrokerWebSocket::use(ctx());
        ctx().store<BrokerStore>().setBroker(kBroker);
        ctx().store<AuthStore>().set("token", "tok-1");
        // A fatal failure here skips the test body, because every test needs the socket.
        ASSERT_FALSE(sockets.sockets.empty());
        // Opens the fake connection from the server side, so later subscriptions go out as "sub"
        // frames that topicsOf can read.
        sockets.last().serverOpens();

        ctx().notifications().attachToastHost(&toastHost);
        QObject::connect(&ctx().notifications(), &NotificationService::notificationPosted,
            [this](const Notification &n) { toasts << n; });
        auto &bus = ctx().bus();
        // Stamps each event with the scheduler's clock rather than wall time, so delay checks are
        // exact.
        const auto heard = [this](const char *name, const QString &payload) {
            events << HeardEvent { QString::fromLatin1(name), payload, window.scheduler->now() };
        };
        // A menu open appends " from menu", so the trade panel opened by the selector reads "trade
        // from menu".
        bus.subscribe<WidgetOpenFromMenu>(&listener, [heard](const WidgetOpenFromMenu &e) {
            heard(WidgetOpenFromMenu::kName, e.widgetId + (e.fromMenu ? " from menu" : ""));
        });
        bus.subscribe<ChartSelected>(&listener, [heard](const ChartSelected &e) { heard(ChartSelected::kName, chartText(e)); });
        bus.subscribe<ChartSymbolChanged>(&listener,
            [heard](const ChartSymbolChanged &e) { heard(ChartSymbolChanged::kName, chartText(e)); });
        // Records every published event name, including ones not subscribed by type, so tests can
        // check both the order of events and their absence.
        bus.subscribeNames(&listener, [this](const QString &name) { names << name; });
    }

    AppContext &ctx() { return *window.ctx; }
    QuoteStore &quotes() { return ctx().store<QuoteStore>(); }
    // Waits for the store's request. Panels built afterwards find the catalog already loaded and,
    // per the selector test, send no second request.
    void loadCatalog() { test::await(ctx().store<SymbolsStore>().getTradeableSymbols()); }
    // Counts catalog requests only, ignoring the spreads call made on the same transport.
    [[nodiscard]] int catalogRequests() const
    {
        int n = 0;
        for (const HttpRequest &r : std::as_const(transport->requests))
            n += r.url.path() == "/app/md/symbols";
        return n;
    }
    void clearEvents()
    {
        // Lets a test look only at events published after this point.
        events.clear();
        names.clear();
    }
    void tick(const QString &code, const QJsonObject &data)
    {
        // Parses the raw fields as a live tick would be parsed. The test expects mid 150 with
        // spread 2 to give 149.99 and 150.01.
        quotes().applyTick(code, SpreadCalculator::readTick(data));
    }
    // Advances by the throttle's longest wait, so any quote changes it is holding are published.
    void settle() { window.scheduler->advance(PublishThrottle::kMaxWaitMs); }
    /// Shows `widget` at a size and lets the list lay out its rows.
    static void show(QWidget &widget, QSize size)
    {
        widget.resize(size);
        widget.show();
        // Forces the list layout, so visualRect returns real rectangles before a test clicks or
        // measures rows.
        for (auto *list : widget.findChildren<QListView *>())
            list->doItemsLayout();
    }
    static QPoint starOf(SymbolListView *list, int row)
    {
        // Asks the row delegate where it draws the star inside this row's rectangle. The centre is
        // a click point in viewport coordinates.
        return list->row().geometry(list->visualRect(list->model()->index(row, 0)), list->font()).star.center();
    }
    static void clickRow(SymbolListView *list, int row)
    {
        // Clicks the middle of the row, away from the star, so it counts as a row click.
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
    }
};

} // namespace

TEST(SymbolFigures, DisplayRules)
{
    // NaN is treated like a missing price throughout both tables below.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // At the symbol's digits: EURUSD 5, USDJPY 3, XAUUSD 2, an index 0.
    const std::tuple<std::optional<double>, int, const char *> prices[] = {
        { std::nullopt, 5, "0.00000" },
        { 0.0, 3, "0.000" },
        { nan, 2, "0.00" },
        { 1.084123, 5, "1.08412" },
        { 157.3108, 3, "157.311" },
        { 2650.126, 2, "2650.13" },
        { 18250.4, 0, "18250" },
        { 0.000004, 5, "0.00000" },
        { 0.000006, 5, "0.00001" },
    };
    // A missing, zero or NaN price prints as zeros at the symbol's digits. Others round to the
    // digits, so 0.000004 becomes 0.00000 and 0.000006 becomes 0.00001 at 5 digits, and 2650.126
    // becomes 2650.13 at 2.
    for (const auto &[value, digits, text] : prices)
        EXPECT_EQ(SymbolFigures::price(value, digits), text) << value.value_or(-1) << " at " << digits;
    // Missing, zero, negative and NaN spreads all print "-". Positive spreads get one decimal, so
    // 0.04 gives "0.0" and 12 gives "12.0".
    const std::pair<std::optional<double>, const char *> spreads[] = {
        { std::nullopt, "-" },
        { 0.0, "-" },
        { -1.5, "-" },
        { nan, "-" },
        { 0.04, "0.0" },
        { 1.24, "1.2" },
        { 12, "12.0" },
    };
    for (const auto &[value, text] : spreads)
        EXPECT_EQ(SymbolFigures::spreadPoints(value), text) << value.value_or(-1);

    // of combines the two rules: with no quote, bid and ask are zeros at the given digits and the
    // spread is "-".
    const SymbolFigures missing = SymbolFigures::of(std::nullopt, 5);
    EXPECT_EQ(std::tie(missing.bid, missing.spread, missing.ask), std::make_tuple("0.00000", "-", "0.00000"));
}

TEST_F(SymbolPanels, RowsShowPublishedFiguresAndOnlyThePublishedRowRepaints)
{
    loadCatalog();
    // The model reads figures from the quote store and favourite marks from the favorites store.
    SymbolListModel model(quotes(), &ctx().store<FavoritesStore>());
    // The four rows are EURUSD, GBPUSD, USDJPY and XAUUSD.
    model.setSymbols(ctx().store<SymbolsStore>().tradeableSymbols().mid(0, 4));
    QList<int> repainted;
    // Each row inside every dataChanged range is counted as repainted.
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex &from, const QModelIndex &to) {
        for (int row = from.row(); row <= to.row(); ++row)
            repainted << row;
    });

    // The tick reaches the quote store before the throttle publishes. NOTSHOWN has no row, so its
    // tick must not repaint anything.
    tick("EURUSD", { { "bid", 1.08412 }, { "ask", 1.08424 } }); // no spread at all
    tick("USDJPY", { { "mid", 150.0 }, { "spread", 2 } });
    tick("NOTSHOWN", { { "bid", 5 }, { "ask", 6 } });
    // Only after the throttle publishes does the model emit dataChanged: row 0 for EURUSD and row
    // 2 for USDJPY, while GBPUSD and XAUUSD stay untouched.
    settle();
    // Sorted because the order of the dataChanged signals is not part of what is checked.
    std::sort(repainted.begin(), repainted.end());
    EXPECT_EQ(repainted, (QList<int> { 0, 2 }));

    const auto figures = [&](int row) {
        const QModelIndex i = model.index(row);
        return QStringList { i.data(SymbolListModel::BidRole).toString(),
            i.data(SymbolListModel::SpreadRole).toString(), i.data(SymbolListModel::AskRole).toString() };
    };
    EXPECT_EQ(figures(0), (QStringList { "1.08412", "-", "1.08424" }));
    EXPECT_EQ(figures(1), (QStringList { "0.00000", "-", "0.00000" })); // GBPUSD never quoted
    // USDJPY was sent mid and spread only. The row shows the bid and ask derived from them, at 5
    // digits.
    EXPECT_EQ(figures(2), (QStringList { "149.99000", "2.0", "150.01000" }));
    // Screen readers read the row as one sentence.
    EXPECT_EQ(model.index(0).data(Qt::AccessibleTextRole).toString(),
        "EUR/USD Euro vs US Dollar Bid 1.08412 Spread - Ask 1.08424");
    // The accessible text joins display name, description and the labelled figures, and the
    // display role returns that same sentence.
    EXPECT_EQ(model.index(0).data(Qt::DisplayRole), model.index(0).data(Qt::AccessibleTextRole));
}

TEST_F(SymbolPanels, BookSubscribesTheRowsAroundTheViewportAndReleasesThemOnDestruction)
{
    // subscriptionWindow maps a row count and scroll offset to a half-open row range. 59 px keeps
    // the first window while 60 px moves its end to 21. At 1200 px the window runs 10 to 40, and
    // with only 35 rows it ends at 35. Scrolling past five rows or having no rows gives an empty
    // range.
    const std::tuple<int, int, int, int> windows[] = {
        // count, offset px, first position, end position
        { 100, 0, 0, 20 },
        { 100, 59, 0, 20 },
        { 100, 60, 0, 21 },
        { 100, 1200, 10, 40 },
        { 35, 1200, 10, 35 },
        { 5, 0, 0, 5 },
        { 5, 6000, 5, 5 },
        { 0, 0, 0, 0 },
    };
    for (const auto &[count, offset, first, end] : windows)
        EXPECT_EQ(SymbolBookPanel::subscriptionWindow(count, offset), std::make_pair(first, end))
            << count << " rows at " << offset << " px";

    // Captures log lines for the rest of the test, and LogCapture::contains searches them.
    LogCapture logs;
    auto book = std::make_unique<SymbolBookPanel>(ctx());
    show(*book, { 320, 700 });
    // No loadCatalog ran, so the book loads the catalog itself. The log line below shows the 100
    // symbols arrived.
    ASSERT_FALSE(book->isLoading());
    EXPECT_TRUE(LogCapture::contains("✅ Loaded 100 symbols"));
    const QList<TradeableSymbol> &all = ctx().store<SymbolsStore>().tradeableSymbols();
    // The panel's own list and the quote store agree on the first 20 codes.
    EXPECT_EQ(book->subscribedCodes(), codesOf(all, 0, 20));
    EXPECT_EQ(quotes().subscriptions(), codesOf(all, 0, 20));
    EXPECT_TRUE(LogCapture::contains("[SymbolBook] 📥 Subscribed to 20 symbols"));

    // Moving from rows 0–20 to rows 10–40 drops rows 0–9 (10 unsubscribed) and adds rows 20–39 (20
    // subscribed).
    book->listView()->verticalScrollBar()->setValue(1200);
    EXPECT_EQ(book->subscribedCodes(), codesOf(all, 10, 40));
    // Both lists are sorted because the store's subscription order is not asserted.
    QStringList held = quotes().subscriptions();
    held.sort();
    QStringList wanted = codesOf(all, 10, 40);
    wanted.sort();
    EXPECT_EQ(held, wanted);
    EXPECT_TRUE(LogCapture::contains("[SymbolBook] 📤 Unsubscribed from 10 symbols"));
    EXPECT_TRUE(LogCapture::contains("[SymbolBook] 📥 Subscribed to 20 symbols"));
    // The new topics reached the server.
    EXPECT_TRUE(sockets.last().topicsOf("sub").contains(QStringList { "tick:SYM039" }));

    // Destroying the panel releases all 30 codes it still held.
    book.reset();
    EXPECT_TRUE(quotes().subscriptions().isEmpty());
    EXPECT_TRUE(LogCapture::contains("[SymbolBook] 🧹 Cleanup: Unsubscribed from 30 symbols"));
}

TEST_F(SymbolPanels, BookSearchAppliesOnceAfterTheQuietTimeAndMatchesDescriptions)
{
    SymbolBookPanel book(ctx());
    show(book, { 320, 700 });
    // Scrolled first, so the test can later see the applied search return the list to the top.
    book.listView()->verticalScrollBar()->setValue(900);
    QSignalSpy resets(&book.listView()->symbolModel(), &QAbstractItemModel::modelReset);

    // "japa" is only in USDJPY's description.
    for (const char *key : { "j", "a", "p", "a" }) {
        // Each key restarts the quiet time. After the fourth key only 100 ms have passed, and the
        // search has not yet been applied.
        QTest::keyClicks(book.searchField(), key);
        window.scheduler->advance(100);
    }
    // 299 ms after the last key, neither a model reset nor a filter has happened.
    window.scheduler->advance(199); // 299 ms after the last key
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(book.listView()->model()->rowCount(), 100);
    // The search applies at the 300th ms after the last key, in one reset, matching the
    // description rather than the code.
    window.scheduler->advance(1);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(book.appliedSearch(), "japa");
    EXPECT_EQ(codesOf(book.listView()->symbolModel().symbols()), QStringList { "USDJPY" });
    // The applied search moves the list back to the top, and only the matching symbol stays
    // subscribed.
    EXPECT_EQ(book.listView()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(book.subscribedCodes(), QStringList { "USDJPY" });

    // Case is ignored; nothing found shows the empty view.
    book.searchField()->setText("EUR/usd");
    // Matching ignores case and matches the display name "EUR/USD".
    window.scheduler->advance(SymbolBookPanel::kSearchDelayMs);
    EXPECT_EQ(codesOf(book.listView()->symbolModel().symbols()), QStringList { "EURUSD" });
    book.searchField()->setText("no such thing");
    window.scheduler->advance(SymbolBookPanel::kSearchDelayMs);
    // With no match the book switches to its empty page, shows its two messages and holds no
    // subscriptions.
    EXPECT_EQ(book.page(), "empty");
    QStringList texts;
    for (auto *label : book.findChildren<QLabel *>())
        if (label->isVisible())
            texts << label->text();
    EXPECT_TRUE(texts.contains("No symbols found"));
    EXPECT_TRUE(texts.contains("Try adjusting your search query"));
    EXPECT_TRUE(book.subscribedCodes().isEmpty());
}

TEST_F(SymbolPanels, BookStarsFavouritesToTheTopAndRowClicksTargetTheSelectedChart)
{
    SymbolBookPanel book(ctx());
    show(book, { 320, 700 });
    SymbolListView *list = book.listView();
    auto &favorites = ctx().store<FavoritesStore>();
    list->verticalScrollBar()->setValue(1200); // row 20 at the top
    ASSERT_EQ(list->symbolModel().symbolAt(25)->code, "SYM025");

    // SYM025 is id 26. Starring it scrolls back to the top and moves it above the catalog order,
    // and a success toast of about two seconds names it as "code - name".
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, starOf(list, 25));
    EXPECT_TRUE(favorites.isFavorite(26));
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    EXPECT_EQ(codesOf(list->symbolModel().symbols(), 0, 3), (QStringList { "SYM025", "EURUSD", "GBPUSD" }));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(std::tie(toasts[0].severity, toasts[0].summary, toasts[0].detail, toasts[0].life),
        std::make_tuple(QString("success"), QString("Added to favorites"), QString("SYM025 - SYM 25"), 2000));
    // Clicking the star changes a favourite but does not count as choosing the row.
    EXPECT_FALSE(names.contains("chart:symbol-changed")); // the star is not a row click

    // A later favourite keeps catalog order within the favourites; the keyboard stars too.
    list->setFocus();
    list->setCurrentIndex(list->model()->index(4, 0)); // XAUUSD
    // Favourites keep catalog order among themselves, so XAUUSD (id 4) goes above SYM025 (id 26).
    QTest::keyClick(list, Qt::Key_F);
    EXPECT_EQ(codesOf(list->symbolModel().symbols(), 0, 3), (QStringList { "XAUUSD", "SYM025", "EURUSD" }));

    // Row 1 is SYM025 now, and its star removes the favourite with an info toast.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, starOf(list, 1));
    EXPECT_FALSE(favorites.isFavorite(26));
    EXPECT_EQ(std::tie(toasts.last().severity, toasts.last().summary),
        std::make_tuple(QString("info"), QString("Removed from favorites")));
    // With only XAUUSD starred, SYM025 sits after the favourite and 24 catalog rows (XAUUSD is not
    // repeated), back at row 25.
    EXPECT_EQ(list->symbolModel().symbolAt(25)->code, "SYM025"); // back in its catalog place

    // Announces chart 2 as selected, so the following row choices target that chart and keep its
    // "1m" timeframe.
    ctx().bus().publish(ChartSelected { { 2, SymbolRef { 1, "EURUSD" }, "1m" } });
    // Row 0 is XAUUSD (id 4), and Return on row 1 chooses EURUSD. Each emits a symbol change for
    // chart 2.
    clickRow(list, 0);
    list->setCurrentIndex(list->model()->index(1, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QStringList changes;
    for (const HeardEvent &e : events)
        if (e.name == "chart:symbol-changed")
            changes << e.payload;
    EXPECT_EQ(changes, (QStringList { "#2 4/XAUUSD 1m", "#2 1/EURUSD 1m" }));
}

TEST_F(SymbolPanels, FailedCatalogLoadEndsLoadingInBothLists)
{
    // Set before the panel exists, so the book's first load gets the 500.
    catalogFails = true;
    LogCapture logs;
    SymbolBookPanel book(ctx());
    // Loading ends on failure instead of waiting, and the book shows its empty page.
    EXPECT_FALSE(book.isLoading());
    EXPECT_EQ(book.page(), "empty");
    // The error log carries the server's message after the fixed prefix.
    EXPECT_TRUE(LogCapture::contains("❌ Error loading symbols: Failed to load symbols:"));
    EXPECT_TRUE(LogCapture::contains("catalog down"));

    SymbolSelectorPanel selector(ctx());
    // The selector finds the catalog still empty and asks again, giving two requests in all.
    EXPECT_EQ(catalogRequests(), 2); // the catalog was still empty
    EXPECT_FALSE(selector.isLoading());
    EXPECT_EQ(selector.page(), "empty");
    QStringList texts;
    // Hidden labels are collected too, which is why the loading text is found alongside the empty
    // text.
    for (auto *label : selector.findChildren<QLabel *>())
        texts << label->text();
    // These Spanish texts, spaces included, are what the selector's labels hold, whatever the
    // run's language.
    EXPECT_TRUE(texts.contains(" No se encontraron símbolos "));
    EXPECT_TRUE(texts.contains(" Cargando símbolos... "));
}

TEST_F(SymbolPanels, SelectorFiltersAtEveryKeyKeepsFiftySubscribedAndOpensTheTradePanelOnClick)
{
    loadCatalog();
    auto selector = std::make_unique<SymbolSelectorPanel>(ctx());
    show(*selector, { 360, 600 });
    // Because loadCatalog already filled the store, the selector sends no request of its own.
    EXPECT_EQ(catalogRequests(), 1); // a loaded catalog is not asked again
    const QList<TradeableSymbol> &all = ctx().store<SymbolsStore>().tradeableSymbols();
    // The selector keeps the first 50 catalog symbols subscribed.
    EXPECT_EQ(selector->subscribedCodes(), codesOf(all, 0, 50));

    // Filtering happens on every key with no quiet time. The spaces around the word are ignored,
    // and "Dollar" matches the seven described pairs.
    QTest::keyClicks(selector->searchField(), "  Dollar ");
    EXPECT_EQ(codesOf(selector->listView()->symbolModel().symbols()),
        (QStringList { "EURUSD", "GBPUSD", "USDJPY", "XAUUSD", "BTCUSD", "AUDUSD", "USDCHF" }));
    // The subscriptions follow the filtered list, so only those seven are held.
    EXPECT_EQ(selector->subscribedCodes(), codesOf(selector->listView()->symbolModel().symbols()));
    EXPECT_EQ(quotes().subscriptions().size(), 7);

    clearEvents();
    // The time of the click, against which the delayed symbol change is measured.
    const qint64 clickedAt = window.scheduler->now();
    // Row 2 of the filtered list is USDJPY, id 3.
    clickRow(selector->listView(), 2);
    // The click opens the trade widget first and then selects the chart. Chart 0 is used because
    // no chart had been announced.
    ASSERT_EQ(names, (QStringList { "widget:open-from-menu", "chart:selected" }));
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].payload, "trade from menu");
    const QString choice = "#0 3/USDJPY 1m";
    EXPECT_EQ(events[1].payload, choice);
    // One millisecond short of kSymbolChangeDelayMs, the symbol change has not been published.
    window.scheduler->advance(SymbolSelectorPanel::kSymbolChangeDelayMs - 1);
    EXPECT_EQ(names.size(), 2);
    window.scheduler->advance(1);
    ASSERT_EQ(names.size(), 3);
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(events[2].name, "chart:symbol-changed");
    EXPECT_EQ(events[2].payload, choice);
    // The change is published exactly kSymbolChangeDelayMs after the click and carries the same
    // chart and symbol.
    EXPECT_EQ(events[2].at - clickedAt, SymbolSelectorPanel::kSymbolChangeDelayMs);

    // Opening the trade panel brings a tab forward, which announces its chart: the choice goes to it.
    {
        QObject tradeTab;
        // This subscriber answers the open request by announcing chart 4 from inside the publish,
        // as a brought-forward trade tab would.
        ctx().bus().subscribe<WidgetOpenFromMenu>(&tradeTab, [this](const WidgetOpenFromMenu &) {
            ctx().bus().publish(ChartSelected { { 4, SymbolRef { 1, "EURUSD" }, "1m" } });
        });
        clearEvents();
        clickRow(selector->listView(), 2);
        // Two selections follow: the tab announces chart 4, then the selector re-aims its choice
        // at chart 4.
        ASSERT_EQ(names.count("chart:selected"), 2);
        EXPECT_EQ(events.last().name, "chart:selected");
        EXPECT_EQ(events.last().payload, "#4 3/USDJPY 1m");
        // The delayed change targets chart 4 as well, not chart 0.
        window.scheduler->advance(SymbolSelectorPanel::kSymbolChangeDelayMs);
        EXPECT_EQ(events.last().name, "chart:symbol-changed");
        EXPECT_EQ(events.last().payload, "#4 3/USDJPY 1m");
    }

    // No match shows the empty page and releases every subscription.
    QTest::keyClicks(selector->searchField(), "zzz");
    EXPECT_EQ(selector->page(), "empty");
    EXPECT_TRUE(quotes().subscriptions().isEmpty());
    // Ctrl+A then Backspace empties the field, restoring the full list and the 50 subscriptions.
    QTest::keyClick(selector->searchField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(selector->searchField(), Qt::Key_Backspace);
    EXPECT_EQ(quotes().subscriptions().size(), 50);
    // Destroying the selector releases all its subscriptions.
    selector.reset();
    EXPECT_TRUE(quotes().subscriptions().isEmpty());
}

TEST_F(SymbolPanels, SelectWithPricesReportsTheChoiceAndNeitherLoadsNorSubscribes)
{
    // Built before any catalog load: it sends no request and shows its placeholder.
    SymbolSelectWithPrices empty(ctx());
    EXPECT_EQ(catalogRequests(), 0);
    EXPECT_EQ(empty.text(), "Select Symbol");

    loadCatalog();
    SymbolSelectWithPrices select(ctx());
    show(select, { 220, 32 });
    // The test expects the minimum width never to fall below the default.
    EXPECT_GE(select.minimumWidth(), SymbolSelectWithPrices::kDefaultMinimumWidth);
    QSignalSpy chosen(&select, &SymbolSelectWithPrices::symbolChosen);
    // Clicking the button opens the popup with the whole loaded catalog.
    QTest::mouseClick(select.button(), Qt::LeftButton);
    ASSERT_TRUE(select.isPopupVisible());
    EXPECT_EQ(select.optionsView()->model()->rowCount(), 100);

    // "swiss" matches only the description of USDCHF.
    QTest::keyClicks(select.filterField(), "swiss");
    ASSERT_EQ(codesOf(select.optionsView()->symbolModel().symbols()), QStringList { "USDCHF" });
    // Return takes the current row, closes the popup and emits symbolChosen with USDCHF's id 7.
    QTest::keyClick(select.filterField(), Qt::Key_Return);
    EXPECT_FALSE(select.isPopupVisible());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 7);
    // The shown text changes only through setSelectedId, which nothing has called yet.
    EXPECT_EQ(select.text(), "Select Symbol"); // nobody took the choice

    // An owner that keeps the choice: it is shown and preselected when the list opens again.
    QObject::connect(&select, &SymbolSelectWithPrices::symbolChosen, &select, &SymbolSelectWithPrices::setSelectedId);
    // With the choice now fed back, the test expects the reopened list to be unfiltered. Two Down
    // presses from the top reach USDJPY, id 3.
    select.showPopup();
    QTest::keyClick(select.filterField(), Qt::Key_Down);
    QTest::keyClick(select.filterField(), Qt::Key_Down);
    QTest::keyClick(select.filterField(), Qt::Key_Return);
    // The owner stored the id, so the button text and its accessible name both show the display
    // name.
    EXPECT_EQ(select.selectedId(), 3);
    EXPECT_EQ(select.text(), "USD/JPY");
    EXPECT_EQ(select.button()->accessibleName(), "USD/JPY");
    select.showPopup();
    // Reopening preselects the kept choice at row 2.
    EXPECT_EQ(select.optionsView()->currentIndex().row(), 2);
    // Escape closes the popup without reporting a choice.
    QTest::keyClick(select.filterField(), Qt::Key_Escape);
    EXPECT_FALSE(select.isPopupVisible());

    // Choosing with prices needs no quote subscription, and the only catalog request is the one
    // from loadCatalog.
    EXPECT_TRUE(quotes().subscriptions().isEmpty());
    EXPECT_EQ(catalogRequests(), 1);
}

TEST_F(SymbolPanels, LooksRightInLightAndDark)
{
    // Saved so the test can restore the application font at the end.
    const QFont appFont = QApplication::font();
    // The named family at 9.5 pt is used only when it is installed; otherwise the current font
    // stays.
    if (QFontDatabase::families().contains("Inter")) {
        QFont inter("Inter");
        inter.setPointSizeF(9.5);
        QApplication::setFont(inter);
    }
    // Books at the left column's width in 1280 and 1920 px windows and wider; the selector
    // with a closed chooser under it.
    QWidget host;
    host.setProperty("surface", "background");
    // Lets a plain QWidget paint the background its style sheet gives it.
    host.setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(&host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    QList<SymbolBookPanel *> books;
    // The books are 192 px and 288 px wide. A width of 0 means no fixed width and a stretch of 1,
    // so the third book takes the space left over.
    for (int width : { 192, 288, 0 }) {
        books << new SymbolBookPanel(ctx(), &host);
        if (width > 0)
            books.last()->setFixedWidth(width);
        row->addWidget(books.last(), width > 0 ? 0 : 1);
    }
    auto *side = new QWidget(&host);
    side->setFixedWidth(340);
    auto *sideCol = new QVBoxLayout(side);
    sideCol->setContentsMargins(0, 0, 0, 8);
    sideCol->addWidget(new SymbolSelectorPanel(ctx(), side), 1);
    auto *select = new SymbolSelectWithPrices(ctx(), side);
    sideCol->addWidget(select, 0, Qt::AlignLeft);
    row->addWidget(side);
    // The 288 px book, whose first star is checked against the theme colour.
    SymbolBookPanel *narrow = books[1];
    ctx().setWindow(&host);

    const std::tuple<const char *, double, double> prices[] = {
        { "EURUSD", 1.08418, 1.2 },
        { "GBPUSD", 1.26840, 1.8 },
        { "USDJPY", 151.2115, 1.5 },
        { "XAUUSD", 2341.71, 32 },
    };
    // Mid and spread ticks, which the rows show as derived bid and ask.
    for (const auto &[code, mid, spread] : prices)
        tick(code, { { "mid", mid }, { "spread", spread } });
    // Bid and ask only, so this row's spread shows "-".
    tick("BTCUSD", { { "bid", 67240.1 }, { "ask", 67255.6 } }); // no spread: "-"
    // Published before the next ticks, so those arrive as changes: EURUSD up and GBPUSD down.
    settle();
    tick("EURUSD", { { "mid", 1.08424 }, { "spread", 1.2 } }); // up
    tick("GBPUSD", { { "mid", 1.26831 }, { "spread", 1.8 } }); // down
    settle();
    // XAUUSD becomes the favourite, so row 0 of every book is it, with a filled star.
    ctx().store<FavoritesStore>().addFavorite(4); // XAUUSD
    show(host, { 1280, 720 });
    // A current row in the narrow book, so selection is visible in the screenshot.
    narrow->listView()->setCurrentIndex(narrow->listView()->model()->index(2, 0));

    for (const char *id : { "light", "dark" }) {
        // Each theme is applied before the host is grabbed, and each screenshot is saved under the
        // theme's id.
        ctx().store<ThemeStore>().setTheme(id);
        const QImage shot = host.grab().toImage();
        ASSERT_TRUE(shot.save(test::artifactPath(QString("symbol-panels-%1.png").arg(id))));
        // The favourite's star is filled with the theme's warning colour.
        SymbolListView *list = narrow->listView();
        // The star point is in viewport coordinates. It is mapped into the host because the
        // screenshot is of the host.
        const QPoint star = list->viewport()->mapTo(&host, starOf(list, 0));
        // The pixel at the favourite's star centre must be exactly the theme's warning colour.
        EXPECT_EQ(shot.pixelColor(star), findTheme(id)->colors.warning) << id;

        // The popup is grabbed on its own with the filter "us" applied, then closed.
        select->showPopup();
        QTest::keyClicks(select->filterField(), "us");
        ASSERT_TRUE(select->findChild<QFrame *>("SymbolSelectPopup")
                        ->grab()
                        .save(test::artifactPath(QString("symbol-select-popup-%1.png").arg(id))));
        select->hidePopup();

        // The search delay must pass for the empty page to show, and again for the cleared search
        // to restore the list before the next theme.
        books[2]->searchField()->setText("no such thing");
        window.scheduler->advance(SymbolBookPanel::kSearchDelayMs);
        ASSERT_TRUE(books[2]->grab().save(test::artifactPath(QString("symbol-book-empty-%1.png").arg(id))));
        books[2]->searchField()->clear();
        window.scheduler->advance(SymbolBookPanel::kSearchDelayMs);
    }
    // Puts back the font saved at the start, since the application font outlives this test.
    QApplication::setFont(appFont);
}
