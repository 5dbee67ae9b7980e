/*
 * Unit tests for the record readers, the level-change type and the account scope. Each reader test
 * turns JSON text into an object with the local parse helper, passes it to a reader and checks the
 * typed fields, or checks that the record was rejected. Where a rejection must be logged, a
 * test::LogCapture is made before the reader call and its text is searched afterwards. The
 * AccountScope test enrols clear and reload callbacks, then switches accounts and checks which
 * callbacks ran and in what order.
 */
#include "LogCapture.h"
#include "TestSupport.h"

#include <client/records/AccountScope.h>
#include <client/records/RecordReaders.h>
#include <client/records/TradingEvents.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

#include <gtest/gtest.h>

using namespace qb;

namespace {

// Text that is not valid JSON, or is not a JSON object, yields an empty object here, because Qt
// returns a null document on a parse error.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// Each case gives one value with the side expected from the position reader and from the
// pending-order reader. The two readers decode numbers in opposite ways: 1 is a buy for positions
// but a sell for pending orders, and 0 is a sell for positions but a buy for pending orders. The
// text "1" reads like the number 1. Text sides ignore case and surrounding spaces. Booleans,
// fractions, unknown codes, null and undefined give no side.
TEST(RecordReaders, SidesAreDecodedPerEndpoint)
{
    // Positions: 1 or "buy" is buy, 0, 2 or "sell" sell. Pending orders: text or 0/1. Nothing else is a side.
    struct Case
    {
        QJsonValue value;
        std::optional<Side> position;
        std::optional<Side> pending;
    };
    const Case cases[] = {
        {1, Side::Buy, Side::Sell},               {2, Side::Sell, std::nullopt},
        {0, Side::Sell, Side::Buy},               {"1", Side::Buy, Side::Sell},
        {"buy", Side::Buy, Side::Buy},            {"SELL", Side::Sell, Side::Sell},
        {" Buy ", Side::Buy, Side::Buy},          {QJsonValue(), std::nullopt, std::nullopt},
        {"long", std::nullopt, std::nullopt},     {true, std::nullopt, std::nullopt},
        {3, std::nullopt, std::nullopt},          {1.5, std::nullopt, std::nullopt},
        {QJsonValue(QJsonValue::Undefined), std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        // The value is wrapped in an array because a QJsonDocument holds only an array or an
        // object. The compact JSON then names the failing case in the test output.
        const QString shown = QString::fromUtf8(QJsonDocument(QJsonArray{c.value}).toJson(QJsonDocument::Compact));
        EXPECT_EQ(readPositionSide(c.value), c.position) << shown.toStdString();
        EXPECT_EQ(readPendingSide(c.value), c.pending) << shown.toStdString();
    }
    // These codes match the pending-order reading, where 0 decodes back to Buy.
    EXPECT_EQ(orderSideCode(Side::Buy), 0);
    EXPECT_EQ(orderSideCode(Side::Sell), 1);
}

TEST(RecordReaders, ASideOrVolumeThatCannotBeReadMakesTheRecordUnreadable)
{
    // One readable record per reader; each change below must make it unreadable, logged with the
    // record's id and the field that was wrong.
    struct Reader
    {
        const char *what;
        QJsonObject record;
        QString volumeKey;
        std::function<bool(const QJsonObject &)> reads;
    };
    // The volume field is named "qty" for open positions and pending orders, but "volume" for
    // closed positions.
    const Reader readers[] = {
        {"position", parse(R"({"position_id": 901, "symbol": "EURUSD", "side": 1, "qty": 0.5})"), "qty",
         [](const QJsonObject &o) { return readPosition(o).has_value(); }},
        {"closed position", parse(R"({"position_id": 902, "symbol": "EURUSD", "side": "sell", "volume": 0.5})"), "volume",
         [](const QJsonObject &o) { return readClosedPosition(o).has_value(); }},
        {"pending order", parse(R"({"id": 903, "symbol_code": "EURUSD", "side": "buy", "type": "limit", "qty": 0.5})"), "qty",
         [](const QJsonObject &o) { return readPendingOrder(o).has_value(); }},
    };
    struct Change
    {
        const char *key; // "volume" stands for the reader's volume field
        QJsonValue value; // Undefined: the field is left out
        const char *logged;
    };
    const Change changes[] = {
        {"side", QJsonValue(QJsonValue::Undefined), "side missing"}, {"side", QJsonValue(), "side missing"},
        {"side", "long", "side \"long\""},                         {"side", 7, "side 7"},
        {"volume", QJsonValue(QJsonValue::Undefined), "volume missing"}, {"volume", "abc", "volume \"abc\""},
        {"volume", 0, "volume 0"},                                   {"volume", -1, "volume -1"},
        {"volume", "NaN", "volume \"NaN\""},
    };
    for (const Reader &r : readers) {
        // Each base record must read cleanly first, so any later failure comes from the single
        // change alone.
        ASSERT_TRUE(r.reads(r.record)) << r.what;
        // The expected id is built with the same readId, taken from "id" for pending orders and
        // from "position_id" otherwise. For example, 901 becomes "901".
        const QString id = readId(r.record.contains("id") ? r.record.value("id") : r.record.value("position_id"));
        for (const Change &c : changes) {
            QJsonObject broken = r.record;
            // For the position reader, "volume" maps to "qty".
            const QString key = QString::fromLatin1(c.key) == "volume" ? r.volumeKey : QString::fromLatin1(c.key);
            // Only Undefined removes the field. An explicit null is inserted, yet it is logged as
            // "side missing" just like an absent side.
            if (c.value.isUndefined())
                broken.remove(key);
            else
                broken.insert(key, c.value);
            test::LogCapture log;
            // For example: Unreadable position record skipped: 901: unreadable side "long".
            const QString expected = QString("Unreadable %1 record skipped: %2: unreadable %3").arg(r.what, id, c.logged);
            EXPECT_FALSE(r.reads(broken)) << r.what << " with " << c.logged;
            EXPECT_TRUE(log.contains(expected)) << expected.toStdString() << "\n" << log.text().toStdString();
        }
    }
    // The history's rows name the side as text too: read as sent, never as a sell.
    const auto bought = readClosedPosition(parse(R"({"position_id": 9, "symbol": "EURUSD", "side": "buy", "volume": "0.25"})"));
    // The volume is accepted as text, so "0.25" reads as the number 0.25.
    ASSERT_TRUE(bought);
    EXPECT_EQ(bought->side, Side::Buy);
    EXPECT_DOUBLE_EQ(bought->volume, 0.25);
}

TEST(RecordReaders, AnOrderEventIsAWholeOrderOnlyWhenItSaysSo)
{
    // A status change names the order and its state alone: no order is made up from it.
    EXPECT_FALSE(readOrderEvent(parse(R"({"order_id": 5, "status": "filled", "fill_price": 1.1})")));
    EXPECT_FALSE(readOrderEvent(parse(R"({"order_id": 5, "status": "filled", "side": "buy", "symbol": "EURUSD"})"))); // no volume

    // This event carries a side, a volume and a symbol, so a whole order is read from it.
    const auto whole = readOrderEvent(parse(R"({"order_id": 6, "account_id": 77, "symbol": "EUR/USD", "symbol_code": "EURUSD",
        "symbol_id": 3, "side": "sell", "type": "limit", "qty": "0.3", "limit_price": 1.2, "status": "pending"})"));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->side, Side::Sell);
    EXPECT_DOUBLE_EQ(whole->volume, 0.3);
    // The symbol reference comes from symbol_id and symbol_code. The display text "EUR/USD" is not
    // used for it.
    EXPECT_EQ(whole->symbol, (SymbolRef{3, "EURUSD"}));
    EXPECT_EQ(whole->type, OrderType::Limit);

    // A side or volume that is sent must be readable, even on a status change.
    test::LogCapture log;
    // A side that is present but unreadable rejects the event, even when the event is only a
    // status change.
    EXPECT_FALSE(readOrderEvent(parse(R"({"order_id": 7, "status": "pending", "side": "long", "symbol": "EURUSD", "qty": 1})")));
    EXPECT_TRUE(log.contains("Unreadable order event record skipped: 7: unreadable side \"long\"")) << log.text().toStdString();
}

TEST(RecordReaders, OrderTypesAndStatusesFromCodesOrText)
{
    // Type codes and text both map to a type. Text ignores case and accepts a space or an
    // underscore. An unknown code, a fraction or unknown text gives Unknown, not a rejection.
    const std::pair<QJsonValue, OrderType> types[] = {
        {0, OrderType::Market},        {3, OrderType::StopLimit},   {"limit", OrderType::Limit},
        {"Stop Limit", OrderType::StopLimit}, {"stop_limit", OrderType::StopLimit}, {"STOP", OrderType::Stop},
        {7, OrderType::Unknown},       {1.5, OrderType::Unknown},   {"twap", OrderType::Unknown},
    };
    for (const auto &[value, type] : types)
        EXPECT_EQ(readOrderType(value), type) << value.toVariant().toString().toStdString();
    // The one-l spelling "canceled" maps to Cancelled. A non-text status gives Unknown.
    EXPECT_EQ(readOrderStatus("canceled"), OrderStatus::Cancelled);
    EXPECT_EQ(readOrderStatus("FILLED"), OrderStatus::Filled);
    EXPECT_EQ(readOrderStatus(42), OrderStatus::Unknown);
    EXPECT_EQ(orderTypeLabel(OrderType::StopLimit), "Stop Limit");
}

TEST(RecordReaders, PositionFromTheServersRecord)
{
    // Numeric ids come back as text. The quantity may be sent as text. The commission is read from
    // fees_accrued, so here it is -1.5, not the financing value of -0.4.
    const auto p = readPosition(parse(R"({"position_id": 901, "ticket": 901, "account_id": 7, "symbol": "EURUSD",
        "symbol_id": 1, "side": 1, "qty": "0.25", "entry_avg": 1.0841, "sl": 1.08, "tp": null, "opened_at": 1700000000000,
        "financing_accrued": -0.4, "fees_accrued": "-1.5", "status": "open", "point_value": 100000, "contract_size": 1})"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->id, "901");
    EXPECT_EQ(p->accountId, "7");
    EXPECT_EQ(p->symbol, (SymbolRef{1, "EURUSD"}));
    EXPECT_EQ(p->side, Side::Buy);
    EXPECT_DOUBLE_EQ(p->volume, 0.25);
    EXPECT_DOUBLE_EQ(p->entryPrice, 1.0841);
    EXPECT_EQ(p->stopLoss, 1.08);
    EXPECT_FALSE(p->takeProfit); // null is no level
    EXPECT_EQ(p->openedAt, 1700000000000);
    EXPECT_DOUBLE_EQ(p->commission, -1.5);
    EXPECT_TRUE(p->isOpen());
    // The record has no price field, so no current price is set.
    EXPECT_FALSE(p->currentPrice);

    // A level of 0 or below is none; ids sent as text are the same ids.
    const auto q = readPosition(parse(R"({"position_id": "12", "symbol": "XAUUSD", "side": 2, "volume": "1", "sl": 0, "tp": -1,
        "status": "closed"})"));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->id, "12");
    EXPECT_EQ(q->side, Side::Sell);
    EXPECT_FALSE(q->stopLoss);
    EXPECT_FALSE(q->takeProfit);
    EXPECT_FALSE(q->isOpen());
}

TEST(RecordReaders, UnreadableRecordsAreSkippedAndLogged)
{
    test::LogCapture log;
    // Only the first and last records survive. The others are dropped for a missing id, a missing
    // symbol, not being an object, an id of 1e300 that no integer holds, or a NaN quantity.
    const QJsonArray list{parse(R"({"position_id": 1, "symbol": "EURUSD", "side": 1, "qty": 1})"),
                          parse(R"({"symbol": "EURUSD", "side": 1, "qty": 1})"),       // no id
                          parse(R"({"position_id": 3, "side": 1, "qty": 1})"),         // no symbol
                          QJsonValue("not a record"),
                          parse(R"({"position_id": 1e300, "symbol": "EURUSD", "side": 1, "qty": 1})"), // an id no integer holds
                          parse(R"({"position_id": 4, "symbol": "GBPUSD", "qty": "NaN", "side": 2})"), // no volume
                          parse(R"({"position_id": 5, "symbol": "GBPUSD", "qty": 2, "side": 2, "entry_avg": "inf"})")};
    const QList<Position> read = readPositions(list);
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].id, "1");
    EXPECT_EQ(read[1].id, "5");
    // A non-finite entry price is read as 0, but the record itself is kept.
    EXPECT_DOUBLE_EQ(read[1].entryPrice, 0); // not finite: not a price
    EXPECT_TRUE(log.contains("Unreadable position record skipped")) << log.text().toStdString();

