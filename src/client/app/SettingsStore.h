#pragma once

#include "Store.h"

#include <QJsonArray>

namespace qb {

class AppContext;

/// Store "settings": the look of the form controls. Nothing in the client changes it.
class SettingsStore final : public Store
{
    Q_OBJECT
public:
    static constexpr auto id = "settings";

    explicit SettingsStore(AppContext &ctx);

    [[nodiscard]] static QJsonObject defaults();
    [[nodiscard]] QJsonObject getSettings() const { return get(QStringLiteral("theme")).toObject(); }
    /// The languages marked active.
    [[nodiscard]] QJsonArray getLanguages() const;
    [[nodiscard]] bool squareCorners() const;
    [[nodiscard]] bool bordered() const;
};

} // namespace qb
