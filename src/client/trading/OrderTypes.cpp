/*
 * Turns order sides and types into interface-language words for the trading screens. Sides and
 * types translate as single words, while each side-and-type pair has its own phrase in a fixed
 * table. The table's phrases are marked with QT_TRANSLATE_NOOP so the translation tools collect
 * them without translating anything here. sideAndTypeSource finds a pair's untranslated phrase,
 * and sideAndTypeText passes that phrase through QCoreApplication::translate in the same
 * "qb::OrderTypes" context.
 */
#include "OrderTypes.h"

#include <QCoreApplication>

namespace qb {
namespace {

// One table row: the untranslated source phrase of a side-and-type pair, which is also its lookup
// key in the translation catalogue.
struct SideAndType
{
    Side side;
    OrderType type;
    const char *text;
};

// One phrase per pair: a language may order or inflect the two words its own way.
constexpr SideAndType kSideAndType[] = {
    { Side::Buy, OrderType::Market, QT_TRANSLATE_NOOP("qb::OrderTypes", "BUY MARKET") },
    { Side::Buy, OrderType::Limit, QT_TRANSLATE_NOOP("qb::OrderTypes", "BUY LIMIT") },
    { Side::Buy, OrderType::Stop, QT_TRANSLATE_NOOP("qb::OrderTypes", "BUY STOP") },
    { Side::Buy, OrderType::StopLimit, QT_TRANSLATE_NOOP("qb::OrderTypes", "BUY STOP LIMIT") },
    { Side::Buy, OrderType::Unknown, QT_TRANSLATE_NOOP("qb::OrderTypes", "BUY UNKNOWN") },
    { Side::Sell, OrderType::Market, QT_TRANSLATE_NOOP("qb::OrderTypes", "SELL MARKET") },
    { Side::Sell, OrderType::Limit, QT_TRANSLATE_NOOP("qb::OrderTypes", "SELL LIMIT") },
    { Side::Sell, OrderType::Stop, QT_TRANSLATE_NOOP("qb::OrderTypes", "SELL STOP") },
    { Side::Sell, OrderType::StopLimit, QT_TRANSLATE_NOOP("qb::OrderTypes", "SELL STOP LIMIT") },
    { Side::Sell, OrderType::Unknown, QT_TRANSLATE_NOOP("qb::OrderTypes", "SELL UNKNOWN") },
};

} // namespace

QString sideText(Side side)
{
    // Any side other than Buy is shown as "SELL".
    return side == Side::Buy ? QCoreApplication::translate("qb::OrderTypes", "BUY") : QCoreApplication::translate("qb::OrderTypes", "SELL");
}

QString orderTypeText(OrderType type)
{
    switch (type) {
    case OrderType::Market: return QCoreApplication::translate("qb::OrderTypes", "Market");
    case OrderType::Limit: return QCoreApplication::translate("qb::OrderTypes", "Limit");
    case OrderType::Stop: return QCoreApplication::translate("qb::OrderTypes", "Stop");
    case OrderType::StopLimit: return QCoreApplication::translate("qb::OrderTypes", "Stop Limit");
    case OrderType::Unknown: break;
    }
    // Unknown, and any value the switch does not name, falls through to this word.
    return QCoreApplication::translate("qb::OrderTypes", "Unknown");
}

const char *sideAndTypeSource(Side side, OrderType type)
{
    // Linear search over the ten pairs; the first pair matching both side and type wins.
    for (const SideAndType &pair : kSideAndType)
        if (pair.side == side && pair.type == type)
            return pair.text;
    // A pair outside the table falls back to its side's UNKNOWN phrase, whose text equals the
    // table's entry, so it still translates.
    return side == Side::Buy ? "BUY UNKNOWN" : "SELL UNKNOWN";
}

QString sideAndTypeText(Side side, OrderType type)
{
    // The context must equal the one given to QT_TRANSLATE_NOOP, or the phrase stays untranslated.
    return QCoreApplication::translate("qb::OrderTypes", sideAndTypeSource(side, type));
}

} // namespace qb