    // The second order is dropped because its side "maybe" cannot be read.
    const QList<PendingOrder> orders = readPendingOrders(QJsonArray{
        parse(R"({"id": 44, "symbol": "Euro", "symbol_code": "EURUSD", "symbol_id": 1, "side": "buy", "type": "limit",
            "qty": 1, "limit_price": 1.07, "status": "pending", "created_at": "2026-12-16T10:00:00.000Z"})"),
        parse(R"({"id": 45, "symbol_code": "EURUSD", "side": "maybe", "qty": 1})")});
    ASSERT_EQ(orders.size(), 1);
    EXPECT_EQ(orders[0].symbol, (SymbolRef{1, "EURUSD"}));
    // The display name "Euro" is kept apart from the symbol reference built from symbol_code and
    // symbol_id.
    EXPECT_EQ(orders[0].symbolName, "Euro");
    EXPECT_EQ(orders[0].type, OrderType::Limit);
    EXPECT_EQ(orders[0].limitPrice, 1.07);
    // The ISO text timestamp in created_at is turned into a positive number.
    EXPECT_GT(orders[0].createdAt, 0);
}

TEST(RecordReaders, HistoryPageAndAccountFigures)
{
    // The broken second row is dropped without losing the rest of the page. The pagination values
    // are copied as sent.
    const ClosedPositionsPage page = readClosedPositionsPage(parse(R"({"positions": [
        {"position_id": 7, "ticket": 7, "symbol": "USDJPY", "symbol_id": 3, "side": 2, "volume": 1.0, "entry_avg": 157.31,
         "exit_avg": 157.1, "realized_pnl": 133.6, "financing_accrued": 0, "fees_accrued": -2, "close_comment": "sl"},
        {"symbol": "broken"}],
        "pagination": {"page": 7, "page_size": 50, "total_items": 320, "total_pages": 7}})"));
    ASSERT_EQ(page.rows.size(), 1);
    EXPECT_EQ(page.rows[0].side, Side::Sell);
    EXPECT_EQ(page.rows[0].comment, "sl");
    EXPECT_EQ(page.page, 7);
    EXPECT_EQ(page.totalItems, 320);
    EXPECT_EQ(page.totalPages, 7);
    // Paging the server leaves out is worked out from what it sent, never negative.
    const ClosedPositionsPage bare = readClosedPositionsPage(parse(R"({"positions": [], "pagination": {"page": -3}})"));
    EXPECT_EQ(bare.page, 1);
    EXPECT_EQ(bare.totalPages, 0);

    // A margin_level of 0 sent alongside zero margin is not taken as a level.
    const auto flat = readAccountFigures(parse(R"({"balance": 10000, "equity": 10000, "margin": 0, "margin_level": 0})"));
    ASSERT_TRUE(flat);
    EXPECT_FALSE(flat->marginInUse());
    EXPECT_FALSE(flat->marginLevel); // no margin in use: no level, not 0 %
    const auto used = readAccountFigures(parse(R"({"balance": 10000, "equity": 10250.5, "margin": "500", "margin_level": 2050.1})"));
    ASSERT_TRUE(used);
    EXPECT_EQ(used->marginLevel, 2050.1);
    // A value that is not an object gives no figures.
    EXPECT_FALSE(readAccountFigures(QJsonValue(3)));
}

