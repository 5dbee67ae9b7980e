#include "PositionValuation.h"

#include <client/app/JsonNumber.h>

namespace qb {
namespace {

double numberOr(const QJsonObject &o, const char *key, double fallback = 0)
{
    return jsonNumber(o.value(QLatin1String(key))).value_or(fallback);
}

} // namespace

bool isBuyPosition(const QJsonObject &position)
{
    return jsonNumber(position.value(QStringLiteral("side"))) == 1.0;
}

ValuedPosition valuePosition(const QJsonObject &position, const std::optional<PnlFigures> &trackerEntry,
    qint64 trackerUpdatedAt, const std::optional<FeedPrice> &lastPrice)
{
    ValuedPosition v { position, {}, {}, {}, {}, {}, {}, {}, 0 };
    const auto current = jsonNumber(position.value(QStringLiteral("current_price")));
    const auto pnl = jsonNumber(position.value(QStringLiteral("pnl")));
    if (current && pnl) {
        v.mark = current;
        const double net = numberOr(position, "net_pnl");
        v.profit = net != 0 ? net : *pnl;
        const double netPct = numberOr(position, "net_pnl_pct");
        v.profitPct = netPct != 0 ? netPct : numberOr(position, "pnl_pct");
        return v;
    }
    if (trackerEntry) {
        const PnlFigures &t = *trackerEntry;
        v.mark = t.mark;
        v.spread = t.spread;
        v.change = t.change;
        v.changePct = t.changePct;
        v.profit = t.pnl;
        v.profitPct = t.pnlPct;
        v.exposure = t.exposure;
        v.updatedAt = trackerUpdatedAt;
        return v;
    }
    if (!lastPrice || lastPrice->current == 0)
        return v;
    const double price = lastPrice->current;
    const double entry = numberOr(position, "entry_avg");
    const double diff = isBuyPosition(position) ? price - entry : entry - price;
    const double contract = numberOr(position, "contract_size", 1);
    v.mark = price;
    v.profit = contract != 0 ? diff * numberOr(position, "qty") * numberOr(position, "point_value") / contract : 0.0;
    v.profitPct = entry != 0 ? diff / entry * 100 : 0.0;
    return v;
}

} // namespace qb
