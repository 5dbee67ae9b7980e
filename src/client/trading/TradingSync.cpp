/*
 * After each reconnection, reloads the account's open positions and pending orders, then reports
 * each position opened, changed or closed while disconnected as a toast, a log line and a
 * changeFound signal. The constructor watches the connection state and counts a reconnection only
 * after an earlier connection. An account change resets that memory, cancels a pending retry and
 * clears the synchronising flag. synchronise compares a snapshot of the stream's positions, taken
 * before the reload, with the reloaded list, and reads recently closed positions only when
 * something closed, to say how each one ended.
 */
#include "TradingSync.h"

#include "OrderStore.h"

#include <client/app/AppContext.h>
#include <client/app/NotificationService.h>
#include <client/app/Scheduler.h>
#include <client/app/Tasks.h>
#include <client/realtime/PriceFormat.h>
#include <client/realtime/SymbolsStore.h>
#include <client/realtime/TradingStream.h>
#include <client/realtime/WsConnection.h>
#include <client/records/AccountScope.h>
#include <client/session/AuthStore.h>

#include <QHash>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSync, "qb.sync")

namespace qb {

// Starting while already connected means the next "connected" state counts as a reconnection and
// triggers a catch-up.
TradingSync::TradingSync(AppContext &ctx)
    : m_ctx(ctx)
    , m_wasConnected(WsConnection::use(ctx).isConnected())
{
    connect(&WsConnection::use(ctx), &WsConnection::stateChanged, this, [this](const QString &state) {
        // States other than "connected" are ignored. std::exchange returns the old flag and sets
        // it, so only a connection after an earlier one spawns a catch-up.
        if (state != QLatin1String("connected"))
            return;
        // The first connection of a login loads everything anyway; every later one catches up.
        if (std::exchange(m_wasConnected, true))
            spawn(synchronise(), [](const std::exception &e) { qCWarning(lcSync).noquote() << "❌ Catch-up failed:" << e.what(); });
    });
    AccountScope::use(ctx).enrol(this, [this] {
        // The new account's first connection is not a reconnection unless the connection is
        // already up.
        m_wasConnected = WsConnection::use(m_ctx).isConnected();
        m_ctx.scheduler().cancel(m_retry);
        setSynchronising(false);
    });
}

TradingSync &TradingSync::use(AppContext &ctx)
{
    return ctx.store<TradingSync>();
}

void TradingSync::setSynchronising(bool on)
{
    // Emits only on a real change, so listeners see each start and each end once.
    if (m_synchronising == on)
        return;
    m_synchronising = on;
    Q_EMIT synchronisingChanged(on);
}

QCoro::Task<> TradingSync::synchronise()
{
    const AccountTag account = AccountScope::use(m_ctx).account();
    const QString userId = m_ctx.store<AuthStore>().loggedUser().id;
    TradingStream &stream = TradingStream::use(m_ctx);
    // Skips when there is no account or user, while a catch-up is already running, or before the
    // stream has its first snapshot, since there is nothing yet to compare with.
    if (account.isEmpty() || userId.isEmpty() || m_synchronising || !stream.isSnapshotLoaded())
        co_return;
    setSynchronising(true);
    qCInfo(lcSync).noquote() << "🔄 Connection back: catching up" << account.text();
    QHash<QString, Position> before;
    for (const Position &p : stream.openPositions())
        before.insert(p.id, p);
    OrderStore &orders = m_ctx.store<OrderStore>();
    QList<Position> now;
    try {
        // For example, if a position event arrives while the first read is in flight, the count
        // differs and the list is read again. After kMaxRounds reads, the last list is used
        // whatever the count.
        for (int round = 0; round < kMaxRounds; ++round) {
            const quint64 seen = stream.positionEventCount();
            QCoro::Task<QList<Position>> reading = orders.loadPositions(userId);
            now = co_await std::move(reading);
            // Events that came while the list was on its way may be newer than it: read it again.
            if (stream.positionEventCount() == seen)
                break;
        }
        // The account changed during the reads, so the list belongs to another account and is
        // dropped without telling anything.
        if (!AccountScope::use(m_ctx).isCurrent(account)) {
            setSynchronising(false);
            co_return;
        }
        // Positions go to the stream before the pending orders are read.
        stream.loadInitialPositions(now);
        QCoro::Task<bool> pending = orders.loadPendingOrders();
        co_await std::move(pending);
    } catch (const std::exception &e) {
        qCInfo(lcSync).noquote() << "Catch-up failed, trying again:" << e.what();
        setSynchronising(false);
        // A retry is scheduled only while connected; otherwise the next reconnection starts a new
        // catch-up. m_retry lets an account change cancel the scheduled retry.
        if (WsConnection::use(m_ctx).isConnected())
            m_retry = m_ctx.scheduler().singleShot(kRetryMs, this, [this] { spawn(synchronise(), [](const std::exception &) {}); });
        co_return;
    }

    // What changed while the connection was down, each told once.
    QList<Position> opened, changed;
    QStringList closed;
    QHash<QString, Position> after;
    for (const Position &p : now)
        after.insert(p.id, p);
    // A position counts as changed only when its stop loss, take profit or volume differ; no other
    // field is compared.
    for (const Position &p : now) {
        const auto was = before.constFind(p.id);
        if (was == before.cend())
            opened << p;
        else if (was->stopLoss != p.stopLoss || was->takeProfit != p.takeProfit || was->volume != p.volume)
            changed << p;
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!after.contains(it.key()))
            closed << it.key();
    QList<ClosedPosition> history;
    // A failure here only loses the reasons: each close is still told, with the plain "closed"
    // text.
    if (!closed.isEmpty()) {
        try {
            QCoro::Task<QList<ClosedPosition>> reading = orders.loadRecentlyClosed(userId);
            history = co_await std::move(reading);
        } catch (const std::exception &e) {
            qCInfo(lcSync).noquote() << "No close reasons:" << e.what();
        }
    }
    // The flag drops before anything is told, and nothing is told if the account changed while the
    // history was being read.
    setSynchronising(false);
    if (!AccountScope::use(m_ctx).isCurrent(account))
        co_return;
    const SymbolsStore &symbols = m_ctx.store<SymbolsStore>();
    // Each argument fills the next %n both in the source text, which is logged, and in its
    // translation, which the toast and the signal carry.
    const auto tell = [&](const char *text, const QStringList &args) {
        QString logged = QString::fromUtf8(text);
        QString shown = tr(text);
        for (const QString &a : args) {
            logged = logged.arg(a);
            shown = shown.arg(a);
        }
        qCInfo(lcSync).noquote() << "ℹ️" << logged;
        m_ctx.notifications().toastInfo(shown, tr("Synchronised"), 8000);
        Q_EMIT changeFound(shown);
    };
    for (const Position &p : opened)
        tell(QT_TR_NOOP("While disconnected: position #%1 %2 opened"), {p.id, p.symbol.code});
    for (const Position &p : changed)
        tell(QT_TR_NOOP("While disconnected: position #%1 %2 changed"), {p.id, p.symbol.code});
    for (const QString &id : closed) {
        // Every closed id was taken from before, so this lookup finds the snapshot copy.
        const Position &p = before[id];
        const auto row = std::find_if(history.begin(), history.end(), [&](const ClosedPosition &c) { return c.id == id; });
        if (row == history.end()) {
            tell(QT_TR_NOOP("While disconnected: position #%1 %2 closed"), {id, p.symbol.code});
            continue;
        }
        // The exit price is formatted with the symbol's price digits.
        const QString at = formatPrice(row->exitPrice, symbols.priceDigits(p.symbol.code));
        switch (row->closeReason) {
        case CloseReason::StopLoss: tell(QT_TR_NOOP("While disconnected: position #%1 %2 closed by stop loss at %3"), {id, p.symbol.code, at}); break;
        case CloseReason::TakeProfit: tell(QT_TR_NOOP("While disconnected: position #%1 %2 closed by take profit at %3"), {id, p.symbol.code, at}); break;
        case CloseReason::StopOut: tell(QT_TR_NOOP("While disconnected: position #%1 %2 stopped out at %3"), {id, p.symbol.code, at}); break;
        // A close by a client and a close with an unknown reason share the plain text with the
        // exit price.
        case CloseReason::Client:
        case CloseReason::Unknown: tell(QT_TR_NOOP("While disconnected: position #%1 %2 closed at %3"), {id, p.symbol.code, at}); break;
        }
    }
    qCInfo(lcSync).noquote() << "✅ Caught up:" << opened.size() << "opened," << closed.size() << "closed," << changed.size() << "changed";
}

} // namespace qb
