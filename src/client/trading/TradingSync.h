#pragma once

#include <client/records/AccountTag.h>

#include <QObject>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace qb {

class AppContext;

/// Catch-up after every reconnection ("connected is not synchronised"): once the live
/// connection is back, the window reloads the account's open positions and pending orders
/// (again if position events arrived meanwhile), then tells once what changed while it was
/// disconnected: positions opened, closed (with the reason the server gives) or changed.
class TradingSync final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRetryMs = 2000;
    /// Reloads that met position events before the lists are taken as they are.
    static constexpr int kMaxRounds = 3;

    explicit TradingSync(AppContext &ctx);

    static TradingSync &use(AppContext &ctx);

    [[nodiscard]] bool isSynchronising() const { return m_synchronising; }
    /// Catches up now for the current account.
    QCoro::Task<> synchronise();

Q_SIGNALS:
    void synchronisingChanged(bool synchronising);
    /// One change found while disconnected, in the interface language, as the toast shows it.
    void changeFound(const QString &shown);

private:
    void setSynchronising(bool on);

    AppContext &m_ctx;
    bool m_synchronising = false;
    bool m_wasConnected = false; // this account's connection was up before: the next one is a reconnection
    quint64 m_retry = 0;
};

} // namespace qb
