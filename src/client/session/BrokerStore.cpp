/*
 * Keeps the broker state: directory search results, the selected broker, and the list of broker
 * accounts logged into. This state is persisted through the base Store to a local storage that
 * several windows share. Passwords and tokens go to the credential store: withSecrets fills them
 * in from its cache when entries are read. toPersisted strips them before each write, merges in
 * entries another window added, and leaves the selected broker as the session-owning window set
 * it. A storage change by another writer is taken in through adoptStoredEntries. Searches are
 * debounced by searchAsYouType and numbered by a serial, so only the newest query writes results,
 * error or loading.
 */
#include "BrokerStore.h"

#include "SessionSecrets.h"

#include <client/api/CentralService.h>
#include <client/api/RequestError.h>
#include <client/app/AppContext.h>
#include <client/app/LocalStorage.h>
#include <client/app/SecretStore.h>
#include <client/app/Tasks.h>

#include <QLoggingCategory>

// Defined here; DeviceInfoService.cpp declares it with Q_DECLARE_LOGGING_CATEGORY, so both files
// log under "qb.session".
Q_LOGGING_CATEGORY(lcBroker, "qb.session")

namespace qb {

// Takes the entry by value, so the caller's object keeps its secrets. Removing a key that is
// absent does nothing.
QJsonObject withoutSecrets(QJsonObject entry)
{
    entry.remove(QStringLiteral("password"));
    entry.remove(QStringLiteral("token"));
    return entry;
}

QString activeBrokerKey(const QJsonObject &entry)
{
    // Uuid and login joined by a newline: uuid "u1" and login "42" give "u1\n42". Missing fields
    // read as empty strings, so two entries lacking both share the key "\n".
    return entry.value(QStringLiteral("uuid")).toString() + QLatin1Char('\n') + entry.value(QStringLiteral("login")).toString();
}

BrokerStore::BrokerStore(AppContext &ctx)
    : Store(QString::fromLatin1(id),
            QJsonObject{{QStringLiteral("brokers"), QJsonArray{}},
                        {QStringLiteral("activeBrokers"), QJsonArray{}},
                        {QStringLiteral("selectedBroker"), QJsonValue::Null},
                        {QStringLiteral("loading"), false},
                        {QStringLiteral("error"), QString()}},
            ctx.storage(), {QStringLiteral("loading"), QStringLiteral("error")})
    , m_ctx(ctx)
{
    // Secrets were loaded into the credential store's cache before the window opened.
    const QJsonArray filled = withSecrets(activeBrokers());
    // Writes back only when filling added something, so an already complete list is not set again.
    if (filled != activeBrokers())
        set(QStringLiteral("activeBrokers"), filled);
    // Older runs wrote the selected entry with its secrets: this write-back takes them out.
    if (hasSelectedBroker() && selectedBroker() != withoutSecrets(selectedBroker()))
        set(QStringLiteral("selectedBroker"), withoutSecrets(selectedBroker()));
    // With no storage there is no cross-window adoption at all.
    if (ctx.storage()) {
        connect(ctx.storage(), &LocalStorage::changed, this, [this](const QString &key) {
            // Changes under other storage keys are ignored, and nothing is adopted while
            // isWriting() is true.
            if (key == storageKey() && !isWriting())
                adoptStoredEntries();
        });
    }
}

QJsonArray BrokerStore::withSecrets(QJsonArray entries) const
{
    SecretStore *secrets = m_ctx.secrets();
    // Without a credential store the entries come back unchanged, with no password or token fields
    // added.
    if (!secrets)
        return entries;
    for (auto &&value : entries) {
        QJsonObject e = value.toObject();
        const QString uuid = e.value(QStringLiteral("uuid")).toString();
        const QString login = e.value(QStringLiteral("login")).toString();
        // Only missing fields are filled, so a password already on the entry wins over the cached
        // one. A cache miss inserts an empty string, so afterwards every entry carries both
        // fields.
        if (!e.contains(QStringLiteral("password")))
            e.insert(QStringLiteral("password"), secrets->cached(SessionSecrets::brokerPasswordKey(uuid, login)).value_or(QString()));
        if (!e.contains(QStringLiteral("token")))
            e.insert(QStringLiteral("token"), secrets->cached(SessionSecrets::brokerTokenKey(uuid, login)).value_or(QString()));
        // Assigning through the reference replaces the array element; editing the copy e alone
        // would not.
        value = e;
    }
    return entries;
}

void BrokerStore::adoptStoredEntries()
{
    // Another window wrote the list after merging ours into it: take it as it stands.
    const auto stored = readStored();
    if (!stored)
        return;
    // Stored entries carry no secrets, so they are filled from the cache first. Comparing them
    // bare would make every stored list differ from the in-memory one.
    QJsonArray entries = withSecrets(stored->value(QStringLiteral("activeBrokers")).toArray());
    if (entries != activeBrokers())
        set(QStringLiteral("activeBrokers"), entries);
}

QJsonObject BrokerStore::toPersisted(QJsonObject state) const
{
    QJsonArray entries = state.value(QStringLiteral("activeBrokers")).toArray();
    QSet<QString> known;
    for (const auto &e : entries)
        known.insert(activeBrokerKey(e.toObject()));
    // Keep entries another writer added since this window read the list.
    if (const auto stored = readStored()) {
        for (const auto &e : stored->value(QStringLiteral("activeBrokers")).toArray()) {
            const QString key = activeBrokerKey(e.toObject());
            // Keys removed in this window are skipped, so the stored copy cannot bring a removed
            // account back. For example, ours [A], stored [A,B,C], and C removed here give [A,B].
            if (!known.contains(key) && !m_removed.contains(key)) {
                entries.append(e);
                known.insert(key);
            }
        }
    }
    // Stripping runs after the merge, so entries taken from the stored copy lose their secrets
    // too.
    for (auto &&value : entries)
        value = withoutSecrets(value.toObject());
    state.insert(QStringLiteral("activeBrokers"), entries);
    // A null or missing selection passes through unchanged.
    if (const QJsonValue selected = state.value(QStringLiteral("selectedBroker")); selected.isObject())
        state.insert(QStringLiteral("selectedBroker"), withoutSecrets(selected.toObject()));
    // Other windows add to the account list only: the broker every window starts with stays
    // the one the main window chose.
    if (!m_ctx.ownsSession()) {
        const auto stored = readStored();
        // With nothing stored, a window that does not own the session writes a null selection.
        state.insert(QStringLiteral("selectedBroker"), stored ? stored->value(QStringLiteral("selectedBroker")) : QJsonValue::Null);
    }
    return state;
}

QCoro::Task<> BrokerStore::searchBrokers(QString text)
{
    // Each request takes a fresh serial. searchAsYouType bumps it too, so after any edit even an
    // answer for the same text is dropped.
    const quint64 serial = ++m_searchSerial;
    // Clears the previous error up front, so an old message does not sit beside new results.
    patch({{QStringLiteral("loading"), true}, {QStringLiteral("error"), QJsonValue::Null}});
    try {
        const QJsonValue data = co_await CentralService::searchBrokers(m_ctx, text);
        // Returning early also leaves loading alone, because the newer query set it and will clear
        // it.
        if (serial != m_searchSerial)
            co_return; // the user typed on: a newer query owns the list
        set(QStringLiteral("brokers"), data.isArray() ? data.toArray() : QJsonArray{});
    } catch (const RequestError &e) {
        if (serial != m_searchSerial)
            co_return;
        qCWarning(lcBroker).noquote() << "❌ Error fetching brokers:" << e.message();
        // The message is the response body's "message" field if present, else the error's own
        // message, else a generic text.
        QString message = e.body() ? e.body()->toObject().value(QStringLiteral("message")).toString() : QString();
        if (message.isEmpty())
            message = e.message();
        if (message.isEmpty())
            message = tr("An error occurred while searching brokers.");
        patch({{QStringLiteral("error"), message}, {QStringLiteral("brokers"), QJsonArray{}}});
    } catch (const std::exception &e) {
        if (serial != m_searchSerial)
            co_return;
        qCWarning(lcBroker).noquote() << "❌ Error fetching brokers:" << e.what();
        patch({{QStringLiteral("error"), tr("An error occurred while searching brokers.")},
               {QStringLiteral("brokers"), QJsonArray{}}});
    }
    set(QStringLiteral("loading"), false);
}

void BrokerStore::searchAsYouType(const QString &text)
{
    auto &scheduler = m_ctx.scheduler();
    // Cancels the timer from the previous keystroke, so only the last edit within 400 ms sends a
    // request.
    scheduler.cancel(m_pendingSearch);
    m_pendingSearch = 0;
    ++m_searchSerial; // an answer still on its way is for an older text
    // Below three characters, e.g. "ab", the list empties and loading clears at once, with no
    // request. The serial bump above already voids any answer still in flight.
    if (text.size() < kMinSearchLength) {
        patch({{QStringLiteral("brokers"), QJsonArray{}}, {QStringLiteral("loading"), false}});
        return;
    }
    set(QStringLiteral("loading"), true);
    m_pendingSearch = scheduler.singleShot(kSearchDelayMs, this, [this, text] {
        // Zeroed before spawning so a later keystroke does not try to cancel a timer that already
        // fired.
        m_pendingSearch = 0;
        spawn(searchBrokers(text));
    });
}

void BrokerStore::setBroker(const QJsonObject &broker)
{
    // Stored accounts carry their password and token; the selection names the broker only.
    set(QStringLiteral("selectedBroker"), withoutSecrets(broker));
}

void BrokerStore::clearBroker()
{
    set(QStringLiteral("selectedBroker"), QJsonValue::Null);
}

void BrokerStore::addOrUpdateActiveBroker(const QJsonObject &broker, const QString &login, const QString &password,
                                          const QString &token, const std::optional<LoggedUser> &account)
{
    // An empty broker object adds no entry and writes no secrets.
    if (broker.isEmpty())
        return;
    QJsonObject entry = broker;
    entry.insert(QStringLiteral("login"), login);
    entry.insert(QStringLiteral("password"), password);
    entry.insert(QStringLiteral("token"), token);
    if (account) {
        // demo is optional: when it is unknown, accountType is left unset rather than set to
        // "Real".
        if (account->demo)
            entry.insert(QStringLiteral("accountType"), *account->demo ? QStringLiteral("Demo") : QStringLiteral("Real"));
        if (account->balance)
            entry.insert(QStringLiteral("accountBalance"), *account->balance);
        if (!account->currency.isEmpty())
            entry.insert(QStringLiteral("accountCurrency"), account->currency);
    }
    const QString key = activeBrokerKey(entry);
    // A re-added account stops counting as removed, so toPersisted merges it normally again.
    m_removed.remove(key);

    QJsonArray entries = activeBrokers();
    bool replaced = false;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (activeBrokerKey(entries.at(i).toObject()) == key) {
            // What this login did not tell stays as the entry knew it.
            const QJsonObject before = entries.at(i).toObject();
            // Copies only the fields this call did not set, so a login without account data keeps
            // the type, balance and currency shown before.
            for (const char *field : {"accountType", "accountBalance", "accountCurrency"})
                if (!entry.contains(QLatin1String(field)) && before.contains(QLatin1String(field)))
                    entry.insert(QLatin1String(field), before.value(QLatin1String(field)));
            entries.replace(i, entry);
            replaced = true;
            break;
        }
    }
    // An account not yet listed is appended at the end.
    if (!replaced)
        entries.append(entry);

