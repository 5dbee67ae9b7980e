#pragma once

#include "PublishThrottle.h"
#include "Quote.h"
#include "SpreadCalculator.h"
#include "WsConnection.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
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
class QuoteStore final : public QObject
{
    Q_OBJECT
public:
    static constexpr auto id = "marketData";
    using Watcher = std::function<void(const Quote &quote)>;

    explicit QuoteStore(AppContext &ctx);
    ~QuoteStore() override;

    /// One subscription per symbol for the whole window; a symbol already subscribed is skipped.
    void subscribeTicks(const QStringList &symbols);
    /// Ends the symbols' quotes for every reader of the store; their last quotes stay readable.
    void unsubscribeTicks(const QStringList &symbols);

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

private:
    void onTick(const QJsonObject &message);
    void publish(const QString &symbol);
    void onConnectionState(const QString &state);

    BrokerWebSocket &m_binding;
    WsConnection &m_connection;
    SpreadsStore &m_spreads;
    WsHandler m_handler;
    PublishThrottle m_throttle;
    QHash<QString, Quote> m_prices;
    QHash<QString, Quote> m_pending;
    QStringList m_subscribed;
    quint64 m_updateCounter = 0;
    std::map<QString, std::map<quint64, Watcher>> m_watchers;
    quint64 m_nextWatcherId = 1;
};

} // namespace qb
