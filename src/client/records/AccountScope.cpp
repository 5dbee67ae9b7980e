#include "AccountScope.h"

#include <client/app/AppContext.h>

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcRecords)

namespace qb {

AccountScope::AccountScope(AppContext &)
{
}

AccountScope &AccountScope::use(AppContext &ctx)
{
    return ctx.store<AccountScope>();
}

void AccountScope::enrol(QObject *holder, std::function<void()> clear, std::function<void()> reload)
{
    Q_ASSERT(holder);
    m_holders.push_back({holder, std::move(clear), std::move(reload)});
}

int AccountScope::holderCount() const
{
    int n = 0;
    for (const Holder &h : m_holders)
        n += h.object ? 1 : 0;
    return n;
}

void AccountScope::setAccount(const AccountTag &account)
{
    const bool same = account == m_account;
    // The id may arrive after the login and server; keep it without a change of account.
    m_account.accountId = account.accountId;
    if (same)
        return;
    qCInfo(lcRecords).noquote() << "🔄 Account scope:" << (m_account.isEmpty() ? QStringLiteral("-") : m_account.text())
                                << "->" << (account.isEmpty() ? QStringLiteral("-") : account.text());
    m_account = account;
    std::erase_if(m_holders, [](const Holder &h) { return !h.object; });
    // Copies: a holder may enrol or go while it clears or reloads.
    const std::vector<Holder> holders = m_holders;
    for (const Holder &h : holders)
        if (h.object && h.clear)
            h.clear();
    Q_EMIT accountChanged();
    if (m_account.isEmpty())
        return;
    for (const Holder &h : holders)
        if (h.object && h.reload && m_account == account)
            h.reload();
}

} // namespace qb
