#pragma once

#include <QString>

#include <array>

/// Candle timeframes the sim serves, coarsest last.
enum class Timeframe { M1, M5, M15, H1, H4, D1 };

inline constexpr std::array<Timeframe, 6> kAllTimeframes = {Timeframe::M1, Timeframe::M5, Timeframe::M15,
                                                            Timeframe::H1, Timeframe::H4, Timeframe::D1};

inline constexpr qint64 timeframeMs(Timeframe tf)
{
    switch (tf) {
    case Timeframe::M1: return 60'000;
    case Timeframe::M5: return 300'000;
    case Timeframe::M15: return 900'000;
    case Timeframe::H1: return 3'600'000;
    case Timeframe::H4: return 14'400'000;
    case Timeframe::D1: return 86'400'000;
    }
    return 60'000;
}

inline const char *timeframeCode(Timeframe tf)
{
    switch (tf) {
    case Timeframe::M1: return "1m";
    case Timeframe::M5: return "5m";
    case Timeframe::M15: return "15m";
    case Timeframe::H1: return "1h";
    case Timeframe::H4: return "4h";
    case Timeframe::D1: return "1d";
    }
    return "1m";
}

/// Parses a timeframe code; false for anything the sim does not serve.
inline bool parseTimeframe(const QString &code, Timeframe &out)
{
    for (Timeframe tf : kAllTimeframes) {
        if (code == QLatin1String(timeframeCode(tf))) {
            out = tf;
            return true;
        }
    }
    return false;
}

inline qint64 alignDown(qint64 ms, qint64 step)
{
    qint64 r = ms % step;
    if (r < 0)
        r += step;
    return ms - r;
}

/// One OHLC bar; prices unrounded until they go on the wire.
struct Bar
{
    qint64 ts = 0;
    double o = 0;
    double h = 0;
    double l = 0;
    double c = 0;
    qint64 v = 0;
};
