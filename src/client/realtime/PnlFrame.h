#pragma once

#include <QtGlobal>

class QJsonObject;

#include <optional>
#include <string_view>
#include <vector>

namespace qb {

/// The live figures of one position, as pushed on "positions:pnl:<account>". A figure the
/// server left out (or sent as something other than a number) is empty.
struct PnlFigures
{
    PnlFigures() = default;
    /// The figures of a position's entry in a P&L record given as JSON (numbers, or numbers
    /// sent as text); implicit, so records from the rare JSON paths hand over as they are.
    PnlFigures(const QJsonObject &entry); // NOLINT(google-explicit-constructor)

    std::optional<double> mark;
    std::optional<double> spread;
    std::optional<double> change;
    std::optional<double> changePct;
    std::optional<double> pnl;
    std::optional<double> pnlPct;
    std::optional<double> exposure;
};

/// One push of the live P&L topic, read without Qt's JSON types. The ids point into the
/// frame's text: they are valid only while the handler runs.
struct PnlFrame
{
    enum class Type { Delta, Ping, Other };
    Type type = Type::Other;
    qint64 timestamp = 0;
    std::vector<std::pair<std::string_view, PnlFigures>> updates; // deltas only
};

} // namespace qb
