#pragma once

#include <optional>

namespace qb {

/// New prices for a pending order; an absent price stays as it is.
struct PendingChange
{
    std::optional<double> limitPrice;
    std::optional<double> stopPrice;

    [[nodiscard]] bool isEmpty() const { return !limitPrice && !stopPrice; }
    friend bool operator==(const PendingChange &, const PendingChange &) = default;
};

} // namespace qb
