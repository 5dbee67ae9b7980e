// Money is reported moved only once stored: a full disk, a database locked from outside, and
// the overnight financing rollover, each checked against what a restart finds.
#include "SimFixture.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <csignal>
#include <sys/resource.h>

namespace {

// Milliseconds in one day (24 × 3,600,000). It is used to step rollover instants back by whole
// nights and to floor epoch time to a UTC day.
constexpr qint64 kDayMs = 86'400'000;

/// A second connection to the sim's database, as another program on the machine would open it.
class OutsideDb final
{
public:
    // Each instance registers its own SQLite connection under a fresh UUID name, so it never
    // collides with another OutsideDb or any other named connection. It opens <dataDir>/sim.db. A
    // failed open is recorded as a non-fatal test failure, and the test goes on.
    explicit OutsideDb(const QString &dataDir)
        : m_name(QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(dataDir + QStringLiteral("/sim.db"));
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    // The connection is fetched with open = false, so teardown never reopens it. It is closed
    // before removeDatabase. The fetched handle is a temporary that is already gone when the name
    // is removed.
    ~OutsideDb()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // Runs one statement on this connection. A failing statement records a non-fatal failure that
    // names the SQL and the driver's error text, and the test continues.
    void exec(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    /// Holds the write lock until unlock(), as a long outside transaction does.
    void lock() { exec(QStringLiteral("BEGIN IMMEDIATE")); }
    // ROLLBACK ends the transaction opened by lock() without writing anything, which releases the
    // write lock. Called without a prior lock(), SQLite finds no transaction to roll back, and
    // exec reports that as a failure.
    void unlock() { exec(QStringLiteral("ROLLBACK")); }

private:
    // The connection name, unique per instance. It is the only key used to find the connection
    // again.
    QString m_name;
};

// Returns the most recent 22:00 UTC instant at or before now.
qint64 latestRollover()
{
    const qint64 hour22 = 22 * 3'600'000LL;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Shift back 22 h, floor to a UTC midnight, then add 22 h. At 23:00 on day D: 01:00 D, floored
    // to 00:00 D, giving 22:00 D. At 21:00 on day D: 23:00 D−1, floored to 00:00 D−1, giving 22:00
    // D−1.
    return (now - hour22) / kDayMs * kDayMs + hour22;
}

/// One night's charge of a buy of qty lots of the symbol, triple on Wednesdays.
double nightCharge(double swapLong, double qty, qint64 rollover)
{
    // Qt numbers weekdays 1 = Monday to 7 = Sunday, so 3 is Wednesday. The date is taken in UTC,
    // like latestRollover. With swapLong −0.5 and qty 1, a night costs −0.5, or −1.5 when the
    // rollover falls on a Wednesday.
    return swapLong * qty * (QDateTime::fromMSecsSinceEpoch(rollover, Qt::UTC).date().dayOfWeek() == 3 ? 3.0 : 1.0);
}

// What a test needs to find its position again after a restart: the session token, the account,
// the opened position, and the symbol's long swap rate used to predict charges.
struct OpenBuy
{
    QString token;
    qint64 accountId = 0;
    qint64 positionId = 0;
    // Read from the symbol list by openBuy. It stays 0 if symbol 1 is not listed.
    double swapLong = 0;
};

/// Logs in the demo account and opens a 1-lot EURUSD buy; the sim is left running.
OpenBuy openBuy(SimProcess &sim)
{
    SimHttp http(sim);
    const QJsonObject login = http.login(seedAccounts().at(0).login, seedAccounts().at(0).password);
    // Token and account come from the login answer. The position and swap are filled in below.
    OpenBuy out{tokenOf(login), accountIdOf(login), 0, 0};
    // A market buy (side 0, type 0) of 1 lot of symbol 1, with qty sent as a string.
    const HttpResult placed = http.post(QStringLiteral("/app/te/trading/orders"),
                                        QJsonObject{{QStringLiteral("account_id"), out.accountId}, {QStringLiteral("symbol_id"), 1}, {QStringLiteral("side"), 0},
                                                    {QStringLiteral("type"), 0}, {QStringLiteral("qty"), QStringLiteral("1.00")}},
                                        out.token);
    // toInteger yields 0 when position_id is absent, and EXPECT_GT then reports the raw answer.
    out.positionId = placed.data().toObject().value(QStringLiteral("position_id")).toInteger();
    EXPECT_GT(out.positionId, 0) << placed.raw.constData();
    // Scans the symbol list for id 1, the traded symbol, to take its swapLong. With no match the
    // value stays 0.
    for (const QJsonValue &s : http.get(QStringLiteral("/app/md/symbols"), out.token).data().toObject().value(QStringLiteral("data")).toArray()) {
        if (s.toObject().value(QStringLiteral("id")).toInt() == 1)
            out.swapLong = s.toObject().value(QStringLiteral("swapLong")).toDouble();
    }
    // A zero swap would keep financing at 0, so every test that waits for a nonzero charge could
    // never pass.
    EXPECT_NE(out.swapLong, 0);
    return out;
}

// Looks up the buy's position among the account's open positions and returns its
// financing_accrued. If the position is missing, it records a failure and returns 0, which the
// waitUntil callers read as "not charged yet".
double financingOf(SimProcess &sim, const OpenBuy &buy)
{
    const HttpResult r = SimHttp(sim).get(QStringLiteral("/app/te/accounts/%1/positions").arg(buy.accountId), buy.token);
    for (const QJsonValue &p : r.data().toObject().value(QStringLiteral("positions")).toArray()) {
        if (p.toObject().value(QStringLiteral("position_id")).toInteger() == buy.positionId)
            return p.toObject().value(QStringLiteral("financing_accrued")).toDouble();
    }
    ADD_FAILURE() << "position " << buy.positionId << " not found: " << r.raw.constData();
    return 0;
}

/// Pretends the server last rolled over `nights` nights ago, with the position open before.
void backdate(const QString &dataDir, const OpenBuy &buy, int nights)
{
    // One latestRollover call feeds both stamps, so the last_rollover value and opened_at agree on
    // the same reference night.
    const qint64 latest = latestRollover();
    OutsideDb db(dataDir);
    // Stored 1 ms after the rollover `nights` days before the latest, so that one counts as done.
    // With nights = 5 the due ones are latest−4d through latest, five in all. The value is written
    // as quoted text into meta.
    db.exec(QStringLiteral("UPDATE meta SET value = '%1' WHERE key = 'last_rollover'").arg(latest - nights * kDayMs + 1));
    // Opened one night before the last rollover marked done, so the position was open through
    // every night still due.
    db.exec(QStringLiteral("UPDATE positions SET opened_at = %1 WHERE id = %2").arg(latest - (nights + 1) * kDayMs).arg(buy.positionId));
}

TEST(SimStorage, MissedNightsAreEachChargedOnce)
{
    // The directory outlives both SimProcess objects below, so the second run finds the first
    // run's database.
    QTemporaryDir dir;
    OpenBuy buy;
    {
        // The scope ends this SimProcess before backdate edits the database and a new one is
        // started on the same directory.
        SimProcess sim(dir.path());
        ASSERT_TRUE(sim.isReady()) << sim.startError().toStdString();
        buy = openBuy(sim);
    }
    // Down for five nights.
    backdate(dir.path(), buy, 5);
    // Sums the same five rollovers that backdate left due: latest, latest−1d, …, latest−4d. Each
    // is tripled if it falls on a Wednesday.
    double expected = 0;
    for (int k = 0; k < 5; ++k)
        expected += nightCharge(buy.swapLong, 1.0, latestRollover() - k * kDayMs);
    SimProcess sim(dir.path());
    ASSERT_TRUE(sim.isReady()) << sim.startError().toStdString();
    // Gates on the first nonzero financing, so the catch-up has happened. The NEAR below then
    // tells five single charges apart from missed or doubled nights, within half a cent.
    ASSERT_TRUE(waitUntil([&] { return financingOf(sim, buy) != 0; }, 5000));
    EXPECT_NEAR(financingOf(sim, buy), expected, 0.005);
}

TEST(SimStorage, RolloverBlockedByAnOutsideLockChargesOnceAfterwards)
{
    QTemporaryDir dir;
    OpenBuy buy;
    {
        SimProcess sim(dir.path());
        ASSERT_TRUE(sim.isReady()) << sim.startError().toStdString();
        buy = openBuy(sim);
    }
    // One night is due when the sim starts.
    backdate(dir.path(), buy, 1);
    // The lock is taken before the sim starts, so its first rollover attempt already meets a write
    // lock held elsewhere.
    OutsideDb outside(dir.path());
    outside.lock();
    SimProcess sim(dir.path());
    ASSERT_TRUE(sim.isReady()) << sim.startError().toStdString();
    // Several rollover attempts meet the lock meanwhile.
    waitUntil([] { return false; }, 4000);
    // Compared exactly with 0: no part of the charge may show while it cannot be written. The read
    // itself still works under the outside lock.
    EXPECT_EQ(financingOf(sim, buy), 0) << "nothing is charged while the charge cannot be stored";
    outside.unlock();
    // Once the lock is gone, the blocked rollover must eventually be stored.
    ASSERT_TRUE(waitUntil([&] { return financingOf(sim, buy) != 0; }, 5000));
    // The extra wait gives any repeated application of the retried rollover time to show before
    // the amount is checked against one night.
    waitUntil([] { return false; }, 2000);
    EXPECT_NEAR(financingOf(sim, buy), nightCharge(buy.swapLong, 1.0, latestRollover()), 0.005);
}

TEST(SimStorage, LockedDatabaseServesReadsAndAnswersBusyToWrites)
{
    // A default sim. Its data directory is reached through dataDir() for the outside connection.
    SimProcess sim;
    ASSERT_TRUE(sim.isReady()) << sim.startError().toStdString();
    SimHttp http(sim);
    const QJsonObject login = http.login(seedAccounts().at(0).login, seedAccounts().at(0).password);
    const QString deposit = QStringLiteral("/app/acc/account/%1/deposit").arg(accountIdOf(login));
    // The starting balance as reported in the login answer.
    const double before = login.value(QStringLiteral("account")).toObject().value(QStringLiteral("balance")).toDouble();

    OutsideDb outside(sim.dataDir());
    outside.lock();
    // A read still answers 200 while another connection holds SQLite's write lock, because that
    // lock does not stop readers.
    EXPECT_EQ(http.get(QStringLiteral("/app/auth/me"), tokenOf(login)).status, 200);
    // A write that cannot take the lock is refused with 503 and code SERVER_BUSY.
    const HttpResult busy = http.post(deposit, QJsonObject{{QStringLiteral("amount"), 100}}, tokenOf(login));
    EXPECT_EQ(busy.status, 503) << busy.raw.constData();
    EXPECT_EQ(busy.object().value(QStringLiteral("code")).toString(), QStringLiteral("SERVER_BUSY"));
    outside.unlock();

    // The same deposit after unlock succeeds.
    const HttpResult stored = http.post(deposit, QJsonObject{{QStringLiteral("amount"), 100}}, tokenOf(login));
    EXPECT_EQ(stored.status, 200) << stored.raw.constData();
    // The balance is exactly before + 100, so the refused deposit was not applied later as well.
    EXPECT_DOUBLE_EQ(http.get(QStringLiteral("/app/auth/me"), tokenOf(login)).data().toObject().value(QStringLiteral("balance")).toDouble(), before + 100);
}

// Same lookup as financingOf, but a missing position quietly yields 0. A closed position therefore
// reads as qty 0 and fails the 1.0 checks.
double openQty(SimProcess &sim, const OpenBuy &buy)
{
    const HttpResult r = SimHttp(sim).get(QStringLiteral("/app/te/accounts/%1/positions").arg(buy.accountId), buy.token);
    for (const QJsonValue &p : r.data().toObject().value(QStringLiteral("positions")).toArray()) {
        if (p.toObject().value(QStringLiteral("position_id")).toInteger() == buy.positionId)
            return p.toObject().value(QStringLiteral("qty")).toDouble();
    }
    return 0;
}

TEST(SimStorage, MoneyAndPositionsOnAFullDiskAreAnsweredAsTheyWereStored)
{
    QTemporaryDir dir;
    QString token;
    qint64 accountId = 0;
    double start = 0;
    OpenBuy buy;
    {
        SimProcess sim(dir.path());
        ASSERT_TRUE(sim.isReady()) << sim.startError().toStdString();
        buy = openBuy(sim);
        token = buy.token;
        accountId = buy.accountId;
        // The starting balance is taken after the buy, in the first run, while no limit applies.
        start = SimHttp(sim).get(QStringLiteral("/app/auth/me"), token).data().toObject().value(QStringLiteral("balance")).toDouble();
    }
    // Room for a few more pages of the write-ahead log, then the disk is "full".
    qint64 largest = 0;
    // QFileInfo::size is 0 for a missing file. A database with no WAL file on disk therefore sizes
    // the limit from sim.db alone.
    for (const char *name : {"/sim.db", "/sim.db-wal"})
        largest = std::max(largest, QFileInfo(dir.path() + QLatin1String(name)).size());
    // The file-size limit is the larger file's size plus 64 KiB. With sim.db at 200 KiB, no file
    // may grow past 264 KiB.
    const rlim_t limit = rlim_t(largest + 64 * 1024);
    double answered = start;
    // Counts refused deposits. The loop stops after 5.
    int failures = 0;
    {
        // Ignoring SIGXFSZ makes a write past RLIMIT_FSIZE fail with EFBIG instead of the signal's
        // default action ending the process. Soft and hard limits are both set, so the limit
        // cannot be raised back.
        SimProcess sim(dir.path(), {}, [limit] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit rl{limit, limit};
            setrlimit(RLIMIT_FSIZE, &rl);
        });
        ASSERT_TRUE(sim.isReady()) << sim.startError().toStdString();
        SimHttp http(sim);
        // Up to 400 deposits of 1000 each, stopping after 5 refusals. answered adds only the
        // deposits acknowledged with 200.
        for (int i = 0; i < 400 && failures < 5; ++i) {
            const HttpResult r = http.post(QStringLiteral("/app/acc/account/%1/deposit").arg(accountId), QJsonObject{{QStringLiteral("amount"), 1000}}, token);
            if (r.status == 200) {
                answered += 1000;
                continue;
            }
            // Any answer other than 200 must be a 500 with code STORAGE_ERROR, not some other
            // failure.
            ++failures;
            EXPECT_EQ(r.status, 500) << r.raw.constData();
            EXPECT_EQ(r.object().value(QStringLiteral("code")).toString(), QStringLiteral("STORAGE_ERROR")) << r.raw.constData();
        }
        EXPECT_DOUBLE_EQ(http.get(QStringLiteral("/app/auth/me"), token).data().toObject().value(QStringLiteral("balance")).toDouble(), answered)
            << "a refused deposit leaves the balance alone";
        // A partial close that cannot be stored changes neither the position nor the balance.
        const HttpResult close = http.post(QStringLiteral("/app/te/trading/positions/%1/close").arg(buy.positionId), QJsonObject{{QStringLiteral("qty"), 0.5}}, token);
        // Checked only once the limit has bitten. With no failure the close could succeed, and the
        // checks would not apply.
        if (failures > 0) {
            EXPECT_EQ(close.status, 500) << close.raw.constData();
            // The refused 0.5 close leaves the full 1 lot open.
            EXPECT_DOUBLE_EQ(openQty(sim, buy), 1.0);
            EXPECT_DOUBLE_EQ(http.get(QStringLiteral("/app/auth/me"), token).data().toObject().value(QStringLiteral("balance")).toDouble(), answered);
        }
    }
    // Restarted without the limit, on the same directory, to see what was really stored.
    SimProcess sim(dir.path());
    ASSERT_TRUE(sim.isReady()) << sim.startError().toStdString();
    EXPECT_DOUBLE_EQ(SimHttp(sim).get(QStringLiteral("/app/auth/me"), token).data().toObject().value(QStringLiteral("balance")).toDouble(), answered)
        << "after a restart the balance is what the answers said";
    EXPECT_DOUBLE_EQ(openQty(sim, buy), 1.0) << "after a restart the position is what the answers said";
    EXPECT_GT(failures, 0) << "400 deposits fit in 64 KiB of log: the limit never bit, or refusals were answered 200";
}

} // namespace
