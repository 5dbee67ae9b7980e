#pragma once

#include <optional>

namespace qb {

/// The account's money figures from its metrics topic.
struct AccountFigures
{
    double balance = 0;
    double equity = 0;
    double margin = 0;
    double freeMargin = 0;
    /// Empty while no margin is in use: the level is then undefined, not 0 %.
    std::optional<double> marginLevel;
    double totalPnl = 0;

    [[nodiscard]] bool marginInUse() const { return margin > 0; }
    friend bool operator==(const AccountFigures &, const AccountFigures &) = default;
};

} // namespace qb
