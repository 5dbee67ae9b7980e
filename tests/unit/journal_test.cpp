// The trading journal: what the desk did and what came of it, and the connection, as a log panel.
#include "FakeTransport.h"
#include "FakeWsSocket.h"
#include "TestSupport.h"

#include <client/api/ApiRequest.h>
#include <client/app/NotificationService.h>
#include <client/app/ThemeStore.h>
#include <client/realtime/QuoteStore.h>
#include <client/realtime/SymbolsStore.h>
#include <client/realtime/TradingStream.h>
#include <client/realtime/WsConnection.h>
#include <client/records/AccountScope.h>
#include <client/records/RecordReaders.h>
#include <client/session/AuthStore.h>
#include <client/session/BrokerStore.h>
#include <client/session/RestBinding.h>
#include <client/trading/OrderOutcomes.h>
#include <client/trading/OrderStore.h>
#include <client/trading/desk/TradingDesk.h>
#include <client/trading/desk/TradingJournal.h>
#include <client/trading/views/JournalModel.h>
#include <client/trading/views/JournalPanel.h>
#include <client/workspace/PanelCatalog.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

using namespace qb;

namespace {

// The broker used by every window here; kAccount is its server followed by the login 5001 patched
// in below, which is the form the journal's Account column is expected to show.
const QJsonObject kBroker { { "uuid", "b-a" }, { "name", "Alpha Markets" }, { "server", "https://alpha.example" } };
const QString kAccount = QStringLiteral("https://alpha.example/5001");

// Wraps a payload in the server's envelope with statusCode 200; the HTTP status itself is chosen
// separately in answer().
QJsonObject ok(const QJsonValue &data)
{
    return { { "statusCode", 200 }, { "data", data } };
}

/// A logged-in window whose journal starts with it, as the window's shell starts it; REST
/// answers and the live connection are scripted.
struct JournalWindow
{
    // Order matters: the transport and socket factory are installed before the REST layer is
    // configured and anything can connect, and the journal is created last, after broker and login
    // are set, so it records from the first connection event on.
    JournalWindow()
    {
        ctx().store<ApiLayer>().setTransport(transport);
        configureRestLayer(ctx());
        WsConnection::use(ctx()).setSocketFactory(sockets.factory());
        // Keys are the method, a space and the path without its first four characters, so scripted
        // keys are written without that prefix; an unscripted request gets a 404 whose message
        // names the key, which surfaces in the failing row's reason.
        transport->handler = [this](const HttpRequest &r) {
            const QString key = QString::fromLatin1(r.method) + QLatin1Char(' ') + r.url.path().mid(4);
            const auto it = answers.find(key);
            return it == answers.end() ? test::FakeTransport::json(404, { { "message", "not scripted: " + key } })
                                       : it->second(r);
        };
        ctx().store<BrokerStore>().setBroker(kBroker);
        ctx().store<AuthStore>().patch(
            { { "loggedUser", QJsonObject { { "id", 77 }, { "login", "5001" } } }, { "token", "tok" } });
        ctx().notifications().attachToastHost(&toastHost);
        TradingJournal::use(ctx());
    }

    AppContext &ctx() { return *window.ctx; }
    TradingJournal &journal() { return TradingJournal::use(ctx()); }
    // Replaces any earlier script for the same key; the same status and body are returned for
    // every matching request, whatever it carries.
    void answer(const QString &key, int status, const QJsonObject &body)
    {
        answers[key] = [status, body](const HttpRequest &) { return test::FakeTransport::json(status, body); };
    }
    /// The live connection up, one EURUSD position and one buy limit order held.
    void trading()
    {
        // The symbol list nests its own data and meta inside the envelope's data; digits 5 is what
        // makes prices show as 1.04500.
        answer("GET /md/symbols", 200,
            ok(QJsonObject {
                { "data", QJsonArray { QJsonObject { { "id", 3 }, { "code", "EURUSD" }, { "digits", 5 } } } },
                { "meta", QJsonObject {} } }));
        test::await(ctx().store<SymbolsStore>().getTradeableSymbols());
        // Touched only so the quote store exists before the live connection opens.
        ctx().store<QuoteStore>();
        // The connection opened earlier; the journal rows Connecting then Connected come from this
        // open.
        sockets.last().serverOpens();
        // Position 901 with side 1 and qty 1 is what later shows as BUY and 1.00 in the Close
        // rows.
        const QJsonObject position { { "position_id", 901 }, { "symbol", "EURUSD" }, { "side", 1 }, { "qty", 1 },
            { "entry_avg", 1.1 }, { "opened_at", 1700000000000.0 }, { "status", "open" } };
        TradingStream::use(ctx()).loadInitialPositions(readPositions(QJsonArray { position }));
        // Pending order 41 with limit price 1.045 shows as BUY LIMIT, 0.10 and 1.04500 in the
        // Modify and Cancel rows.
        answer("GET /te/orders/pending", 200,
            ok(QJsonObject { { "orders",
                QJsonArray { QJsonObject { { "id", 41 }, { "symbol_code", "EURUSD" }, { "type", "limit" },
                    { "side", "buy" }, { "qty", 0.1 }, { "limit_price", 1.045 } } } } }));
        // An ASSERT here returns only from trading(); the test that called it carries on, so later
        // checks may fail with it.
        ASSERT_TRUE(test::await(ctx().store<OrderStore>().loadPendingOrders()));
    }
    /// Runs a desk action to its end.
    template<class Start> void act(Start start)
    {
        TradingDesk &desk = TradingDesk::use(ctx());
        const quint64 id = start(desk, AccountScope::use(ctx()).account());
        ASSERT_NE(id, 0u);
        ASSERT_TRUE(QTest::qWaitFor([&] { return desk.recent(id).has_value(); }, 10000));
        window.scheduler->advance(250);
    }

