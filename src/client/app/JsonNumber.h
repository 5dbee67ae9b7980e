#pragma once

#include <QJsonValue>

#include <optional>

namespace qb {

/// A number, or a number sent as text (servers send both); nothing otherwise.
[[nodiscard]] inline std::optional<double> jsonNumber(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    return std::nullopt;
}

} // namespace qb
