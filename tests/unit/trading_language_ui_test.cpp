// The trading views (ticket, one-click bar, positions, orders, history, journal and their dialogs) in English and in Spanish.
#include "FakeTransport.h"
#include "FakeWsSocket.h"
#include "LanguageTexts.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <client/api/ApiRequest.h>
#include <client/app/NotificationService.h>
#include <client/app/ThemeStore.h>
#include <client/realtime/QuoteStore.h>
#include <client/realtime/SymbolsStore.h>
#include <client/realtime/WsConnection.h>
#include <client/records/AccountScope.h>
#include <client/records/TradingEvents.h>
#include <client/session/AuthStore.h>
#include <client/session/BrokerStore.h>
#include <client/session/RestBinding.h>
#include <client/trading/EditSlTpDialog.h>
#include <client/trading/HistoryPanel.h>
#include <client/trading/OneClickTrading.h>
#include <client/trading/OrderDialogs.h>
#include <client/trading/OrderOutcomes.h>
#include <client/trading/OrdersPanel.h>
#include <client/trading/OrderStore.h>
#include <client/trading/OrderTicket.h>
#include <client/trading/PositionsModel.h>
#include <client/trading/PositionsPanel.h>
#include <client/trading/SymbolBookPanel.h>
#include <client/trading/desk/TradingDesk.h>
#include <client/trading/desk/TradingJournal.h>
#include <client/trading/views/JournalPanel.h>

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <map>

using namespace qb;

namespace {

using test::expectIn;
using test::textsOf;

// Broker record set in SetUp, before the login fields.
const QJsonObject kBroker{{"uuid", "b-a"}, {"name", "Alpha"}, {"server", "https://alpha.example"}};

// Wraps every scripted answer in the status-and-data envelope the REST layer reads.
QJsonObject ok(const QJsonValue &data)
{
    return {{"statusCode", 200}, {"data", data}};
}

/// A logged-in window in the language of the run, whose REST answers the test scripts.
class InLanguage : public test::InLanguageBase
{
protected:
    void SetUp() override
    {
        // The base class's setup runs first, before the REST and socket wiring below.
        InLanguageBase::SetUp();
        ctx().store<ApiLayer>().setTransport(transport);
        configureRestLayer(ctx());
        WsConnection::use(ctx()).setSocketFactory(sockets.factory());
        transport->handler = [this](const HttpRequest &r) {
            // The key is method plus path with the first four characters removed. A POST to
            // "/app/te/trading/orders" looks up "POST /te/trading/orders".
            const QString key = QString::fromLatin1(r.method) + QLatin1Char(' ') + r.url.path().mid(4);
            const auto it = answers.find(key);
            // An unscripted request gets a 404 naming its key. Tests erase an answer to make that
            // happen on purpose.
            return it == answers.end() ? test::FakeTransport::json(404, {{"message", "not scripted: " + key}})
                                       : test::FakeTransport::json(200, ok(it->second));
        };
        ctx().store<BrokerStore>().setBroker(kBroker);
        // User id 77 is the account id that appears in the scripted position paths.
        ctx().store<AuthStore>().patch({{"loggedUser", QJsonObject{{"id", 77}, {"login", "5001"}}}, {"token", "tok"}});
        ctx().notifications().attachToastHost(&toastHost);
        // Summary and detail are stored as separate entries, so an expectation can match either
        // one.
        QObject::connect(&ctx().notifications(), &NotificationService::notificationPosted, [this](const Notification &n) {
            toasts << n.summary << n.detail;
        });
        // A one-symbol catalog with 5 digits, loaded and awaited before any view is built.
        answers["GET /md/symbols"] = QJsonObject{
            {"data", QJsonArray{QJsonObject{{"id", 1}, {"code", "EURUSD"}, {"digits", 5}}}}, {"meta", QJsonObject{}}};
        test::await(ctx().store<SymbolsStore>().getTradeableSymbols());
    }

