/*
 * Holds the type, title and props a new tab is made from, plus an optional view state and a pin
 * flag; an empty state means none was given.
 */
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace qb {

/// What `LayoutStore::openTab` makes a tab from.
struct TabRequest
{
    TabRequest(QString type_, QString title_, QJsonObject props_ = {})
        : type(std::move(type_))
        , title(std::move(title_))
        , props(std::move(props_))
    {
    }

    QString type;
    QString title;
    QJsonObject props;
    std::optional<QJsonObject> state;
    bool isPinned = false;
};

} // namespace qb
