#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace qb {

class AppContext;

/// What a hosted view receives: its tab's props, the tab's stored state, and the channel
/// for reporting new state.
struct HostedViewInput
{
    QJsonObject props;
    QJsonObject tabState;
    std::function<void(const QJsonObject &)> onUpdateState;
};

/// Tab type → view. Views of later subsystems come in as they land; until then a catalog
/// entry shows a clear "coming soon" view.
class PanelCatalog final
{
public:
    using Factory = std::function<QWidget *(AppContext &, const HostedViewInput &)>;

    /// The catalog keys, in catalog order.
    [[nodiscard]] static QStringList keys();
    [[nodiscard]] static bool contains(const QString &type);
    /// The tab's view, or the not-found placeholder for a type the catalog lacks; built
    /// inside `parent`, so it is styled once, as part of its window.
    [[nodiscard]] static QWidget *create(AppContext &ctx, const QString &type, const HostedViewInput &input,
                                         QWidget *parent = nullptr);
    /// The text the not-found placeholder shows.
    [[nodiscard]] static QString notFoundText(const QString &type);
};

} // namespace qb
