#pragma once

#include "Bar.h"

#include <chartkit/model/BarSeries.h>

#include <QList>

#include <memory>
#include <optional>

namespace qb {

/// The candles of one symbol and timeframe in a `CandleMarketData` instance.
struct CandleEntry
{
    /// The bars, held once: closed ones oldest first, then the bar in progress. The chart and
    /// its indicators read them in place and hear what changed.
    std::shared_ptr<chart::BarSeries> bars = std::make_shared<chart::BarSeries>();
    /// Epoch ms of the last change; 0 when cleared.
    qint64 lastUpdate = 0;
    /// Grows with every notification of the entry, re-publications included: a reader that
    /// keeps the last revision it drew knows whether anything is new.
    quint64 revision = 0;

    /// A copy of the closed bars, for readers that want a list of their own.
    [[nodiscard]] QList<Bar> candles() const
    {
        const auto closed = bars->closed();
        return QList<Bar>(closed.begin(), closed.end());
    }
    [[nodiscard]] qsizetype closedCount() const { return bars->closedCount(); }
    [[nodiscard]] std::optional<Bar> currentCandle() const { return bars->current(); }
};

} // namespace qb
