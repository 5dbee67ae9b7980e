#pragma once

#include "Bar.h"

#include <QList>

#include <optional>

namespace qb {

/// The candles of one symbol and timeframe in a `CandleMarketData` instance.
struct CandleEntry
{
    /// Closed bars, oldest first.
    QList<Bar> candles;
    /// The bar in progress, kept apart from the closed ones.
    std::optional<Bar> currentCandle;
    /// Epoch ms of the last change; 0 when cleared.
    qint64 lastUpdate = 0;
    /// Grows with every notification of the entry, re-publications included: a reader that
    /// keeps the last revision it drew knows whether anything is new.
    quint64 revision = 0;
};

} // namespace qb
