/*
 * A store that sends open-trade orders to the API and turns each answer into a toast, a log line
 * and an entry in OrderOutcomes. openTrade tags the order with a client order id, notes which
 * positions and pending orders the account held before sending, raises the shared isLoading flag
 * around the request, and splits failures three ways: rejected by the server, answer lost, or
 * another request error. A fresh order that resembles one whose outcome is still unknown is not
 * sent but held behind a confirmation toast. announce writes the success message from the answer,
 * falling back to the sent order for the symbol.
 */
#include "TradeStore.h"

#include <client/api/ApiRequest.h>
#include <client/app/AppContext.h>
#include <client/app/NotificationService.h>
#include <client/app/Scheduler.h>
#include <client/app/SoundService.h>
#include <client/app/JsonNumber.h>
#include <client/realtime/PriceFormat.h>
#include <client/realtime/SymbolsStore.h>
#include <client/realtime/TradingStream.h>
#include <client/records/AccountScope.h>
#include <client/records/RecordReaders.h>
#include <client/app/Tasks.h>
#include <client/trading/OrderOutcomes.h>
#include <client/trading/OrderStore.h>
#include <client/trading/OrderTypes.h>

#include <QDateTime>

#include <QLoggingCategory>
#include <QRandomGenerator>

Q_LOGGING_CATEGORY(lcTrade, "qb.trade")

namespace qb {

// Starts with isLoading false in the store's shared state.
TradeStore::TradeStore(AppContext &ctx)
    : Store(QString::fromLatin1(id), QJsonObject { { QStringLiteral("isLoading"), false } }, nullptr)
    , m_ctx(ctx)
{
}

// Gives "order-<nowMs>-" plus nine characters drawn from the system random generator; bounded(36)
// picks an index from 0 to 35, never the array's terminating null. For nowMs 1234 the result
// starts with "order-1234-".
QString TradeStore::newClientOrderId(qint64 nowMs)
{
    static constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString suffix;
    suffix.reserve(9);
    for (int i = 0; i < 9; ++i)
        suffix += QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(36)]);
    return QStringLiteral("order-%1-%2").arg(nowMs).arg(suffix);
}

QCoro::Task<QJsonValue> TradeStore::openTrade(QJsonObject order, Sending sending)
{
    OrderOutcomes &outcomes = m_ctx.store<OrderOutcomes>();
    // Only Fresh sends are compared with unresolved orders; Confirmed and Resend skip this check.
    if (sending == Fresh) {
        if (const auto like = outcomes.similar(order)) {
            // A second press while the first one's outcome is unknown could open two positions.
            ConfirmOptions ask;
            ask.header = tr("Order still being checked");
            ask.message = tr("An order for %1 %2 is still being checked. Send another?").arg(formatLots(like->volume), like->symbol);
            ask.acceptLabel = tr("Send another");
            ask.rejectLabel = tr("Cancel");
            AppContext &ctx = m_ctx;
            // The confirmed copy is sent as Confirmed, so it cannot be held again; its failures
            // are caught and dropped by the empty handler.
            ask.onConfirm = [&ctx, order] { spawn(ctx.store<TradeStore>().openTrade(order, Confirmed), [](const std::exception &) {}); };
            m_ctx.notifications().toastConfirmation(ask);
            // Thrown before isLoading is touched, so the caller sees that nothing was sent now.
            throw OrderHeld();
        }
    }
    // A Resend keeps the id it came with; every other send gets a fresh id, replacing any id the
    // caller put in.
    if (sending != Resend || order.value(QStringLiteral("client_order_id")).toString().isEmpty())
        order.insert(QStringLiteral("client_order_id"), newClientOrderId(m_ctx.scheduler().now()));
    const QString clientOrderId = order.value(QStringLiteral("client_order_id")).toString();
    // What the account holds as the order leaves: a record found later that is not among
    // these may be this order's.
    QStringList knownBefore;
    // Taken before the request, so records that appear later can be compared with this list.
    for (const Position &p : TradingStream::use(m_ctx).openPositions())
        knownBefore << p.id;
    for (const PendingOrder &p : m_ctx.store<OrderStore>().pendingOrders())
        knownBefore << p.id;
    // The account and send time are captured now for the lost-answer report below.
    const AccountTag account = AccountScope::use(m_ctx).account();
    const qint64 sentAt = QDateTime::currentMSecsSinceEpoch();
    set(QStringLiteral("isLoading"), true);
    try {
        ApiCall call;
        call.method = &endpoint("trade", "open");
        call.body = QJsonValue(order);
        QCoro::Task<QJsonValue> request = apiRequest(m_ctx, std::move(call));
        const QJsonValue answer = co_await std::move(request);
        set(QStringLiteral("isLoading"), false);
        const QJsonObject record = answer.toObject();
        // The request succeeded but the order was refused. A numeric order_id becomes integer
        // text, e.g. 42.0 becomes "42".
        if (record.value(QStringLiteral("status")).toString() == QLatin1String("rejected")) {
            // Accepted as a request, refused as an order: the trader must see it did not go through.
            const QString reason = record.value(QStringLiteral("reason")).toString();
            const QJsonValue orderId = record.value(QStringLiteral("order_id"));
            TradingStream::use(m_ctx).reportRejection(
                orderId.isDouble() ? QString::number(qint64(orderId.toDouble())) : orderId.toString(), reason);
            qCWarning(lcTrade).noquote() << "❌ Order rejected:" << reason;
            // The TradeError clause below rethrows this unchanged, so it never reaches the
            // RequestError handling with its error sound and "Order Failed" toast.
            throw TradeError(RequestError(reason.isEmpty() ? QStringLiteral("Order rejected") : reason));
        }
        outcomes.resolved(clientOrderId);
        announce(record, order);
        co_return answer;
    } catch (const TradeError &) {
        throw;
    } catch (const RequestError &e) {
        if (e.isAnswerLost()) {
            // It may have been executed: never "Order Failed" for it.
            set(QStringLiteral("isLoading"), false);
            // Stamped with what was captured before sending, so OrderOutcomes can later match the
            // order against records absent from knownBefore.
            UnknownOrder unknown = outcomes.openOrderFor(order);
            unknown.account = account.text(); // the account it was sent for, even if switched since
            unknown.sentAt = sentAt;
            unknown.knownBefore = knownBefore;
            outcomes.report(unknown);
            throw OutcomeUnknown(e);
        }
        set(QStringLiteral("isLoading"), false);
        // Every other request error plays the error sound and shows a six-second toast, with
        // generic text when the error has no message.
        m_ctx.store<SoundService>().playError();
        qCWarning(lcTrade).noquote() << "❌ Failed to open trade (HTTP error):" << e.message();
        m_ctx.notifications().toastError(e.message().isEmpty() ? tr("Failed to open trade") : e.message(), tr("Order Failed"), 6000);
        throw TradeError(e);
    }
}

