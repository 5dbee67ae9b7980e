#pragma once

#include <QJsonValue>
#include <QString>

#include <qcoro/qcorotask.h>

namespace qb {

class AppContext;

/// Plain JSON GETs to the services that do not use the broker envelope: the maker's
/// central service and the public-IP lookup. No credentials unless a directory token is stored.
class CentralService final
{
public:
    /// GET `url` with a query; the parsed JSON body, or a RequestError.
    static QCoro::Task<QJsonValue> getJson(AppContext &ctx, QString url, QList<std::pair<QString, QString>> query,
                                           QString bearer = {});
    /// GET crmUrl + "/broker/search" with `search` and `limit`; the `data` list.
    static QCoro::Task<QJsonValue> searchBrokers(AppContext &ctx, QString text, int limit = 10);
};

} // namespace qb
