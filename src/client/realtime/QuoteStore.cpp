/*
 * Keeps the window's quotes. Tick pushes on tick:SYMBOL topics reach onTick or applyTick, are
 * priced by SpreadCalculator with the account's spread, and wait in m_pending until publish moves
 * them into m_prices when the PublishThrottle fires. Subscriptions are counted per holder object
 * in m_holders: a symbol's first holder subscribes its topic, its last holder unsubscribes it, and
 * a destroyed holder is released through a watched destroyed connection. The live set marks
 * symbols published since their subscription and the connection last began, and watchers and
 * signals are told on each publish.
 */
#include "QuoteStore.h"

#include "BrokerWebSocket.h"
#include "PriceFormat.h"
#include "SpreadCalculator.h"
#include "SpreadsStore.h"

#include <client/app/AppContext.h>

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcQuotes, "qb.quotes")

namespace qb {
namespace {

// A symbol's topic is this prefix followed by the symbol as given.
const QString kTickPrefix = QStringLiteral("tick:");

QStringList tickTopics(const QStringList &symbols)
{
    QStringList topics;
    topics.reserve(symbols.size());
    for (const QString &symbol : symbols)
        topics.append(kTickPrefix + symbol);
    return topics;
}

} // namespace

QuoteStore::QuoteStore(AppContext &ctx)
    : m_binding(BrokerWebSocket::use(ctx))
    , m_connection(m_binding.connection())
    , m_spreads(ctx.store<SpreadsStore>())
    , m_throttle(ctx.scheduler(), this, [this](const QString &symbol) { publish(symbol); })
{
    // The manager may hold the handler longer than this store lives.
    QPointer<QuoteStore> self(this);
    // Both callbacks go through the QPointer, so a push dispatched after destruction does nothing;
    // the third handler field is left empty.
    m_handler = makeWsHandler(WsFrameHandler{[self](const QJsonObject &message) {
                                                 if (self)
                                                     self->onTick(message);
                                             },
                                             [self](const QString &symbol, const SpreadCalculator::Tick &tick) {
                                                 if (self)
                                                     self->applyTick(symbol, tick);
                                             },
                                             {}});
    QObject::connect(&m_connection, &WsConnection::stateChanged, this, &QuoteStore::onConnectionState);
}

QuoteStore::~QuoteStore() = default;

void QuoteStore::subscribeTicks(const QStringList &symbols, const QObject *holder)
{
    // A null holder is ignored entirely, so no symbol is subscribed.
    if (!holder)
        return;
    bool changed = false;
    for (const QString &symbol : symbols) {
        if (symbol.isEmpty())
            continue;
        QSet<const QObject *> &holders = m_holders[symbol];
        // A repeated hold by the same holder only warns; holds are not counted, so one unsubscribe
        // releases it.
        if (holders.contains(holder)) {
            qCWarning(lcQuotes).noquote() << "⚠️ Already subscribed to:" << symbol;
            continue;
        }
        holders.insert(holder);
        // The store's own holds need no destruction watch; every other holder gets a single
        // connection, however many symbols it holds.
        if (holder != this && !m_holderWatch.contains(holder))
            m_holderWatch.insert(
                holder, QObject::connect(holder, &QObject::destroyed, this, [this, holder] { releaseHolder(holder); }));
        // Only the first holder subscribes the topic: two holders of one symbol produce one server
        // subscription.
        if (holders.size() == 1) {
            addSymbol(symbol);
            changed = true;
        }
    }
    if (changed)
        Q_EMIT subscriptionsChanged();
}

void QuoteStore::unsubscribeTicks(const QStringList &symbols, const QObject *holder)
{
    bool changed = false;
    for (const QString &symbol : symbols) {
        auto it = m_holders.find(symbol);
        // Symbols the holder never held are skipped, and no signal fires for them.
        if (it == m_holders.end() || !it->remove(holder))
            continue;
        if (it->isEmpty()) {
            m_holders.erase(it);
            removeSymbol(symbol);
            changed = true;
        }
    }
    if (holder != this) {
        // Forget the destruction watch once the holder holds nothing.
        const bool holdsMore = std::any_of(m_holders.cbegin(), m_holders.cend(),
            [holder](const QSet<const QObject *> &h) { return h.contains(holder); });
        if (!holdsMore)
            QObject::disconnect(m_holderWatch.take(holder));
    }
    if (changed)
        Q_EMIT subscriptionsChanged();
}

void QuoteStore::releaseHolder(const QObject *holder)
{
    // Keys are collected first because unsubscribeTicks erases from m_holders while it runs.
    QStringList held;
    for (auto it = m_holders.cbegin(); it != m_holders.cend(); ++it)
        if (it->contains(holder))
            held << it.key();
    unsubscribeTicks(held, holder);
    QObject::disconnect(m_holderWatch.take(holder));
}

void QuoteStore::addSymbol(const QString &symbol)
{
    // A quote computed before this subscription started is not a live price.
    m_throttle.cancel(symbol);
    m_pending.remove(symbol);
    // The symbol stays not live until the first tick after this subscription is published.
    setLive(symbol, false);
    m_connection.subscribe({ kTickPrefix + symbol }, m_handler);
    m_subscribed.append(symbol);
}

void QuoteStore::removeSymbol(const QString &symbol)
{
    m_subscribed.removeOne(symbol);
    m_throttle.cancel(symbol);
    m_pending.remove(symbol);
    m_connection.unsubscribe({ kTickPrefix + symbol }, m_handler);
    setLive(symbol, false);
}

void QuoteStore::setLive(const QString &symbol, bool live)
{
    // liveChanged is emitted only on an actual change.
    if (live == m_live.contains(symbol))
        return;
    if (live)
        m_live.insert(symbol);
    else
        m_live.remove(symbol);
    Q_EMIT liveChanged(symbol);
}

std::optional<Quote> QuoteStore::getPrice(const QString &symbol) const
{
    auto it = m_prices.constFind(symbol);
    if (it == m_prices.constEnd())
        return std::nullopt;
    // Returns a copy, so later publishes do not alter it.
    return it.value();
}

QList<std::pair<QString, Quote>> QuoteStore::getAllPrices() const
{
    QList<std::pair<QString, Quote>> all;
    all.reserve(m_prices.size());
    for (auto it = m_prices.constBegin(); it != m_prices.constEnd(); ++it)
        all.append({ it.key(), it.value() });
    return all;
}

std::function<void()> QuoteStore::watchSymbol(const QString &symbol, Watcher callback)
{
    // Ids start at 1 and only grow, so a removal closure never erases a newer watcher of the same
    // symbol.
    const quint64 watcherId = m_nextWatcherId++;
    m_watchers[symbol].emplace(watcherId, std::move(callback));
    QPointer<QuoteStore> self(this);
    // The closure does nothing once the store is gone or the symbol's watcher list was removed;
    // calling it twice is harmless.
    return [self, symbol, watcherId] {
        if (!self)
            return;
        auto it = self->m_watchers.find(symbol);
        if (it == self->m_watchers.end())
            return;
        it->second.erase(watcherId);
        if (it->second.empty())
            self->m_watchers.erase(it);
    };
}

int QuoteStore::watcherCount(const QString &symbol) const
{
    auto it = m_watchers.find(symbol);
    return it == m_watchers.end() ? 0 : int(it->second.size());
}

void QuoteStore::onTick(const QJsonObject &message)
{
    const QString topic = message.value(QLatin1String("topic")).toString();
    const QJsonValue data = message.value(QLatin1String("data"));
    // A topic equal to the bare prefix would give an empty symbol, so at least one character must
    // follow it.
    if (!data.isObject() || topic.size() <= kTickPrefix.size() || !topic.startsWith(kTickPrefix)) {
        qCWarning(lcQuotes).noquote()
            << "⚠️ Invalid tick message:"
            << QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)).left(300);
        return;
    }
    applyTick(topic.mid(kTickPrefix.size()), SpreadCalculator::readTick(data.toObject()));
}

