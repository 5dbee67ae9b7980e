#pragma once

#include <QMap>
#include <QObject>
#include <QString>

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

    [[nodiscard]] bool isOpen() const { return m_open; }
    [[nodiscard]] std::optional<QString> value(const QString &key) const;
    /// Writes one key in its own transaction; false when the write failed.
    bool setValue(const QString &key, const QString &value);
    bool remove(const QString &key);
    [[nodiscard]] QStringList keys() const;
    [[nodiscard]] QString filePath() const { return m_path; }

Q_SIGNALS:
    void changed(const QString &key);

private:
    QString m_connection;
    QString m_path;
    bool m_open = false;
    // Without a file the keys live in this map: no SQLite, so fuzzers and tests run fast.
    bool m_volatile = false;
    QMap<QString, QString> m_memory;
};

} // namespace qb