    AppContext &ctx() { return *window.ctx; }
    /// The live connection up and a tick of EURUSD.
    void liveQuote(double bid, double ask)
    {
        ctx().store<QuoteStore>();
        // Opens the connection from the server side before the first quote is applied.
        sockets.last().serverOpens();
        tick(bid, ask);
    }
    void tick(double bid, double ask)
    {
        SpreadCalculator::Tick tick;
        tick.bid = bid;
        tick.ask = ask;
        // Mid is the plain average of bid and ask, so EURUSD at 1.09995/1.10005 has mid 1.1.
        tick.mid = (bid + ask) / 2;
        ctx().store<QuoteStore>().applyTick(QStringLiteral("EURUSD"), tick);
        // 300 ms of scheduler time runs any delayed work due by then, before the views are read.
        window.scheduler->advance(300);
    }
    /// Saved as "<name>-<language>.png" in a dark theme, for a look at both languages side by side.
    void picture(QWidget *view, const char *name)
    {
        ctx().setWindow(view);
        ctx().store<ThemeStore>().setTheme(QStringLiteral("dark"));
        // A short real wait lets the event loop process events after the theme change, before the
        // grab.
        QTest::qWait(10);
        // Saved as "<name>-<code>.png", so the two languages sit side by side.
        EXPECT_TRUE(view->grab().save(test::artifactPath(QStringLiteral("%1-%2.png").arg(QLatin1String(name), code()))));
    }
    // True when the run's language code is English. Tests use it to pick which expected text
    // applies.
    [[nodiscard]] bool english() const { return code() == QLatin1String(language::kEnglish); }
    /// Every header of `table` shown whole (checked once the theme's bold and padding apply).
    static void expectWholeHeaders(QTableView *table, const char *view)
    {
        const QHeaderView *header = table->horizontalHeader();
        for (int c = 0; c < header->count(); ++c) {
            // A header narrower than its size hint counts as cut, and the view and header text are
            // reported.
            EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c))
                << view << ": \"" << table->model()->headerData(c, Qt::Horizontal).toString().toStdString() << "\" is cut";
        }
    }

    test::Window window{nullptr};
    std::shared_ptr<test::FakeTransport> transport = std::make_shared<test::FakeTransport>();
    test::FakeWsFactory sockets;
    // An entry answers every request with that key until it is replaced or erased.
    std::map<QString, QJsonValue> answers; // "GET /te/…" → the answer's data
    QObject toastHost;
    // Only toasts posted after SetUp attached the host are collected.
    QStringList toasts; // titles and texts of every toast
};

// A 0.1-lot buy limit at 1.15 with id 43. The modify dialog test then types a price above the ask
// to get a validation message.
PendingOrder buyLimit()
{
    PendingOrder order;
    order.id = QStringLiteral("43");
    order.symbol = SymbolRef{1, QStringLiteral("EURUSD"), 5};
    order.symbolName = QStringLiteral("EURUSD");
    order.side = Side::Buy;
    order.type = OrderType::Limit;
    order.volume = 0.1;
    order.limitPrice = 1.15;
    return order;
}

} // namespace

