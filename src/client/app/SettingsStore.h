#pragma once

#include "Store.h"

#include <QJsonArray>

namespace qb {

class AppContext;

/// Store "settings": the look of the form controls, and the user's trading preferences.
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
    /// Ask before the positions table closes a position (on unless the user turned it off).
    [[nodiscard]] bool confirmClosePosition() const;
    void setConfirmClosePosition(bool on);
    /// The interface language chosen ("en" or "es"); empty until the first start has set it.
    /// A change takes effect at the next start.
    [[nodiscard]] QString language() const;
    void setLanguage(const QString &code);
};

} // namespace qb
