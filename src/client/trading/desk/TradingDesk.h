#pragma once

#include "ActionResult.h"

#include <QList>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <optional>

namespace qb {

class AppContext;
struct OrderOutcome;
struct UnknownOrder;

/// The one owner of trading actions in a window: open, close (whole or part), SL/TP change,
/// pending-order change and cancel. Each action is for the account the caller shows its
/// record under and is refused, never sent, once that account is no longer current. It asks
/// for confirmation where the settings say so, sends a typed request, and ends in one result
/// the desk reports once (toast, sound, bus events, `finished`). An answer lost on the way
/// makes the action unknown until its outcome is found; an action on a record the market took
/// first says what the market did. Views call the desk and follow `started`/`finished`.
class TradingDesk final : public QObject
{
    Q_OBJECT
public:
    using ActionId = quint64;

    explicit TradingDesk(AppContext &ctx);
    ~TradingDesk() override;

    static TradingDesk &use(AppContext &ctx);

    /// A new order. Asks first while an order like it is still being checked. 0 when held.
    ActionId open(const AccountTag &owner, const OrderRequest &order);
    /// Closes a position, or `volume` of it. Asks first when the settings say so; 0 when the
    /// same position is already being closed or the trader is asked.
    ActionId close(const AccountTag &owner, const QString &positionId, std::optional<double> volume = std::nullopt);
    ActionId changeLevels(const AccountTag &owner, const QString &positionId, const LevelChange &stopLoss, const LevelChange &takeProfit);
    ActionId modify(const AccountTag &owner, const QString &orderId, const PendingChange &change);
    ActionId cancel(const AccountTag &owner, const QString &orderId);
    /// Sends an unknown open order again with its own client order id: the server executes it
    /// at most once.
    ActionId sendAgain(const QString &key);

    /// Runs an action to its end, reporting it as the calls above do. For callers that chain
    /// actions (and tests); asks nothing.
    QCoro::Task<ActionResult> run(DeskAction action);

    /// An action of `kind` on `targetId` is on its way (any open when `targetId` is empty).
    [[nodiscard]] bool isBusy(DeskAction::Kind kind, const QString &targetId = {}) const;
    [[nodiscard]] QList<DeskAction> running() const { return m_running; }
    /// How a recent action ended, if it has. An action may end before the call that started
    /// it returns (refused before sending, or a fast answer): a caller that waits for its id
    /// asks here first.
    [[nodiscard]] std::optional<std::pair<DeskAction, ActionResult>> recent(ActionId id) const;

    /// What the market did to the record of an action that ended AlreadyGone, in the interface
    /// language ("Position #901 was closed by its stop loss first").
    [[nodiscard]] static QString marketText(const DeskAction &action, const ActionResult &result);

    /// "order-" + `nowMs` + "-" + 9 characters of 0-9a-z from the system's cryptographic source.
    [[nodiscard]] static QString newClientOrderId(qint64 nowMs);

Q_SIGNALS:
    void started(const qb::DeskAction &action);
    void finished(const qb::DeskAction &action, const qb::ActionResult &result);
    /// The outcome of an action whose answer was lost is known (after `finished` said Unknown).
    void settled(const qb::DeskAction &action, const qb::ActionResult &result);

private:
    ActionId start(DeskAction action);
    DeskAction prepare(DeskAction::Kind kind, const AccountTag &owner, const QString &targetId);
    QCoro::Task<ActionResult> send(DeskAction &action);
    QCoro::Task<ActionResult> sendOpen(DeskAction &action);
    /// What the market did to a record the server no longer has (a 404): its final state.
    QCoro::Task<ActionResult> whatHappened(const DeskAction &action);
    QCoro::Task<> reloadAfter(DeskAction action);
    void keepUnknown(const DeskAction &action, const QStringList &knownBefore);
    void report(const DeskAction &action, const ActionResult &result);
    void reportSettled(const OrderOutcome &outcome);
    void announceDone(const DeskAction &action, const ActionResult &result);
    void publishEvents(const DeskAction &action, const ActionResult &result);

    AppContext &m_ctx;
    QList<DeskAction> m_running;
    QList<std::pair<DeskAction, ActionResult>> m_recent; // the last few ended, newest last
    ActionId m_nextId = 1;
};

} // namespace qb
