/*
 * Turns trading requests into the JSON bodies sent to the server. Prices go through
 * `requestPriceText` at the symbol's decimals, and volumes through `requestVolumeText` with
 * trailing zeros trimmed. An order body always carries every price key, with null where it does
 * not apply. A change body holds only the keys it alters. A close body is empty when it closes
 * everything.
 */
#include "RecordWriters.h"

#include "RecordReaders.h"

namespace qb {

QString requestPriceText(double price, int digits)
{
    // Fixed notation rounds to `digits` decimals, so 1.23456 at 3 digits gives "1.235", and 1.2 at
    // 5 gives "1.20000".
    return QString::number(price, 'f', digits);
}

QString requestVolumeText(double volume)
{
    // Eight fixed decimals, then trailing zeros are trimmed. The decimal point stops the loop, so
    // integer zeros stay: 0.5 → "0.50000000" → "0.5", 10 → "10.00000000" → "10." → "10", and 0 →
    // "0".
    QString text = QString::number(volume, 'f', 8);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QJsonObject writeOrderRequest(const OrderRequest &order, const QString &accountId)
{
    const int digits = order.symbol.priceDigits();
    // An absent price becomes JSON null, not a missing key.
    const auto price = [digits](const std::optional<double> &p) { return p ? QJsonValue(requestPriceText(*p, digits)) : QJsonValue(); };
    // A limit price is sent only for Limit and StopLimit, and a stop price only for Stop and
    // StopLimit. Any other price the request holds is sent as null.
    const bool limit = order.type == OrderType::Limit || order.type == OrderType::StopLimit;
    const bool stop = order.type == OrderType::Stop || order.type == OrderType::StopLimit;
    // `tif` is always 0. `type` is the enum's number, so Unknown goes out as -1.
    QJsonObject body{{QStringLiteral("account_id"), idForRequest(accountId)},
                     {QStringLiteral("symbol_id"), order.symbol.id},
                     {QStringLiteral("side"), orderSideCode(order.side)},
                     {QStringLiteral("type"), int(order.type)},
                     {QStringLiteral("tif"), 0},
                     {QStringLiteral("qty"), requestVolumeText(order.volume)},
                     {QStringLiteral("limit_price"), limit ? price(order.limitPrice) : QJsonValue()},
                     {QStringLiteral("stop_price"), stop ? price(order.stopPrice) : QJsonValue()},
                     {QStringLiteral("stop_loss"), price(order.stopLoss)},
                     {QStringLiteral("take_profit"), price(order.takeProfit)}};
    // An empty comment or client order id is left out rather than sent as empty text.
    if (!order.comment.isEmpty())
        body.insert(QStringLiteral("comment"), order.comment);
    if (!order.clientOrderId.isEmpty())
        body.insert(QStringLiteral("client_order_id"), order.clientOrderId);
    return body;
}

QJsonObject writePendingChange(const PendingChange &change, int digits)
{
    QJsonObject body;
    // Either price may be absent; a change naming neither gives an empty object.
    if (change.limitPrice)
        body.insert(QStringLiteral("limit_price"), requestPriceText(*change.limitPrice, digits));
    if (change.stopPrice)
        body.insert(QStringLiteral("stop_price"), requestPriceText(*change.stopPrice, digits));
    return body;
}

QJsonObject writeLevelChange(const LevelChange &stopLoss, const LevelChange &takeProfit, int digits)
{
    QJsonObject body;
    // Unchanged adds no key, while Removed adds an explicit null.
    const auto put = [&](const char *field, const LevelChange &level) {
        if (level.kind == LevelChange::Kind::Set)
            body.insert(QLatin1String(field), requestPriceText(level.price, digits));
        else if (level.kind == LevelChange::Kind::Removed)
            body.insert(QLatin1String(field), QJsonValue::Null);
    };
    put("stop_loss", stopLoss);
    put("take_profit", takeProfit);
    return body;
}

QJsonObject writeCloseVolume(const std::optional<double> &volume)
{
    // No volume gives `{}`, which asks for the whole position to be closed.
    return volume ? QJsonObject{{QStringLiteral("qty"), requestVolumeText(*volume)}} : QJsonObject{};
}

} // namespace qb
