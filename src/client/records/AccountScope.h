#pragma once

#include "AccountTag.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

namespace qb {

class AppContext;

/// The window's one account scope. Every holder of per-account state enrols here: on an
/// account change the scope clears every holder at once, then has each reload for the new
/// account. Loads remember the account they started for and drop an answer when
/// `isCurrent` says it belongs to another. A new panel enrols; it writes no switch handler.
class AccountScope final : public QObject
{
    Q_OBJECT
public:
    explicit AccountScope(AppContext &ctx);

    static AccountScope &use(AppContext &ctx);

    [[nodiscard]] const AccountTag &account() const { return m_account; }
    [[nodiscard]] bool isCurrent(const AccountTag &tag) const { return tag == m_account && !tag.isEmpty(); }

    /// The session sets the account it is logged in to (empty when logged out).
    void setAccount(const AccountTag &account);

    /// `clear` runs on every account change (and at logout); `reload` after the change, for a
    /// new account only. Both end with `holder`.
    void enrol(QObject *holder, std::function<void()> clear, std::function<void()> reload = {});

    [[nodiscard]] int holderCount() const;

Q_SIGNALS:
    /// After the holders were cleared and before they reload.
    void accountChanged();

private:
    struct Holder
    {
        QPointer<QObject> object;
        std::function<void()> clear;
        std::function<void()> reload;
    };

    AccountTag m_account;
    std::vector<Holder> m_holders;
};

} // namespace qb
