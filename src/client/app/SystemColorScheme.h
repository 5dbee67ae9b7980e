#pragma once

#include <QObject>

namespace qb {

class AppContext;

/// The system's light or dark preference and its changes. Qt 6.4 has no colour-scheme
/// API, so the preference is read from the platform palette (or QUORBEX_COLOR_SCHEME=dark|light).
class SystemColorScheme final : public QObject
{
    Q_OBJECT
public:
    explicit SystemColorScheme(AppContext &ctx);

    [[nodiscard]] bool prefersDark() const { return m_dark; }
    /// Records a new preference; emits `changed` when it differs.
    void setPrefersDark(bool dark);

    [[nodiscard]] static bool readPlatformPreference();

Q_SIGNALS:
    void changed(bool prefersDark);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_dark;
};

} // namespace qb
