#pragma once

#include "PublishThrottle.h"
#include "Quote.h"
#include "SpreadCalculator.h"
#include "WsConnection.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace qb {

class AppContext;
class BrokerWebSocket;
class SpreadsStore;

/// Store "marketData": the window's quotes. Ticks of tick:SYMBOL get the account's spread
/// mark-up and are published per symbol after a quiet time (bounded by a maximum wait);
/// `quotePublished` fires once per publish, never per raw tick. Creating the store creates
/// the window's broker binding, which opens the connection once a broker and token exist.
/// Subscriptions are held per caller: a symbol stays subscribed while any holder wants it.
class QuoteStore final : public QObject
{
    Q_OBJECT
public:
    static constexpr auto id = "marketData";
    using Watcher = std::function<void(const Quote &quote)>;

    explicit QuoteStore(AppContext &ctx);
    ~QuoteStore() override;

    /// `holder` wants the symbols' quotes; a symbol enters the server subscription with its
    /// first holder. A holder that is destroyed releases what it held.
    void subscribeTicks(const QStringList &symbols, const QObject *holder);
    /// Releases `holder`'s hold; a symbol leaves the server subscription with its last holder
    /// (its last quote stays readable).
    void unsubscribeTicks(const QStringList &symbols, const QObject *holder);
    /// A hold of the store itself, for callers without an object of their own.
    void subscribeTicks(const QStringList &symbols) { subscribeTicks(symbols, this); }
    void unsubscribeTicks(const QStringList &symbols) { unsubscribeTicks(symbols, this); }
    /// Releases everything `holder` holds (done for it when it is destroyed; a view that
    /// listens to this store calls it first, while its members still exist).
    void releaseHolder(const QObject *holder);
    [[nodiscard]] int holderCount(const QString &symbol) const { return int(m_holders.value(symbol).size()); }
    /// True while connected and a tick has been published since the symbol's subscription
    /// started (and since the connection last came up): the price can be traded on.
    [[nodiscard]] bool isLive(const QString &symbol) const { return m_live.contains(symbol); }

    [[nodiscard]] std::optional<Quote> getPrice(const QString &symbol) const;
    [[nodiscard]] QList<std::pair<QString, Quote>> getAllPrices() const;
    /// Implicitly shared: a copy taken by a reader stays as it was across later publishes.
    [[nodiscard]] const QHash<QString, Quote> &prices() const { return m_prices; }
    [[nodiscard]] const QStringList &subscriptions() const { return m_subscribed; }
    [[nodiscard]] quint64 updateCounter() const { return m_updateCounter; }

    /// Calls `callback` with every published quote of `symbol`; the result removes it.
    [[nodiscard]] std::function<void()> watchSymbol(const QString &symbol, Watcher callback);
    [[nodiscard]] int watcherCount(const QString &symbol) const;

    /// Cancels pending publishes, unsubscribes every symbol, empties quotes and subscriptions.
    void cleanup();

    [[nodiscard]] static QString formatPrice(std::optional<double> value, int digits = 2);
    [[nodiscard]] static QString formatChange(std::optional<double> value, int digits = 2);
    [[nodiscard]] static QString formatChangePercent(std::optional<double> value, int digits = 2);

    // The broker binding's view of the connection.
    [[nodiscard]] bool isConnected() const;
    [[nodiscard]] bool isConnecting() const;
    [[nodiscard]] QString state() const;
    [[nodiscard]] QString currentUrl() const;
    [[nodiscard]] QJsonObject selectedBroker() const;
    [[nodiscard]] std::optional<QString> websocketUrl() const;
    void connect();
    void disconnect();

    /// The handler this store registers on tick topics (pushes are dispatched to it).
    [[nodiscard]] const WsHandler &tickHandler() const { return m_handler; }
    /// The handler's work after JSON: a feed that reads ticks without Qt's JSON types calls this.
    void applyTick(const QString &symbol, const SpreadCalculator::Tick &tick);

Q_SIGNALS:
    void quotePublished(const QString &symbol);
    void subscriptionsChanged();
    /// Every quote was dropped by `cleanup`.
    void pricesCleared();
    void connectionStateChanged(const QString &state);
    /// `isLive` of the symbol changed.
    void liveChanged(const QString &symbol);

private:
    void onTick(const QJsonObject &message);
    void publish(const QString &symbol);
    void onConnectionState(const QString &state);
    void addSymbol(const QString &symbol);
    void removeSymbol(const QString &symbol);
    void setLive(const QString &symbol, bool live);

    BrokerWebSocket &m_binding;
    WsConnection &m_connection;
    SpreadsStore &m_spreads;
    WsHandler m_handler;
    PublishThrottle m_throttle;
    QHash<QString, Quote> m_prices;
    QHash<QString, Quote> m_pending;
    QStringList m_subscribed;
    QHash<QString, QSet<const QObject *>> m_holders;
    QHash<const QObject *, QMetaObject::Connection> m_holderWatch;
    QSet<QString> m_live;
    quint64 m_updateCounter = 0;
    std::map<QString, std::map<quint64, Watcher>> m_watchers;
    quint64 m_nextWatcherId = 1;
};

} // namespace qb