void TradeStore::announce(const QJsonObject &record, const QJsonObject &sent)
{
    const std::optional<PendingOrder> order = readOrderEvent(record);
    // readOrderEvent could not read the answer as an order, so no toast is shown.
    if (!order)
        return; // the lists and the sound still tell; the answer names nothing to show
    const SymbolsStore &symbols = m_ctx.store<SymbolsStore>();
    QString code = order->symbol.code;
    // Without a code in the answer, the symbol_id that was sent is looked up; a missing symbol_id
    // becomes 0.
    if (code.isEmpty())
        if (const TradeableSymbol *known = symbols.findById(jsonNumber(sent.value(QLatin1String("symbol_id"))).value_or(0)))
            code = known->code;
    const int digits = symbols.priceDigits(code);
    const QString volume = formatLots(order->volume);
    const std::optional<double> fill = jsonNumber(record.value(QLatin1String("fill_price")));
    // The log keeps the source texts; the trader reads them in the interface language.
    if (record.value(QLatin1String("status")).toString() == QLatin1String("filled") && fill) {
        // QT_TR_NOOP only marks the text for translation; the log prints the source text and the
        // toast translates the same string with tr().
        const char *filled = isBuy(order->side) ? QT_TR_NOOP("Bought %1 %2 at %3") : QT_TR_NOOP("Sold %1 %2 at %3");
        const QString price = formatPrice(fill, digits);
        qCInfo(lcTrade).noquote() << "✅" << QString::fromUtf8(filled).arg(volume, code, price) << "(order" << order->id << ")";
        m_ctx.notifications().toastSuccess(tr(filled).arg(volume, code, price), tr("Order Filled"), 4000);
        return;
    }
    // Limit orders show their limit price and others their stop price; with no price, the pattern
    // without " at %5" is used.
    const std::optional<double> at = order->type == OrderType::Limit ? order->limitPrice : order->stopPrice;
    const char *placed = at ? QT_TR_NOOP("Order #%1 placed: %2 %3 %4 at %5") : QT_TR_NOOP("Order #%1 placed: %2 %3 %4");
    const QString price = at ? formatPrice(at, digits) : QString();
    const auto text = [&](const QString &pattern, const QString &what) {
        // The four-argument arg fills %1 to %4 and leaves %5: id 17, "Buy Limit", "0.10" and "XYZ"
        // give "Order #17 placed: Buy Limit 0.10 XYZ at %5", and the price then fills %5.
        const QString placedText = pattern.arg(order->id, what, volume, code);
        return at ? placedText.arg(price) : placedText;
    };
    qCInfo(lcTrade).noquote() << "✅" << text(QString::fromUtf8(placed), QString::fromUtf8(sideAndTypeSource(order->side, order->type)));
    // Same message as the log line, but with the translated pattern and the translated side and
    // type text.
    m_ctx.notifications().toastSuccess(text(tr(placed), sideAndTypeText(order->side, order->type)), tr("Order Placed"), 4000);
}

} // namespace qb
