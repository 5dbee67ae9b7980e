#pragma once

#include "ActionResult.h"

#include <QList>
#include <QObject>
#include <QSet>

#include <optional>

namespace qb {

class AppContext;

/// One line of the trading journal: a step of a trading action, or a change of the live connection.
struct JournalEntry
{
    enum class Action { Open, Close, ChangeLevels, Modify, Cancel, Connection };
    enum class Result {
        Sent,
        Done,
        Refused,
        Unknown,
        AlreadyGone,
        Dropped,
        Connecting,
        Connected,
        Reconnecting,
        Disconnected,
        Synchronised, ///< a change found by the catch-up after a reconnection
    };

    qint64 time = 0; // epoch ms, from the window's clock
    QString account; // the account tag's text; empty before a login
    Action action = Action::Connection;
    quint64 actionId = 0; // the desk's id of the action; 0 for the connection and settlements
    SymbolRef symbol;
    std::optional<Side> side; // none where the record was not known in this window
    OrderType type = OrderType::Market;
    std::optional<double> volume;
    std::optional<double> price;
    Result result = Result::Sent;
    bool settlement = false; // the outcome, found later, of an action whose answer was lost
    QString reason; // in the interface language, or the server's own words
};

/// The window's record of its trading session: every action of the trading desk as it is sent,
/// as it ends and as a lost answer is settled, and every change of the live connection. Created
/// with the window so nothing before the first view is missed; kept in memory for the window's life.
/// It spans account changes (each entry names its account), so it is not enrolled in the account scope.
class TradingJournal final : public QObject
{
    Q_OBJECT
public:
    /// Past this many entries the oldest are dropped: a session left running for days stays small.
    static constexpr qsizetype kMaxEntries = 5000;

    explicit TradingJournal(AppContext &ctx);
    ~TradingJournal() override;

    static TradingJournal &use(AppContext &ctx);

    [[nodiscard]] const QList<JournalEntry> &entries() const { return m_entries; }
    void clear();

Q_SIGNALS:
    void added(const qb::JournalEntry &entry);
    /// The oldest `count` entries were dropped to stay within kMaxEntries.
    void droppedOldest(int count);
    void cleared();

private:
    void add(JournalEntry entry);
    [[nodiscard]] JournalEntry entryOf(const DeskAction &action) const;
    void onStarted(const DeskAction &action);
    void onEnded(const DeskAction &action, const ActionResult &result, bool settlement);
    void onConnection(const QString &state);

    AppContext &m_ctx;
    QList<JournalEntry> m_entries;
    QSet<quint64> m_sent; // actions started and not yet ended
};

} // namespace qb
