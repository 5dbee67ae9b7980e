#pragma once

#include "Panel.h"

#include <QList>
#include <QString>

#include <optional>

namespace qb {

/// A whole workspace arrangement: the current layout and every saved one.
struct Layout
{
    /// Written into every stored layout; older records without it read as this version.
    static constexpr int kFormatVersion = 1;

    QString id;
    QString name;
    QString orientation = QStringLiteral("horizontal");
    qint64 createdAt = 0;
    bool isDefault = false;
    QList<Panel> panels;

    [[nodiscard]] const Panel *panel(const QString &panelId) const;
    [[nodiscard]] Panel *panel(const QString &panelId);
    /// The first panel holding the tab, or null.
    [[nodiscard]] Panel *panelOfTab(const QString &tabId);
    [[nodiscard]] const Tab *tab(const QString &tabId) const;
    [[nodiscard]] bool hasTab(const QString &tabId) const { return tab(tabId) != nullptr; }

    [[nodiscard]] QJsonObject toJson() const;
    /// Reads a stored layout record leniently; nothing when it is not a JSON object.
    [[nodiscard]] static std::optional<Layout> fromJson(const QJsonValue &value, QStringList *problems = nullptr);

    /// The three-panel arrangement a new workspace starts with, stamped with `now`.
    [[nodiscard]] static Layout makeDefault(qint64 now);
    /// The share a known panel gets in the default layout; 0 for other ids.
    [[nodiscard]] static double defaultSize(const QString &panelId);

    friend bool operator==(const Layout &, const Layout &) = default;
};

/// A stored layout name or tab title as shown: the built-in ones ("Default Layout", "Positions")
/// in the current language, a trader's own as typed.
[[nodiscard]] QString layoutNameText(const QString &name);
[[nodiscard]] QString tabTitleText(const QString &title);

} // namespace qb
