/*
 * Gathers the device facts the client asks for. Platform and architecture names are fixed at
 * compile time or taken from Qt's build info, and read() fills a record from QSysInfo and the
 * system locale. toJson turns that record into the reply, sending an empty locale or hardware id
 * as null.
 */
#include "DeviceInfo.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QSysInfo>

namespace qb {

QString platformName()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_WIN)
    return QStringLiteral("windows");
#else
    return QStringLiteral("linux");
#endif
}

// Maps Qt's build architecture names to those the version check uses: "arm64" becomes "aarch64",
// "i386" becomes "x86", and any other name passes through unchanged.
QString buildArch()
{
    const QString arch = QSysInfo::buildCpuArchitecture();
    if (arch == QLatin1String("arm64"))
        return QStringLiteral("aarch64");
    if (arch == QLatin1String("i386"))
        return QStringLiteral("x86");
    return arch; // "x86_64" stays as it is
}

DeviceInfo DeviceInfo::read()
{
    DeviceInfo info;
#if defined(Q_OS_MACOS)
    info.osName = QStringLiteral("macOS");
#elif defined(Q_OS_WIN)
    info.osName = QStringLiteral("Windows");
#else
    info.osName = QStringLiteral("Linux");
#endif
    info.osVersion = QSysInfo::productVersion();
    info.osType = QSysInfo::kernelType();
    info.arch = buildArch();
    info.hostname = QSysInfo::machineHostName();
    // The first of the system's preferred UI languages stands for the locale; with none, it stays
    // empty and is reported as null.
    const QStringList languages = QLocale::system().uiLanguages();
    info.locale = languages.isEmpty() ? QString() : languages.first();
    // The raw machine id is never sent; a product-specific digest of it identifies the
    // device just as well without exposing an id other software uses.
    const QByteArray machine = QSysInfo::machineUniqueId();
    // With no machine id the hardware id stays empty; otherwise it is the first 32 hex characters
    // (16 bytes) of the SHA-256 of a fixed prefix followed by the id.
    if (!machine.isEmpty())
        info.hardwareId = QString::fromLatin1(
            QCryptographicHash::hash("quorbex-trader:" + machine, QCryptographicHash::Sha256).toHex().left(32));
    return info;
}

QJsonObject DeviceInfo::toJson() const
{
    const auto orNull = [](const QString &s) { return s.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(s); };
    return QJsonObject{
        {QStringLiteral("os_name"), osName},
        {QStringLiteral("os_version"), osVersion},
        {QStringLiteral("os_type"), osType},
        {QStringLiteral("arch"), arch},
        {QStringLiteral("hostname"), hostname},
        {QStringLiteral("locale"), orNull(locale)},
        {QStringLiteral("hardware_id"), orNull(hardwareId)},
    };
}

} // namespace qb
