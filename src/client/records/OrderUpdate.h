#pragma once

#include "PendingOrder.h"

#include <QString>

#include <optional>

namespace qb {

/// What one order event says. A status change may name the order and its state alone; the
/// whole order comes only when the event carries its side and volume.
struct OrderUpdate
{
    QString id;
    OrderStatus status = OrderStatus::Unknown;
    QString accountId; // empty when the event names none
    QString reason;
    QString clientOrderId;
    QString positionId;
    std::optional<double> fillPrice;
    std::optional<double> limitPrice;
    std::optional<double> stopPrice;
    std::optional<PendingOrder> order;

    /// `held` as this event leaves it: the event's whole order when it carries one (keeping
    /// what it leaves out), else `held` with the state and the fields the event sent.
    [[nodiscard]] PendingOrder appliedTo(PendingOrder held) const
    {
        if (order) {
            PendingOrder next = *order;
            if (next.symbol.id == 0)
                next.symbol.id = held.symbol.id;
            if (next.symbolName.isEmpty())
                next.symbolName = held.symbolName;
            if (next.createdAt == 0)
                next.createdAt = held.createdAt;
            return next;
        }
        if (status != OrderStatus::Unknown)
            held.status = status;
        held.triggered = held.triggered || status == OrderStatus::Triggered;
        if (!reason.isEmpty())
            held.reason = reason;
        if (!clientOrderId.isEmpty())
            held.clientOrderId = clientOrderId;
        if (!positionId.isEmpty())
            held.positionId = positionId;
        if (fillPrice)
            held.fillPrice = fillPrice;
        if (limitPrice)
            held.limitPrice = limitPrice;
        if (stopPrice)
            held.stopPrice = stopPrice;
        return held;
    }

    friend bool operator==(const OrderUpdate &, const OrderUpdate &) = default;
};

} // namespace qb
