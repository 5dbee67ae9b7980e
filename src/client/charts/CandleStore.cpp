/*
 * Tracks candle snapshot requests per symbol and timeframe: how many are in flight, the last
 * error, and the size and time span of the latest first page. fetchSnapshot builds the API call,
 * awaits the reply and parses it with readPage. It updates the three hashes and emits `changed`
 * once when the request starts and once when it ends. readPage turns any accepted payload into
 * time-ordered bars with no repeated times. The readers and clear methods build the same key with
 * snapshotKey, so every entry of a symbol and timeframe sits under one string.
 */
#include "CandleStore.h"

#include <algorithm>

#include "BarJson.h"

#include <client/api/ApiRequest.h>
#include <client/api/RequestError.h>
#include <client/app/AppContext.h>
#include <client/app/Scheduler.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCandleStore, "qb.candles.store")

namespace qb {

CandleStore::CandleStore(AppContext &ctx)
    : m_ctx(ctx)
{
}

CandleStore::~CandleStore() = default;

QString CandleStore::snapshotKey(int symbolId, const QString &timeframe)
{
    // Symbol 7 at "1m" gives "7_1m", so each timeframe of a symbol has its own loading mark, error
    // and snapshot.
    return QString::number(symbolId) + QLatin1Char('_') + timeframe;
}

SnapshotPage CandleStore::readPage(const QJsonValue &payload, qint64 now)
{
    QJsonArray bars;
    SnapshotPage page;
    // A bare array is read as the bars alone, so the page carries no meta.
    if (payload.isArray()) {
        bars = payload.toArray();
    } else if (payload.isObject()) {
        const QJsonObject object = payload.toObject();
        // A missing or non-array "data" reads as an empty array: the page has no bars and no error
        // is raised.
        bars = object.value(QLatin1String("data")).toArray();
        const QJsonValue meta = object.value(QLatin1String("meta"));
        if (meta.isObject()) {
            const QJsonObject fields = meta.toObject();
            SnapshotMeta m;
            if (const QJsonValue more = fields.value(QLatin1String("has_more")); more.isBool())
                m.hasMore = more.toBool();
            // A string is kept as it is. Anything parseBarTimestamp accepts is rewritten as ISO
            // text. Otherwise the field stays empty.
            const QJsonValue oldest = fields.value(QLatin1String("oldest_timestamp"));
            if (oldest.isString())
                m.oldestTimestamp = oldest.toString();
            else if (const auto ms = parseBarTimestamp(oldest))
                m.oldestTimestamp = isoTimestamp(*ms);
            // Meta is set only when "meta" is an object, so an empty optional means there was no
            // meta at all, not meta without fields.
            page.meta = m;
        }
    } else {
        // Null, numbers, strings and booleans all end here. fetchSnapshot's handler records the
        // message under the key.
        throw RequestError(QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "Invalid response format")));
    }
    int skipped = 0;
    page.data = barsFromSnapshot(bars, now, &skipped);
    if (skipped > 0)
        qCWarning(lcCandleStore).noquote() << "⚠️ Snapshot bars without prices ignored:" << skipped;
    // Order is checked before sortAndDeduplicate so the warning also fires for input that was only
    // out of order and lost no bars.
    const bool ordered = std::is_sorted(page.data.begin(), page.data.end(), [](const Bar &a, const Bar &b) { return a.time < b.time; });
    if (const int dropped = sortAndDeduplicate(page.data); dropped > 0 || !ordered)
        qCWarning(lcCandleStore).noquote() << "⚠️ Snapshot bars put in time order; repeated times dropped:" << dropped;
    return page;
}

QCoro::Task<SnapshotPage> CandleStore::fetchSnapshot(SnapshotRequest request)
{
    const QString key = snapshotKey(request.symbolId, request.timeframe);
    // A counter, not a flag: two overlapping loads give 2, and the key stays loading until both
    // have called finish. The old error is cleared so listeners see a fresh load.
    ++m_loading[key];
    m_errors.remove(key);
    Q_EMIT changed(key);
    // finish erases the key when the count reaches 0, because isLoading only tests whether the key
    // is present.
    const auto finish = [this, &key] {
        auto it = m_loading.find(key);
        if (it != m_loading.end() && --it.value() <= 0)
            m_loading.erase(it);
    };
    try {
        ApiCall call;
        call.method = &endpoint("candles", "getSnapshot");
        call.params = QJsonObject { { QStringLiteral("symbol_id"), request.symbolId },
            { QStringLiteral("timeframe"), request.timeframe },
            { QStringLiteral("limit"), request.limit.value_or(kDefaultLimit) } };
        // Only history pages send `before`. Without it the server is asked for the newest bars.
        if (!request.before.isEmpty())
            call.params.insert(QStringLiteral("before"), request.before);
        QCoro::Task<QJsonValue> reply = apiRequest(m_ctx, std::move(call));
        const QJsonValue payload = co_await std::move(reply);
        SnapshotPage page = readPage(payload, m_ctx.scheduler().now());
        // Only first pages are recorded. History pages go back to the caller without touching
        // m_snapshots. An empty page is stored with count 0 and both times 0.
        if (request.before.isEmpty())
            m_snapshots.insert(key, SnapshotInfo{page.data.size(), page.data.isEmpty() ? 0 : page.data.first().time,
                                                 page.data.isEmpty() ? 0 : page.data.last().time});
        finish();
        Q_EMIT changed(key);
        co_return page;
    } catch (const std::exception &e) {
        const QString message = QString::fromUtf8(e.what());
        // An empty what() is replaced by a generic text, so getError never returns an empty
        // message. The exception is rethrown after the key's state is updated.
        m_errors.insert(key, message.isEmpty() ? QStringLiteral("Error fetching snapshot") : message);
        finish();
        Q_EMIT changed(key);
        throw;
    }
}

const SnapshotInfo *CandleStore::getSnapshot(int symbolId, const QString &timeframe) const
{
    auto it = m_snapshots.constFind(snapshotKey(symbolId, timeframe));
    return it == m_snapshots.constEnd() ? nullptr : &it.value();
}

bool CandleStore::isLoading(int symbolId, const QString &timeframe) const
{
    return m_loading.contains(snapshotKey(symbolId, timeframe));
}

std::optional<QString> CandleStore::getError(int symbolId, const QString &timeframe) const
{
    auto it = m_errors.constFind(snapshotKey(symbolId, timeframe));
    if (it == m_errors.constEnd())
        return std::nullopt;
    return it.value();
}

void CandleStore::clearSnapshot(int symbolId, const QString &timeframe)
{
    const QString key = snapshotKey(symbolId, timeframe);
    m_snapshots.remove(key);
    // The key is dropped from all three hashes at once, so getSnapshot, isLoading and getError all
    // report nothing for it.
    m_loading.remove(key);
    m_errors.remove(key);
    Q_EMIT changed(key);
}

void CandleStore::clearAllSnapshots()
{
    m_snapshots.clear();
    m_loading.clear();
    m_errors.clear();
    // An empty key tells listeners that every key changed.
    Q_EMIT changed(QString());
}

} // namespace qb