// A LevelChange either leaves a held level alone, replaces it, or removes it.
TEST(LevelChange, AppliesToALevel)
{
    const std::optional<double> held = 1.08;
    EXPECT_EQ(LevelChange::unchanged().applied(held), held);
    EXPECT_EQ(LevelChange::set(1.085).applied(held), 1.085);
    EXPECT_EQ(LevelChange::removed().applied(held), std::nullopt);
    // A missing level passed to of() means removal, not "unchanged".
    EXPECT_EQ(LevelChange::of(std::nullopt), LevelChange::removed());
    EXPECT_EQ(LevelChange::of(1.2), LevelChange::set(1.2));
}

TEST(AccountScope, ClearsEveryHolderThenReloadsForANewAccountOnly)
{
    test::Window window(nullptr);
    // The scope is obtained through the window's context.
    AccountScope &scope = AccountScope::use(*window.ctx);
    QStringList calls;
    auto first = std::make_unique<QObject>();
    QObject second;
    // This reload reads scope.account(), which shows that the new account is already set when
    // reloads run. Its text has the form server/login.
    scope.enrol(first.get(), [&] { calls << "clear 1"; }, [&] { calls << "reload 1 " + scope.account().text(); });
    scope.enrol(&second, [&] { calls << "clear 2"; }, [&] { calls << "reload 2"; });

    const AccountTag a{"srv-a", "5001001", "31"};
    const AccountTag sameLoginOtherServer{"srv-b", "5001001", "31"};
    scope.setAccount(a);
    // Every clear runs before any reload, each in enrol order.
    EXPECT_EQ(calls, (QStringList{"clear 1", "clear 2", "reload 1 srv-a/5001001", "reload 2"}));
    calls.clear();
    scope.setAccount(a); // the same account again: nothing to do
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(scope.isCurrent(a));
    // The server is part of an account's identity, so the same login on another server is a
    // different account.
    EXPECT_FALSE(scope.isCurrent(sameLoginOtherServer));

    scope.setAccount(sameLoginOtherServer); // another server is another account
    EXPECT_EQ(calls, (QStringList{"clear 1", "clear 2", "reload 1 srv-b/5001001", "reload 2"}));
    calls.clear();
    // Destroying the first holder's object stops its callbacks and removes it, which leaves a
    // holder count of 1.
    first.reset(); // a holder that is gone is never called
    // An empty tag still clears every holder, but triggers no reloads and is never the current
    // account.
    scope.setAccount({}); // logged out: cleared, nothing to reload
    EXPECT_EQ(calls, (QStringList{"clear 2"}));
    EXPECT_FALSE(scope.isCurrent({}));
    EXPECT_EQ(scope.holderCount(), 1);
}
