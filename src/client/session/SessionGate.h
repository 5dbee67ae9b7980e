#pragma once

namespace qb {

class AppContext;

/// Which window may change the session every window starts from. The stores keep any other
/// window from writing it; this keeps the user from starting what that window cannot finish.
class SessionGate final
{
public:
    enum class Action { Login, Switch, Logout };

    /// True when this window may carry out `action`: the main window may do all of them, a
    /// connection window may log in (that adds the account without taking the session).
    /// Elsewhere the user is told to use the main window, the refusal is logged and false returned.
    [[nodiscard]] static bool allows(AppContext &ctx, Action action);
};

} // namespace qb
