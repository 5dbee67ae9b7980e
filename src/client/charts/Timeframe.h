#pragma once

#include <QLatin1StringView>
#include <QStringView>

#include <array>

namespace qb {

/// A timeframe the chart's selector offers; `id` is the code sent to the server as is.
struct Timeframe
{
    QLatin1StringView id;
    QLatin1StringView label;
    int seconds = 0;
};

/// The selector's timeframes, in the order shown.
inline constexpr std::array<Timeframe, 6> kTimeframes = {
    Timeframe { QLatin1StringView("1m"), QLatin1StringView("1m"), 60 },
    Timeframe { QLatin1StringView("5m"), QLatin1StringView("5m"), 300 },
    Timeframe { QLatin1StringView("15m"), QLatin1StringView("15m"), 900 },
    Timeframe { QLatin1StringView("1h"), QLatin1StringView("1H"), 3600 },
    Timeframe { QLatin1StringView("4h"), QLatin1StringView("4H"), 14400 },
    Timeframe { QLatin1StringView("1d"), QLatin1StringView("1D"), 86400 },
};

/// A chart's timeframe until the user picks another.
inline constexpr QLatin1StringView kDefaultTimeframe("1m");

/// The duration of a bar for the candle-close countdown. Wider than the selector: it also
/// knows "30m" and "1w".
struct TimeframeDuration
{
    QLatin1StringView id;
    qint64 ms = 0;
};

inline constexpr std::array<TimeframeDuration, 8> kTimeframeDurations = {
    TimeframeDuration { QLatin1StringView("1m"), 60'000 },
    TimeframeDuration { QLatin1StringView("5m"), 300'000 },
    TimeframeDuration { QLatin1StringView("15m"), 900'000 },
    TimeframeDuration { QLatin1StringView("30m"), 1'800'000 },
    TimeframeDuration { QLatin1StringView("1h"), 3'600'000 },
    TimeframeDuration { QLatin1StringView("4h"), 14'400'000 },
    TimeframeDuration { QLatin1StringView("1d"), 86'400'000 },
    TimeframeDuration { QLatin1StringView("1w"), 604'800'000 },
};

/// The countdown duration of `code`; 60000 for a code the table does not have.
[[nodiscard]] qint64 timeframeDurationMs(QStringView code);
/// The selector's entry for `code`; null when the selector does not offer it.
[[nodiscard]] const Timeframe *findTimeframe(QStringView code);

} // namespace qb
