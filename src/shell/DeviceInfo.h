#pragma once

#include <QJsonObject>
#include <QString>

namespace qb {

/// Facts about this machine, read when asked.
struct DeviceInfo
{
    QString osName;    // "macOS", "Windows" or "Linux"
    QString osVersion;
    QString osType;
    QString arch;      // "aarch64", "x86_64", …
    QString hostname;
    QString locale;    // empty: unknown
    QString hardwareId; // empty: none available

    [[nodiscard]] static DeviceInfo read();
    /// The record answered by get_device_info (null for unknown locale or hardware id).
    [[nodiscard]] QJsonObject toJson() const;
};

/// "macos", "windows" or "linux": the platform name the client is told at load time.
[[nodiscard]] QString platformName();
/// The shell's build architecture in the names the version check uses.
[[nodiscard]] QString buildArch();

} // namespace qb