void QuoteStore::applyTick(const QString &symbol, const SpreadCalculator::Tick &tick)
{
    auto published = m_prices.constFind(symbol);
    // The last published quote, not the pending one, is the base of previous and change, so every
    // tick in a burst compares against what is on screen.
    const Quote quote = SpreadCalculator::quote(symbol, tick, m_spreads.getSpreadBySymbol(symbol),
        published == m_prices.constEnd() ? nullptr : &published.value());
    // A newer tick overwrites the pending quote; only the latest one reaches publish.
    m_pending.insert(symbol, quote);
    m_throttle.touch(symbol);
}

void QuoteStore::publish(const QString &symbol)
{
    auto pending = m_pending.find(symbol);
    // Returns when no quote waits, as after the pending map was cleared.
    if (pending == m_pending.end())
        return;
    const Quote quote = pending.value();
    m_pending.erase(pending);
    m_prices.insert(symbol, quote);
    ++m_updateCounter;
    // The symbol is live only while connected and still held by someone.
    setLive(symbol, m_connection.isConnected() && m_holders.contains(symbol));
    if (auto it = m_watchers.find(symbol); it != m_watchers.end()) {
        // Watchers may remove themselves while they run.
        const std::map<quint64, Watcher> watchers = it->second;
        for (const auto &[watcherId, watcher] : watchers) {
            // An exception a watcher throws is logged, and the remaining watchers still run.
            try {
                watcher(quote);
            } catch (const std::exception &e) {
                qCWarning(lcQuotes).noquote() << "❌ Error in quote watcher:" << symbol << e.what();
            } catch (...) {
                qCWarning(lcQuotes).noquote() << "❌ Error in quote watcher:" << symbol;
            }
        }
    }
    Q_EMIT quotePublished(symbol);
}

