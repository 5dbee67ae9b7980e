#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace qb {

class AppContext;

/// The device description of logins (`useDeviceInfo`): the shell's device record and the public address.
class DeviceInfoService final : public QObject
{
    Q_OBJECT
public:
    explicit DeviceInfoService(AppContext &ctx, QObject *parent = nullptr);

    [[nodiscard]] bool isInsideShell() const;
    [[nodiscard]] const std::optional<QJsonObject> &deviceInfo() const { return m_deviceInfo; }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] const QString &error() const { return m_error; }

    QCoro::Task<std::optional<QJsonObject>> getDeviceInfo();
    /// The public address, or nothing when the lookup failed.
    QCoro::Task<std::optional<QString>> getPublicIP();
    /// The public address if the lookup answers within `waitMs`; a login never waits longer.
    QCoro::Task<std::optional<QString>> getPublicIPWithin(qint64 waitMs = kLoginIpWaitMs);

    static constexpr qint64 kLoginIpWaitMs = 2000;

private:
    AppContext &m_ctx;
    std::optional<QJsonObject> m_deviceInfo;
    bool m_loading = false;
    QString m_error;
};

} // namespace qb
