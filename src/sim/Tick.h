#pragma once

#include <QtGlobal>

/// One liquidity-provider quote.
struct Tick
{
    int symbol = -1; ///< index in the catalog
    qint64 ts = 0;
    double mid = 0;
    double bid = 0;
    double ask = 0;
    double spreadPoints = 0; ///< (ask - bid) in the client's pip units
    qint64 volume = 0;
};
