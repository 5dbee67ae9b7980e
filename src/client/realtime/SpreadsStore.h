#pragma once

#include "AccountSpread.h"

#include <client/app/Store.h>

#include <QHash>
#include <QList>

#include <qcoro/qcorotask.h>

namespace qb {

class AppContext;

/// Store "spreads": the logged-in account's spread mark-up per symbol, loaded once per
/// window. Memory only.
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

    /// GET /acc/spreads; raises the failure after recording it in `error`.
    QCoro::Task<> loadSpreads();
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
    AppContext &m_ctx;
    QHash<QString, AccountSpread> m_spreads;
};

} // namespace qb
