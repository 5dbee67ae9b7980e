#pragma once

#include <QString>

/// One tradeable instrument of the sim's catalog.
struct SymbolDef
{
    int id = 0;
    QString code;
    QString displayName;
    QString description;
    QString category;
    QString baseCurrency;
    QString quoteCurrency;
    int digits = 5;
    double tickSize = 0.00001;
    double contractSize = 100000;
    double volumeMin = 0.01;
    double volumeMax = 100;
    double volumeStep = 0.01;
    double basePrice = 1;
    double dailyVol = 0.006;   ///< standard deviation of the daily log return
    double spread = 0.0001;    ///< typical liquidity-provider spread in price units
    double maxLeverage = 500;
    double swapLong = 0;       ///< account currency per lot per day
    double swapShort = 0;
    qint64 dailyVolume = 100000;
};
