#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace qb {

/// One tab of a panel's row; it hosts the catalog view named by `type`.
struct Tab
{
    QString id;
    QString type;
    QString title;
    QJsonObject props;
    QJsonObject state;
    bool isActive = false;
    bool isPinned = false;
    qint64 lastActive = 0;

    [[nodiscard]] QJsonObject toJson() const;
    /// Reads a stored tab; nothing when it has no usable id. Repairs go to `problems`.
    [[nodiscard]] static std::optional<Tab> fromJson(const QJsonValue &value, QStringList *problems = nullptr);

    friend bool operator==(const Tab &, const Tab &) = default;
};

} // namespace qb
