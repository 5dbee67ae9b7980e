#include "OrderTypes.h"

namespace qb {

QString orderTypeLabel(OrderType type)
{
    switch (type) {
    case OrderType::Market: return QStringLiteral("Market");
    case OrderType::Limit: return QStringLiteral("Limit");
    case OrderType::Stop: return QStringLiteral("Stop");
    case OrderType::StopLimit: return QStringLiteral("Stop Limit");
    }
    return {};
}

} // namespace qb