TEST_P(InLanguage, OrderTicket)
{
    liveQuote(1.09995, 1.10005);
    OrderTicket ticket(ctx());
    // Announces chart 1 showing EURUSD to the ticket.
    ctx().bus().publish(ChartSelected{{1, SymbolRef{1, QStringLiteral("EURUSD")}, QStringLiteral("1m")}});
    tick(1.09995, 1.10005);
    ticket.setOrderType(OrderType::Limit);
    // Each row gives the source text, then the English and Spanish renderings the views must show.
    expectIn(code(), textsOf(&ticket),
             {
                 {"Order Type:", "Order Type:", "Tipo de orden:"},
                 {"Market", "Market", "Mercado"},
                 {"Volume:", "Volume:", "Volumen:"},
                 {"Limit Price:", "Limit Price:", "Precio límite:"},
                 {"lots", "lots", "lotes"},
                 {"Chart #%1", "Chart #2", "Gráfico #2"},
                 {"BUY LIMIT", "BUY LIMIT", "COMPRA LIMIT"},
                 {"%1 up", "Stop Loss up", "Stop Loss: subir"},
             },
             "order ticket");
    // A market order's buttons name the action.
    ticket.setOrderType(OrderType::Market);
    // The sell button's first line names the action in the run's language.
    EXPECT_EQ(ticket.sellButton()->text().section(QLatin1Char('\n'), 0, 0), english() ? "SELL" : "VENDER");
    // The second line is the bid, and keeps "." as its decimal mark in both languages.
    EXPECT_EQ(ticket.sellButton()->text().section(QLatin1Char('\n'), 1), "1.09995"); // prices keep their "."
    // At its narrowest the longest texts of the language still fit whole.
    ticket.setOrderType(OrderType::StopLimit);
    // Stop-limit at the ticket's minimum width, where every button must still be at least as wide
    // as its size hint.
    ticket.resize(ticket.minimumWidth(), 640);
    picture(&ticket, "ticket");
    for (QPushButton *button : ticket.findChildren<QPushButton *>()) {
        EXPECT_GE(button->width(), button->sizeHint().width()) << "\"" << button->text().toStdString() << "\" is cut";
    }
}

TEST_P(InLanguage, ToastsSpeakTheLanguageWhileTheLogKeepsTheSource)
{
    liveQuote(1.09995, 1.10005);
    OrderTicket ticket(ctx());
    ctx().bus().publish(ChartSelected{{1, SymbolRef{1, QStringLiteral("EURUSD")}, QStringLiteral("1m")}});
    tick(1.09995, 1.10005);
    test::LogCapture logs;
    // The pending sell limit's reply. It is replaced before the next submit, so each order gets
    // its own answer.
    answers["POST /te/trading/orders"] = QJsonObject{{"order_id", 6}, {"status", "pending"}, {"type", "limit"}, {"side", "sell"}, {"qty", 0.5},
                                                      {"limit_price", 1.045}, {"symbol_code", "EURUSD"}};
    ticket.setOrderType(OrderType::Limit);
    ticket.submit(Side::Sell);
    // The filled market buy's reply. It sends symbol_id instead of symbol_code, and the toast is
    // still expected to name EURUSD.
    answers["POST /te/trading/orders"] = QJsonObject{{"order_id", 7}, {"status", "filled"}, {"side", "buy"}, {"qty", 1},
                                                      {"fill_price", 1.10005}, {"symbol_id", 1}};
    ticket.setOrderType(OrderType::Market);
    ticket.submit(Side::Buy);
    auto &outcomes = ctx().store<OrderOutcomes>();
    // A close of position 901 on the current account whose answer was lost, reported directly to
    // the outcomes store.
    UnknownOrder close;
    close.kind = UnknownOrder::Kind::Close;
    close.key = QStringLiteral("close:901");
    close.targetId = QStringLiteral("901");
    close.account = AccountScope::use(ctx()).account().text();
    outcomes.report(close);

    // For the lost close, the log holds the full source sentence while the toasts are expected to
    // contain only the detail part.
    const test::Expected said[] = {
        {"Order #6 placed: SELL LIMIT 0.50 EURUSD at 1.04500", "Order #6 placed: SELL LIMIT 0.50 EURUSD at 1.04500",
         "Orden #6 colocada: VENTA LIMIT 0.50 EURUSD a 1.04500"},
        {"Bought 1.00 EURUSD at 1.10005", "Bought 1.00 EURUSD at 1.10005", "Compra de 1.00 EURUSD ejecutada a 1.10005"},
        {"Answer lost for close of position #901", "close of position #901", "cierre de la posición #901"},
    };
    for (const test::Expected &line : said) {
        EXPECT_TRUE(test::LogCapture::contains(QString::fromUtf8(line.source))) << "logged as written: " << line.source;
        // The log keeps the source text in both runs, while the toast must match the run's
        // language.
        const char *shown = english() ? line.english : line.spanish;
        EXPECT_TRUE(toasts.contains(QString::fromUtf8(shown))) << "shown: " << shown << "\n" << toasts.join('\n').toStdString();
    }
}

