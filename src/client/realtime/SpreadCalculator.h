#pragma once

#include "FeedPrice.h"
#include "Quote.h"

#include <QStringView>

class QJsonObject;

namespace qb {

struct AccountSpread;

/// The pip rule and the spread mark-up that turn a pushed tick into the prices a user sees
/// and trades.
class SpreadCalculator final
{
public:
    /// The fields of a tick's `data`; absent or non-numeric prices count as 0.
    struct Tick
    {
        double bid = 0;
        double ask = 0;
        double mid = 0; // `mid`, else `p`
        double price = 0; // `p`
        double spread = 0; // in points
        double spreadBalance = 0.5;
        double volume = 0;
        double timestamp = 0;
    };

    /// 0.01 for codes containing "JPY" (upper case), 0.0001 otherwise.
    [[nodiscard]] static double pipValue(QStringView symbol);

    [[nodiscard]] static Tick readTick(const QJsonObject &data);

    /// The quote for `symbol`: the tick's spread plus the account's mark-up (when there is
    /// one), split around the mid price by the balance. `published` is the symbol's last
    /// published quote, the base of `previous` and `change`.
    [[nodiscard]] static Quote quote(
        QStringView symbol, const Tick &tick, const AccountSpread *account, const Quote *published);

    /// The last-price record of the market-data service.
    [[nodiscard]] static FeedPrice feedPrice(const Tick &tick, const FeedPrice *published);
};

} // namespace qb
