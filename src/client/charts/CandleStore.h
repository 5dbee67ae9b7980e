#pragma once

#include "Bar.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace qb {

class AppContext;

/// What `CandleStore::fetchSnapshot` asks the server for.
struct SnapshotRequest
{
    int symbolId = 0;
    QString timeframe;
    std::optional<int> limit; // 1000 when not given
    /// Only for history pages: bars older than this ISO-8601 time (empty: the newest bars).
    QString before;
};

/// The `meta` of a snapshot answer.
struct SnapshotMeta
{
    std::optional<bool> hasMore;
    QString oldestTimestamp; // empty when absent or empty
};

/// One snapshot answer, its bars read into plain structs (oldest first, `ver` 1).
struct SnapshotPage
{
    QList<Bar> data;
    std::optional<SnapshotMeta> meta;
};

/// What the store keeps of a first page: its size and time span, not its bars (the candle
/// data that asked for it holds those, once).
struct SnapshotInfo
{
    qsizetype count = 0;
    qint64 first = 0; // epoch ms of the oldest bar
    qint64 last = 0;
    [[nodiscard]] qsizetype size() const { return count; }
};

/// Store "candles": a thin cache shared by the window's charts around GET
/// /md/candles/snapshot. Keys are the symbol id and the timeframe joined by "_" ("1_1m").
class CandleStore final : public QObject
{
    Q_OBJECT
public:
    static constexpr auto id = "candles";
    static constexpr int kDefaultLimit = 1000;

    explicit CandleStore(AppContext &ctx);
    ~CandleStore() override;

    [[nodiscard]] static QString snapshotKey(int symbolId, const QString &timeframe);

    /// Sends the request; a first page (no `before`) is kept under its key. A failure is
    /// recorded under the key and raised again.
    QCoro::Task<SnapshotPage> fetchSnapshot(SnapshotRequest request);

    /// The last first-page answer for the key; null when there is none.
    [[nodiscard]] const SnapshotInfo *getSnapshot(int symbolId, const QString &timeframe) const;
    [[nodiscard]] bool isLoading(int symbolId, const QString &timeframe) const;
    [[nodiscard]] std::optional<QString> getError(int symbolId, const QString &timeframe) const;
    void clearSnapshot(int symbolId, const QString &timeframe);
    void clearAllSnapshots();

    /// The answer's payload as a page: `data` (a bare list is taken as the data) and `meta`.
    /// Raises `RequestError` for anything else.
    [[nodiscard]] static SnapshotPage readPage(const QJsonValue &payload, qint64 now);

Q_SIGNALS:
    /// The snapshot, loading mark or error of `key` changed; empty when every key did.
    void changed(const QString &key);

private:
    AppContext &m_ctx;
    QHash<QString, SnapshotInfo> m_snapshots;
    /// Requests in flight per key: overlapping loads of a key keep it loading until the last ends.
    QHash<QString, int> m_loading;
    QHash<QString, QString> m_errors;
};

} // namespace qb
