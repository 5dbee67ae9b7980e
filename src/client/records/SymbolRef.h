#pragma once

#include <QString>

#include <cmath>

namespace qb {

/// A symbol as one value: the id REST requests send, the code topics and quotes use, and the
/// decimals its prices are written with. Never split into an id and a code that can disagree.
struct SymbolRef
{
    static constexpr int kUnknownDigits = -1;

    int id = 0;
    QString code;
    int digits = kUnknownDigits;

    [[nodiscard]] bool isValid() const { return id > 0 && !code.isEmpty(); }
    /// The decimals to write a price with: the symbol's own, else 5.
    [[nodiscard]] int priceDigits() const { return digits >= 0 ? digits : 5; }
    /// One point: 10^-digits.
    [[nodiscard]] double point() const { return std::pow(10.0, -priceDigits()); }

    friend bool operator==(const SymbolRef &a, const SymbolRef &b) { return a.id == b.id && a.code == b.code; }
};

} // namespace qb