    if (SecretStore *secrets = m_ctx.secrets()) {
        const QString uuid = broker.value(QStringLiteral("uuid")).toString();
        // The secret writes are spawned and not awaited; the list is set right after they start.
        spawn(secrets->write(SessionSecrets::brokerPasswordKey(uuid, login), password));
        spawn(secrets->write(SessionSecrets::brokerTokenKey(uuid, login), token));
    }
    set(QStringLiteral("activeBrokers"), entries);
}

void BrokerStore::setAccountBalance(const QString &uuid, const QString &login, double balance)
{
    QJsonArray entries = activeBrokers();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QJsonObject e = entries.at(i).toObject();
        if (e.value(QStringLiteral("uuid")).toString() == uuid && e.value(QStringLiteral("login")).toString() == login) {
            // An equal balance returns without setting, so repeated reports of the same figure
            // cause no write.
            if (e.value(QStringLiteral("accountBalance")) == QJsonValue(balance))
                return;
            e.insert(QStringLiteral("accountBalance"), balance);
            entries.replace(i, e);
            set(QStringLiteral("activeBrokers"), entries);
            // Only the first entry with this uuid and login is changed. When none matches, nothing
            // happens.
            return;
        }
    }
}

void BrokerStore::removeActiveBroker(const QString &uuid, const QString &login)
{
    QJsonArray entries = activeBrokers();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonObject e = entries.at(i).toObject();
        if (e.value(QStringLiteral("uuid")).toString() == uuid && e.value(QStringLiteral("login")).toString() == login) {
            entries.removeAt(i);
            // Remembered so toPersisted does not merge this entry back from what another window
            // stored.
            m_removed.insert(activeBrokerKey(e));
            if (SecretStore *secrets = m_ctx.secrets()) {
                spawn(secrets->remove(SessionSecrets::brokerPasswordKey(uuid, login)));
                spawn(secrets->remove(SessionSecrets::brokerTokenKey(uuid, login)));
            }
            set(QStringLiteral("activeBrokers"), entries);
            // Stops at the first match, so only one entry with this key is removed per call.
            return;
        }
    }
}

} // namespace qb
