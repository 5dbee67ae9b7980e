#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace qb {

class LocalStorage;

/// A named state module. Its state is a JSON record over defaults; a persistent store
/// reads "@trader/<id>" when created (merged over its defaults) and writes the whole
/// state back on every change. When the stored state could not be read, the store runs on
/// its defaults and never writes over what is stored.
class Store : public QObject
{
    Q_OBJECT
public:
    static constexpr auto kVariant = "trader";

    /// `storage` null makes the store memory-only. Transient fields are neither written
    /// nor read back: they start at their defaults in every run.
    Store(QString id, QJsonObject defaults, LocalStorage *storage, QStringList transientFields = {});
    ~Store() override;

    [[nodiscard]] const QString &storeId() const { return m_id; }
    [[nodiscard]] QString storageKey() const;
    [[nodiscard]] static QString storageKeyFor(const QString &id);

    [[nodiscard]] const QJsonObject &state() const { return m_state; }
    [[nodiscard]] QJsonValue get(const QString &field) const { return m_state.value(field); }
    /// Sets one field; no-op (no write, no signal) when the value is unchanged.
    void set(const QString &field, const QJsonValue &value);
    /// Sets several fields with one write-back.
    void patch(const QJsonObject &fields);
    /// Restores every field to its default; persists like any change.
    void reset();

    /// Recursive merge: records merge key by key, anything else replaces.
    [[nodiscard]] static QJsonObject deepMerge(QJsonObject base, const QJsonObject &over);

    /// The state as last written to storage (or what is there now); nothing when absent or unreadable.
    [[nodiscard]] std::optional<QJsonObject> readStored() const;
    /// True when the stored state could not be read: this run keeps its changes in memory.
    [[nodiscard]] bool storageUnreadable() const { return m_unreadable; }
    /// Off: the store still starts from what is stored but keeps its own changes in memory.
    void setWritesStored(bool on) { m_writesStored = on; }

protected:
    /// What is written: the state without transient fields; stores strip secrets here.
    [[nodiscard]] virtual QJsonObject toPersisted(QJsonObject state) const { return state; }
    /// True while this store writes, so its own storage notification can be told apart.
    [[nodiscard]] bool isWriting() const { return m_writing; }
    [[nodiscard]] LocalStorage *storage() const { return m_storage; }

Q_SIGNALS:
    /// `field` is empty when several fields changed at once.
    void changed(const QString &field);

private:
    void writeBack();

    QString m_id;
    QJsonObject m_defaults;
    QJsonObject m_state;
    LocalStorage *m_storage;
    QStringList m_transient;
    bool m_writing = false;
    bool m_unreadable = false;
    bool m_writesStored = true;
    mutable bool m_lastReadFailed = false;
};

} // namespace qb