    // A window with no local storage behind it.
    test::Window window { nullptr };
    std::shared_ptr<test::FakeTransport> transport = std::make_shared<test::FakeTransport>();
    test::FakeWsFactory sockets;
    // Scripted answers keyed as the handler builds them, for example "PUT /te/orders/pending/41".
    std::map<QString, std::function<HttpResponse(const HttpRequest &)>> answers;
    QObject toastHost;
};

/// Every cell of a row but its time.
QStringList cells(const JournalModel &model, int row)
{
    QStringList out;
    for (int c = JournalModel::Account; c < JournalModel::ColumnCount; ++c)
        out << model.data(model.index(row, c), Qt::DisplayRole).toString();
    return out;
}

// Formats in local time, to the millisecond, as the panel's Time column is expected to.
QString clockText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString("HH:mm:ss.zzz");
}

/// The session the journal tests record: a close, a refused modify, a cancel for an account
/// left, an open whose answer is lost and later found filled, then the connection drops.
void tradeASession(JournalWindow &w)
{
    w.trading();
    w.answer("POST /te/trading/positions/901/close", 200, ok(QJsonObject {}));
    w.act([](TradingDesk &d, const AccountTag &a) { return d.close(a, "901"); });

    w.answer("PUT /te/orders/pending/41", 422, { { "message", "Market closed" } });
    w.act([](TradingDesk &d, const AccountTag &a) { return d.modify(a, "41", PendingChange { 1.046, std::nullopt }); });

    // The beta account is not the scoped one, so the desk drops the cancel before any request; no
    // DELETE is scripted, so a sent one would have come back as a 404 refusal instead.
    w.act([](TradingDesk &d, const AccountTag &) {
        return d.cancel(AccountTag { "https://beta.example", "9", "9" }, "41");
    });

    // Captured from the open's request body so the pushed fill below can name the same order and
    // settle the lost answer.
    QString clientOrderId;
    w.answers["POST /te/trading/orders"] = [&](const HttpRequest &r) {
        clientOrderId = QJsonDocument::fromJson(*r.body).object().value("client_order_id").toString();
        return test::FakeTransport::lost(); // the server opened it; its answer never came back
    };
    OrderRequest buy;
    buy.symbol = SymbolRef { 3, "EURUSD", 5 };
    buy.volume = 1;
    buy.stopLoss = 1.04;
    TradingDesk &desk = TradingDesk::use(w.ctx());
    // Not run through act(), because the outcome must be checked while the answer is still
    // unknown, before the push and before the clock moves on.
    const quint64 open = desk.open(AccountScope::use(w.ctx()).account(), buy);
    ASSERT_TRUE(QTest::qWaitFor([&] { return desk.recent(open).has_value(); }, 10000));
    ASSERT_EQ(w.ctx().store<OrderOutcomes>().unknown().size(), 1);
    // Topic order:77 matches the logged user's id 77; the matching client_order_id turns the
    // unknown outcome into a settlement row, "found later", for position 505.
    w.sockets.last().serverSends(QJsonObject { { "op", "push" }, { "topic", "order:77" },
        { "data",
            QJsonObject { { "order_id", 95 }, { "status", "filled" }, { "side", "buy" }, { "qty", 1 },
                { "symbol_code", "EURUSD" }, { "type", "market" }, { "client_order_id", clientOrderId },
                { "position_id", 505 } } } });
    ASSERT_TRUE(w.ctx().store<OrderOutcomes>().unknown().isEmpty());

    w.window.scheduler->advance(250);
    // The drop is journaled as Disconnected at this moment; moving on by the reconnect interval
    // then yields the first reconnect attempt, which is why the Disconnected time is checked as
    // now minus that interval.
    w.sockets.last().serverCloses();
    w.window.scheduler->advance(WsConnection::kReconnectInterval);
}

} // namespace

