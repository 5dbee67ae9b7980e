/*
 * Keeps one named module's JSON state. The constructor loads the stored value (under
 * storageKeyFor) and merges it over the defaults. set, patch and reset change the record, write
 * all of it back and emit changed. Transient fields are stripped both on read and on write, and
 * toPersisted lets a subclass reshape what is written. When the constructor's read fails,
 * writeBack never writes for the life of the store.
 */
#include "Store.h"

#include "LocalStorage.h"
#include "Logging.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace qb {

Store::Store(QString id, QJsonObject defaults, LocalStorage *storage, QStringList transientFields)
    : m_id(std::move(id))
    , m_defaults(std::move(defaults))
    , m_state(m_defaults)
    , m_storage(storage)
    , m_transient(std::move(transientFields))
{
    // readStored records whether the storage read failed; only the constructor's result is kept as
    // m_unreadable.
    if (auto stored = readStored())
        m_state = deepMerge(m_defaults, *stored);
    m_unreadable = m_lastReadFailed;
}

std::optional<QJsonObject> Store::readStored() const
{
    if (!m_storage)
        return std::nullopt;
    const LocalStorage::Read read = m_storage->read(storageKey());
    // Recorded before the value check, so a failed read that returns no value still counts as a
    // failure.
    m_lastReadFailed = read.failed;
    const auto &stored = read.value;
    if (!stored)
        return std::nullopt;
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(stored->toUtf8(), &error);
    // Stored text that is not a JSON object is treated as absent; only a failure reported by
    // storage marks the state unreadable.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qCDebug(lcStore).noquote() << "ignoring unreadable stored state of" << m_id;
        return std::nullopt;
    }
    QJsonObject object = doc.object();
    for (const auto &field : m_transient)
        object.remove(field);
    return object;
}

Store::~Store() = default;

QString Store::storageKeyFor(const QString &id)
{
    // For example, the id "chart" gives the key "@trader/chart".
    return QStringLiteral("@") + QLatin1String(kVariant) + QLatin1Char('/') + id;
}

QString Store::storageKey() const
{
    return storageKeyFor(m_id);
}

void Store::set(const QString &field, const QJsonValue &value)
{
    // value() of a missing field is undefined, so the contains check makes storing undefined into
    // a new field still count as a change.
    if (m_state.value(field) == value && m_state.contains(field))
        return;
    m_state.insert(field, value);
    writeBack();
    Q_EMIT changed(field);
}

void Store::patch(const QJsonObject &fields)
{
    bool any = false;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (m_state.contains(it.key()) && m_state.value(it.key()) == it.value())
            continue;
        m_state.insert(it.key(), it.value());
        any = true;
    }
    if (!any)
        return;
    writeBack();
    // A single-field patch reports that field; a patch of several fields reports an empty name,
    // even when only one of them actually changed.
    Q_EMIT changed(fields.size() == 1 ? fields.begin().key() : QString());
}

void Store::reset()
{
    // Writes and emits even when the state already equals the defaults.
    m_state = m_defaults;
    writeBack();
    Q_EMIT changed(QString());
}

QJsonObject Store::deepMerge(QJsonObject base, const QJsonObject &over)
{
    for (auto it = over.begin(); it != over.end(); ++it) {
        const auto current = base.value(it.key());
        // Example: base {a:{x:1,y:2}} under over {a:{y:3}} gives {a:{x:1,y:3}}; over {a:5}
        // replaces a with 5.
        if (current.isObject() && it.value().isObject())
            base.insert(it.key(), deepMerge(current.toObject(), it.value().toObject()));
        else
            base.insert(it.key(), it.value());
    }
    return base;
}

void Store::writeBack()
{
    // Nothing is written for a memory-only store or while writes are switched off.
    if (!m_storage || !m_writesStored)
        return;
    QJsonObject persisted = m_state;
    for (const auto &field : m_transient)
        persisted.remove(field);
    if (m_unreadable)
        return; // what is stored could not be read: never write over it
    // Cleared so that only a readStored call made from within toPersisted can set it.
    m_lastReadFailed = false;
    persisted = toPersisted(persisted);
    if (m_lastReadFailed)
        return; // a merge with what others stored could not read it
    const auto json = QString::fromUtf8(QJsonDocument(persisted).toJson(QJsonDocument::Compact));
    // Held true during setValue, so a notification raised synchronously by this write can be
    // recognised through isWriting.
    m_writing = true;
    const bool ok = m_storage->setValue(storageKey(), json);
    m_writing = false;
    if (!ok)
        qCWarning(lcStore).noquote() << "⚠️ State of" << m_id << "not saved";
}

} // namespace qb
