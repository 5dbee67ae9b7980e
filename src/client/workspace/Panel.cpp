/*
 * Looks up tabs in a panel's row and converts a panel to and from JSON. indexOf is a linear scan
 * that both tab() overloads use. fromJson rebuilds the row through Tab::fromJson and drops any tab
 * whose id is already in the caller's seenIds set. It then settles the active tab, so that at most
 * one tab carries isActive and that tab matches activeTabId.
 */
#include "Panel.h"

#include "Layout.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>

namespace qb {

int Panel::indexOf(const QString &tabId) const
{
    for (int i = 0; i < tabs.size(); ++i) {
        if (tabs[i].id == tabId)
            return i;
    }
    return -1;
}

const Tab *Panel::tab(const QString &tabId) const
{
    const int i = indexOf(tabId);
    // The result points into the tabs list; appending to or removing from the row can move the
    // element it points at.
    return i < 0 ? nullptr : &tabs[i];
}

Tab *Panel::tab(const QString &tabId)
{
    const int i = indexOf(tabId);
    return i < 0 ? nullptr : &tabs[i];
}

QJsonObject Panel::toJson() const
{
    QJsonArray row;
    for (const Tab &t : tabs)
        row.append(t.toJson());
    return QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("size"), size },
        { QStringLiteral("tabs"), row },
        { QStringLiteral("activeTabId"),
            activeTabId.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(activeTabId) } };
}

std::optional<Panel> Panel::fromJson(const QJsonValue &value, QSet<QString> &seenIds, QStringList *problems)
{
    const QJsonObject o = value.toObject();
    const QJsonValue idValue = o.value(QStringLiteral("id"));
    if (!idValue.isString()) {
        if (problems)
            problems->append(QStringLiteral("panel without an id dropped"));
        return std::nullopt;
    }
    Panel p;
    p.id = idValue.toString();
    const QJsonValue sizeValue = o.value(QStringLiteral("size"));
    // A size that is missing, not a number, or not finite (NaN, infinity) falls back to the
    // layout's default for this panel id.
    p.size = sizeValue.isDouble() && std::isfinite(sizeValue.toDouble()) ? sizeValue.toDouble()
                                                                         : Layout::defaultSize(p.id);

    const QJsonArray row = o.value(QStringLiteral("tabs")).toArray();
    for (const QJsonValue &v : row) {
        auto t = Tab::fromJson(v, problems);
        if (!t)
            continue;
        // seenIds is shared across every panel of one layout read, so the first panel to list an
        // id keeps that tab: if panels A and then B both hold tab x, B's copy is dropped.
        if (seenIds.contains(t->id)) {
            if (problems)
                problems->append(QStringLiteral("repeated tab id %1 dropped").arg(t->id));
            continue;
        }
        seenIds.insert(t->id);
        p.tabs.append(std::move(*t));
    }

    // One active tab per panel: the stored id when it names a tab here, else the first flagged one.
    const QString stored = o.value(QStringLiteral("activeTabId")).toString();
    // An absent or non-string value reads as an empty string, which falls through to the isActive
    // scan unless some tab has an empty id.
    if (p.tab(stored)) {
        p.activeTabId = stored;
    } else {
        for (const Tab &t : p.tabs) {
            if (t.isActive) {
                p.activeTabId = t.id;
                break;
            }
        }
    }
    // Every flag is rewritten from the chosen id, so stale isActive marks from storage are
    // cleared; with no active id, every tab ends inactive.
    for (Tab &t : p.tabs)
        t.isActive = t.id == p.activeTabId;
    return p;
}

} // namespace qb
