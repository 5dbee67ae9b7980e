#pragma once

#include <QtGlobal>

namespace qb {

/// One OHLC bar as the client keeps it, read once from the server's JSON where it arrives.
struct Bar
{
    qint64 time = 0; // open time, milliseconds since the Unix epoch (UTC)
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    double volume = 0;
    /// The server's bar state; 1 marks a closed bar.
    int ver = 0;

    friend bool operator==(const Bar &, const Bar &) = default;
};

} // namespace qb

// Plain data: lists of bars move with memmove.
Q_DECLARE_TYPEINFO(qb::Bar, Q_PRIMITIVE_TYPE);