TEST_P(InLanguage, OneClickBar)
{
    liveQuote(1.09995, 1.10005);
    OneClickTrading bar(ctx());
    bar.setSymbol(SymbolRef{1, QStringLiteral("EURUSD")}, QStringLiteral("EURUSD"));
    tick(1.09995, 1.10005);
    bar.setOrderType(OrderType::Limit);
    // One-click texts after switching to a limit order, including the buy button's price and the
    // order type's tooltip.
    expectIn(code(), textsOf(&bar),
             {
                 {"One-click trading", "One-click trading", "Trading con un clic"},
                 {"BUY %1", "BUY LMT", "COMPRA LMT"},
                 {"Buy %1 at %2", "Buy EURUSD at 1.10005", "Comprar EURUSD a 1.10005"},
                 {"Limit Price", "Limit Price", "Precio límite"},
                 {"Set volume to %1 lots", "Set volume to 0.5 lots", "Fijar el volumen en 0.5 lotes"},
                 {"Limit Order - …", "Limit Order - Executes only at specified price or better",
                  "Orden Limit: se ejecuta solo al precio indicado o mejor"},
             },
             "one-click bar");
    // Sized to its contents before the screenshot.
    bar.adjustSize();
    picture(&bar, "one-click");
}

TEST_P(InLanguage, PositionsWithAnOrderBeingChecked)
{
    liveQuote(1.09995, 1.10005);
    // One open buy position, 901, is scripted for account 77.
    answers["GET /te/accounts/77/positions"] = QJsonObject{
        {"positions", QJsonArray{QJsonObject{{"position_id", 901}, {"symbol", "EURUSD"}, {"side", 1}, {"qty", 1}, {"entry_avg", 1.1},
                                             {"opened_at", 1700000000000.0}, {"sl", 1.09}, {"status", "open"}}}}};
    PositionsPanel panel(ctx());
    ASSERT_EQ(panel.model()->rowCount(), 1);
    // An order whose answer was lost: its strip and its toast.
    auto &outcomes = ctx().store<OrderOutcomes>();
    // A lost order on EURUSD. Its key also serves as its client order id.
    UnknownOrder lost;
    lost.key = "order-1";
    lost.account = AccountScope::use(ctx()).account().text();
    lost.order.symbol = SymbolRef{1, "EURUSD", 5};
    lost.order.volume = 1;
    lost.order.clientOrderId = lost.key;
    outcomes.report(lost);
    // Owned here, since contextMenuFor hands back a menu the test must destroy.
    std::unique_ptr<QMenu> menu(panel.contextMenuFor(panel.model()->index(0, PositionsModel::Symbol)));
    // Panel, menu and toast texts are searched together.
    const QStringList texts = textsOf(&panel) + textsOf(menu.get()) + toasts;
    expectIn(code(), texts,
             {
                 {"Current Price", "Current Price", "Precio actual"},
                 {"BUY", "BUY", "COMPRA"},
                 {"Close Position", "Close Position", "Cerrar posición"},
                 {"Free Margin:", "Free Margin:", "Margen libre:"},
                 {"Mostrar en Gráfico", "Show on Chart", "Mostrar en el gráfico"},
                 {"Recargar Posiciones", "Reload Positions", "Recargar posiciones"},
                 {"Send again", "Send again", "Volver a enviar"},
                 {"Sent — outcome unknown, checking…", "Sent — outcome unknown, checking…", "Enviada: resultado desconocido, comprobando…"},
             },
             "positions");
    // The strip for the order being checked names side, volume and symbol in the run's language.
    EXPECT_TRUE(texts.contains(english() ? "BUY 1.00 EURUSD" : "COMPRA 1.00 EURUSD")) << "the order being checked";
    QObject confirmHost;
    ctx().notifications().attachConfirmHost(&confirmHost);
    QString question;
    // Only the confirmation's message is captured. No answer is given, so nothing is closed.
    QObject::connect(&ctx().notifications(), &NotificationService::confirmationRequested, &confirmHost,
                     [&](const ConfirmOptions &o) { question = o.message; });
    // The question carries volume, symbol, side and position id, in the run's word order.
    panel.requestClose(QStringLiteral("901"));
    EXPECT_EQ(question, english() ? "Close 1.00 EURUSD BUY #901?" : "¿Cerrar 1.00 EURUSD COMPRA #901?");
    panel.resize(1300, 360);
    picture(&panel, "positions");
    expectWholeHeaders(panel.table(), "positions");
}

