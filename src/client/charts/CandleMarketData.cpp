/*
 * Caches, for one chart, the bars of each "symbol:timeframe" key and keeps them current. A
 * snapshot request replaces a key's closed bars, and history pages prepend older bars up to
 * kHistoryCap. Pushes on the key's live and final topics either replace the bar in progress or
 * close a bar. Each change goes through touch and notify, which raise the entry's revision and
 * emit entryChanged. Updates to a bar in progress also arm a per-key timer that emits
 * entryRepublished once the key has been quiet for kPublishDelayMs; the destructor cancels these
 * timers and releases the topics.
 */
#include "CandleMarketData.h"

#include <algorithm>

#include "BarJson.h"
#include "CandleStore.h"

#include <client/app/AppContext.h>
#include <client/realtime/SymbolsStore.h>

#include <QJsonObject>
#include <QLoggingCategory>

#include <span>
#include <utility>

Q_LOGGING_CATEGORY(lcCandles, "qb.candles")

namespace qb {
namespace {

// A topic is one of these prefixes followed by the cache key, so "ohlc:EURUSD:1m" carries the key
// "EURUSD:1m".
const QString kLivePrefix = QStringLiteral("ohlc:");
const QString kFinalPrefix = QStringLiteral("ohlc-final:");

// Gets the window's shared connection, passing on only the autoConnect option.
WsConnection &useConnection(AppContext &ctx, const MarketDataOptions &options)
{
    WsOptions ws;
    ws.autoConnect = options.autoConnect;
    return WsConnection::use(ctx, ws);
}

QString failureText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

// m_connection is a QPointer, so the destructor and the subscribe calls can tell whether the
// shared connection still exists.
CandleMarketData::CandleMarketData(AppContext &ctx, MarketDataOptions options)
    : m_ctx(ctx)
    , m_store(ctx.store<CandleStore>())
    , m_connection(&useConnection(ctx, options))
{
    // The manager may call a handler after this instance is gone.
    QPointer<CandleMarketData> self(this);
    WsFrameHandler handler;
    // JSON frames go through onPush, which reads the topic and the data object itself.
    handler.json = [self](const QJsonObject &message) {
        if (self)
            self->onPush(message);
    };
    // Bars sent as plain numbers are read straight from the frame, without any JSON value.
    handler.bar = [self](const QString &key, bool finalTopic, const BarFrame &frame) {
        if (self)
            self->applyBarToKey(key, finalTopic || frame.closes,
                                Bar{frame.time, frame.open, frame.high, frame.low, frame.close, frame.volume});
    };
    m_handler = makeWsHandler(std::move(handler));
}

CandleMarketData::~CandleMarketData()
{
    // The scheduler and the connection outlive this instance, so its timers and topic holds must
    // be released here.
    for (const Scheduler::TimerId timer : std::as_const(m_publishTimers))
        m_ctx.scheduler().cancel(timer);
    if (m_connection)
        for (const QString &topic : std::as_const(m_topics))
            m_connection->unsubscribe({ topic }, m_handler);
}

QString CandleMarketData::cacheKey(const QString &symbol, const QString &timeframe)
{
    // Example: ("EURUSD", "1m") gives "EURUSD:1m".
    return symbol + QLatin1Char(':') + timeframe;
}

int CandleMarketData::resolveSymbolId(const QString &symbol) const
{
    if (const TradeableSymbol *found = m_ctx.store<SymbolsStore>().findByCode(symbol))
        return found->id;
    qCWarning(lcCandles).noquote() << QStringLiteral(
        "⚠️ Symbol %1 not found in tradeableSymbols, using fallback ID %2")
                                          .arg(symbol)
                                          .arg(SymbolsStore::kFallbackSymbolId);
    // The request still goes out under the fallback id rather than failing.
    return SymbolsStore::kFallbackSymbolId;
}

QCoro::Task<bool> CandleMarketData::loadSnapshot(QString symbol, QString timeframe, int limit)
{
    const QString key = cacheKey(symbol, timeframe);
    // A chart may close while its snapshot is on the way; the answer then changes nothing.
    const QPointer<CandleMarketData> self(this);
    try {
        // The last field stays empty here, while loadMoreHistory fills it with its older bound.
        SnapshotRequest request { resolveSymbolId(symbol), timeframe, limit, {} };
        QCoro::Task<SnapshotPage> fetch = m_store.fetchSnapshot(std::move(request));
        SnapshotPage page = co_await std::move(fetch);
        // Checked before any member is touched, because the instance may have been destroyed
        // during the await.
        if (!self)
            co_return false;
        if (page.data.isEmpty()) {
            qCWarning(lcCandles).noquote() << "⚠️ No snapshot data available for" << key;
            co_return false;
        }
        if (page.meta) {
            // An empty cursor is removed rather than stored, so loadMoreHistory then takes its
            // bound from the oldest bar held. A missing hasMore counts as more.
            if (page.meta->oldestTimestamp.isEmpty())
                m_oldestTimestamp.remove(key);
            else
                m_oldestTimestamp.insert(key, page.meta->oldestTimestamp);
            m_hasMore.insert(key, page.meta->hasMore.value_or(true));
        } else {
            // An answer without meta also leaves history open.
            m_hasMore.insert(key, true);
        }
        // operator[] creates the entry when the key has none, so a snapshot can fill a key before
        // it is subscribed.
        CandleEntry &entry = m_entries[key];
        // When the series refuses the bars, no notification goes out and the load reports failure.
        if (!entry.bars->resetClosed(std::vector<Bar>(page.data.begin(), page.data.end())))
            co_return false;
        touch(entry);
        notify(key);
        co_return true;
    } catch (const std::exception &e) {
        qCWarning(lcCandles).noquote() << "❌ Error loading snapshot for" << key + QLatin1Char(':') << failureText(e);
        co_return false;
    }
}

QCoro::Task<bool> CandleMarketData::loadMoreHistory(QString symbol, QString timeframe, int limit)
{
    const QString key = cacheKey(symbol, timeframe);
    // Only an answer says there is more: a key without a snapshot asks for nothing.
    if (!m_hasMore.value(key, false) || m_loadingHistory.contains(key))
        co_return false;
    // The key stays marked as loading for the whole request. Every exit taken while the instance
    // is alive goes through done, which removes the mark.
    m_loadingHistory.insert(key);
    const QPointer<CandleMarketData> self(this);
    const auto done = [self, key](bool result) {
        if (self)
            self->m_loadingHistory.remove(key);
        return result;
    };
    try {
        QString before = m_oldestTimestamp.value(key);
        // Without a server cursor, the time of the oldest closed bar held, as ISO UTC text,
        // becomes the bound.
        if (before.isEmpty()) {
            const CandleEntry *existing = entry(symbol, timeframe);
            if (!existing || existing->closedCount() == 0)
                co_return done(false);
            before = isoTimestamp(existing->bars->bars().front().time);
        }
        SnapshotRequest request { resolveSymbolId(symbol), timeframe, limit, before };
        QCoro::Task<SnapshotPage> fetch = m_store.fetchSnapshot(std::move(request));
        SnapshotPage page = co_await std::move(fetch);
        if (!self)
            co_return false;
        if (page.data.isEmpty()) {
            // An empty page closes history for the key until a later answer sets hasMore again.
            m_hasMore.insert(key, false);
            co_return done(false);
        }
        if (page.meta) {
            if (page.meta->oldestTimestamp.isEmpty())
                m_oldestTimestamp.remove(key);
            else
                m_oldestTimestamp.insert(key, page.meta->oldestTimestamp);
            m_hasMore.insert(key, page.meta->hasMore.value_or(true));
        }
        auto it = m_entries.find(key);
        if (it == m_entries.end())
            co_return done(false);
        // Only bars older than the oldest held go in front (the series sees to that), and no
        // more than the cap leaves room for: the newest of them.
        const qsizetype room = kHistoryCap - it->closedCount();
        // Example: with 19,500 closed bars and a 1,000-bar page, room is 500 and only 500 bars are
        // offered. At 20,000 bars nothing is prepended, yet the call still returns true.
        if (room > 0) {
            const std::span<const Bar> fetched(page.data.constData(), size_t(page.data.size()));
            const size_t take = std::min(fetched.size(), size_t(room));
            if (it->bars->prepend(fetched.last(take))) {
                touch(*it);
                notify(key);
            }
        }
        co_return done(true);
    } catch (const std::exception &e) {
        qCWarning(lcCandles).noquote() << "❌ Error loading history for" << key + QLatin1Char(':') << failureText(e);
        co_return done(false);
    }
}

bool CandleMarketData::hasSnapshot(const QString &symbol, const QString &timeframe) const
{
    const CandleEntry *found = entry(symbol, timeframe);
    return found && found->closedCount() > 0;
}

bool CandleMarketData::isLoadingSnapshot(const QString &symbol, const QString &timeframe) const
{
    // The loading state lives in the context's CandleStore, keyed by symbol id and timeframe
    // rather than by this instance's cache key.
    return m_store.isLoading(resolveSymbolId(symbol), timeframe);
}

bool CandleMarketData::hasMoreHistory(const QString &symbol, const QString &timeframe) const
{
    // Defaults to true for a key no answer has covered, while loadMoreHistory treats such a key as
    // having no history.
    return m_hasMore.value(cacheKey(symbol, timeframe), true);
}

bool CandleMarketData::isLoadingHistoryData(const QString &symbol, const QString &timeframe) const
{
    return m_loadingHistory.contains(cacheKey(symbol, timeframe));
}

void CandleMarketData::subscribeCandles(const QString &symbol, const QString &timeframe)
{
    const QString key = cacheKey(symbol, timeframe);
    // An existing entry keeps its bars, so subscribing again does not drop a loaded snapshot.
    if (!m_entries.contains(key)) {
        m_entries.insert(key, CandleEntry());
        notify(key);
    }
    const QStringList topics { kLivePrefix + key, kFinalPrefix + key };
    qCInfo(lcCandles).noquote() << "🔔 [SUBSCRIBE CANDLES]:" << topics.join(QStringLiteral(", "));
    // Without a connection the entry still exists, so snapshots and applyBar can still fill it.
    if (!m_connection)
        return;
    // One topic per call: each goes out as its own "sub".
    for (const QString &topic : topics) {
        m_topics.insert(topic);
        m_connection->subscribe({ topic }, m_handler);
    }
}

void CandleMarketData::unsubscribeCandles(const QString &symbol, const QString &timeframe)
{
    const QString key = cacheKey(symbol, timeframe);
    if (m_connection) {
        for (const QString &topic : { kLivePrefix + key, kFinalPrefix + key }) {
            m_topics.remove(topic);
            m_connection->unsubscribe({ topic }, m_handler);
        }
    }
    // The key's republish timer is cancelled along with its due time.
    cancelPublish(key);
    // entryChanged fires only when an entry was actually removed.
    if (m_entries.remove(key) > 0)
        Q_EMIT entryChanged(key);
}

QList<Bar> CandleMarketData::getCandles(const QString &symbol, const QString &timeframe) const
{
    const CandleEntry *found = entry(symbol, timeframe);
    if (!found)
        return {};
    const std::vector<Bar> &all = found->bars->bars();
    return QList<Bar>(all.begin(), all.end());
}

std::optional<Bar> CandleMarketData::getCurrentCandle(const QString &symbol, const QString &timeframe) const
{
    const CandleEntry *found = entry(symbol, timeframe);
    return found ? found->currentCandle() : std::nullopt;
}

const CandleEntry *CandleMarketData::entry(const QString &symbol, const QString &timeframe) const
{
    auto it = m_entries.constFind(cacheKey(symbol, timeframe));
    // The pointer stays valid only until m_entries is next changed, for example by
    // subscribeCandles or unsubscribeCandles.
    return it == m_entries.constEnd() ? nullptr : &it.value();
}

void CandleMarketData::clearCandles(const QString &symbol, const QString &timeframe)
{
    const QString key = cacheKey(symbol, timeframe);
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    // A pending republish timer keeps running and later republishes the now empty entry.
    it->bars->clear();
    it->lastUpdate = 0;
    notify(key);
}

void CandleMarketData::cleanup()
{
    for (const Scheduler::TimerId timer : std::as_const(m_publishTimers))
        m_ctx.scheduler().cancel(timer);
    m_publishTimers.clear();
    m_publishDue.clear();
    // m_oldestTimestamp, m_hasMore and m_topics are kept, so paging state and subscriptions remain
    // after the entries are gone.
    m_entries.clear();
    Q_EMIT entryChanged(QString());
}

void CandleMarketData::onPush(const QJsonObject &message)
{
    const QString topic = message.value(QLatin1String("topic")).toString();
    const QJsonValue data = message.value(QLatin1String("data"));
    if (topic.isEmpty() || !data.isObject())
        return;
    const bool final = topic.startsWith(kFinalPrefix);
    if (!final && !topic.startsWith(kLivePrefix))
        return;
    // Example: "ohlc-final:EURUSD:1m" gives the key "EURUSD:1m" with its last colon at index 6.
    // Keys such as ":1m" or "EURUSD:" are dropped.
    const QString key = topic.mid(final ? kFinalPrefix.size() : kLivePrefix.size());
    const qsizetype colon = key.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0 || colon == key.size() - 1)
        return;
    const std::optional<Bar> bar = barFromPush(data.toObject());
    if (!bar) {
        qCDebug(lcCandles).noquote() << "ignoring a bar without time or prices on" << topic;
        return;
    }
    // A push is closed when it arrived on the final topic or its ver is 1.
    applyBarToKey(key, final || pushClosesBar(data.toObject()), *bar);
}

void CandleMarketData::applyBar(const QString &symbol, const QString &timeframe, bool final, const Bar &bar)
{
    applyBarToKey(cacheKey(symbol, timeframe), final, bar);
}

void CandleMarketData::applyBarToKey(const QString &key, bool final, const Bar &bar)
{
    auto it = m_entries.find(key);
    // No entry: the chart has unsubscribed (pushes still on the way) or never subscribed.
    if (it == m_entries.end())
        return;
    CandleEntry &entry = it.value();
    chart::BarSeries &bars = *entry.bars;
    if (final) {
        const int closedBefore = bars.closedCount();
        // A close that the series refuses changes nothing and sends no notification.
        if (!bars.closeBar(bar))
            return;
        // One bar out for one in: a live chart stays at its size, never trimmed to the cap.
        if (bars.closedCount() > closedBefore && bars.closedCount() > kLiveCap)
            bars.trimToNewest(bars.size() - 1);
        touch(entry);
        notify(key);
        return;
    }
    if (!bars.setCurrent(bar))
        return; // older than what is held: never shown as the newest
    touch(entry);
    notify(key);
    // Only updates to a bar in progress arm the quiet-time republish; closes notify once and stop
    // there.
    schedulePublish(key);
}

void CandleMarketData::touch(CandleEntry &entry)
{
    // This is the scheduler's clock, the same one the publish timers read, so lastUpdate and due
    // times are directly comparable.
    entry.lastUpdate = m_ctx.scheduler().now();
}

void CandleMarketData::notify(const QString &key)
{
    // A key without an entry gets no revision increase, but the signal still goes out.
    auto it = m_entries.find(key);
    if (it != m_entries.end())
        ++it->revision;
    Q_EMIT entryChanged(key);
}

void CandleMarketData::schedulePublish(const QString &key)
{
    // One timer per key, moved on by each update rather than replaced: at a thousand ticks a
    // second, cancelling and starting a timer per tick cost more than the tick itself.
    m_publishDue.insert(key, m_ctx.scheduler().now() + kPublishDelayMs);
    // A running timer is left alone and reads the moved due time when it fires.
    if (m_publishTimers.contains(key))
        return;
    armPublish(key, kPublishDelayMs);
}

void CandleMarketData::armPublish(const QString &key, qint64 delayMs)
{
    const Scheduler::TimerId timer = m_ctx.scheduler().singleShot(delayMs, this, [this, key] {
        // The timer is removed from the map first, so a rearm below can store its new id.
        m_publishTimers.remove(key);
        // Example, with a 100 ms delay and updates at 0 and 60 ms: the timer armed at 0 fires at
        // 100 and finds 160 - 100 = 60 ms left. It rearms for 60 ms and publishes at 160.
        const qint64 left = m_publishDue.value(key) - m_ctx.scheduler().now();
        if (left > 0) {
            armPublish(key, left); // updated since: quiet time starts again from the last one
            return;
        }
        m_publishDue.remove(key);
        auto it = m_entries.find(key);
        // A key whose entry is gone by now publishes nothing.
        if (it == m_entries.end())
            return;
        ++it->revision;
        Q_EMIT entryRepublished(key);
    });
    // Because each callback removes its own id first, the map holds only timers that are still
    // pending.
    m_publishTimers.insert(key, timer);
}

void CandleMarketData::cancelPublish(const QString &key)
{
    // The due time is cleared even when no timer exists; the timer, if any, is cancelled and
    // forgotten.
    m_publishDue.remove(key);
    auto it = m_publishTimers.find(key);
    if (it == m_publishTimers.end())
        return;
    m_ctx.scheduler().cancel(it.value());
    m_publishTimers.erase(it);
}

} // namespace qb