TEST(TradingJournal, EachActionItsEndAndTheConnectionAsTheyHappened)
{
    JournalWindow w;
    // One panel follows the journal live and a second is opened afterwards; both must show the
    // same rows, so the model has to come both from stored entries and from updates.
    JournalPanel live(w.ctx()); // open from the start: it follows the journal
    // The clock has not moved yet, so the first Connecting row must carry exactly this time.
    const qint64 start = w.window.scheduler->now();
    tradeASession(w);

    using R = JournalEntry::Result;
    // The cells are checked through the model; result and settlement are checked on the journal
    // entries themselves.
    struct Row
    {
        QStringList cells; // account, action, symbol, side/type, volume, price, result, reason
        R result;
        bool settlement = false;
    };
    const QString beta = QStringLiteral("https://beta.example/9");
    // Each action gets a Sent row then its end, apart from the dropped cancel; the settlement row
    // is the one flagged true.
    const Row expected[] = {
        { { kAccount, "Connection", "", "", "", "", "Connecting", "" }, R::Connecting },
        { { kAccount, "Connection", "", "", "", "", "Connected", "" }, R::Connected },
        { { kAccount, "Close", "EURUSD", "BUY", "1.00", "-", "Sent", "" }, R::Sent },
        { { kAccount, "Close", "EURUSD", "BUY", "1.00", "-", "Done", "Position #901 closed" }, R::Done },
        { { kAccount, "Modify", "EURUSD", "BUY LIMIT", "0.10", "1.04600", "Sent", "" }, R::Sent },
        { { kAccount, "Modify", "EURUSD", "BUY LIMIT", "0.10", "1.04600", "Refused", "Market closed" }, R::Refused },
        // Asked for under an account no longer shown: never sent, so no "Sent" before it.
        { { beta, "Cancel", "EURUSD", "BUY LIMIT", "0.10", "1.04500", "Dropped", "Not sent: the account has changed" },
            R::Dropped },
        { { kAccount, "Open", "EURUSD", "BUY MARKET", "1.00", "-", "Sent", "SL 1.04000, TP -" }, R::Sent },
        { { kAccount, "Open", "EURUSD", "BUY MARKET", "1.00", "-", "Unknown", "Answer lost; checking the outcome" },
            R::Unknown },
        { { kAccount, "Open", "EURUSD", "BUY MARKET", "1.00", "-", "Done", "Filled, position #505 (found later)" },
            R::Done, true },
        { { kAccount, "Connection", "", "", "", "", "Disconnected", "" }, R::Disconnected },
        { { kAccount, "Connection", "", "", "", "", "Reconnecting", "Attempt 1" }, R::Reconnecting },
    };
    const qsizetype count = std::size(expected);
    const QList<JournalEntry> &entries = w.journal().entries();
    ASSERT_EQ(entries.size(), count);
    JournalPanel later(w.ctx()); // opened afterwards: the same session
    for (const JournalPanel *panel : { &live, &later }) {
        const JournalModel &model = *panel->model();
        ASSERT_EQ(model.rowCount(), count);
        for (int r = 0; r < count; ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(cells(model, r), expected[r].cells);
            EXPECT_EQ(entries[r].result, expected[r].result);
            EXPECT_EQ(entries[r].settlement, expected[r].settlement);
        }
    }
    // Times from the window's clock, in order; the drop at the time it happened.
    EXPECT_EQ(entries.first().time, start);
    for (int r = 1; r < count; ++r)
        EXPECT_LE(entries[r - 1].time, entries[r].time);
    EXPECT_EQ(entries[count - 2].time, w.window.scheduler->now() - WsConnection::kReconnectInterval);
    // The last row, Reconnecting, is shown with the clock time at which the test ends.
    EXPECT_EQ(live.model()->text(count - 1, JournalModel::Time), clockText(w.window.scheduler->now()));

    // Meaning, not words, picks the colours: done and connected read as gains, refused and
    // disconnected as losses.
    const ThemeColors colors = w.ctx().store<ThemeStore>().currentTheme().colors;
    const auto colour = [&](int row) {
        return live.model()->index(row, JournalModel::Result).data(Qt::ForegroundRole).value<QColor>();
    };
    // Row 3 is the Close Done, 5 the Modify Refused, 8 the Open Unknown and count - 2 the
    // Disconnected row.
    EXPECT_EQ(colour(3), colors.success);
    EXPECT_EQ(colour(5), colors.error);
    EXPECT_EQ(colour(8), colors.warning);
    EXPECT_EQ(colour(count - 2), colors.error);
    // Volume and Price are right-aligned; only the AlignRight bit is tested, so vertical alignment
    // flags may be set too.
    for (int c : { JournalModel::Volume, JournalModel::Price })
        EXPECT_EQ(live.model()->index(3, c).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));

    // Pictures of the panel as a trader sees it, in both themes.
    later.resize(1280, 420);
    // The panel is registered as the window before it is shown and the themes are switched.
    w.ctx().setWindow(&later);
    later.show();
    for (const char *theme : { "light", "dark" }) {
        w.ctx().store<ThemeStore>().setTheme(theme);
        const QHeaderView *shown = later.table()->horizontalHeader();
        // Waits until no header section is narrower than its size hint, since the header may not
        // have settled right after the theme change; the loop below then names each column that is
        // still cut.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            for (int c = 0; c < JournalModel::ColumnCount; ++c)
                if (shown->sectionSize(c) < shown->sectionSizeHint(c))
                    return false;
            return true;
        }, 10000)) << theme;
        for (int c = 0; c < JournalModel::ColumnCount; ++c) {
            const QHeaderView *header = later.table()->horizontalHeader();
            EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << theme << ": header " << c << " is cut";
        }
        // Rows stay compact in both themes: between 24 and 28 pixels high.
        const int rowHeight = later.table()->rowHeight(0);
        EXPECT_GE(rowHeight, 24);
        EXPECT_LE(rowHeight, 28);
        // Screenshots are saved as artifacts per theme, for example journal-dark.png.
        EXPECT_TRUE(later.grab().save(test::artifactPath(QStringLiteral("journal-%1.png").arg(theme))));
    }
}

