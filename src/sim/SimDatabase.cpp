#include "sim/SimDatabase.h"

#include "sim/ApiError.h"
#include "sim/SimLog.h"

#include <QSqlError>
#include <QUuid>

#include <stdexcept>

namespace {

// Run in order on each open; IF NOT EXISTS makes repeats no-ops, so existing tables change only
// through the deleted_at step in open(). The partial unique index rejects a repeated
// client_order_id within one account only when the id is present.
const char *const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS trading_groups ("
    " id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, description TEXT NOT NULL DEFAULT '',"
    " is_demo INTEGER NOT NULL, currency TEXT NOT NULL, max_leverage INTEGER NOT NULL,"
    " commission_per_lot REAL NOT NULL, spreads TEXT NOT NULL DEFAULT '[]', parent_id INTEGER,"
    " created_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS accounts ("
    " id INTEGER PRIMARY KEY, login INTEGER NOT NULL UNIQUE, client_id INTEGER NOT NULL,"
    " first_name TEXT NOT NULL, last_name TEXT NOT NULL, email TEXT NOT NULL, phone TEXT NOT NULL,"
    " country_id INTEGER, state TEXT NOT NULL, currency TEXT NOT NULL, leverage INTEGER NOT NULL,"
    " balance REAL NOT NULL, credit REAL NOT NULL DEFAULT 0, group_id INTEGER NOT NULL,"
    " is_demo INTEGER NOT NULL, roles TEXT NOT NULL, password_hash TEXT NOT NULL,"
    " investor_hash TEXT NOT NULL, created_at INTEGER NOT NULL, deleted_at INTEGER)",
    "CREATE TABLE IF NOT EXISTS sessions ("
    " token_digest TEXT PRIMARY KEY, account_id INTEGER NOT NULL, logged_with TEXT NOT NULL,"
    " created_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS orders ("
    " id INTEGER PRIMARY KEY, account_id INTEGER NOT NULL, symbol_id INTEGER NOT NULL,"
    " side INTEGER NOT NULL, type INTEGER NOT NULL, tif INTEGER NOT NULL DEFAULT 0, qty REAL NOT NULL,"
    " limit_price REAL, stop_price REAL, stop_loss REAL, take_profit REAL,"
    " status TEXT NOT NULL, reason TEXT, client_order_id TEXT, comment TEXT NOT NULL DEFAULT '',"
    " triggered INTEGER NOT NULL DEFAULT 0, fill_price REAL, position_id INTEGER,"
    " created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL)",
    "CREATE UNIQUE INDEX IF NOT EXISTS orders_client_id ON orders(account_id, client_order_id)"
    " WHERE client_order_id IS NOT NULL",
    "CREATE INDEX IF NOT EXISTS orders_status ON orders(status)",
    "CREATE TABLE IF NOT EXISTS positions ("
    " id INTEGER PRIMARY KEY, account_id INTEGER NOT NULL, symbol_id INTEGER NOT NULL,"
    " side INTEGER NOT NULL, qty REAL NOT NULL, entry_avg REAL NOT NULL, opened_at INTEGER NOT NULL,"
    " sl REAL, tp REAL, financing REAL NOT NULL DEFAULT 0, fees REAL NOT NULL DEFAULT 0,"
    " status TEXT NOT NULL, exit_avg REAL, closed_at INTEGER, realized_pnl REAL,"
    " close_comment TEXT, order_id INTEGER, comment TEXT NOT NULL DEFAULT '')",
    "CREATE INDEX IF NOT EXISTS positions_account ON positions(account_id, status)",
    "CREATE TABLE IF NOT EXISTS movements ("
    " id INTEGER PRIMARY KEY, account_id INTEGER NOT NULL, type TEXT NOT NULL, amount REAL NOT NULL,"
    " balance_after REAL NOT NULL, credit_after REAL NOT NULL, comment TEXT NOT NULL DEFAULT '',"
    " created_at INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS movements_account ON movements(account_id, id)",
};

} // namespace

