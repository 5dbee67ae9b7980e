/*
 * Reads a position's P&L figures from a JSON entry key by key through jsonNumber; the wire keys
 * "change_pct" and "pnl_pct" fill the changePct and pnlPct fields.
 */
#include "PnlFrame.h"

#include <client/app/JsonNumber.h>

#include <QJsonObject>

namespace qb {

PnlFigures::PnlFigures(const QJsonObject &entry)
    : mark(jsonNumber(entry.value(QLatin1String("mark"))))
    , spread(jsonNumber(entry.value(QLatin1String("spread"))))
    , change(jsonNumber(entry.value(QLatin1String("change"))))
    , changePct(jsonNumber(entry.value(QLatin1String("change_pct"))))
    , pnl(jsonNumber(entry.value(QLatin1String("pnl"))))
    , pnlPct(jsonNumber(entry.value(QLatin1String("pnl_pct"))))
    , exposure(jsonNumber(entry.value(QLatin1String("exposure"))))
{
}

} // namespace qb
