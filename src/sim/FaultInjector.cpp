/*
 * Validates an admin-supplied fault and hands it out one request at a time. parse fills a Fault
 * from JSON defaults and range checks, arm stores it, and each take call for a matching path uses
 * up one of its count; describe reports what is left. Probability draws advance a fixed starting
 * state, so the same arm-and-request sequence picks the same requests in each run.
 */
#include "sim/FaultInjector.h"

bool FaultInjector::parse(const QJsonObject &body, Fault &out, QString &error)
{
    // Resetting first means a rejected body leaves out at its defaults rather than half-filled.
    out = Fault{};
    out.count = body.value(QStringLiteral("count")).toInt(1);
    out.delayMs = body.value(QStringLiteral("delay_ms")).toInt(0);
    out.status = body.value(QStringLiteral("status")).toInt(0);
    out.appCode = body.value(QStringLiteral("code")).toString();
    out.pathPrefix = body.value(QStringLiteral("path_prefix")).toString();
    out.dropAfterApply = body.value(QStringLiteral("drop_after_apply")).toBool(false);
    out.probability = body.value(QStringLiteral("probability")).toDouble(1);
    // Written as a negated range so NaN also fails: 0.5 passes, while 0 and 1.5 fail.
    if (!(out.probability > 0 && out.probability <= 1)) {
        error = QStringLiteral("probability must be above 0 and at most 1");
        return false;
    }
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
    // A dropped request must be applied, so it cannot also be answered with a status or code; a
    // delay may still come with it.
    if (out.dropAfterApply && (out.status != 0 || !out.appCode.isEmpty())) {
        error = QStringLiteral("drop_after_apply applies the request: give no status or code with it");
        return false;
    }
    // A fault that would change nothing is refused; a count alone is not enough.
    if (out.status == 0 && out.appCode.isEmpty() && out.delayMs == 0 && !out.dropAfterApply) {
        error = QStringLiteral("give a status, a code, a delay_ms or drop_after_apply");
        return false;
    }
    return true;
}

FaultInjector::Fault FaultInjector::take(const QString &path)
{
    // An empty pathPrefix matches every path, and a cleared or used-up fault has count 0 and
    // matches nothing.
    if (m_fault.count <= 0 || !path.startsWith(m_fault.pathPrefix))
        return {};
    if (m_fault.probability < 1) {
        // splitmix64: the same armed fault picks the same requests in every run
        quint64 z = (m_draw += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // The top 53 bits are scaled into [0,1), and the request is hit when the draw is below
        // probability, so 0.25 hits about one matching request in four. Draws happen only for
        // matching paths while count remains.
        if (double(z >> 11) / double(1ull << 53) >= m_fault.probability)
            return {};
    }
    // The caller gets a copy with count 1, one use, while the stored count drops by one.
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
                       {QStringLiteral("path_prefix"), m_fault.pathPrefix},
                       {QStringLiteral("drop_after_apply"), m_fault.dropAfterApply},
                       {QStringLiteral("probability"), m_fault.probability}};
}
