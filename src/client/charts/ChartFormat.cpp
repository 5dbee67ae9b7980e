/*
 * Builds what the candle chart shows besides its data: the theme's colours and date locale, the
 * candle series' colours and decimals, a countdown to the end of the bar in progress, and the
 * current-price line's title that joins the close with that countdown.
 */
#include "ChartFormat.h"

#include <algorithm>

#include "Timeframe.h"

#include <client/app/Language.h>

#include <QCoreApplication>
#include <QLocale>

namespace qb {

chart::ChartOptions chartAppearance(bool darkTheme)
{
    chart::ChartOptions options;
    options.background = QColor(darkTheme ? "#0F172A" : "#F8FAFC");
    options.text = QColor(darkTheme ? "#94a3b8" : "#64748b");
    options.grid = QColor(darkTheme ? "#1e293b" : "#e2e8f0");
    options.border = options.grid;
    options.crosshair = options.text;
    options.attributionText = QCoreApplication::translate("qb::SingleChart", "Powered by Quorbex Charts");
    options.dateLocale = language::dateLocale();
    return options;
}

chart::SeriesOptions candleSeriesOptions(int digits)
{
    chart::SeriesOptions options;
    options.upColor = QColor("#26A69A");
    options.downColor = QColor("#EF5350");
    options.wickUpColor = options.wickDownColor = QColor("#B0BEC5");
    // Decimals are held to 0..10, so a negative count gives whole numbers and 15 gives 10.
    options.precision = std::clamp(digits, 0, 10);
    options.lastValueLabel = true;
    return options;
}

QString countdownText(const std::optional<Bar> &current, QStringView timeframe, qint64 nowMs)
{
    if (!current)
        return QStringLiteral("--:--");
    // Open time plus the timeframe's length, minus now. For a 1m bar opened at 60000 ms with now
    // at 78000 ms, 42000 ms remain, giving "00:42".
    const qint64 remaining = current->time + timeframeDurationMs(timeframe) - nowMs;
    if (remaining <= 0)
        return QStringLiteral("00:00");
    const qint64 minutes = remaining / 60000;
    // Only whole seconds are shown. 1999 ms left reads "00:01".
    const qint64 seconds = (remaining % 60000) / 1000;
    return QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
}

QString priceLineTitle(double close, int digits, const QString &countdown)
{
    // A fixed English locale keeps the decimal point the same whatever the app language. The
    // static is built once.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The same 0..10 clamp as the series applies. A close of 1.08512 with 3 digits and "00:42"
    // gives "1.085 | 00:42".
    return english.toString(close, 'f', std::clamp(digits, 0, 10)) + QStringLiteral(" | ") + countdown;
}

} // namespace qb