TEST_P(InLanguage, OrdersAndTheirDialogs)
{
    liveQuote(1.2000, 1.2002);
    answers["GET /te/orders/pending"] = QJsonObject{
        {"orders", QJsonArray{QJsonObject{{"id", 43}, {"symbol", "EURUSD"}, {"symbol_code", "EURUSD"}, {"created_at", "2026-12-01T10:00:00Z"},
                                          {"type", "limit"}, {"side", "buy"}, {"qty", 0.1}, {"limit_price", 1.15}}}}};
    OrdersPanel panel(ctx());
    // The pending orders load without the test awaiting them, so the test polls for up to 10 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.model()->rowCount() == 1; }, 10000));
    // Context menu for the loaded order's symbol cell, freed by unique_ptr.
    std::unique_ptr<QMenu> menu(panel.contextMenuFor(panel.model()->index(0, OrdersModel::Symbol)));
    expectIn(code(), textsOf(&panel) + textsOf(menu.get()),
             {
                 {"Order ID", "Order ID", "ID de orden"},
                 {"Pending", "Pending", "Pendiente"},
                 {"Limit", "Limit", "Limit"},
                 {"BUY", "BUY", "COMPRA"},
                 {"Total Orders:", "Total Orders:", "Total de órdenes:"},
                 {"Refresh", "Refresh", "Actualizar"},
                 {"Modify Order #%1", "Modify Order #43", "Modificar orden #43"},
                 {"Cancel Order", "Cancel Order", "Cancelar orden"},
             },
             "orders");

    // Cancelling opens a confirmation dialog that the panel keeps in cancelDialog.
    panel.cancelOrder(QStringLiteral("43"));
    ASSERT_NE(panel.cancelDialog(), nullptr);
    expectIn(code(), textsOf(panel.cancelDialog()),
             {
                 {"Are you sure you want to cancel this order?", "Are you sure you want to cancel this order?",
                  "¿Seguro que desea cancelar esta orden?"},
                 {"Side:", "Side:", "Dirección:"},
                 {"⚠️ This action cannot be undone.", " ⚠️ This action cannot be undone. ", " ⚠️ Esta acción no se puede deshacer. "},
             },
             "cancel dialog");
    // Closed so it does not stay open for the screenshots below.
    panel.cancelDialog()->close();

    // The modify dialog, with a price on the wrong side of the ask.
    ModifyOrderDialog dialog(buyLimit(), 1.2000, 1.2002);
    // 1.25 is above the 1.2002 ask, which a buy limit may not be, so the message quotes the ask at
    // 5 digits.
    dialog.limitField()->setText(QStringLiteral("1.25"));
    expectIn(code(), textsOf(&dialog),
             {
                 {"Modify Order", "Modify Order", "Modificar orden"},
                 {"Current Bid", "Current Bid", "Bid actual"},
                 {"Save Changes", "Save Changes", "Guardar cambios"},
                 {"Enter limit price", "Enter limit price", "Introduzca el precio límite"},
                 {"Limit price must be below current Ask (%1)", "Limit price must be below current Ask (1.20020)",
                  "El precio límite debe ser inferior al Ask actual (1.20020)"},
             },
             "modify dialog");
    dialog.adjustSize();
    picture(&dialog, "modify-order");
    panel.resize(1200, 300);
    picture(&panel, "orders");
    expectWholeHeaders(panel.table(), "orders");
}