// A unique connection name keeps several instances apart in Qt's process-wide connection registry.
SimDatabase::SimDatabase()
    : m_connection(QStringLiteral("qb-sim-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

// The inner scope destroys the local handle before removeDatabase, which Qt expects to run with no
// handle to the connection alive.
SimDatabase::~SimDatabase()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

bool SimDatabase::open(const QString &path, QString &error)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    // Readers never wait (WAL); writers wait briefly, so one stuck writer cannot stall the loop.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kRequestBusyMs));
    m_busyMs = kRequestBusyMs;
    if (!db.open()) {
        error = db.lastError().text();
        return false;
    }
    try {
        // WAL with NORMAL sync survives a crash of this process without losing a commit.
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        exec(QStringLiteral("PRAGMA foreign_keys=ON"));
        for (const char *stmt : kSchema)
            exec(QString::fromLatin1(stmt));
        // Data folders from before soft deletion lack the column.
        bool hasDeletedAt = false;
        // Column 1 of table_info is the column name.
        QSqlQuery cols = exec(QStringLiteral("PRAGMA table_info(accounts)"));
        while (cols.next())
            hasDeletedAt = hasDeletedAt || cols.value(1).toString() == QLatin1String("deleted_at");
        if (!hasDeletedAt)
            exec(QStringLiteral("ALTER TABLE accounts ADD COLUMN deleted_at INTEGER"));
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

bool SimDatabase::isEmpty()
{
    return scalar(QStringLiteral("SELECT COUNT(*) FROM accounts")).toInt() == 0;
}

QSqlQuery SimDatabase::exec(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.prepare(sql))
        throw std::runtime_error(("SQL prepare failed: " + q.lastError().text() + " in " + sql).toStdString());
    for (const QVariant &b : binds) {
        // A null QString would bind as SQL NULL; absent values are passed as invalid variants.
        if (b.typeId() == QMetaType::QString && b.toString().isNull())
            q.addBindValue(QStringLiteral(""));
        else
            q.addBindValue(b);
    }
    if (!q.exec()) {
        const QString native = q.lastError().nativeErrorCode();
        qCWarning(lcSim) << "SQL failed:" << q.lastError().text();
        // Busy (5), locked (6), I/O error (10), disk full (13): the storage refused, not the request.
        if (native == QLatin1String("5") || native == QLatin1String("6"))
            throw ApiError(503, QStringLiteral("SERVER_BUSY"), QStringLiteral("The server is busy storing other changes; try again"));
        // Extended I/O result codes carry 10 in their low byte, so they also map to STORAGE_ERROR.
        if (native == QLatin1String("10") || native == QLatin1String("13") || native.toInt() % 256 == 10)
            throw ApiError(500, QStringLiteral("STORAGE_ERROR"), QStringLiteral("The change could not be stored"));
        // Any other failure, such as a constraint violation, is thrown as std::runtime_error with
        // the SQL text.
        throw std::runtime_error(("SQL failed: " + q.lastError().text() + " in " + sql).toStdString());
    }
    return q;
}

QVariant SimDatabase::scalar(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = exec(sql, binds);
    // An empty result gives an invalid variant, so toInt() on it reads 0, as isEmpty() relies on.
    return q.next() ? q.value(0) : QVariant();
}

void SimDatabase::setBusyTimeout(int ms)
{
    if (ms == m_busyMs)
        return;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (q.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(ms)))
        m_busyMs = ms;
}

void SimDatabase::begin(int busyMs)
{
    // Background work waits 0 ms, so a held lock fails at once with SERVER_BUSY; the timeout is
    // restored to kRequestBusyMs before the result is examined, on success and failure alike.
    setBusyTimeout(m_background ? 0 : busyMs);
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    const bool ok = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
    setBusyTimeout(kRequestBusyMs);
    if (ok)
        return;
    const QString native = q.lastError().nativeErrorCode();
    // SQLITE_BUSY (5) and SQLITE_LOCKED (6): someone else is writing.
    if (native == QLatin1String("5") || native == QLatin1String("6"))
        throw ApiError(503, QStringLiteral("SERVER_BUSY"), QStringLiteral("The server is busy storing other changes; try again"));
    // Any other error is logged and reported as a storage failure.
    qCWarning(lcSim) << "Cannot start a transaction:" << q.lastError().text();
    throw ApiError(500, QStringLiteral("STORAGE_ERROR"), QStringLiteral("The change could not be stored"));
}

void SimDatabase::commit()
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (q.exec(QStringLiteral("COMMIT")))
        return;
    qCWarning(lcSim) << "Commit failed:" << q.lastError().text();
    // Rolls back so the connection does not stay inside an open transaction after a failed commit.
    rollback();
    throw ApiError(500, QStringLiteral("STORAGE_ERROR"), QStringLiteral("The change could not be stored"));
}

void SimDatabase::rollback()
{
    // Harmless when SQLite already rolled back on its own (disk full, I/O error).
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // The result is ignored, so rollback() never throws.
    q.exec(QStringLiteral("ROLLBACK"));
}

QString SimDatabase::meta(const QString &key) const
{
    // Unlike exec(), this never throws: a missing key or a failed query gives a null QString.
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT value FROM meta WHERE key = ?"));
    q.addBindValue(key);
    return q.exec() && q.next() ? q.value(0).toString() : QString();
}

void SimDatabase::setMeta(const QString &key, const QString &value)
{
    // Upsert: inserts the key or overwrites its value, keeping one row per key.
    exec(QStringLiteral("INSERT INTO meta(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value"), {key, value});
}
