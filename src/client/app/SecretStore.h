#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace qb {

/// Passwords and tokens, kept in the operating system's credential store. When that
/// store is unavailable (or memory mode is asked for) secrets live in memory for this run,
/// with one warning. Every secret it sees is registered with the log redactor.
class SecretStore final : public QObject
{
    Q_OBJECT
public:
    enum class Mode { System, Memory };

    explicit SecretStore(Mode mode = Mode::System, QString service = QStringLiteral("Quorbex Trader"),
                         QObject *parent = nullptr);

    [[nodiscard]] Mode mode() const { return m_mode; }

    QCoro::Task<std::optional<QString>> read(const QString &key);
    /// True when the secret is kept (in the system store or, after a fallback, in memory).
    QCoro::Task<bool> write(const QString &key, const QString &value);
    QCoro::Task<> remove(const QString &key);

    /// The value last read or written in this process, without asking the system store.
    [[nodiscard]] std::optional<QString> cached(const QString &key) const;

private:
    void fallBackToMemory(const QString &reason);
    void remember(const QString &key, const QString &value);

    Mode m_mode;
    QString m_service;
    QHash<QString, QString> m_values; // the memory store, and the cache in system mode
};

} // namespace qb
