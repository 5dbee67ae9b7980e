#pragma once

#include "AccountSpread.h"

#include <client/app/Store.h>

#include <QHash>
#include <QList>

#include <qcoro/qcorotask.h>

namespace qb {

class AppContext;

/// Store "spreads": the logged-in account's spread mark-up per symbol. Memory only. Loaded
/// again whenever another session starts (a login, an account switch), so an account is
/// never priced with another's mark-up; an answer for a session that has ended is dropped.
class SpreadsStore final : public Store
{
    Q_OBJECT
public:
    static constexpr auto id = "spreads";

    explicit SpreadsStore(AppContext &ctx);

    [[nodiscard]] bool isLoading() const { return get(QStringLiteral("isLoading")).toBool(); }
    [[nodiscard]] bool isLoaded() const { return get(QStringLiteral("isLoaded")).toBool(); }
    /// Empty when there is none.
    [[nodiscard]] QString error() const { return get(QStringLiteral("error")).toString(); }

    [[nodiscard]] QList<AccountSpread> allSpreads() const { return m_spreads.values(); }
    [[nodiscard]] int spreadsCount() const { return int(m_spreads.size()); }
    [[nodiscard]] bool hasSpreads() const { return !m_spreads.isEmpty(); }

    /// GET /acc/spreads; raises the failure after recording it in `error`. An answer that
    /// comes after the session changed is dropped.
    QCoro::Task<> loadSpreads();
    /// The session tag (see `currentAccountTag`) of the spreads held; empty when none are.
    [[nodiscard]] const QString &loadedFor() const { return m_loadedFor; }
    QCoro::Task<> reloadSpreads() { return loadSpreads(); }
    void clearSpreads();

    /// The entry stored under `symbol` exactly (normalised codes: upper case, no "-");
    /// null when there is none. Valid until the next load or clear.
    [[nodiscard]] const AccountSpread *getSpreadBySymbol(const QString &symbol) const;
    [[nodiscard]] bool hasSpread(const QString &symbol) const { return m_spreads.contains(symbol); }
    [[nodiscard]] double getTotalSpreadRaw(const QString &symbol) const;
    [[nodiscard]] double getTotalSpreadPoints(const QString &symbol) const;
    /// 0.5 when the symbol has no entry.
    [[nodiscard]] double getSpreadBalance(const QString &symbol) const;

    /// Upper case with every "-" removed.
    [[nodiscard]] static QString normalizeSymbol(const QString &symbol);

Q_SIGNALS:
    /// The map was refilled or cleared.
    void spreadsChanged();

private:
    void followSession();

    AppContext &m_ctx;
    QHash<QString, AccountSpread> m_spreads;
    QString m_loadedFor;
    QString m_followed; // the session the store last saw
    QString m_loadingFor;
    int m_running = 0;
};

} // namespace qb
