#pragma once

#include "Bar.h"
#include "CandleEntry.h"

#include <client/app/Scheduler.h>
#include <client/realtime/MarketData.h>
#include <client/realtime/WsConnection.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace qb {

class AppContext;
class CandleStore;

/// The candle half of `useMarketData`: one instance per chart, caching the candles of each
/// symbol and timeframe ("EURUSD:1m"). Filled by the snapshot request, extended backwards by
/// history pages and kept live from "ohlc:" and "ohlc-final:" pushes. Not a registry store.
class CandleMarketData final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 1000;
    static constexpr qsizetype kHistoryCap = 20000;
    static constexpr qsizetype kLiveCap = 500;
    /// Quiet time after a key's last bar-in-progress update before the entry is published again.
    static constexpr qint64 kPublishDelayMs = WsConnection::kMessageThrottle;

    explicit CandleMarketData(AppContext &ctx, MarketDataOptions options = MarketDataOptions());
    /// Cancels pending publishes and releases the topics this instance still holds.
    ~CandleMarketData() override;

    [[nodiscard]] static QString cacheKey(const QString &symbol, const QString &timeframe);

    /// Loads the newest bars; they replace the key's closed bars (its bar in progress stays).
    /// False when the answer holds no bars or the request failed (both logged).
    QCoro::Task<bool> loadSnapshot(QString symbol, QString timeframe, int limit = kPageSize);
    /// Prepends one page of older bars; false when there is no more history, a page is
    /// already loading for the key, the page is empty or the request failed.
    QCoro::Task<bool> loadMoreHistory(QString symbol, QString timeframe, int limit = kPageSize);

    /// The key's entry exists and holds at least one closed bar.
    [[nodiscard]] bool hasSnapshot(const QString &symbol, const QString &timeframe) const;
    [[nodiscard]] bool isLoadingSnapshot(const QString &symbol, const QString &timeframe) const;
    /// True until an answer says otherwise.
    [[nodiscard]] bool hasMoreHistory(const QString &symbol, const QString &timeframe) const;
    [[nodiscard]] bool isLoadingHistoryData(const QString &symbol, const QString &timeframe) const;

    /// Creates an empty entry for the key when it has none and subscribes its two topics.
    void subscribeCandles(const QString &symbol, const QString &timeframe);
    /// Releases this instance's hold of the key's topics and deletes its entry.
    void unsubscribeCandles(const QString &symbol, const QString &timeframe);

    /// A new list: the closed bars, then the bar in progress when there is one.
    [[nodiscard]] QList<Bar> getCandles(const QString &symbol, const QString &timeframe) const;
    [[nodiscard]] std::optional<Bar> getCurrentCandle(const QString &symbol, const QString &timeframe) const;
    /// The key's entry without copying its bars; null when there is none.
    [[nodiscard]] const CandleEntry *entry(const QString &symbol, const QString &timeframe) const;
    /// Empties the key's entry when it exists (the entry stays).
    void clearCandles(const QString &symbol, const QString &timeframe);
    /// Every entry by cache key.
    [[nodiscard]] const QHash<QString, CandleEntry> &candles() const { return m_entries; }

    /// Cancels pending publishes and empties the entries; topics stay subscribed.
    void cleanup();

    /// The window's connection manager, whose state the chart's overlays follow.
    [[nodiscard]] WsConnection *connection() const { return m_connection; }
    [[nodiscard]] bool isConnected() const { return m_connection && m_connection->isConnected(); }

    /// The catalog id of `symbol`, or 1 (with a warning) when the catalog lacks it.
    [[nodiscard]] int resolveSymbolId(const QString &symbol) const;

    [[nodiscard]] const WsHandler &candleHandler() const { return m_handler; }
    /// The handler's work once the push is read: `symbol` and `timeframe` from the topic.
    void applyBar(const QString &symbol, const QString &timeframe, bool final, const Bar &bar);

Q_SIGNALS:
    /// The entry of `key` changed (bars, bar in progress, or it was created, emptied or
    /// deleted); `key` is empty when `cleanup` dropped every entry.
    void entryChanged(const QString &key);
    /// The entry of `key` is published again after its bars in progress have been quiet.
    void entryRepublished(const QString &key);

private:
    void onPush(const QJsonObject &message);
    void applyBarToKey(const QString &key, bool final, const Bar &bar);
    void touch(CandleEntry &entry);
    void notify(const QString &key);
    void schedulePublish(const QString &key);
    void cancelPublish(const QString &key);
    void armPublish(const QString &key, qint64 delayMs);

    AppContext &m_ctx;
    CandleStore &m_store;
    QPointer<WsConnection> m_connection;
    WsHandler m_handler;
    QHash<QString, CandleEntry> m_entries;
    QHash<QString, QString> m_oldestTimestamp;
    QHash<QString, bool> m_hasMore;
    QSet<QString> m_loadingHistory;
    QHash<QString, Scheduler::TimerId> m_publishTimers;
    QHash<QString, qint64> m_publishDue; // when each key's quiet time ends
    QSet<QString> m_topics; // held by this instance's handler, released on destruction
};

} // namespace qb
