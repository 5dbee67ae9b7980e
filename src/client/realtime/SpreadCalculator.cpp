/*
 * Turns a tick's JSON into a Tick. It then builds either a Quote, by spreading a point total
 * around the mid price, or a FeedPrice from the raw price. In both, previous, change and change
 * percent come from the last published record.
 */
#include "SpreadCalculator.h"

#include "AccountSpread.h"

#include <QJsonObject>
#include <QJsonValue>

namespace qb {
namespace {

double number(const QJsonObject &data, QLatin1String key, double fallback = 0)
{
    const QJsonValue value = data.value(key);
    // Strings and nulls count as missing, so a numeric field sent as text reads as the fallback.
    return value.isDouble() ? value.toDouble() : fallback;
}

double percentChange(double change, double previous)
{
    // A previous of 0 yields 0 percent instead of dividing by zero.
    return previous != 0 ? change / previous * 100 : 0;
}

} // namespace

double SpreadCalculator::pipValue(QStringView symbol)
{
    return symbol.contains(u"JPY") ? 0.01 : 0.0001;
}

SpreadCalculator::Tick SpreadCalculator::readTick(const QJsonObject &data)
{
    Tick tick;
    tick.bid = number(data, QLatin1String("bid"));
    tick.ask = number(data, QLatin1String("ask"));
    tick.price = number(data, QLatin1String("p"));
    const double mid = number(data, QLatin1String("mid"));
    tick.mid = mid != 0 ? mid : tick.price;
    tick.spread = number(data, QLatin1String("spread"));
    tick.spreadBalance = number(data, QLatin1String("spreadBalance"), 0.5);
    tick.volume = number(data, QLatin1String("v"));
    tick.timestamp = number(data, QLatin1String("ts"));
    return tick;
}

Quote SpreadCalculator::quote(
    QStringView symbol, const Tick &tick, const AccountSpread *account, const Quote *published)
{
    const double accountPoints = account ? account->spreadRealPoints : 0;
    const double accountBalance = account ? account->spreadBalance : 0.5;
    const double totalPoints = tick.spread + accountPoints;
    // The account's balance only counts when the account adds a mark-up of its own.
    const double balance = accountPoints > 0 ? accountBalance : tick.spreadBalance;

    Quote q;
    if (totalPoints > 0) {
        const double raw = totalPoints * pipValue(symbol);
        // Example: a mid of 1.1000 and 2 total points on a non-JPY symbol give raw 0.0002, and a
        // balance of 0.5 puts the bid at 1.0999 and the ask at 1.1001.
        q.bid = tick.mid - raw * balance;
        q.ask = tick.mid + raw * (1 - balance);
        q.bidLP = q.askLP = tick.mid;
        q.spreadRaw = raw;
        q.spreadPoints = totalPoints;
        q.spreadBalance = balance;
        q.executionSpread = totalPoints;
    } else {
        // Without any spread points, the tick's own bid and ask pass through unchanged.
        q.bid = q.bidLP = tick.bid;
        q.ask = q.askLP = tick.ask;
    }
    q.current = (q.bid + q.ask) / 2;
    // With no earlier quote, or one whose current is 0, previous equals current, so change is 0.
    q.previous = published && published->current != 0 ? published->current : q.current;
    q.change = q.current - q.previous;
    q.changePercent = percentChange(q.change, q.previous);
    q.volume = tick.volume;
    q.timestamp = tick.timestamp;
    return q;
}

FeedPrice SpreadCalculator::feedPrice(const Tick &tick, const FeedPrice *published)
{
    FeedPrice f;
    f.current = tick.price;
    f.previous = published && published->current != 0 ? published->current : tick.price;
    f.change = f.current - f.previous;
    f.changePercent = percentChange(f.change, f.previous);
    f.volume = tick.volume;
    f.timestamp = tick.timestamp;
    return f;
}

} // namespace qb
