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

    void begin();
    void commit();
    void rollback();

    [[nodiscard]] QString meta(const QString &key) const;
    void setMeta(const QString &key, const QString &value);

private:
    QString m_connection;
};