TEST(JournalPanel, CopiesTheSelectedRowsOrTheWholeJournalAsTabSeparatedText)
{
    JournalWindow w;
    JournalPanel panel(w.ctx());
    // Nothing to copy while the journal is empty.
    EXPECT_FALSE(panel.copyButton()->isEnabled());
    w.trading();
    w.answer("PUT /te/orders/pending/41", 422, { { "message", "Market closed" } });
    w.act([](TradingDesk &d, const AccountTag &a) { return d.modify(a, "41", PendingChange { 1.046, std::nullopt }); });
    // Connecting, Connected, then the Modify's Sent and Refused rows.
    ASSERT_EQ(panel.model()->rowCount(), 4);

    const QString header = "Time\tAccount\tAction\tSymbol\tSide/Type\tVolume\tPrice\tResult\tReason\n";
    // All four rows share one time, since act() only moves the clock by 250 ms after its action
    // ends.
    const QString t0 = clockText(w.window.scheduler->now() - 250);
    // Empty cells still keep their tabs, so each line has nine fields: a Connection row has four
    // empty fields between Connection and its result, and one after it for the reason.
    const QString connected = t0 + "\t" + kAccount + "\tConnection\t\t\t\t\tConnected\t\n";
    const QString sent = t0 + "\t" + kAccount + "\tModify\tEURUSD\tBUY LIMIT\t0.10\t1.04600\tSent\t\n";
    const QString refused
        = t0 + "\t" + kAccount + "\tModify\tEURUSD\tBUY LIMIT\t0.10\t1.04600\tRefused\tMarket closed\n";
    QApplication::clipboard()->clear();
    // With nothing selected, the button copies the header and every row.
    panel.copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
        (header + t0 + "\t" + kAccount + "\tConnection\t\t\t\t\tConnecting\t\n" + connected + sent + refused)
            .toStdString());

    // Ctrl+C in the table copies the selected rows, in the journal's order, not the current cell.
    QTableView *table = panel.table();
    // Row 3 becomes current before row 1 is added to the selection, yet the copy lists row 1 first
    // and gives whole rows, not the current Reason cell alone.
    table->setCurrentIndex(table->model()->index(3, JournalModel::Reason));
    table->selectionModel()->select(
        table->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QApplication::clipboard()->clear();
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), (header + connected + refused).toStdString());

    // A reason that holds a tab or a line break stays one cell.
    w.answer("DELETE /te/orders/pending/41", 422, { { "message", "Market\tclosed\nnow" } });
    w.act([](TradingDesk &d, const AccountTag &a) { return d.cancel(a, "41"); });
    table->clearSelection();
    // The cancel added rows 4 (Sent) and 5 (Refused); row 5 alone is selected.
    table->selectionModel()->select(
        table->model()->index(5, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_TRUE(panel.copiedText().endsWith("\tRefused\tMarket closed now\n")) << panel.copiedText().toStdString();

    // Clear empties the journal and every view of it.
    panel.clearButton()->click();
    EXPECT_TRUE(w.journal().entries().isEmpty());
    EXPECT_EQ(panel.model()->rowCount(), 0);
    // Clear disables itself once the journal is empty.
    EXPECT_FALSE(panel.clearButton()->isEnabled());
}

TEST(JournalPanel, OpensFromTheCatalogAsALogThatFollowsTheNewestEntry)
{
    JournalWindow w;
    ASSERT_TRUE(PanelCatalog::contains("terminalJournal"));
    // The catalog hands back a new widget that the test owns.
    std::unique_ptr<QWidget> view(PanelCatalog::create(w.ctx(), "terminalJournal", {}));
    auto *panel = qobject_cast<JournalPanel *>(view.get());
    // On failure the widget's object name tells what the catalog built instead.
    ASSERT_NE(panel, nullptr) << view->objectName().toStdString();

    // Empty at first, saying so; every control named for a screen reader.
    EXPECT_TRUE(panel->emptyText()->isVisibleTo(panel));
    EXPECT_EQ(panel->emptyText()->text(), "No trading activity in this session yet");
    const auto name
        = [](QWidget *widget) { return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name); };
    EXPECT_EQ(name(panel->table()), "Trading journal");
    EXPECT_EQ(name(panel->copyButton()), "Copy");
    EXPECT_EQ(name(panel->clearButton()), "Clear");

    // Shown at a fixed size so the table gets a vertical scroll bar with a real range.
    panel->resize(900, 300);
    panel->show();
    WsConnection &ws = WsConnection::use(w.ctx());
    const qint64 start = w.window.scheduler->now();
    ws.connect("wss://alpha.example/app/ws");
    // Each round moves the clock on 1 ms then drops and reopens the connection, so every round
    // adds entries with a later time.
    const auto churn = [&](int times) {
        for (int i = 0; i < times; ++i) {
            w.window.scheduler->advance(1);
            ws.disconnect();
            ws.connect();
        }
    };
    QScrollBar *bar = panel->table()->verticalScrollBar();
    // True once the scroll range has grown past the given maximum and the view sits at its bottom;
    // the wait allows for view updates that arrive later.
    const auto followed = [&](int maximumBefore) {
        return QTest::qWaitFor([&] { return bar->maximum() > maximumBefore && bar->value() == bar->maximum(); }, 10000);
    };
    churn(20);
    EXPECT_FALSE(panel->emptyText()->isVisibleTo(panel));
    ASSERT_TRUE(followed(0)) << bar->value() << " of " << bar->maximum();

    // Read back, the view stays where the trader put it; at the bottom again, it follows.
    bar->setValue(0);
    churn(5);
    // Lets pending events run, so a jump back down would have happened by now.
    QTest::qWait(20); // the view must not have jumped back down meanwhile
    EXPECT_EQ(bar->value(), 0);
    // Back at the bottom, the view follows new entries again.
    bar->setValue(bar->maximum());
    const int maximumThen = bar->maximum();
    churn(5);
    EXPECT_TRUE(followed(maximumThen)) << bar->value() << " of " << bar->maximum();

    // A long session keeps the newest entries, oldest dropped, in the journal and the view alike.
    churn(int(TradingJournal::kMaxEntries / 2));
    const QList<JournalEntry> &entries = w.journal().entries();
    ASSERT_EQ(entries.size(), TradingJournal::kMaxEntries);
    // The first entry, stamped at start, has been dropped, so the oldest kept one is later.
    EXPECT_GT(entries.first().time, start);
    const JournalModel &model = *panel->model();
    // The model may catch up after the journal, so its row count is awaited.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == TradingJournal::kMaxEntries; }, 10000)) << model.rowCount();
    for (int row : { 0, model.rowCount() - 1 }) {
        const JournalEntry &entry = row == 0 ? entries.first() : entries.last();
        EXPECT_EQ(model.text(row, JournalModel::Time), clockText(entry.time));
        EXPECT_EQ(model.text(row, JournalModel::Result), JournalModel::resultText(entry.result));
    }
    // Each churn round ends in a reconnect, so the newest entry is Connecting at the current time.
    EXPECT_EQ(entries.last().result, JournalEntry::Result::Connecting);
    EXPECT_EQ(entries.last().time, w.window.scheduler->now());
}
