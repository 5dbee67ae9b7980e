#pragma once

#include <QString>

#include <optional>

namespace qb {

/// Fixed decimals without grouping; "-" for a missing or non-finite value.
[[nodiscard]] QString formatPrice(std::optional<double> value, int digits = 2);
/// As formatPrice, with "+" in front of values ≥ 0.
[[nodiscard]] QString formatChange(std::optional<double> value, int digits = 2);
/// As formatChange, followed by "%".
[[nodiscard]] QString formatChangePercent(std::optional<double> value, int digits = 2);

/// Decimals a price needs to be written exactly, at most 8: 1.0837 has 4, 157.3 has 1.
[[nodiscard]] int decimalsOf(double value);
/// Lots with two decimals ("1.00"); "-" for a missing or non-finite value.
[[nodiscard]] QString formatLots(std::optional<double> value);

} // namespace qb