TEST_P(InLanguage, SlTpDialog)
{
    ValuedPosition valued;
    valued.position.id = QStringLiteral("901");
    valued.position.symbol = SymbolRef{1, QStringLiteral("EURUSD"), 5};
    valued.position.side = Side::Sell;
    valued.position.entryPrice = 1.1;
    valued.position.stopLoss = 1.12;
    valued.mark = 1.105;
    // A sell position with a stop loss and no take profit. The current take profit therefore reads
    // as not set.
    EditSlTpDialog dialog(valued);
    dialog.takeProfitField()->setText(QStringLiteral("1."));
    // "1." is refused, and the message names the field and quotes the text as typed.
    dialog.updateButton()->click(); // half-typed: refused with a reason
    expectIn(code(), textsOf(&dialog),
             {
                 {"Edit Stop Loss / Take Profit", "Edit Stop Loss / Take Profit", "Editar Stop Loss / Take Profit"},
                 {"SELL", "SELL", "VENTA"},
                 {"Entry: %1", "Entry: 1.10000", "Entrada: 1.10000"},
                 {"Current: %1", " Current: Not set", " Actual: sin definir"},
                 {"Enter Take Profit price", "Enter Take Profit price", "Introduzca el precio de Take Profit"},
                 {"Update", "Update", "Actualizar"},
                 {"%1: \"%2\" is not a valid price", "Take Profit: \"1.\" is not a valid price", "Take Profit: «1.» no es un precio válido"},
             },
             "SL/TP dialog");
    dialog.adjustSize();
    picture(&dialog, "sltp");
}

TEST_P(InLanguage, HistoryWithItsFilters)
{
    // One closed position, with pagination of 120 entries at 50 per page. The footer therefore
    // reads 1 to 50 of 120.
    answers["GET /te/accounts/77/positions/history"] = QJsonObject{
        {"positions", QJsonArray{QJsonObject{{"position_id", 9001}, {"symbol", "EURUSD"}, {"side", 2}, {"volume", 0.1}, {"fees_accrued", -1.5},
                                             {"realized_pnl", 10}, {"entry_avg", 1.08}, {"exit_avg", 1.07},
                                             {"opened_at", 1700000000000.0}, {"closed_at", 1700003600000.0}}}},
        {"pagination", QJsonObject{{"page", 1}, {"page_size", 50}, {"total_items", 120}, {"total_pages", 3}}}};
    HistoryPanel panel(ctx());
    panel.resize(1400, 500);
    panel.show();
    // History loads without being awaited, so the test polls for the first row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.model()->rowCount() == 1; }, 10000));
    // The toggle shows the filters, and its label then reads "Hide Filters".
    panel.findChild<QPushButton *>(QStringLiteral("HistoryFilterToggle"))->click();
    HistoryQuery query = panel.query();
    query.fromDate = QDate(2025, 1, 5);
    // Setting a start date reloads the page and adds a date chip to the filter chips.
    panel.setQuery(query);
    // Waits for the reload to end, not merely for the row that is already shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.model()->rowCount() == 1 && !panel.isLoading(); }, 10000));

    // The calendars name the months in the interface language.
    QStringList months;
    for (QDateEdit *edit : panel.findChildren<QDateEdit *>()) {
        // Both date pickers are turned to the first month of one year.
        edit->calendarWidget()->setCurrentPage(2025, 1);
        // The month button is found by the internal object name Qt gives it in QCalendarWidget.
        if (auto *month = edit->calendarWidget()->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton")))
            months << month->text();
    }
    // One month name per date picker is expected, in the interface language.
    EXPECT_EQ(months, QStringList(2, english() ? QStringLiteral("January") : QStringLiteral("enero")));

    expectIn(code(), textsOf(&panel) + panel.chipTexts(),
             {
                 {"Hide Filters", "Hide Filters", "Ocultar filtros"},
                 {"All Symbols", "All Symbols", "Todos los símbolos"},
                 {"Opened Date", "Opened Date", "Fecha de apertura"},
                 {"Exit Price", "Exit Price", "Precio de salida"},
                 {"SELL", "SELL", "VENTA"},
                 {"From: %1", "From: Jan 5, 2025", "Desde: 5 ene 2025"},
                 {"Page Fees:", "Page Fees:", "Comisiones de la página:"},
                 {"Showing %1 to %2 of %3 entries", "Showing 1 to 50 of 120 entries", "Mostrando 1 a 50 de 120 registros"},
                 {"Rows per page:", "Rows per page:", "Filas por página:"},
             },
             "history");
    picture(&panel, "history");
    expectWholeHeaders(panel.table(), "history");
    for (QDateEdit *edit : panel.findChildren<QDateEdit *>()) {
        // A date edit must fit its "no date" text plus 30 px.
        EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(edit->specialValueText()) + 30) << "its \"no date\" text is cut";
    }
}

