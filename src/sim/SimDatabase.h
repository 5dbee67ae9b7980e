#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

/// The sim's SQLite state: accounts, sessions, orders, positions, movements, groups.
class SimDatabase final
{
public:
    SimDatabase();
    ~SimDatabase();
    SimDatabase(const SimDatabase &) = delete;
    SimDatabase &operator=(const SimDatabase &) = delete;

    bool open(const QString &path, QString &error);
    [[nodiscard]] bool isEmpty();

    /// Runs one statement with positional bindings; on failure throws std::runtime_error.
    QSqlQuery exec(const QString &sql, const QVariantList &binds = {});
    /// First column of the first row, or an invalid variant.
    QVariant scalar(const QString &sql, const QVariantList &binds = {});

    /// Takes the write lock (BEGIN IMMEDIATE). Throws ApiError 503 SERVER_BUSY when another
    /// writer holds it past busyMs, 500 STORAGE_ERROR on any other failure.
    void begin(int busyMs = kRequestBusyMs);
    /// Throws ApiError 500 STORAGE_ERROR (after rolling back) when the commit is not stored.
    void commit();
    void rollback();

    /// Background work (ticks, timers) does not wait for the lock at all: it retries later.
    class BackgroundScope final
    {
    public:
        explicit BackgroundScope(SimDatabase &db) : m_db(db), m_was(db.m_background) { db.m_background = true; }
        ~BackgroundScope() { m_db.m_background = m_was; }
        BackgroundScope(const BackgroundScope &) = delete;
        BackgroundScope &operator=(const BackgroundScope &) = delete;

    private:
        SimDatabase &m_db;
        bool m_was;
    };

    /// Short enough that a locked database answers "busy" well within a second.
    static constexpr int kRequestBusyMs = 300;

    [[nodiscard]] QString meta(const QString &key) const;
    void setMeta(const QString &key, const QString &value);

private:
    void setBusyTimeout(int ms);

    QString m_connection;
    int m_busyMs = -1;
    bool m_background = false;
};
