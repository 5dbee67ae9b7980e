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

} // namespace qb
