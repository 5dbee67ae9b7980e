/*
 * Holds the fixed table of the trading server's REST endpoints and two ways to find one by group
 * and name. Each Endpoint pairs an HTTP verb with a path template, and the trading flag marks
 * trading actions. endpoint() searches the table at compile time, so a misspelt pair stops the
 * build, while findEndpoint() does the same scan at run time and reports a miss with null. Both
 * return addresses inside the static table, which stay valid for the whole program.
 */
#pragma once

#include <array>
#include <string_view>

namespace qb {

/// One named REST endpoint of the trading server; `uri` holds {name} placeholders.
struct Endpoint
{
    // The first key: names such as "list" or "delete" repeat across groups, so a lookup always
    // compares both group and name.
    std::string_view group;
    // Unique within its group in this table; both lookups stop at the first match, so a second
    // entry with the same group and name would never be found.
    std::string_view name;
    // Every entry uses one of the four listed verbs, written in lower case.
    std::string_view method; // "get", "post", "put", "delete"; sent in upper case
    // Placeholder names differ per entry ({id}, {positionId}, {accountId}, {role}, {account_id});
    // resolvePath fills each from the call's params, so order.close with positionId 42 becomes
    // "/te/trading/positions/42/close", and a missing name throws. A trailing slash, as in
    // "/acc/groups/", is part of the path.
    std::string_view uri;
    /// A trading action (open, close, levels, modify, cancel): it leaves once per press or per
    /// "Send again", never a second time on the network layer's own initiative.
    bool trading = false;
};

// Passed as the fifth initializer so a trading entry reads as such; every entry that stops after
// uri keeps the default false. Five entries carry it: trade.open, order.close, order.updateSlTp,
// orders.updatePending and orders.cancelPending.
inline constexpr bool kTrading = true;

/// The two-level catalog group → entry. The client's modules use the first 33 entries;
/// the rest belong to the same server interface.
inline constexpr std::array endpointCatalog = {
    Endpoint{"auth", "login", "post", "/auth/login"},
    Endpoint{"auth", "logout", "post", "/acc/auth/logout"},
    Endpoint{"accounts", "list", "get", "/acc/account"},
    Endpoint{"accounts", "create", "post", "/acc/account"},
    Endpoint{"accounts", "createDemo", "post", "/acc/accounts-demo"},
    Endpoint{"accounts", "update", "put", "/acc/account/{id}"},
    Endpoint{"accounts", "delete", "delete", "/acc/account/{id}"},
    Endpoint{"accounts", "details", "get", "/acc/account/{id}"},
    Endpoint{"accounts", "findByParam", "get", "/acc/accounts-find"},
    Endpoint{"accounts", "deposit", "post", "/acc/account/{id}/deposit"},
    Endpoint{"accounts", "withdraw", "post", "/acc/account/{id}/withdraw"},
    Endpoint{"accounts", "assignCredit", "post", "/acc/account/{id}/assign-credit"},
    Endpoint{"accounts", "movements", "get", "/acc/account/{id}/movements"},
    Endpoint{"tradingGroup", "tree", "get", "/acc/trading-groups/tree"},
    Endpoint{"tradingGroup", "list", "get", "/acc/trading-groups"},
    Endpoint{"tradingGroup", "listDemo", "get", "/acc/trading-groups-demos"},
    Endpoint{"tradingGroup", "create", "post", "/acc/trading-groups"},
    Endpoint{"tradingGroup", "update", "put", "/acc/priv/trading-groups/{id}"},
    Endpoint{"spreads", "getAccountSpreads", "get", "/acc/spreads"},
    Endpoint{"symbols", "getSymbols", "get", "/md/symbols"},
    Endpoint{"symbols", "updateSymbol", "put", "/md/symbols/{id}"},
    Endpoint{"symbols", "getTreeGroups", "get", "/md/groups/tree"},
    Endpoint{"symbols", "createGroup", "post", "/md/groups"},
    Endpoint{"symbols", "updateGroup", "put", "/md/groups/{id}"},
    Endpoint{"candles", "getSnapshot", "get", "/md/candles/snapshot"},
    Endpoint{"trade", "open", "post", "/te/trading/orders", kTrading},
    Endpoint{"order", "loadOpen", "get", "/te/accounts/{id}/positions"},
    Endpoint{"order", "close", "post", "/te/trading/positions/{positionId}/close", kTrading},
    Endpoint{"order", "updateSlTp", "post", "/te/accounts/{accountId}/positions/{positionId}/sltp", kTrading},
    Endpoint{"order", "history", "get", "/te/accounts/{id}/positions/history"},
    Endpoint{"orders", "listPending", "get", "/te/orders/pending"},
    Endpoint{"orders", "updatePending", "put", "/te/orders/pending/{id}", kTrading},
    Endpoint{"orders", "cancelPending", "delete", "/te/orders/pending/{id}", kTrading},
    // Part of the server interface, unused by this client.
    Endpoint{"auth", "register", "post", "/auth/register"},
    Endpoint{"auth", "forgot", "post", "/auth/forgot-password"},
    Endpoint{"auth", "me", "get", "/auth/me"},
    Endpoint{"sessions", "register", "post", "/sessions"},
    Endpoint{"sessions", "list", "get", "/sessions/{account_id}"},
    Endpoint{"sessions", "delete", "delete", "/sessions/{id}"},
    Endpoint{"groups", "list", "get", "/acc/groups/"},
    Endpoint{"groups", "create", "post", "/acc/groups"},
    Endpoint{"groups", "update", "put", "/acc/groups/{id}"},
    Endpoint{"groups", "delete", "delete", "/acc/groups/{id}"},
    Endpoint{"countries", "list", "get", "/acc/countries"},
    Endpoint{"countries", "listAll", "get", "/acc/countries/all"},
    Endpoint{"countries", "inactivate", "post", "/acc/countries/{id}/inactivate/"},
    Endpoint{"tradingGroup", "delete", "delete", "/acc/trading-groups/{id}"},
    Endpoint{"tradingGroupMember", "list", "get", "/acc/trading-group-members/trading-group/{id}"},
    Endpoint{"tradingGroupMember", "create", "post", "/acc/trading-group-members"},
    Endpoint{"tradingGroupMember", "update", "put", "/acc/trading-group-members/{id}"},
    Endpoint{"tradingGroupMember", "delete", "delete", "/acc/trading-group-members/{id}"},
    Endpoint{"authorization", "listRoles", "get", "/acc/roles"},
    Endpoint{"authorization", "createRole", "post", "/acc/roles"},
    Endpoint{"authorization", "listPermissions", "get", "/acc/roles/all-permissions"},
    Endpoint{"authorization", "createPermissionCatalog", "post", "/acc/roles/all-permissions"},
    Endpoint{"authorization", "listPermissionsRole", "get", "/acc/roles/{role}/permissions"},
    Endpoint{"authorization", "assign", "post", "/acc/roles/{role}/permissions"},
    Endpoint{"authorization", "remove", "delete", "/acc/roles/{role}/permissions"},
    Endpoint{"auditLogs", "list", "get", "/admin/audit/logs"},
    Endpoint{"auditLogs", "export", "get", "/admin/audit/logs/export"},
    Endpoint{"imports", "upload", "post", "/md/imports/upload"},
    Endpoint{"imports", "get", "get", "/md/imports/{id}"},
    Endpoint{"imports", "configure", "put", "/md/imports/{id}/configure"},
    Endpoint{"imports", "start", "put", "/md/imports/{id}/start"},
    Endpoint{"imports", "status", "get", "/md/imports/{id}/status"},
    Endpoint{"imports", "errors", "get", "/md/imports/{id}/errors"},
    Endpoint{"imports", "downloadErrors", "get", "/md/imports/{id}/errors/download"},
    Endpoint{"imports", "cancel", "delete", "/md/imports/{id}"},
    Endpoint{"imports", "list", "get", "/md/imports"},
    Endpoint{"positions", "list", "get", "/te/positions"},
    Endpoint{"positions", "stats", "get", "/te/positions/stats"},
    Endpoint{"positions", "totals", "get", "/te/positions/totals"},
    Endpoint{"positions", "detail", "get", "/te/positions/{id}/detail"},
    Endpoint{"positions", "update", "put", "/te/positions/{id}"},
    Endpoint{"positions", "delete", "delete", "/te/positions/{id}"},
    Endpoint{"orders", "list", "get", "/te/orders"},
    Endpoint{"orders", "stats", "get", "/te/orders/stats"},
    Endpoint{"orders", "totals", "get", "/te/orders/totals"},
    Endpoint{"orders", "update", "put", "/te/orders/{id}"},
    Endpoint{"orders", "cancel", "delete", "/te/orders/{id}"},
    Endpoint{"notifications", "send", "post", "/not/notifications/send"},
    Endpoint{"notifications", "broadcast", "post", "/not/notifications/broadcast"},
    Endpoint{"notifications", "broadcastAll", "post", "/not/notifications/broadcast-all"},
    Endpoint{"notifications", "history", "get", "/not/notifications/history"},
    Endpoint{"notifications", "details", "get", "/not/notifications/history/{id}"},
    Endpoint{"notifications", "stats", "get", "/not/notifications/stats"},
};

/// The entry group.name; a name that is not in the catalog fails to compile.
consteval const Endpoint &endpoint(std::string_view group, std::string_view name)
{
    // A linear scan in a consteval function runs entirely during compilation, so each call site
    // costs nothing at run time and yields a reference into the constexpr array.
    for (const auto &e : endpointCatalog)
        if (e.group == group && e.name == name)
            return e;
    // Reaching a throw makes the evaluation not a constant expression, and since a consteval call
    // must be constant, endpoint("order", "closee") fails to compile; the throw never runs in the
    // program.
    throw "unknown endpoint"; // not a constant expression: compile-time error
}

} // namespace qb

namespace qb {

/// Runtime lookup; null when the catalog has no such entry.
[[nodiscard]] inline const Endpoint *findEndpoint(std::string_view group, std::string_view name)
{
    // The same first-match scan as endpoint(), for a group and name known only at run time; its
    // cost grows with the catalog's length.
    for (const auto &e : endpointCatalog)
        if (e.group == group && e.name == name)
            return &e;
    // Unlike endpoint(), a miss is not an error here: the caller must test for null before use.
    return nullptr;
}

} // namespace qb
