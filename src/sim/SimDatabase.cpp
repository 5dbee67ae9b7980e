#include "sim/SimDatabase.h"

#include <QSqlError>
#include <QUuid>

#include <stdexcept>

namespace {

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
    " investor_hash TEXT NOT NULL, created_at INTEGER NOT NULL)",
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

SimDatabase::SimDatabase()
    : m_connection(QStringLiteral("qb-sim-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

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
    if (!q.exec())
        throw std::runtime_error(("SQL failed: " + q.lastError().text() + " in " + sql).toStdString());
    return q;
}

QVariant SimDatabase::scalar(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = exec(sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

void SimDatabase::begin()
{
    QSqlDatabase::database(m_connection, false).transaction();
}

void SimDatabase::commit()
{
    QSqlDatabase::database(m_connection, false).commit();
}

void SimDatabase::rollback()
{
    QSqlDatabase::database(m_connection, false).rollback();
}

QString SimDatabase::meta(const QString &key) const
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT value FROM meta WHERE key = ?"));
    q.addBindValue(key);
    return q.exec() && q.next() ? q.value(0).toString() : QString();
}

void SimDatabase::setMeta(const QString &key, const QString &value)
{
    exec(QStringLiteral("INSERT INTO meta(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value"), {key, value});
}