TEST_P(InLanguage, TradingJournal)
{
    // The journal is created before any trading, so it records the modify request that follows.
    TradingJournal::use(ctx());
    liveQuote(1.2000, 1.2002);
    // Order 43 is the only pending order loaded.
    answers["GET /te/orders/pending"] = QJsonObject{
        {"orders", QJsonArray{QJsonObject{{"id", 43}, {"symbol_code", "EURUSD"}, {"type", "limit"}, {"side", "buy"}, {"qty", 0.1},
                                          {"limit_price", 1.15}}}}};
    ASSERT_TRUE(test::await(ctx().store<OrderStore>().loadPendingOrders()));
    // The server no longer has the order: the journal says what the market did, in the trader's language.
    TradingDesk &desk = TradingDesk::use(ctx());
    // No modify request is scripted, so the fake answers 404. The journal is expected to record
    // the order as already gone.
    const quint64 id = desk.modify(AccountScope::use(ctx()).account(), QStringLiteral("43"), PendingChange{1.16, std::nullopt});
    // The outcome arrives asynchronously; the desk's record for this id shows it has.
    ASSERT_TRUE(QTest::qWaitFor([&] { return desk.recent(id).has_value(); }, 10000));
    JournalPanel panel(ctx());
    expectIn(code(), textsOf(&panel),
             {
                 {"Side/Type", "Side/Type", "Dirección/Tipo"},
                 {"Reason", "Reason", "Motivo"},
                 {"Connection", "Connection", "Conexión"},
                 {"Connected", "Connected", "Conectado"},
                 {"Modify", "Modify", "Modificación"},
                 {"BUY LIMIT", "BUY LIMIT", "COMPRA LIMIT"},
                 {"Sent", "Sent", "Enviada"},
                 {"Already gone", "Already gone", "Ya no existía"},
                 {"Order #%1 is no longer pending", "Order #43 is no longer pending", "La orden #43 ya no está pendiente"},
                 {"No trading activity in this session yet", "No trading activity in this session yet",
                  "Todavía no hay actividad de trading en esta sesión"},
                 {"Entries:", "Entries:", "Entradas:"},
                 {"Copy", "Copy", "Copiar"},
                 {"Clear", "Clear", "Limpiar"},
             },
             "journal");
    panel.resize(1280, 240);
    picture(&panel, "journal");
    expectWholeHeaders(panel.table(), "journal");
}

