#pragma once

namespace qb {

/// A symbol's last traded price as a market-data service instance publishes it.
struct FeedPrice
{
    double current = 0;
    double previous = 0;
    double change = 0;
    double changePercent = 0;
    double volume = 0;
    double timestamp = 0; // the server's tick time, passed on unchanged
};

} // namespace qb
