// The trading records' readers on whatever a server may send: each reader gets the input as
// a record, as a list and inside the envelopes the client unwraps.
#include <client/records/RecordReaders.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("qb.records.warning=false"));
        return true;
    }();
    (void)quiet;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QJsonValue value = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    const QJsonArray list = doc.isArray() ? doc.array() : QJsonArray{value};
    (void)qb::readPosition(value);
    (void)qb::readPositions(list);
    (void)qb::readPendingOrders(list);
    if (const auto update = qb::readOrderUpdate(value); update && update->order)
        (void)update->appliedTo(*update->order);
    (void)qb::readOrderEvent(value);
    (void)qb::readClosedPositionsPage(doc.object());
    (void)qb::readAccountFigures(value);
    (void)qb::toJson(qb::readLoggedUser(value));
    for (const QJsonValue &v : list) {
        (void)qb::readPendingSide(v);
        (void)qb::readPositionSide(v);
        (void)qb::readOrderType(v);
        (void)qb::readOrderStatus(v);
        (void)qb::readTime(v);
        (void)qb::idForRequest(qb::readId(v));
    }
    return 0;
}
