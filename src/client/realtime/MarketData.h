#pragma once

#include "FeedPrice.h"
#include "PublishThrottle.h"
#include "SpreadCalculator.h"
#include "WsConnection.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace qb {

class AppContext;

struct MarketDataOptions
{
    /// Passed to the connection manager when this instance creates it.
    bool autoConnect = true;
};

/// The tick half of `useMarketData`: an instance per user keeping the last traded price
/// and its change per symbol, published per symbol after a quiet time bounded by a maximum
/// wait. `pricePublished` fires once per publish, never per raw tick. Not a registry store:
/// every owner makes its own.
class MarketData final : public QObject
{
    Q_OBJECT
public:
    explicit MarketData(AppContext &ctx, MarketDataOptions options = MarketDataOptions());
    /// Unregisters this instance's handlers; topics no other handler holds are released.
    ~MarketData() override;

    /// Subscribes tick:SYMBOL with this instance's handler; every call sends its "sub".
    void subscribeTicks(const QStringList &symbols);
    void unsubscribeTicks(const QStringList &symbols);

    [[nodiscard]] std::optional<FeedPrice> getPrice(const QString &symbol) const;
    [[nodiscard]] QList<std::pair<QString, FeedPrice>> getAllPrices() const;
    [[nodiscard]] const QHash<QString, FeedPrice> &prices() const { return m_prices; }

    /// Cancels pending publishes and empties the prices; handlers stay registered.
    void cleanup();

    [[nodiscard]] static QString formatPrice(std::optional<double> value, int digits = 2);
    [[nodiscard]] static QString formatChange(std::optional<double> value, int digits = 2);
    [[nodiscard]] static QString formatChangePercent(std::optional<double> value, int digits = 2);

    // The connection manager's view.
    [[nodiscard]] bool isConnected() const;
    [[nodiscard]] bool isConnecting() const;
    [[nodiscard]] QString state() const;
    [[nodiscard]] QStringList subscriptions() const;
    void connect();
    void disconnect();

    [[nodiscard]] const WsHandler &tickHandler() const { return m_handler; }
    /// The handler's work after JSON: a feed that reads ticks without Qt's JSON types calls this.
    void applyTick(const QString &symbol, const SpreadCalculator::Tick &tick);

Q_SIGNALS:
    void pricePublished(const QString &symbol);

private:
    void onTick(const QJsonObject &message);
    void publish(const QString &symbol);

    QPointer<WsConnection> m_connection;
    WsHandler m_handler;
    PublishThrottle m_throttle;
    QHash<QString, FeedPrice> m_prices;
    QHash<QString, FeedPrice> m_pending;
    QSet<QString> m_topics; // held by this instance's handler, released on destruction
};

} // namespace qb
