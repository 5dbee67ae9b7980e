#pragma once

#include <client/records/SymbolRef.h>

#include <QString>

namespace qb {

/// One entry of the symbol catalog.
struct TradeableSymbol
{
    int id = 0; // sent as symbol_id in REST requests
    QString code; // used in topics and as the key of quotes
    QString name;
    QString description;
    double volumeMin = 0;
    double volumeMax = 0;
    double tickSize = 0;
    int digits = SymbolRef::kUnknownDigits; // price decimals: the server's, else those its quotes carry
    bool digitsFromQuotes = false; // the server sent none: `digits` grows with the quotes seen

    [[nodiscard]] SymbolRef ref() const { return {id, code, digits}; }
};

} // namespace qb
