#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

namespace qb {

class LocalStorage;

/// A named state module. Its state is a JSON record over defaults; a persistent store
/// reads "@trader/<id>" when created (merged over its defaults) and writes the whole
/// state back on every change. Persistence failures are silent.
class Store : public QObject
{
    Q_OBJECT
public:
    static constexpr auto kVariant = "trader";

    /// `storage` null makes the store memory-only.
    Store(QString id, QJsonObject defaults, LocalStorage *storage);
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

Q_SIGNALS:
    /// `field` is empty when several fields changed at once.
    void changed(const QString &field);

private:
    void writeBack();

    QString m_id;
    QJsonObject m_defaults;
    QJsonObject m_state;
    LocalStorage *m_storage;
};

} // namespace qb