TEST_P(InLanguage, SymbolBook)
{
    SymbolBookPanel book(ctx());
    // "zzz" matches nothing, so the empty page's texts are among those expected.
    book.findChild<QLineEdit *>()->setText(QStringLiteral("zzz")); // nothing matches: the empty page
    expectIn(code(), textsOf(&book),
             {
                 {"Search symbols...", "Search symbols...", "Buscar símbolos..."},
                 {"Symbol Book", "Symbol Book", "Lista de símbolos"},
                 {"No symbols found", "No symbols found", "No se encontraron símbolos"},
             },
             "symbol book");
}

// What the views decide must follow data, never a word that changes with the language.
TEST_P(InLanguage, ChoicesAndColoursFollowDataNotWords)
{
    // The sort chosen by its (translated) name asks the server for its own key.
    answers["GET /te/accounts/77/positions/history"] = QJsonObject{{"positions", QJsonArray{}}, {"pagination", QJsonObject{}}};
    // History is built with an empty page of positions.
    HistoryPanel history(ctx());
    // The sort choice is found by its label in the run's language.
    const QString profit = english() ? QStringLiteral("Profit") : QStringLiteral("Beneficio");
    QComboBox *sortBy = nullptr;
    for (QComboBox *box : history.findChildren<QComboBox *>())
        if (box->findText(profit) >= 0)
            sortBy = box;
    ASSERT_NE(sortBy, nullptr) << "no sort choice reads " << profit.toStdString();
    sortBy->setCurrentIndex(sortBy->findText(profit));
    // The query still uses the server's key, whatever the label's language.
    EXPECT_EQ(history.query().sortBy, "realized_pnl");

    // The buy and sell counts keep their colours.
    liveQuote(1.2000, 1.2002);
    // One sell limit and two buys (a limit and a stop), so the buy count is 2 and the sell count
    // is 1.
    answers["GET /te/orders/pending"] = QJsonObject{
        {"orders", QJsonArray{QJsonObject{{"id", 41}, {"symbol_code", "EURUSD"}, {"type", "limit"}, {"side", "sell"}, {"qty", 0.1}, {"limit_price", 1.3}},
                              QJsonObject{{"id", 42}, {"symbol_code", "EURUSD"}, {"type", "limit"}, {"side", "buy"}, {"qty", 0.1}, {"limit_price", 1.1}},
                              QJsonObject{{"id", 43}, {"symbol_code", "EURUSD"}, {"type", "stop"}, {"side", "buy"}, {"qty", 0.1}, {"stop_price", 1.3}}}}};
    OrdersPanel orders(ctx());
    ASSERT_TRUE(QTest::qWaitFor([&] { return orders.model()->rowCount() == 3; }, 10000));
    // Maps each figure label whose "mono" property is set to its "role" property, keyed by its
    // text.
    QMap<QString, QString> roleOf; // a figure's text → its colour role
    for (QLabel *label : orders.findChildren<QLabel *>())
        if (label->property("mono").toBool())
            roleOf.insert(label->text(), label->property("role").toString());
    // Colour roles follow the side: buys take success and sells take danger, in both languages.
    EXPECT_EQ(roleOf.value("2"), "success") << "buy orders";
    EXPECT_EQ(roleOf.value("1"), "danger") << "sell orders";

    // A banner's tone comes from what it says, not from how its title starts.
    answers.erase("GET /te/accounts/77/positions");
    // The positions answer was erased, so the request gets a 404.
    PositionsPanel positions(ctx());
    const auto tones = [&] {
        QStringList out;
        for (QFrame *banner : positions.findChildren<QFrame *>(QStringLiteral("PanelBanner")))
            out << banner->property("tone").toString();
        return out;
    };
    // Read at once after construction, the panel shows only its loading banner, whose tone is
    // info.
    EXPECT_EQ(tones(), QStringList{"info"}) << "loading";
}

// Each TEST_P in the InLanguage suite runs once with "en" and once with "es".
INSTANTIATE_TEST_SUITE_P(Language, InLanguage, ::testing::Values("en", "es"));
