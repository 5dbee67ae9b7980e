#pragma once

#include <client/app/Scheduler.h>
#include <client/app/Store.h>
#include <client/records/LoggedUser.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <qcoro/qcorotask.h>

namespace qb {

class AppContext;

/// Store "broker": the directory's search results, the selected broker and every broker
/// account logged into (passwords and tokens kept in the credential store, never in storage).
class BrokerStore final : public Store
{
    Q_OBJECT
public:
    static constexpr auto id = "broker";
    static constexpr int kSearchDelayMs = 400;
    static constexpr int kMinSearchLength = 3;

    explicit BrokerStore(AppContext &ctx);

    [[nodiscard]] QJsonArray brokers() const { return get(QStringLiteral("brokers")).toArray(); }
    [[nodiscard]] QJsonArray activeBrokers() const { return get(QStringLiteral("activeBrokers")).toArray(); }
    [[nodiscard]] QJsonObject selectedBroker() const { return get(QStringLiteral("selectedBroker")).toObject(); }
    [[nodiscard]] bool hasSelectedBroker() const { return get(QStringLiteral("selectedBroker")).isObject(); }
    [[nodiscard]] bool loading() const { return get(QStringLiteral("loading")).toBool(); }
    [[nodiscard]] QString error() const { return get(QStringLiteral("error")).toString(); }

    /// One directory request; `brokers` becomes its list (empty on failure).
    QCoro::Task<> searchBrokers(QString text);
    /// Search as you type: cancels the pending search, searches 400 ms after a change of 3+ characters.
    void searchAsYouType(const QString &text);
    void setBroker(const QJsonObject &broker);
    void clearBroker();
    /// `account` (a login answer's or a created account's record) gives the entry its type,
    /// balance and currency; without it the entry keeps those it had.
    void addOrUpdateActiveBroker(const QJsonObject &broker, const QString &login, const QString &password,
                                 const QString &token, const std::optional<LoggedUser> &account = std::nullopt);
    /// The balance the entry shows, as the account's figures last reported it.
    void setAccountBalance(const QString &uuid, const QString &login, double balance);
    /// Removes the first entry with this uuid and login, and its secrets.
    void removeActiveBroker(const QString &uuid, const QString &login);

protected:
    [[nodiscard]] QJsonObject toPersisted(QJsonObject state) const override;

private:
    void adoptStoredEntries();
    [[nodiscard]] QJsonArray withSecrets(QJsonArray entries) const;

    AppContext &m_ctx;
    Scheduler::TimerId m_pendingSearch = 0;
    quint64 m_searchSerial = 0; // the newest query wins: older answers are dropped
    QSet<QString> m_removed; // uuid + "\n" + login removed in this window
};

/// The entry without its password and token.
[[nodiscard]] QJsonObject withoutSecrets(QJsonObject entry);
/// The entry's identity in the active list.
[[nodiscard]] QString activeBrokerKey(const QJsonObject &entry);

} // namespace qb
