#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace qb {

class AppContext;
class LocalStorage;

/// How the central service sees this version.
struct VersionInfo
{
    QString status; // "OK", "OPTIONAL_UPDATE", "FORCED_UPDATE" or "BLOCKED"
    QString currentVersion;
    QString clientVersion;
    QString minSupportedVersion;
    std::optional<QString> downloadUrl;
    std::optional<QString> changelog;

    [[nodiscard]] static VersionInfo fromJson(const QJsonObject &json);
};

namespace version {
constexpr auto kAppKey = "quorbex-trader-desk";
/// "macos", "windows" and "linux" as they are; anything else is reported as "windows", with a warning.
[[nodiscard]] QString platformForCheck(const QString &shellPlatform);
/// crmUrl + "/api/version/check?app_key=…&platform=…&version=…".
[[nodiscard]] QString checkAddress(const QString &centralUrl, const QString &appKey, const QString &platform, const QString &clientVersion);
/// Asks the central service; throws "Failed to check version: …".
QCoro::Task<VersionInfo> checkVersion(AppContext &ctx, QString appKey, QString platform, QString clientVersion);
} // namespace version

/// The update flow of one window: the version policy's answer, the dialogs it asks for, the
/// installation with its progress and the confirmation after the restart.
class AppUpdate final : public QObject
{
    Q_OBJECT
public:
    static constexpr auto kPendingKey = "app_update_pending";
    static constexpr auto kVersionKey = "app_update_version";

    explicit AppUpdate(AppContext &ctx, QString appKey = QString::fromLatin1(version::kAppKey), QObject *parent = nullptr);

    /// "idle", "checking", "available", "forced", "blocked", "updating" or "error".
    [[nodiscard]] const QString &uiState() const { return m_state; }
    [[nodiscard]] const std::optional<VersionInfo> &versionInfo() const { return m_info; }
    [[nodiscard]] const std::optional<QString> &errorMessage() const { return m_error; }
    [[nodiscard]] int downloadProgress() const { return m_progress; }

    QCoro::Task<> checkForUpdates();
    QCoro::Task<> performUpdate();
    void dismissUpdate();
    void clearError();

    struct Success
    {
        bool wasUpdated = false;
        std::optional<QString> version;
    };
    /// The flags the previous run left before its restart; the first window to read them takes them.
    [[nodiscard]] static Success checkUpdateSuccess(LocalStorage *storage);
    /// The progress rule: Started 0, each Progress +5 up to 95, Finished 100.
    [[nodiscard]] static int nextProgress(int progress, int event);

Q_SIGNALS:
    void changed();

private:
    void setState(const QString &state);

    AppContext &m_ctx;
    QString m_appKey;
    QString m_state = QStringLiteral("idle");
    std::optional<VersionInfo> m_info;
    std::optional<QString> m_error;
    int m_progress = 0;
};

} // namespace qb
