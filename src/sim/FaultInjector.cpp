#include "sim/FaultInjector.h"

bool FaultInjector::parse(const QJsonObject &body, Fault &out, QString &error)
{
    out = Fault{};
    out.count = body.value(QStringLiteral("count")).toInt(1);
    out.delayMs = body.value(QStringLiteral("delay_ms")).toInt(0);
    out.status = body.value(QStringLiteral("status")).toInt(0);
    out.appCode = body.value(QStringLiteral("code")).toString();
    out.pathPrefix = body.value(QStringLiteral("path_prefix")).toString();
    if (out.count < 1 || out.count > 1000) {
        error = QStringLiteral("count must be from 1 to 1000");
        return false;
    }
    if (out.delayMs < 0 || out.delayMs > 120000) {
        error = QStringLiteral("delay_ms must be from 0 to 120000");
        return false;
    }
    if (out.status != 0 && (out.status < 400 || out.status > 599)) {
        error = QStringLiteral("status must be an error status from 400 to 599");
        return false;
    }
    if (out.status == 0 && out.appCode.isEmpty() && out.delayMs == 0) {
        error = QStringLiteral("give a status, a code or a delay_ms");
        return false;
    }
    return true;
}

FaultInjector::Fault FaultInjector::take(const QString &path)
{
    if (m_fault.count <= 0 || !path.startsWith(m_fault.pathPrefix))
        return {};
    Fault f = m_fault;
    f.count = 1;
    --m_fault.count;
    return f;
}

QJsonObject FaultInjector::describe() const
{
    return QJsonObject{{QStringLiteral("count"), m_fault.count},
                       {QStringLiteral("delay_ms"), m_fault.delayMs},
                       {QStringLiteral("status"), m_fault.status},
                       {QStringLiteral("code"), m_fault.appCode},
                       {QStringLiteral("path_prefix"), m_fault.pathPrefix}};
}
