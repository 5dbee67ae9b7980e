/*
 * Keeps string values under string keys, in a SQLite table when given a file path or in memory
 * when the path is empty. Reads tell a missing key apart from a failed read. The first read
 * failure and the first write failure each queue a user-facing message and emit problem(). Every
 * successful write or removal emits changed(key).
 */
#include "LocalStorage.h"

#include "Logging.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <utility>

namespace qb {

LocalStorage::LocalStorage(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_connection(QStringLiteral("qb-storage-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_path(filePath)
{
    // An empty path gives a volatile store that counts as open and never touches disk.
    if (filePath.isEmpty()) {
        m_volatile = true;
        m_open = true;
        return;
    }
    auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    // The parent folder is created first, since SQLite does not create folders.
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    db.setDatabaseName(filePath);
    if (!db.open()) {
        qCWarning(lcStore).noquote() << "⚠️ Local storage unavailable:" << db.lastError().text();
        return;
    }
    QSqlQuery q(db);
    // WAL lets readers work alongside a writer, and busy_timeout makes a locked database wait up
    // to 2000 ms before failing. These results are not checked: only table creation decides
    // whether the storage is open.
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    q.exec(QStringLiteral("PRAGMA busy_timeout=2000"));
    m_open = q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY, value TEXT NOT NULL)"));
    if (!m_open)
        qCWarning(lcStore).noquote() << "⚠️ Local storage table could not be created:" << q.lastError().text();
}

LocalStorage::~LocalStorage()
{
    if (m_volatile)
        return;
    {
        // The handle is scoped so it is released before removeDatabase, which expects no live
        // copies of the connection.
        auto db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

LocalStorage::Read LocalStorage::read(const QString &key) const
{
    Read result;
    const auto fail = [&](const QString &error) {
        result.failed = true;
        result.error = error;
        qCWarning(lcStore).noquote() << "⚠️ Could not read" << key << "from local storage:" << error;
        // Only the first read failure reaches the user; later ones are only logged.
        if (!m_readProblemSeen) {
            m_readProblemSeen = true;
            m_unreported << tr("Could not read saved settings: %1. Defaults are shown for now and your saved "
                                "settings are left as they are.")
                                .arg(error);
            // read() is const, so the signal is emitted through a const_cast.
            Q_EMIT const_cast<LocalStorage *>(this)->problem();
        }
        return result;
    };
    if (!m_open)
        return fail(QStringLiteral("the storage is not open"));
    // While m_readsFail is set, every read fails the same way an unreadable database does.
    if (m_readsFail)
        return fail(QStringLiteral("the storage could not be read"));
    if (m_volatile) {
        const auto it = m_memory.constFind(key);
        // A missing key leaves value empty with failed false, unlike a failed read.
        if (it != m_memory.cend())
            result.value = *it;
        return result;
    }
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT value FROM kv WHERE key = ?"));
    q.addBindValue(key);
    if (!q.exec())
        return fail(q.lastError().text());
    if (q.next())
        result.value = q.value(0).toString();
    return result;
}

QStringList LocalStorage::takeUnreportedProblems()
{
    // Returns the queued messages and empties the queue, so each message is handed out once.
    return std::exchange(m_unreported, {});
}

bool LocalStorage::setValue(const QString &key, const QString &value)
{
    if (!m_open)
        return false;
    if (m_volatile) {
        m_memory.insert(key, value);
        Q_EMIT changed(key);
        return true;
    }
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // One upsert: it inserts a new key or replaces the value of an existing one.
    q.prepare(QStringLiteral("INSERT INTO kv (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
    q.addBindValue(key);
    q.addBindValue(value);
    if (!q.exec()) {
        const QString error = q.lastError().text();
        qCWarning(lcStore).noquote() << "⚠️ Could not write" << key << "to local storage:" << error;
        if (!m_writeProblemSeen) {
            m_writeProblemSeen = true;
            m_unreported << tr("Could not save settings: %1").arg(error);
            Q_EMIT problem();
        }
        return false;
    }
    Q_EMIT changed(key);
    return true;
}

bool LocalStorage::remove(const QString &key)
{
    if (!m_open)
        return false;
    if (m_volatile) {
        m_memory.remove(key);
        Q_EMIT changed(key);
        return true;
    }
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("DELETE FROM kv WHERE key = ?"));
    q.addBindValue(key);
    // A failed delete is neither logged nor queued as a problem; it only returns false.
    if (!q.exec())
        return false;
    Q_EMIT changed(key);
    return true;
}

QStringList LocalStorage::keys() const
{
    QStringList out;
    if (!m_open)
        return out;
    if (m_volatile)
        return m_memory.keys();
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // Keys come sorted by SQLite; a failed query gives an empty list, as a closed storage does.
    if (q.exec(QStringLiteral("SELECT key FROM kv ORDER BY key")))
        while (q.next())
            out << q.value(0).toString();
    return out;
}

} // namespace qb
