#pragma once

#include <QJsonArray>
#include <QString>

/// A trading group: commission, leverage cap and per-symbol spread mark-up.
struct TradingGroup
{
    int id = 0;
    QString name;
    QString description;
    bool demo = true;
    QString currency = QStringLiteral("USD");
    int maxLeverage = 500;
    double commissionPerLot = 0; ///< per side, account currency
    QJsonArray spreads;          ///< [{symbol, spread_real_points, spread_balance (percent)}]
    int parentId = 0;
    qint64 createdAt = 0;
};
