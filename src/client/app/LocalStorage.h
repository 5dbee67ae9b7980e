#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace qb {

/// The key-value storage every window of the process shares (one SQLite file).
/// `changed(key)` reaches every window, like a browser's storage event.
class LocalStorage final : public QObject
{
    Q_OBJECT
public:
    /// Opens (or creates) the database file; an empty path keeps everything in memory.
    explicit LocalStorage(const QString &filePath, QObject *parent = nullptr);
    ~LocalStorage() override;

    /// A key as read: its text, nothing when absent, or `failed` when the database could
    /// not be read, which says nothing about what is stored and must not be written over.
    struct Read
    {
        std::optional<QString> value;
        bool failed = false;
        QString error;
    };

    [[nodiscard]] bool isOpen() const { return m_open; }
    [[nodiscard]] Read read(const QString &key) const;
    /// The key's text; nothing when absent or unreadable.
    [[nodiscard]] std::optional<QString> value(const QString &key) const { return read(key).value; }
    /// Writes one key in its own transaction; false when the write failed.
    bool setValue(const QString &key, const QString &value);
    bool remove(const QString &key);
    [[nodiscard]] QStringList keys() const;
    [[nodiscard]] QString filePath() const { return m_path; }

    /// Failures the user has not been told of yet (one read and one write problem per run).
    [[nodiscard]] QStringList takeUnreportedProblems();
    /// Fault drill: every read fails as a damaged or locked database would.
    void setReadsFail(bool fail) { m_readsFail = fail; }

Q_SIGNALS:
    void changed(const QString &key);
    /// A read or write failed for the first time this run; `takeUnreportedProblems` has it.
    void problem();

private:
    QString m_connection;
    QString m_path;
    bool m_open = false;
    // Without a file the keys live in this map: no SQLite, so fuzzers and tests run fast.
    bool m_volatile = false;
    QMap<QString, QString> m_memory;
    bool m_readsFail = false;
    mutable bool m_readProblemSeen = false;
    bool m_writeProblemSeen = false;
    mutable QStringList m_unreported;
};

} // namespace qb