void QuoteStore::cleanup()
{
    // Pending publishes are cancelled first, so no timer publishes into the emptied maps.
    m_throttle.cancelAll();
    m_pending.clear();
    // The list is copied before it is cleared, so its topics can still be unsubscribed in one
    // call.
    const QStringList symbols = m_subscribed;
    m_subscribed.clear();
    m_holders.clear();
    for (const QMetaObject::Connection &watch : std::as_const(m_holderWatch))
        QObject::disconnect(watch);
    m_holderWatch.clear();
    if (!symbols.isEmpty())
        m_connection.unsubscribe(tickTopics(symbols), m_handler);
    for (const QString &symbol : symbols)
        setLive(symbol, false);
    // Watchers stay registered; only quotes, holds and subscriptions are dropped.
    m_prices.clear();
    Q_EMIT subscriptionsChanged();
    Q_EMIT pricesCleared();
}

void QuoteStore::onConnectionState(const QString &state)
{
    if (state != QLatin1String("connected")) {
        // Prices from before the drop are not live, now or after the reconnection, until a
        // new tick comes.
        m_throttle.cancelAll();
        m_pending.clear();
        // Iterates a copy because setLive removes from m_live.
        const QSet<QString> live = m_live;
        for (const QString &symbol : live)
            setLive(symbol, false);
        Q_EMIT connectionStateChanged(state);
        return;
    }
    Q_EMIT connectionStateChanged(state);
    qCInfo(lcQuotes).noquote() << "✅ WebSocket conectado, re-suscribiendo a símbolos...";
    // One "sub" per symbol on top of the manager's own full re-subscription: a symbol whose
    // topic was released elsewhere gets its topic and handler back.
    for (const QString &symbol : std::as_const(m_subscribed))
        m_connection.subscribe({ kTickPrefix + symbol }, m_handler);
}

// These static methods forward to the free functions of PriceFormat.
QString QuoteStore::formatPrice(std::optional<double> value, int digits)
{
    return qb::formatPrice(value, digits);
}

QString QuoteStore::formatChange(std::optional<double> value, int digits)
{
    return qb::formatChange(value, digits);
}

QString QuoteStore::formatChangePercent(std::optional<double> value, int digits)
{
    return qb::formatChangePercent(value, digits);
}

bool QuoteStore::isConnected() const
{
    return m_connection.isConnected();
}

bool QuoteStore::isConnecting() const
{
    return m_connection.isConnecting();
}

QString QuoteStore::state() const
{
    return m_connection.state();
}

QString QuoteStore::currentUrl() const
{
    return m_connection.currentUrl();
}

QJsonObject QuoteStore::selectedBroker() const
{
    return m_binding.selectedBroker();
}

std::optional<QString> QuoteStore::websocketUrl() const
{
    return m_binding.websocketUrl();
}

// Connection control is delegated to the broker binding.
void QuoteStore::connect()
{
    m_binding.connectToBroker();
}

void QuoteStore::disconnect()
{
    m_binding.disconnectFromBroker();
}

} // namespace qb
