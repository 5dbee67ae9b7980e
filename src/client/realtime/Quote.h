#pragma once

namespace qb {

/// A symbol's published price in the quote store: the liquidity provider's prices with the
/// account's spread mark-up applied.
struct Quote
{
    double bidLP = 0;
    double askLP = 0;
    double bid = 0;
    double ask = 0;
    double spreadRaw = 0; // total spread in price units
    double spreadPoints = 0; // total spread in points
    double spreadBalance = 0.5; // share of the spread on the bid side
    double executionSpread = 0;
    double current = 0; // (bid + ask) / 2
    double previous = 0; // current of the quote published before
    double change = 0;
    double changePercent = 0;
    double volume = 0;
    double timestamp = 0; // the server's tick time, passed on unchanged
};

} // namespace qb
