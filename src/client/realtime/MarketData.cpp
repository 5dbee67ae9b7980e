/*
 * Turns tick messages into per-symbol prices and publishes them through a throttle. A tick reaches
 * onTick as JSON, or applyTick directly when already read. applyTick computes a FeedPrice into
 * m_pending, overwriting any price still waiting for that symbol. The throttle later calls
 * publish, which moves it into m_prices and emits pricePublished, so a burst of ticks for one
 * symbol yields one publish of the latest price. m_topics records this instance's subscriptions
 * for release in the destructor. The connection methods delegate and treat a vanished connection
 * as disconnected.
 */
#include "MarketData.h"

#include "PriceFormat.h"
#include "SpreadCalculator.h"

#include <client/app/AppContext.h>

#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMarketData, "qb.marketdata")

namespace qb {
namespace {

const QString kTickPrefix = QStringLiteral("tick:");

// Empty symbols are skipped: ["EURUSD", "", "BTC"] gives ["tick:EURUSD", "tick:BTC"].
QStringList tickTopics(const QStringList &symbols)
{
    QStringList topics;
    topics.reserve(symbols.size());
    for (const QString &symbol : symbols)
        if (!symbol.isEmpty())
            topics.append(kTickPrefix + symbol);
    return topics;
}

WsConnection &useConnection(AppContext &ctx, const MarketDataOptions &options)
{
    // An existing connection is reused as it is: autoConnect and the log callbacks apply only when
    // this instance creates it.
    if (ctx.hasStore<WsConnection>())
        return WsConnection::use(ctx);
    WsOptions ws;
    ws.autoConnect = options.autoConnect;
    ws.onConnected = [] { qCInfo(lcMarketData).noquote() << "📊 Market data connected"; };
    ws.onDisconnected = [] { qCInfo(lcMarketData).noquote() << "📊 Market data disconnected"; };
    return WsConnection::use(ctx, ws);
}

} // namespace

MarketData::MarketData(AppContext &ctx, MarketDataOptions options)
    : m_connection(&useConnection(ctx, options))
    , m_throttle(ctx.scheduler(), this, [this](const QString &symbol) { publish(symbol); })
{
    // Handlers are shared with the manager, which may call them after this instance is gone.
    QPointer<MarketData> self(this);
    m_handler = makeWsHandler(WsFrameHandler{[self](const QJsonObject &message) {
                                                 if (self)
                                                     self->onTick(message);
                                             },
                                             [self](const QString &symbol, const SpreadCalculator::Tick &tick) {
                                                 if (self)
                                                     self->applyTick(symbol, tick);
                                             },
                                             {}});
}

MarketData::~MarketData()
{
    // Only the topics this instance still holds are released, and only for this handler.
    if (m_connection && !m_topics.isEmpty())
        m_connection->unsubscribe(QStringList(m_topics.cbegin(), m_topics.cend()), m_handler);
}

void MarketData::subscribeTicks(const QStringList &symbols)
{
    const QStringList topics = tickTopics(symbols);
    if (!m_connection || topics.isEmpty())
        return;
    // m_topics is a set, so a symbol subscribed twice is held once, and one unsubscribe drops it.
    for (const QString &topic : topics)
        m_topics.insert(topic);
    m_connection->subscribe(topics, m_handler);
}

void MarketData::unsubscribeTicks(const QStringList &symbols)
{
    const QStringList topics = tickTopics(symbols);
    if (!m_connection || topics.isEmpty())
        return;
    for (const QString &topic : topics)
        m_topics.remove(topic);
    m_connection->unsubscribe(topics, m_handler);
}

std::optional<FeedPrice> MarketData::getPrice(const QString &symbol) const
{
    auto it = m_prices.constFind(symbol);
    if (it == m_prices.constEnd())
        return std::nullopt;
    return it.value();
}

QList<std::pair<QString, FeedPrice>> MarketData::getAllPrices() const
{
    QList<std::pair<QString, FeedPrice>> all;
    all.reserve(m_prices.size());
    for (auto it = m_prices.constBegin(); it != m_prices.constEnd(); ++it)
        all.append({ it.key(), it.value() });
    return all;
}

void MarketData::onTick(const QJsonObject &message)
{
    const QString topic = message.value(QLatin1String("topic")).toString();
    const QJsonValue data = message.value(QLatin1String("data"));
    // The topic must be longer than the prefix: a bare "tick:" carries no symbol.
    if (!data.isObject() || topic.size() <= kTickPrefix.size() || !topic.startsWith(kTickPrefix)) {
        qCDebug(lcMarketData).noquote() << "ignoring tick message without topic or data";
        return;
    }
    applyTick(topic.mid(kTickPrefix.size()), SpreadCalculator::readTick(data.toObject()));
}

void MarketData::applyTick(const QString &symbol, const SpreadCalculator::Tick &tick)
{
    // feedPrice gets the last published price for the symbol, or null before its first publish; a
    // price still pending is not used.
    auto published = m_prices.constFind(symbol);
    // insert replaces any earlier pending price, so only the latest tick before a publish is kept.
    m_pending.insert(
        symbol, SpreadCalculator::feedPrice(tick, published == m_prices.constEnd() ? nullptr : &published.value()));
    m_throttle.touch(symbol);
}

void MarketData::publish(const QString &symbol)
{
    auto pending = m_pending.find(symbol);
    // A publish with nothing pending, such as after cleanup, does nothing.
    if (pending == m_pending.end())
        return;
    m_prices.insert(symbol, pending.value());
    m_pending.erase(pending);
    Q_EMIT pricePublished(symbol);
}

void MarketData::cleanup()
{
    // Cancelling first ensures no scheduled publish fires for prices that are about to be cleared.
    m_throttle.cancelAll();
    m_pending.clear();
    m_prices.clear();
}

QString MarketData::formatPrice(std::optional<double> value, int digits)
{
    return qb::formatPrice(value, digits);
}

QString MarketData::formatChange(std::optional<double> value, int digits)
{
    return qb::formatChange(value, digits);
}

QString MarketData::formatChangePercent(std::optional<double> value, int digits)
{
    return qb::formatChangePercent(value, digits);
}

bool MarketData::isConnected() const
{
    // The QPointer becomes null if the connection object is destroyed, which reads here as not
    // connected.
    return m_connection && m_connection->isConnected();
}

bool MarketData::isConnecting() const
{
    return m_connection && m_connection->isConnecting();
}

QString MarketData::state() const
{
    return m_connection ? m_connection->state() : QStringLiteral("disconnected");
}

QStringList MarketData::subscriptions() const
{
    return m_connection ? m_connection->subscriptions() : QStringList();
}

void MarketData::connect()
{
    if (m_connection)
        m_connection->connect();
}

void MarketData::disconnect()
{
    if (m_connection)
        m_connection->disconnect();
}

} // namespace qb
